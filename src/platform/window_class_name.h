#pragma once
// The class name of a window, read once into a buffer of 256 with a count of 255 (so at most
// 254 characters), and compared exactly. No allocation: usable in enumeration callbacks.
#include <windows.h>

#include <string_view>

namespace jex {

class WindowClassName {
public:
    // No window, or a name that cannot be read, gives the empty name.
    explicit WindowClassName(HWND window) noexcept {
        if (window) GetClassNameA(window, text_, Count);
    }

    std::string_view view() const noexcept { return text_; }
    bool Is(std::string_view name) const noexcept { return view() == name; }
    bool StartsWith(std::string_view prefix) const noexcept { return view().substr(0, prefix.size()) == prefix; }

private:
    static constexpr int Count = 255;
    char text_[Count + 1] = {};
};

}  // namespace jex
