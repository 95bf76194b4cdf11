// The three-line rule of internet shortcuts, on text and on real files. The seeded random
// run against an independent reading of the rule is internet_shortcut_random_test.
#include <gtest/gtest.h>
#include <windows.h>

#include <random>
#include <string>

#include "store/internet_shortcut.h"
#include "store/internet_shortcut_file.h"
#include "support/bookmark_files.h"
#include "support/temp_folder.h"
#include "support/wide_text.h"

using namespace jex;
using namespace jex::test;

namespace {

using namespace std::string_literals;

struct TParseCase {
    const char* What;
    std::string Text;
    std::string Address;
};

const TParseCase parseCases[] = {
    {"CR LF, empty third line", "[InternetShortcut]\r\nURL=http://a/\r\n\r\n", "http://a/"},
    {"LF line ends", "[InternetShortcut]\nURL=http://a/\n\n", "http://a/"},
    {"CR line ends", "[InternetShortcut]\rURL=http://a/\r\r", "http://a/"},
    {"mixed line ends", "[InternetShortcut]\rURL=http://a/\r\n\n", "http://a/"},
    {"third line with text, no final line end", "[InternetShortcut]\r\nURL=http://a/\r\nIconIndex=0", "http://a/"},
    {"third line with text and line end", "[InternetShortcut]\nURL=http://a/\nanything\n", "http://a/"},
    {"only two lines", "[InternetShortcut]\r\nURL=http://a/\r\n", ""},
    {"only two lines, no final line end", "[InternetShortcut]\r\nURL=http://a/", ""},
    {"a fourth line", "[InternetShortcut]\r\nURL=http://a/\r\n\r\nIconIndex=0\r\n", ""},
    {"an empty fourth line", "[InternetShortcut]\nURL=http://a/\n\n\n", ""},
    {"CR CR LF is two line ends", "[InternetShortcut]\nURL=http://a/\r\r\n", "http://a/"},
    {"LF CR is two line ends", "[InternetShortcut]\nURL=http://a/\n\r", "http://a/"},
    {"header in other case", "[internetshortcut]\nURL=http://a/\n\n", ""},
    {"leading space", " [InternetShortcut]\nURL=http://a/\n\n", ""},
    {"trailing space", "[InternetShortcut] \nURL=http://a/\n\n", ""},
    {"header cut short", "[InternetShortcu\nURL=http://a/\n\n", ""},
    {"marker after other text", "[InternetShortcut]\nxURL=http://a/\n\n", "xhttp://a/"},
    {"marker removed once", "[InternetShortcut]\nURL=URL=a\n\n", "URL=a"},
    {"marker in other case is kept", "[InternetShortcut]\nurl=http://a/\n\n", "url=http://a/"},
    {"no marker: whole line", "[InternetShortcut]\nhttp://a/\n\n", "http://a/"},
    {"nothing trimmed", "[InternetShortcut]\nURL= http://a/ \t\n\n", " http://a/ \t"},
    {"empty address", "[InternetShortcut]\nURL=\n\n", ""},
    {"NUL ends the text", "[InternetShortcut]\nURL=http://a/\n\n\0more\nlines\n"s, "http://a/"},
    {"NUL cuts the third line", "[InternetShortcut]\nURL=http://a/\nx\0\n\n"s, "http://a/"},
    {"NUL before the third line", "[InternetShortcut]\nURL=http://a/\n\0\n"s, ""},
    {"NUL in the address", "[InternetShortcut]\nURL=http://a/\0x\n\n"s, ""},
    {"bytes above 127 kept", "[InternetShortcut]\nURL=http://\xe9\xfc/\n\n", "http://\xe9\xfc/"},
    {"empty text", "", ""},
    {"only line ends", "\n\n\n", ""},
};

TEST(ParseInternetShortcut, FollowsTheThreeLineRule) {
    for (const TParseCase& c : parseCases) EXPECT_EQ(ParseInternetShortcut(c.Text), c.Address) << c.What;
}

class InternetShortcutFile : public testing::Test {
protected:
    std::string Write(const std::string& bytes) {
        std::string path = temp_.path();
        path.append("f").append(std::to_string(++count_)).append(".url");
        EXPECT_TRUE(WriteFileBytes(path, bytes));
        return path;
    }
    TTempFolder temp_;
    int count_ = 0;
};

std::wstring Read(const std::string& path) { return ReadInternetShortcut(Widen(path)); }

TEST_F(InternetShortcutFile, ReadsTheSameAsTheText) {
    // The address comes back in UTF-16, decoded from the ANSI code page.
    for (const TParseCase& c : parseCases) EXPECT_EQ(Read(Write(c.Text)), Widen(c.Address)) << c.What;
    EXPECT_EQ(Read(temp_ / "missing.url"), L"");
    EXPECT_EQ(Read(temp_.MakeFolder("folder.url")), L"");
    EXPECT_EQ(Read(""), L"");
}

TEST_F(InternetShortcutFile, NamesOutsideTheCodePageAndDeviceNamesAreTheFilesThemselves) {
    // A device name would open the device (a serial port that never answers) unless the file
    // is opened by its literal path.
    for (const wchar_t* name : {L"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac.url", L"aux.url", L"com1.url",
                                L"Aux. notes.url", L"nul.url", L"con.url"}) {
        const std::wstring path = Widen(temp_.path()) + name;
        ASSERT_TRUE(WriteFileBytes(path, "[InternetShortcut]\r\nURL=http://a/\r\n\r\n")) << name;
        EXPECT_EQ(ReadInternetShortcut(path), L"http://a/") << name;
    }
}

TEST_F(InternetShortcutFile, LineEndAcrossReadChunks) {
    // CR as the last byte of one read and LF as the first of the next must stay one line
    // end; the padding puts the pair on every offset around the common chunk sizes.
    for (const size_t boundary : {size_t{4096}, size_t{16384}, size_t{65536}}) {
        for (size_t shift = 0; shift < 3; ++shift) {
            const std::string header = "[InternetShortcut]\r\n";
            const std::string address = "URL=" + std::string(boundary - header.size() - 4 - 1 + shift, 'a');
            const std::string path = Write(header + address + "\r\n" + "IconIndex=0");
            EXPECT_EQ(Read(path), Widen(address.substr(4))) << boundary << "+" << shift;
        }
    }
}

// A long address as a person can read it in a failure: its start and its length.
std::string Summary(const std::wstring& address) {
    const std::string text = Narrow(address);
    std::string summary = "\"";
    summary.append(text, 0, text.size() <= 40 ? text.size() : 20);
    if (text.size() > 40) summary.append("...\" (").append(std::to_string(text.size())).append(" characters)");
    else summary.append("\"");
    return summary;
}

// Like a shell link, an internet shortcut is never read past a megabyte: the accepted form is
// three short lines.
TEST_F(InternetShortcutFile, FilesPastTheLimitAreNotRead) {
    const std::string head = "[InternetShortcut]\r\nURL=http://a/\r\n";
    const std::string header = "[InternetShortcut]\n";
    const std::string addressFilling(MaxInternetShortcutFileSize - header.size() - 4 - 2, 'u');
    const struct {
        const char* What;
        std::string Text;
        std::string Address;
    } cases[] = {
        {"a long third line, up to the limit", head + std::string(MaxInternetShortcutFileSize - head.size(), 'x'), "http://a/"},
        {"a long third line, a byte past it", head + std::string(MaxInternetShortcutFileSize - head.size() + 1, 'x'), ""},
        {"the longest address", header + "URL=" + addressFilling + "\n\n", addressFilling},
        {"an address a byte longer", header + "URL=" + addressFilling + "u\n\n", ""},
        {"ten megabytes", head + std::string(10 * 1024 * 1024, 'x'), ""},
        {"many lines", head + std::string(10 * 1024 * 1024, '\n'), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Summary(Read(Write(c.Text))), Summary(Widen(c.Address))) << c.What << ", " << c.Text.size() << " bytes";
    }
    std::mt19937 random(7);
    std::string noise(MaxInternetShortcutFileSize, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    EXPECT_EQ(Read(Write(noise)), L"") << "random bytes";
}

// A file another program holds without sharing cannot be read; that reading is not kept, so
// its address shows once the file is free. An address read is kept while the file keeps its
// size and write time.
TEST_F(InternetShortcutFile, FileOpenForWritingElsewhereIsStillRead) {
    const std::string path = Write("[InternetShortcut]\nURL=http://a/\n\n");
    const HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Read(path), L"http://a/");
    CloseHandle(writer);

    const std::string other = Write("[InternetShortcut]\nURL=http://b/\n\n");
    HANDLE locked = CreateFileA(other.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Read(other), L"") << "locked before it was ever read";
    CloseHandle(locked);
    EXPECT_EQ(Read(other), L"http://b/") << "free again";
    locked = CreateFileA(other.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Read(other), L"http://b/") << "locked after it was read";
    CloseHandle(locked);

    ASSERT_TRUE(WriteFileBytes(other, "[InternetShortcut]\nURL=http://longer/\n\n"));
    EXPECT_EQ(Read(other), L"http://longer/") << "rewritten";
}

}  // namespace
