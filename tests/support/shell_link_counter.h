#pragma once
// Counts the shell-link objects a module creates (a loaded jex.dll, or a test program that links
// the store): its import of CoCreateInstance is redirected to a counter for CLSID_ShellLink that
// then calls the real function. Every shortcut resolution creates exactly one such object, so
// the count is the resolutions.
#include <windows.h>

namespace jex::test {

class TShellLinkCounter {
public:
    explicit TShellLinkCounter(HMODULE module);
    ~TShellLinkCounter();
    TShellLinkCounter(const TShellLinkCounter&) = delete;
    TShellLinkCounter& operator=(const TShellLinkCounter&) = delete;

    // False when the module does not import CoCreateInstance from ole32.
    bool hooked() const noexcept { return slot_ != nullptr; }
    long count() const noexcept;
    void reset() noexcept;
    // Holds the creating thread this long before each object is made, as a busy machine holds a
    // thread it does not run; 0 (the default) holds none.
    void HoldEach(DWORD milliseconds) noexcept;

private:
    void** slot_ = nullptr;
    void* original_ = nullptr;
};

}  // namespace jex::test
