// The module's COM exports, called on the built jex.dll the way COM calls them.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include "module/shared_state.h"
#include "platform/com_ptr.h"
#include "support/jex_module.h"

using namespace jex;
using jex::test::TJexModule;

namespace {

void* const Garbage = reinterpret_cast<void*>(static_cast<UINT_PTR>(0x1234));

struct TClassObjectCase {
    const char* Name;
    const CLSID& ClassId;
    const IID& Iid;
    HRESULT Expected;
};

const TClassObjectCase ClassObjectCases[] = {
    {"the class, IClassFactory", CLSID_JexContextMenu, IID_IClassFactory, S_OK},
    {"the class, IUnknown", CLSID_JexContextMenu, IID_IUnknown, S_OK},
    {"the class, an interface the factory lacks", CLSID_JexContextMenu, IID_IContextMenu, E_NOINTERFACE},
    {"the class, IClassFactory2", CLSID_JexContextMenu, IID_IClassFactory2, E_NOINTERFACE},
    {"another class", CLSID_ShellLink, IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
    {"the null class", GUID_NULL, IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
};

TEST(ClassObject, AnswersOnlyItsClassAndTheFactoryInterfaces) {
    const TJexModule module;
    ASSERT_TRUE(module.loaded());
    for (const TClassObjectCase& c : ClassObjectCases) {
        SCOPED_TRACE(c.Name);
        void* object = Garbage;
        EXPECT_EQ(module.GetClassObject(c.ClassId, c.Iid, &object), c.Expected);
        if (c.Expected == S_OK) {
            ASSERT_NE(object, nullptr);
            ASSERT_NE(object, Garbage);
            static_cast<IUnknown*>(object)->Release();
        } else {
            EXPECT_EQ(object, nullptr);
        }
    }
    EXPECT_EQ(module.GetClassObject(CLSID_JexContextMenu, IID_IClassFactory, nullptr), E_POINTER);
    EXPECT_EQ(module.CanUnloadNow(), S_OK) << "every reference handed out was released";
}

TEST(ClassObject, FactoryMakesContextMenusOfOneIdentity) {
    const TJexModule module;
    com_ptr<IClassFactory> factory;
    ASSERT_EQ(module.GetClassObject(CLSID_JexContextMenu, IID_IClassFactory, factory.put_void()), S_OK);
    com_ptr<IContextMenu> menu;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IContextMenu, menu.put_void()), S_OK);
    com_ptr<IShellExtInit> init;
    ASSERT_EQ(menu.query_to(IID_IShellExtInit, init), S_OK);
    com_ptr<IUnknown> fromMenu, fromInit;
    ASSERT_EQ(menu.query_to(IID_IUnknown, fromMenu), S_OK);
    ASSERT_EQ(init.query_to(IID_IUnknown, fromInit), S_OK);
    EXPECT_EQ(fromMenu.get(), fromInit.get());
    com_ptr<IContextMenu> second;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IContextMenu, second.put_void()), S_OK);
    EXPECT_NE(second.get(), menu.get()) << "every CreateInstance makes a new object";
}

// The unload check through every state a host can put the module in, in order.
TEST(ClassObject, CanUnloadNowOnlyWithoutObjectsFactoryReferencesOrLocks) {
    const TJexModule module;
    ASSERT_TRUE(module.loaded());
    EXPECT_EQ(module.CanUnloadNow(), S_OK) << "freshly loaded";

    com_ptr<IClassFactory> factory;
    ASSERT_EQ(module.GetClassObject(CLSID_JexContextMenu, IID_IClassFactory, factory.put_void()), S_OK);
    EXPECT_EQ(module.CanUnloadNow(), S_FALSE) << "a factory reference is held";

    com_ptr<IContextMenu> menu;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IContextMenu, menu.put_void()), S_OK);
    factory.reset();
    EXPECT_EQ(module.CanUnloadNow(), S_FALSE) << "an object is alive";
    menu.reset();
    EXPECT_EQ(module.CanUnloadNow(), S_OK) << "the object and the factory are released";

    ASSERT_EQ(module.GetClassObject(CLSID_JexContextMenu, IID_IClassFactory, factory.put_void()), S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory.reset();
    EXPECT_EQ(module.CanUnloadNow(), S_FALSE) << "the server is locked";
    ASSERT_EQ(module.GetClassObject(CLSID_JexContextMenu, IID_IClassFactory, factory.put_void()), S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(module.CanUnloadNow(), S_FALSE) << "unlocked, but the factory is still referenced";
    factory.reset();
    EXPECT_EQ(module.CanUnloadNow(), S_OK) << "unlocked and released";
}

TEST(ClassObject, RefusedCreationLeavesTheModuleUnloadable) {
    const TJexModule module;
    com_ptr<IClassFactory> factory;
    ASSERT_EQ(module.GetClassObject(CLSID_JexContextMenu, IID_IClassFactory, factory.put_void()), S_OK);
    void* object = Garbage;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPersistFile, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    factory.reset();
    EXPECT_EQ(module.CanUnloadNow(), S_OK) << "the object made for the failed request was destroyed";
}

}  // namespace
