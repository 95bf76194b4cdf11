#include <windows.h>

#include "module/shared_state.h"
#include "server/lean_runtime.h"
#include "server/start_up.h"

// Start-up runs on first need (the first export called), outside the loader lock; shutdown
// runs when the module is freed, and gives back what the static runtime holds too, so that a
// host may load and free the module any number of times. At process exit nothing is torn
// down: other threads are already gone and the system reclaims everything.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            jex::shared::ModuleInstance = instance;
            DisableThreadLibraryCalls(instance);
            break;
        case DLL_PROCESS_DETACH:
            if (!reserved) {
                jex::ShutDownModule();
                jex::lean::ReleaseRuntime();
            }
            break;
    }
    return TRUE;
}
