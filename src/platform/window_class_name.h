#pragma once
// The class name of a window, read once with the TextReadCount, and compared exactly. No
// allocation: usable in enumeration callbacks.
#include <windows.h>

#include <string_view>

#include "platform/buffer_sizes.h"

namespace jex {

class TWindowClassName {
public:
    // No window, or a name that cannot be read, gives the empty name.
    explicit TWindowClassName(HWND window) noexcept {
        if (window) GetClassNameA(window, text_, TextReadCount);
    }

    std::string_view view() const noexcept { return text_; }
    bool Is(std::string_view name) const noexcept { return view() == name; }
    bool StartsWith(std::string_view prefix) const noexcept { return view().substr(0, prefix.size()) == prefix; }

private:
    char text_[TextReadCount + 1] = {};
};

}  // namespace jex
