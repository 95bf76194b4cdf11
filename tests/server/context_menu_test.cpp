// The factory and the context-menu object inside the process: counts, aggregation, identity
// and the state that every object shares.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include "module/shared_state.h"
#include "navigation/pending_restore.h"
#include "platform/com_ptr.h"
#include "platform/com_server.h"
#include "server/context_menu.h"
#include "server/context_menu_factory.h"
#include "server/start_up.h"
#include "support/temp_folder.h"
#include "support/wide_text.h"
#include "tools/host/shell_browser.h"
#include "tools/host/shell_selection.h"

using namespace jex;

namespace {

class ContextMenuObject : public testing::Test {
protected:
    void SetUp() override {
        StartUpModule();
        factory_ = ContextMenuFactory();
        ASSERT_NE(factory_, nullptr);
    }

    com_ptr<IUnknown> Create(REFIID iid) {
        com_ptr<IUnknown> object;
        EXPECT_EQ(factory_->CreateInstance(nullptr, iid, object.put_void()), S_OK);
        return object;
    }

    TContextMenuFactory* factory_ = nullptr;
};

// An object that aggregates the context menu, holding its non-delegating unknown.
class TOuter final : public IUnknown {
public:
    IFACEMETHODIMP QueryInterface(REFIID iid, void** ppv) noexcept override {
        if (IsEqualIID(iid, IID_IUnknown)) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return Inner ? Inner->QueryInterface(iid, ppv) : E_NOINTERFACE;
    }
    IFACEMETHODIMP_(ULONG) AddRef() noexcept override { return ++References; }
    IFACEMETHODIMP_(ULONG) Release() noexcept override { return --References; }

    ULONG References = 1;
    IUnknown* Inner = nullptr;
};

TEST_F(ContextMenuObject, AggregationIsRefusedForEveryInterfaceButIUnknown) {
    for (const IID* iid : {&IID_IContextMenu, &IID_IShellExtInit, &IID_ISupportErrorInfo, &IID_IObjectWithSite}) {
        TOuter outer;
        const LONG objects = com_server::ObjectCount();
        void* object = &outer;
        EXPECT_EQ(factory_->CreateInstance(&outer, *iid, &object), CLASS_E_NOAGGREGATION);
        EXPECT_EQ(object, nullptr);
        EXPECT_EQ(com_server::ObjectCount(), objects) << "nothing is created";
        EXPECT_EQ(outer.References, 1u) << "the outer unknown is not touched";
    }
}

TEST_F(ContextMenuObject, AggregatedObjectDelegatesToItsOuterUnknown) {
    TOuter outer;
    const LONG objects = com_server::ObjectCount();
    ASSERT_EQ(factory_->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.Inner)), S_OK);
    EXPECT_EQ(com_server::ObjectCount(), objects + 1);
    EXPECT_EQ(outer.References, 1u) << "the inner unknown does not count on the outer";

    com_ptr<IContextMenu> menu;
    ASSERT_EQ(outer.QueryInterface(IID_IContextMenu, menu.put_void()), S_OK);
    EXPECT_EQ(outer.References, 2u) << "an interface of the inner object counts on the outer";
    com_ptr<IUnknown> identity;
    ASSERT_EQ(menu.query_to(IID_IUnknown, identity), S_OK);
    EXPECT_EQ(identity.get(), static_cast<IUnknown*>(&outer)) << "the identity is the outer unknown";
    identity.reset();
    menu.reset();
    EXPECT_EQ(outer.References, 1u);

    outer.Inner->Release();
    outer.Inner = nullptr;
    EXPECT_EQ(com_server::ObjectCount(), objects) << "releasing the inner unknown destroys the object";
}

TEST_F(ContextMenuObject, RequestForAMissingInterfaceCreatesNothingThatOutlivesTheCall) {
    for (const IID* iid : {&IID_IPersistFile, &IID_IContextMenu2, &IID_IClassFactory, &IID_IDataObject}) {
        const LONG objects = com_server::ObjectCount();
        void* object = reinterpret_cast<void*>(static_cast<UINT_PTR>(0x1234));
        EXPECT_EQ(factory_->CreateInstance(nullptr, *iid, &object), E_NOINTERFACE);
        EXPECT_EQ(object, nullptr);
        EXPECT_EQ(com_server::ObjectCount(), objects);
    }
    EXPECT_EQ(factory_->CreateInstance(nullptr, IID_IContextMenu, nullptr), E_POINTER);
}

TEST_F(ContextMenuObject, BothShellInterfacesAreOneObjectDestroyedOnce) {
    const LONG objects = com_server::ObjectCount();
    com_ptr<IContextMenu> menu;
    ASSERT_EQ(factory_->CreateInstance(nullptr, IID_IContextMenu, menu.put_void()), S_OK);
    com_ptr<IShellExtInit> init;
    ASSERT_EQ(menu.query_to(IID_IShellExtInit, init), S_OK);
    com_ptr<IContextMenu> back;
    ASSERT_EQ(init.query_to(IID_IContextMenu, back), S_OK);
    EXPECT_EQ(back.get(), menu.get());
    com_ptr<IUnknown> fromMenu, fromInit;
    ASSERT_EQ(menu.query_to(IID_IUnknown, fromMenu), S_OK);
    ASSERT_EQ(init.query_to(IID_IUnknown, fromInit), S_OK);
    EXPECT_EQ(fromMenu.get(), fromInit.get());
    EXPECT_EQ(com_server::ObjectCount(), objects + 1);

    fromMenu.reset();
    fromInit.reset();
    back.reset();
    menu.reset();
    EXPECT_EQ(com_server::ObjectCount(), objects + 1) << "one reference is still held";
    init.reset();
    EXPECT_EQ(com_server::ObjectCount(), objects) << "destroyed exactly once";
}

