#pragma once
// The module of this build (bin\jex.dll, next to the test programs), loaded into the test
// process with its exported entry points.
#include <windows.h>

#include <string>

#include "platform/unique_handle.h"

namespace jex::test {

// Full path of the module file of this build.
std::string BuiltModulePath();
// The path registration writes for a module file: its short (8.3) form when the long one has a
// space; empty when the system gives no short form.
std::string RegisteredModulePath(const std::string& path = BuiltModulePath());
// Full path of the folder the test programs and tools live in, with a trailing backslash.
std::string BinaryFolder();

class TJexModule {
public:
    using TGetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    using TPlainExportFn = HRESULT(STDAPICALLTYPE*)();

    explicit TJexModule(const std::string& path = BuiltModulePath());
    // For a path the ANSI forms cannot take (longer than MAX_PATH, characters outside the code page).
    explicit TJexModule(const std::wstring& path);
    // Frees the module, and waits a little for the threads of its own that still hold it.
    ~TJexModule();
    TJexModule(const TJexModule&) = delete;
    TJexModule& operator=(const TJexModule&) = delete;

    bool loaded() const noexcept;
    HMODULE handle() const noexcept { return module_.get(); }

    HRESULT GetClassObject(REFCLSID classId, REFIID iid, void** ppv) const;
    HRESULT CanUnloadNow() const;
    HRESULT RegisterServer() const;
    HRESULT UnregisterServer() const;

private:
    explicit TJexModule(HMODULE module);

    unique_hmodule module_;
    TGetClassObjectFn getClassObject_ = nullptr;
    TPlainExportFn canUnloadNow_ = nullptr;
    TPlainExportFn registerServer_ = nullptr;
    TPlainExportFn unregisterServer_ = nullptr;
};

}  // namespace jex::test
