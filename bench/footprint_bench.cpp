// Footprint: the module's file size, and the time from LoadLibrary to the first class object
// against loading an empty DLL of the same toolchain.
#include <windows.h>
#include <unknwn.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "benches.h"
#include "module/shared_state.h"
#include "support/jex_module.h"

namespace bench {
namespace {

// In bytes: 200 * 1024 is 204,800, and the test against it is strict, so a 32-bit module of
// exactly that size misses the goal.
constexpr double SizeGoal = 200 * 1024;
constexpr double StartUpGoal = 1.2;

struct TModuleFile {
    bool Found = false;
    LONGLONG Bytes = 0;
    std::string Width;
};

TModuleFile ReadModuleFile(const std::string& path) {
    TModuleFile file;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return file;
    file.Found = true;
    // Windows gives the size in two 32-bit halves. The high one is widened first, since shifting a
    // DWORD by 32 is undefined; high 1 and low 5 make 4,294,967,301.
    file.Bytes = (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // The width from the PE header rather than the file name: both builds are named jex.dll.
    if (HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        handle != INVALID_HANDLE_VALUE) {
        IMAGE_DOS_HEADER dos{};
        DWORD done = 0;
        ReadFile(handle, &dos, sizeof dos, &done, nullptr);
        // Zeroed, so if nothing is read into it Machine stays 0 and the width becomes "?".
        IMAGE_FILE_HEADER header{};
        DWORD signature = 0;
        // e_lfanew is the file offset of the PE signature. Reading the four signature bytes moves
        // the file pointer on to the file header, so the two reads must stay in this order.
        SetFilePointer(handle, dos.e_lfanew, nullptr, FILE_BEGIN);
        ReadFile(handle, &signature, sizeof signature, &done, nullptr);
        ReadFile(handle, &header, sizeof header, &done, nullptr);
        file.Width = header.Machine == IMAGE_FILE_MACHINE_I386    ? "32-bit"
                     : header.Machine == IMAGE_FILE_MACHINE_AMD64 ? "64-bit"
                                                                  : "?";
        CloseHandle(handle);
    }
    return file;
}

// This build's module, then any other given (the 64-bit one).
std::vector<std::string> ModulePaths(const TOptions& options) {
    std::vector<std::string> paths{jex::test::BuiltModulePath()};
    paths.insert(paths.end(), options.OtherModules.begin(), options.OtherModules.end());
    return paths;
}

// A missing path still gets a row, so a mistyped --module shows in the table. Only a 32-bit file
// is judged; other widths have "-" for a goal.
void PrintSizes(const std::vector<std::string>& paths) {
    TTable table("Footprint: module file size (goal: 32-bit under 200 KB)",
                {"module", "width", "bytes", "KB", "goal"});
    for (const std::string& path : paths) {
        const TModuleFile file = ReadModuleFile(path);
        if (!file.Found) {
            table.AddRow({path, "-", "missing", "-", "-"});
            continue;
        }
        const std::string goal = file.Width == "32-bit" ? (file.Bytes < SizeGoal ? "met" : "MISSED") : "-";
        table.AddRow({path, file.Width, std::to_string(file.Bytes), Fixed(file.Bytes / 1024.0, 1), goal});
    }
    table.Print();
}

// The build writes jex-footprint.txt beside each module (scripts/module_footprint.py, from the
// linker's map): a part a line, its code, unwind tables, data and total bytes.
void PrintParts(const std::string& modulePath, const std::string& width) {
    // Keeps the trailing separator, so the file name can be appended directly. With no separator
    // in the path, npos + 1 wraps to 0 and the folder is empty, which means the current directory.
    const std::string folder = modulePath.substr(0, modulePath.find_last_of("\\/") + 1);
    std::ifstream parts(folder + "jex-footprint.txt");
    if (!parts) {
        std::printf("\nfootprint by part: no %sjex-footprint.txt (written when the module is linked)\n", folder.c_str());
        return;
    }
    TTable table("Footprint: " + width + " jex.dll by part, in bytes (code with its exception tables, unwind tables, data)",
                {"part", "code", "unwind", "data", "total", "KB"});
    for (std::string line; std::getline(parts, line);) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) cells.push_back(field);
        // A line counts only with five tab-separated fields. The sixth cell is worked out here: a
        // total of 2048 adds "2.0".
        if (cells.size() != 5) continue;
        const double total = std::stod(cells[4]);
        cells.push_back(Fixed(total / 1024.0, 1));
        table.AddRow(cells);
    }
    table.Print();
}

// The phases of one cycle, in seconds; a phase a contender does not have stays 0.
struct TCycle {
    bool Ok = false;
    double Load = 0;          // LoadLibrary
    double ClassObject = 0;   // DllGetClassObject: the module's start-up
    double Release = 0;       // the class object's Release
    double Free = 0;          // FreeLibrary, with the module's shutdown
    double Total() const { return Load + ClassObject + Release + Free; }
};

using TGetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

// LoadLibrary, then the class object (or only the export lookup), then FreeLibrary.
TCycle RunCycle(const std::string& path, bool classObject) {
    TCycle cycle;
    // Each phase ends at the clock reading that starts the next, so nothing between them is lost
    // and the four phases add up to the whole cycle.
    double mark = Now();
    HMODULE module = LoadLibraryA(path.c_str());
    double now = Now();
    cycle.Load = now - mark;
    if (!module) return cycle;
    mark = now;
    auto getClassObject =
        reinterpret_cast<TGetClassObjectFn>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    IUnknown* factory = nullptr;
    // Without classObject this phase holds only the GetProcAddress lookup, and a null result is no
    // failure, so Ok is true for any library that loads.
    cycle.Ok = !classObject || (getClassObject && SUCCEEDED(getClassObject(jex::CLSID_JexContextMenu, IID_IClassFactory,
                                                                             reinterpret_cast<void**>(&factory))));
    now = Now();
    cycle.ClassObject = now - mark;
    mark = now;
    // The reference has to go before FreeLibrary: the object's code lives in the module, and a
    // call after the unload could jump into unmapped memory.
    if (factory) factory->Release();
    now = Now();
    cycle.Release = now - mark;
    mark = now;
    FreeLibrary(module);
    cycle.Free = Now() - mark;
    return cycle;
}

struct TSpread {
    double Low = 0, Median = 0, High = 0;  // the quartiles
};

TSpread Quartiles(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    auto at = [&values](double share) { return values[static_cast<size_t>(share * (values.size() - 1) + 0.5)]; };
    return {at(0.25), Median(values), at(0.75)};
}

std::string RatioCells(const TSpread& spread) {
    return Fixed(spread.Median, 2) + " (" + Fixed(spread.Low, 2) + "-" + Fixed(spread.High, 2) + ")";
}

}  // namespace