TEST_F(ContextMenuObject, SupportsErrorInfoForItsOwnInterfacesOnly) {
    com_ptr<IUnknown> object = Create(IID_IUnknown);
    com_ptr<ISupportErrorInfo> errorInfo;
    ASSERT_EQ(object.query_to(IID_ISupportErrorInfo, errorInfo), S_OK);
    const struct {
        const IID& Iid;
        HRESULT Expected;
    } cases[] = {{IID_IContextMenu, S_OK},      {IID_IShellExtInit, S_OK},      {IID_ISupportErrorInfo, S_OK},
                 {IID_IObjectWithSite, S_OK},   {IID_IUnknown, S_OK},           {IID_IContextMenu2, S_FALSE},
                 {IID_IContextMenu3, S_FALSE},  {IID_IClassFactory, S_FALSE},   {IID_IPersistFile, S_FALSE}};
    for (const auto& c : cases) EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(c.Iid), c.Expected);
}

TEST_F(ContextMenuObject, HoldsItsSiteUntilSetSiteNullOrItsEnd) {
    com_ptr<host::TShellBrowser> first = host::TShellBrowser::Create(nullptr, {});
    com_ptr<host::TShellBrowser> second = host::TShellBrowser::Create(nullptr, {});
    IUnknown* firstSite = static_cast<IShellBrowser*>(first.get());
    com_ptr<IObjectWithSite> object;
    ASSERT_EQ(Create(IID_IObjectWithSite).query_to(IID_IObjectWithSite, object), S_OK);

    void* got = reinterpret_cast<void*>(static_cast<UINT_PTR>(0x1234));
    EXPECT_EQ(object->GetSite(IID_IUnknown, &got), E_FAIL) << "no site yet";
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(object->GetSite(IID_IUnknown, nullptr), E_POINTER);

    ASSERT_EQ(object->SetSite(firstSite), S_OK);
    EXPECT_EQ(first->references(), 2u);
    com_ptr<IShellBrowser> asked;
    ASSERT_EQ(object->GetSite(IID_IShellBrowser, asked.put_void()), S_OK);
    EXPECT_EQ(asked.get(), static_cast<IShellBrowser*>(first.get()));
    asked.reset();
    EXPECT_EQ(object->GetSite(IID_IDataObject, &got), E_NOINTERFACE) << "the site's own answer";
    EXPECT_EQ(got, nullptr);

    ASSERT_EQ(object->SetSite(static_cast<IShellBrowser*>(second.get())), S_OK);
    EXPECT_EQ(first->references(), 1u) << "a new site releases the old one";
    EXPECT_EQ(second->references(), 2u);
    ASSERT_EQ(object->SetSite(nullptr), S_OK);
    EXPECT_EQ(second->references(), 1u);
    EXPECT_EQ(object->GetSite(IID_IUnknown, &got), E_FAIL);

    ASSERT_EQ(object->SetSite(firstSite), S_OK);
    EXPECT_EQ(first->references(), 2u);
    object.reset();
    EXPECT_EQ(first->references(), 1u) << "the object's end releases its site";
}

TEST_F(ContextMenuObject, LockServerCountsAsAnObject) {
    const LONG objects = com_server::ObjectCount();
    EXPECT_EQ(factory_->LockServer(TRUE), S_OK);
    EXPECT_EQ(com_server::ObjectCount(), objects + 1);
    EXPECT_FALSE(CanUnloadNow());
    EXPECT_EQ(factory_->LockServer(FALSE), S_OK);
    EXPECT_EQ(com_server::ObjectCount(), objects);
}

TEST_F(ContextMenuObject, EachObjectKeepsItsOwnSelection) {
    test::TTempFolder temp;
    const std::string first = temp.MakeFolder("first");
    const std::string second = temp.MakeFolder("second");
    com_ptr<IShellExtInit> one, two;
    ASSERT_EQ(Create(IID_IShellExtInit).query_to(IID_IShellExtInit, one), S_OK);
    ASSERT_EQ(Create(IID_IShellExtInit).query_to(IID_IShellExtInit, two), S_OK);
    const auto stateOf = [](IShellExtInit* object) -> TMenuState& {
        return static_cast<TContextMenu*>(object)->MenuState();
    };

    com_ptr<IDataObject> selection;
    ASSERT_EQ(host::DataObjectForItems({first}, selection), S_OK);
    ASSERT_EQ(one->Initialize(nullptr, selection.get(), nullptr), S_OK);
    host::unique_item_list background;
    ASSERT_EQ(host::ItemListForPath(second, background), S_OK);
    ASSERT_EQ(two->Initialize(background.get(), nullptr, nullptr), S_OK);
    EXPECT_EQ(stateOf(one.get()).SelectionKind, skFolder);
    EXPECT_EQ(stateOf(one.get()).SelectedPath, test::Widen(first));
    EXPECT_EQ(stateOf(two.get()).SelectionKind, skBackground);
    EXPECT_EQ(stateOf(two.get()).SelectedPath, test::Widen(second));

    EXPECT_EQ(one->Initialize(nullptr, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(stateOf(one.get()).SelectionKind, skNone);
    EXPECT_EQ(stateOf(two.get()).SelectionKind, skBackground) << "one object's failed call leaves the other alone";
}

// While a restore timer is pending its procedure lives in the module.
TEST_F(ContextMenuObject, PendingRestoreTimerKeepsTheModuleLoaded) {
    ASSERT_TRUE(CanUnloadNow());
    PendingRestore.RestoreTimerId = 222;
    EXPECT_FALSE(CanUnloadNow());
    PendingRestore.RestoreTimerId = 0;
    EXPECT_TRUE(CanUnloadNow());
}

}  // namespace
