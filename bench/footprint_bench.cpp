// Footprint: the module's file size, and the time from LoadLibrary to the first class object
// against loading an empty DLL of the same toolchain.
#include <windows.h>
#include <unknwn.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "benches.h"
#include "module/shared_state.h"
#include "support/jex_module.h"

namespace bench {
namespace {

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
    file.Bytes = (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // The width from the PE header rather than the file name: both builds are named jex.dll.
    if (HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        handle != INVALID_HANDLE_VALUE) {
        IMAGE_DOS_HEADER dos{};
        DWORD done = 0;
        ReadFile(handle, &dos, sizeof dos, &done, nullptr);
        IMAGE_FILE_HEADER header{};
        DWORD signature = 0;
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
        if (cells.size() != 5) continue;
        const double total = std::stod(cells[4]);
        cells.push_back(Fixed(total / 1024.0, 1));
        table.AddRow(cells);
    }
    table.Print();
}

// One load of jex.dll up to its first class object, and back.
bool LoadJexToFirstClassObject(const std::string& path) {
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) return false;
    using TGetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    auto getClassObject =
        reinterpret_cast<TGetClassObjectFn>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    IUnknown* factory = nullptr;
    const bool ok = getClassObject &&
                    SUCCEEDED(getClassObject(jex::CLSID_JexContextMenu, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
    if (factory) factory->Release();
    FreeLibrary(module);
    return ok;
}

bool LoadEmpty(const std::string& path) {
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) return false;
    // The same export lookup the jex cycle makes; the empty DLL has none to find.
    GetProcAddress(module, "DllGetClassObject");
    FreeLibrary(module);
    return true;
}

}  // namespace

void RunFootprintBench(const TOptions& options) {
    const std::vector<std::string> paths = ModulePaths(options);
    PrintSizes(paths);
    for (const std::string& path : paths) {
        const TModuleFile file = ReadModuleFile(path);
        if (file.Found) PrintParts(path, file.Width);
    }

    const std::string jexPath = jex::test::BuiltModulePath();
    const std::string emptyPath = jex::test::BinaryFolder() + "bench_empty.dll";
    if (!LoadJexToFirstClassObject(jexPath) || !LoadEmpty(emptyPath)) {
        std::printf("\nstart-up: cannot load %s or %s\n", jexPath.c_str(), emptyPath.c_str());
        return;
    }
    // A load gives back all it takes (the soak's ModuleReload test), so any number of cycles
    // would do; a few per sample keep a round short.
    const int cycles = options.Quick ? 5 : 15;
    auto timeCycles = [cycles](auto&& cycle) {
        return [cycles, cycle] {
            const double start = Now();
            for (int i = 0; i < cycles; ++i) cycle();
            return (Now() - start) / cycles;
        };
    };
    const TComparison startUp = Interleave(options.Quick ? 3 : options.Rounds * 2,
                                          timeCycles([&] { LoadJexToFirstClassObject(jexPath); }),
                                          timeCycles([&] { LoadEmpty(emptyPath); }));
    // Where the difference lies: mapping the bigger image, or the start-up behind the first
    // class object.
    const TComparison loadOnly = Interleave(options.Quick ? 3 : options.Rounds * 2, timeCycles([&] { LoadEmpty(jexPath); }),
                                           timeCycles([&] { LoadEmpty(emptyPath); }));
    TTable table("Footprint: LoadLibrary to first class object and FreeLibrary, per cycle (goal: within 1.2 x empty DLL)",
                {"contender", "median us", "ratio", "goal"});
    table.AddRow({"jex.dll: LoadLibrary, DllGetClassObject, Release, FreeLibrary", Micros(startUp.Subject),
                  Fixed(startUp.Ratio, 2), startUp.Ratio <= StartUpGoal ? "met" : "MISSED"});
    table.AddRow({"bench_empty.dll: LoadLibrary, GetProcAddress, FreeLibrary", Micros(startUp.Floor), "1.00", ""});
    table.AddRow({"jex.dll without a class object: LoadLibrary, GetProcAddress, FreeLibrary", Micros(loadOnly.Subject),
                  Fixed(loadOnly.Ratio, 2), ""});
    table.Print();
}

}  // namespace bench
