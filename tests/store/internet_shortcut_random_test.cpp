// A long seeded random run of the internet-shortcut reader against a plain oracle: the whole
// text at once, the same text fed in random pieces, and the same bytes read from a file.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "store/internet_shortcut.h"
#include "store/internet_shortcut_file.h"
#include "support/bookmark_files.h"
#include "support/internet_shortcut_reference.h"
#include "support/temp_folder.h"
#include "support/wide_text.h"

namespace jex::test {
namespace {

constexpr unsigned Seed = 20240917;

std::string Printable(const std::string& text) {
    std::string out;
    for (const unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

TEST(InternetShortcutRandom, WholeTextAndPiecesAgreeWithTheRule) {
    std::mt19937 next(Seed);
    int accepted = 0;
    for (int i = 0; i < 200000; ++i) {
        const std::string text = RandomInternetShortcutText(next, 4);
        const std::string expected = ReferenceInternetShortcutAddress(text);
        ASSERT_EQ(ParseInternetShortcut(text), expected) << "case " << i << ": " << Printable(text);

        TInternetShortcutParser parser;
        size_t at = 0;
        while (at < text.size()) {
            const size_t piece = 1 + next() % 5;
            if (!parser.Feed(std::string_view(text).substr(at, piece))) break;
            at += piece;
        }
        ASSERT_EQ(parser.Result(), expected) << "case " << i << " in pieces: " << Printable(text);
        accepted += !expected.empty();
    }
    // The generator is only useful if it reaches the accepted form often.
    EXPECT_GT(accepted, 5000);
}

// The reader takes the file in chunks; line ends and NULs that straddle a chunk boundary, and
// files far larger than any shortcut, must read as the whole text does.
TEST(InternetShortcutRandom, FilesReadAsTheirText) {
    TTempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    std::mt19937 next(Seed + 1);
    for (int i = 0; i < 300; ++i) {
        std::string text = RandomInternetShortcutText(next, 3);
        // Pad so the interesting part lands around the reader's 16 KB chunks.
        if (i % 3 == 0) {
            const size_t padding = 16384 - 2 + next() % 5;
            text = "[InternetShortcut]\r\nURL=" + std::string(padding, 'a') + text;
        }
        const std::string path = folder / ("case" + std::to_string(i) + ".url");
        ASSERT_TRUE(WriteFileBytes(path, text));
        ASSERT_EQ(ReadInternetShortcut(Widen(path)), Widen(ReferenceInternetShortcutAddress(text)))
            << "case " << i << ", " << text.size() << " bytes";
    }
}

}  // namespace
}  // namespace jex::test
