// bench [--quick] [--rounds N] [--only footprint|menu|sections|stall|shaping] [--module PATH]...
// Prints one table per benchmark; every figure is a ratio measured in this run.
// bench --stall-sample INSTALL_FOLDER SELECTED_FOLDER [--blocking-item]: one sample of the stall bench.
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "benches.h"
#include "module/shared_state.h"

// The arguments choose between two modes. The sample form is matched first, by name and exact
// count, because the option loop would turn its name away with the usage text.
int main(int argc, char** argv) {
    jex::shared::ModuleInstance = GetModuleHandleA(nullptr);
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--stall-sample") == 0) {
        CoInitialize(nullptr);
        // The status is kept so that COM is closed down before the process returns it.
        const int status = bench::RunStallSample(argv[2], argv[3], argc == 5 && std::strcmp(argv[4], "--blocking-item") == 0);
        CoUninitialize();
        return status;
    }
    bench::TOptions options;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quick") {
            options.Quick = true;
        } else if (arg == "--rounds" && i + 1 < argc) {
            // atoi gives 0 for text that is no number, so "--rounds x" and "--rounds 0" both run
            // one round.
            options.Rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (arg == "--module" && i + 1 < argc) {
            options.OtherModules.push_back(argv[++i]);
        } else {
            // An option without its value also ends here, because its i + 1 < argc test fails.
            std::fprintf(stderr, "usage: bench [--quick] [--rounds N] [--only footprint|menu|sections|stall|shaping] [--module PATH]...\n");
            return 2;
        }
    }
    // COM stays initialised on this thread across the benches; the menu bench needs it to create
    // shell links.
    CoInitialize(nullptr);
    if (only.empty() || only == "footprint") bench::RunFootprintBench(options);
    if (only.empty() || only == "menu") bench::RunMenuBench(options);
    if (only.empty() || only == "sections") bench::RunSectionsBench(options);
    if (only.empty() || only == "stall") bench::RunStallBench(options);
    if (only.empty() || only == "shaping") bench::RunShapingBench(options);
    CoUninitialize();
    return 0;
}
