// Test programs run like a shell host: an apartment-threaded UI thread.
#include <gtest/gtest.h>
#include <objbase.h>

#include "server/work.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    jex::work::ModuleInstance = GetModuleHandleA(nullptr);
    CoInitialize(nullptr);
    const int result = RUN_ALL_TESTS();
    CoUninitialize();
    return result;
}