// Sizes and parts need only files on disk, so they are printed before the trial loads, whose
// failure ends the bench early. The start-up figures cover this build's module alone, as a process
// cannot load a DLL of the other width.
void RunFootprintBench(const TOptions& options) {
    const std::vector<std::string> paths = ModulePaths(options);
    PrintSizes(paths);
    for (const std::string& path : paths) {
        const TModuleFile file = ReadModuleFile(path);
        if (file.Found) PrintParts(path, file.Width);
    }

    const std::string jexPath = jex::test::BuiltModulePath();
    const std::string emptyPath = jex::test::BinaryFolder() + "bench_empty.dll";
    // One trial cycle each, checked but not recorded. The rounds below do not look at Ok, so a
    // module that cannot load or give its class object has to be caught here.
    if (!RunCycle(jexPath, true).Ok || !RunCycle(emptyPath, false).Ok) {
        std::printf("\nstart-up: cannot load %s or %s\n", jexPath.c_str(), emptyPath.c_str());
        return;
    }
    // One cycle of each contender a round, in an order that goes through all six orders, so
    // that a slow patch of the machine hits all three alike; each round gives its own ratios.
    // A load gives back all it takes (the soak's ModuleReload test), so rounds do not add up.
    const int rounds = options.Quick ? 60 : options.Rounds * 60;
    std::vector<TCycle> full, loadOnly, empty;
    std::vector<double> fullRatios, loadRatios;
    for (int round = 0; round < rounds; ++round) {
        static const int orders[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
        TCycle cycles[3];
        // The result is stored under the contender's number, not its turn, so cycles[2] is the
        // empty DLL whatever the order was.
        for (int contender : orders[round % 6])
            cycles[contender] = contender == 0   ? RunCycle(jexPath, true)
                                : contender == 1 ? RunCycle(jexPath, false)
                                                 : RunCycle(emptyPath, false);
        full.push_back(cycles[0]);
        loadOnly.push_back(cycles[1]);
        empty.push_back(cycles[2]);
        // The empty DLL's time is the divisor; a round in which the clock saw none of it is left
        // out of the ratios but stays in the medians.
        if (cycles[2].Total() > 0) {
            fullRatios.push_back(cycles[0].Total() / cycles[2].Total());
            loadRatios.push_back(cycles[1].Total() / cycles[2].Total());
        }
    }
    auto median = [](const std::vector<TCycle>& cycles, double (*phase)(const TCycle&)) {
        std::vector<double> values;
        for (const TCycle& cycle : cycles) values.push_back(phase(cycle));
        return Median(values);
    };
    auto total = [](const TCycle& c) { return c.Total(); };
    auto load = [](const TCycle& c) { return c.Load; };
    auto classObject = [](const TCycle& c) { return c.ClassObject; };
    auto release = [](const TCycle& c) { return c.Release; };
    auto freeLibrary = [](const TCycle& c) { return c.Free; };

    const TSpread fullSpread = Quartiles(fullRatios);
    const TSpread loadSpread = Quartiles(loadRatios);
    TTable table("Footprint: LoadLibrary to first class object and FreeLibrary, one cycle of each a round, " +
                     std::to_string(rounds) + " rounds (goal: within 1.2 x empty DLL; ratio: median of the rounds' "
                     "ratios, quartiles in brackets)",
                {"contender", "median us", "ratio", "goal"});
    // The verdict uses the unrounded median, so 1.204 is shown as "1.20" and still misses.
    table.AddRow({"jex.dll: LoadLibrary, DllGetClassObject, Release, FreeLibrary", Micros(median(full, total)),
                  RatioCells(fullSpread), fullSpread.Median <= StartUpGoal ? "met" : "MISSED"});
    table.AddRow({"bench_empty.dll: LoadLibrary, GetProcAddress, FreeLibrary", Micros(median(empty, total)), "1.00", ""});
    table.AddRow({"jex.dll without a class object: LoadLibrary, GetProcAddress, FreeLibrary",
                  Micros(median(loadOnly, total)), RatioCells(loadSpread), ""});
    table.Print();

    TTable phases("Footprint: each phase of a cycle, median us", {"contender", "LoadLibrary", "DllGetClassObject",
                                                                  "Release", "FreeLibrary"});
    // Each phase has its own median, so a row need not add up to the total in the table above. In
    // the two rows without a class object, the DllGetClassObject column is the export lookup
    // alone.
    auto addPhases = [&](const char* name, const std::vector<TCycle>& cycles) {
        phases.AddRow({name, Micros(median(cycles, load)), Micros(median(cycles, classObject)),
                       Micros(median(cycles, release)), Micros(median(cycles, freeLibrary))});
    };
    addPhases("jex.dll with its class object", full);
    addPhases("jex.dll without a class object", loadOnly);
    addPhases("bench_empty.dll", empty);
    phases.Print();
}

}  // namespace bench
