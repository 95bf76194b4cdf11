#pragma once
// The internet-shortcut rule written the plain way, as an oracle for randomised runs and the
// native fuzzer: the text ends at a NUL; a line ends at CR, LF or CR LF; the end of the text
// ends the last line; exactly three lines, the first "[InternetShortcut]", give the second
// line less its first "URL=". No Windows header, so it also builds natively.
#include <string>
#include <string_view>
#include <vector>

namespace jex::test {

inline std::string ReferenceInternetShortcutAddress(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    if (lines.size() != 3 || lines[0] != "[InternetShortcut]") return {};
    std::string address(lines[1]);
    if (const size_t marker = address.find("URL="); marker != std::string::npos) address.erase(marker, 4);
    return address;
}

// Text of zero to five lines built from the pieces the rule cares about, so that accepted
// forms, near misses and every kind of line end turn up often. next() gives uniformly
// distributed 32-bit numbers.
template <typename Random>
std::string RandomInternetShortcutText(Random& next, size_t maxPiecesPerLine) {
    static constexpr std::string_view pieces[] = {
        "[InternetShortcut]", "[internetshortcut]", " [InternetShortcut]", "[InternetShortcut] ", "URL=", "url=",
        "URL", "http://example.com/", "\r", "\n", "=", "[", "]", "",
    };
    static constexpr std::string_view lineEnds[] = {"\r", "\n", "\r\n", "\n\r"};
    constexpr unsigned pieceCount = sizeof pieces / sizeof pieces[0];
    std::string text;
    const unsigned lines = next() % 6;
    for (unsigned line = 0; line < lines; ++line) {
        if (line == 0 && next() % 4) {
            text += "[InternetShortcut]";
        } else {
            if (line == 1 && next() % 2) text += "URL=";
            for (size_t n = next() % (maxPiecesPerLine + 1); n > 0; --n) {
                const unsigned choice = next() % (pieceCount + 2);
                if (choice < pieceCount) {
                    text += pieces[choice];
                } else {
                    for (unsigned b = next() % 8; b > 0; --b) text.push_back(static_cast<char>(next() & 0xFF));
                }
            }
        }
        if (line + 1 < lines || next() % 2) text += lineEnds[next() % 4];
    }
    if (!text.empty() && next() % 8 == 0) text.insert(next() % text.size(), 1, '\0');
    return text;
}

}  // namespace jex::test
