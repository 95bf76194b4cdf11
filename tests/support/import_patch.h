#pragma once
// One import of a loaded image pointed elsewhere while the patch lives: how a test sees the
// calls code makes into the system without a clock (how many, with what).
#include <windows.h>

namespace jex::test {

class TImportPatch {
public:
    // module's import of function from dll (named case-insensitively) now calls replacement.
    TImportPatch(HMODULE module, const char* dll, const char* function, void* replacement);
    ~TImportPatch();
    TImportPatch(const TImportPatch&) = delete;
    TImportPatch& operator=(const TImportPatch&) = delete;

    bool patched() const noexcept { return entry_ != nullptr; }
    // The function the entry held, for the replacement to call on.
    template <typename Function>
    Function* original() const noexcept {
        return reinterpret_cast<Function*>(original_);
    }

private:
    void** entry_ = nullptr;
    void* original_ = nullptr;
};

}  // namespace jex::test
