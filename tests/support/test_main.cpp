// Test programs run like a shell host: an apartment-threaded UI thread.
#include <gtest/gtest.h>
#include <objbase.h>

#include "module/shared_state.h"
#include "support/child_entry.h"

int main(int argc, char** argv) {
    // A crash ends the test program at once instead of waiting on a debugger or a dialog.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    jex::shared::ModuleInstance = GetModuleHandleA(nullptr);
    CoInitialize(nullptr);
    int result = 0;
    if (!jex::test::RunChildEntryIfAsked(result)) {
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    CoUninitialize();
    return result;
}
