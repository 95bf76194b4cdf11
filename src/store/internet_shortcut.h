#pragma once
// The three-line rule of internet shortcuts, on bytes only: no Windows header, so the rule
// also builds natively for the fuzzer.
#include <cstddef>
#include <string>
#include <string_view>

namespace jex {

// Larger files are not read: the accepted form is three short lines, and a shell link is held
// to the same size.
inline constexpr std::size_t MaxInternetShortcutFileSize = 1 << 20;

// The address of an internet shortcut's text in the accepted three-line form, or empty.
std::string ParseInternetShortcut(std::string_view text);

// The same rule fed in pieces, so that a file is read only as far as the answer needs:
// reading stops at a NUL, at a first line that cannot be the header, or where a fourth line
// begins.
class TInternetShortcutParser {
public:
    // False once the rest of the input cannot change the result.
    bool Feed(std::string_view piece);
    // The address, or empty.
    std::string Result() const;

private:
    void BeginLine();
    void EndLine(char terminator);

    std::string header_;
    std::string address_;
    int lineEnds_ = 0;
    bool atLineStart_ = true;
    bool afterCr_ = false;
    bool finished_ = false;
    bool rejected_ = false;
};

}  // namespace jex
