// A COM host frees idle in-process servers (CoFreeUnusedLibraries) and loads them again as
// often as menus are asked for: every load must give back all it took.
#include <gtest/gtest.h>
#include <unknwn.h>

#include <string>

#include "module/shared_state.h"
#include "platform/com_ptr.h"
#include "platform/unique_handle.h"
#include "support/jex_module.h"
#include "support/process_resources.h"

namespace jex::test {
namespace {

constexpr int Loads = 2000;
// One class object now and then starts the module up (bitmaps, factory) and shuts it down.
constexpr int ClassObjectEvery = 50;

// One load of the module, freed again; false if the module stayed mapped.
bool LoadAndFree(const std::string& path, bool takeClassObject) {
    {
        const TJexModule module(path);
        if (!module.loaded()) return false;
        if (takeClassObject) {
            com_ptr<IClassFactory> factory;
            if (FAILED(module.GetClassObject(CLSID_JexContextMenu, IID_IClassFactory, factory.put_void()))) return false;
            factory.reset();
            if (module.CanUnloadNow() != S_OK) return false;
        }
    }
    return GetModuleHandleA(path.c_str()) == nullptr;
}

TEST(ModuleReload, TlsSlotProbeSeesAHeldSlot) {
    const long before = FreeTlsSlots();
    const DWORD slot = TlsAlloc();
    ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
    EXPECT_EQ(FreeTlsSlots(), before - 1);
    TlsFree(slot);
    EXPECT_EQ(FreeTlsSlots(), before);
}

// Each load used to keep a TLS slot, two handles and the runtime's emergency exception pool
// (about 19 KB); the host aborted when the slots ran out, after about a thousand loads.
TEST(ModuleReload, LoadAfterLoadLeavesNoSlotsHandlesOrMemoryBehind) {
    const std::string path = BuiltModulePath();
    // A host that shows menus has the common controls loaded. This program does not import
    // them, so each free of the module would unload them and each load start them again: ten
    // times the module's own load, in window classes registered and unregistered.
    const unique_hmodule commonControls(LoadLibraryA("comctl32.dll"));
    ASSERT_TRUE(commonControls);
    // The first load brings in the other system libraries the module needs; they stay.
    ASSERT_TRUE(LoadAndFree(path, true));
    const TProcessResources before = MeasureProcessResources();
    const long freeSlotsBefore = FreeTlsSlots();

    for (int i = 0; i < Loads; ++i) ASSERT_TRUE(LoadAndFree(path, i % ClassObjectEvery == 0)) << "load " << i;

    const TProcessResources after = MeasureProcessResources();
    SCOPED_TRACE("before: " + Describe(before) + "\nafter:  " + Describe(after));
    EXPECT_EQ(FreeTlsSlots(), freeSlotsBefore);
    EXPECT_LE(after.Handles, before.Handles + 2);
    EXPECT_LE(after.GdiObjects, before.GdiObjects);
    EXPECT_LE(after.UserObjects, before.UserObjects);
    // Less than one load's old leak in heap blocks, and no steady growth in pages.
    EXPECT_LE(after.HeapBytes, before.HeapBytes + 16 * 1024);
    EXPECT_LE(after.PrivateBytes, before.PrivateBytes + 512 * 1024);
}

}  // namespace
}  // namespace jex::test
