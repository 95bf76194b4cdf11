// Test programs run like a shell host: an apartment-threaded UI thread.
#include <gtest/gtest.h>
#include <objbase.h>

#include "server/work.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // A crash ends the test program at once instead of waiting on a debugger or a dialog.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    jex::work::ModuleInstance = GetModuleHandleA(nullptr);
    CoInitialize(nullptr);
    const int result = RUN_ALL_TESTS();
    CoUninitialize();
    return result;
}
