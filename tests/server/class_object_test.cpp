#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include "platform/com_ptr.h"
#include "server/work.h"

using namespace jex;

namespace {

using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

TEST(ClassObject, ModuleHandsOutItsFactoryAndObject) {
    HMODULE module = LoadLibraryA("jex.dll");
    ASSERT_NE(module, nullptr);
    auto getClassObject = reinterpret_cast<GetClassObjectFn>(GetProcAddress(module, "DllGetClassObject"));
    ASSERT_NE(getClassObject, nullptr);
    com_ptr<IClassFactory> factory;
    ASSERT_EQ(getClassObject(CLSID_JexContextMenu, IID_IClassFactory, factory.put_void()), S_OK);
    com_ptr<IContextMenu> menu;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IContextMenu, menu.put_void()), S_OK);
    com_ptr<IShellExtInit> init;
    EXPECT_EQ(menu.query_to(IID_IShellExtInit, init), S_OK);
}

}  // namespace
