// bench [--quick] [--rounds N] [--only footprint|menu|shaping] [--module PATH]...
// Prints one table per benchmark; every figure is a ratio measured in this run.
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "benches.h"
#include "server/work.h"

int main(int argc, char** argv) {
    bench::Options options;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quick") {
            options.quick = true;
        } else if (arg == "--rounds" && i + 1 < argc) {
            options.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (arg == "--module" && i + 1 < argc) {
            options.otherModules.push_back(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: bench [--quick] [--rounds N] [--only footprint|menu|shaping] [--module PATH]...\n");
            return 2;
        }
    }
    jex::work::ModuleInstance = GetModuleHandleA(nullptr);
    CoInitialize(nullptr);
    if (only.empty() || only == "footprint") bench::RunFootprintBench(options);
    if (only.empty() || only == "menu") bench::RunMenuBench(options);
    if (only.empty() || only == "shaping") bench::RunShapingBench(options);
    CoUninitialize();
    return 0;
}
