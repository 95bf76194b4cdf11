// The shared fixtures themselves: other tests rely on them leaving nothing behind, on the
// links they make reading back through the system's shell-link object, and on the link
// oracle reading what the system reads and nothing it cannot be sure of.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "module/shared_state.h"
#include "platform/com_ptr.h"
#include "support/bookmark_files.h"
#include "support/child_entry.h"
#include "support/link_target_oracle.h"
#include "support/temp_folder.h"
#include "support/wide_text.h"
#include "support/wide_text.h"

using namespace jex;
using namespace jex::test;

namespace {

// Loads the link through the system's shell-link object, so COM must be initialized on the calling
// thread. A failed step returns text in angle brackets, which no Windows path can contain, so a
// comparison with the expected target fails and shows which step it was.
std::string StoredPath(const std::string& linkPath) {
    com_ptr<IShellLinkA> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.put_void())))
        return "<no shell link>";
    com_ptr<IPersistFile> file;
    if (FAILED(link.query_to(IID_IPersistFile, file))) return "<no IPersistFile>";
    if (FAILED(file->Load(Widen(linkPath).c_str(), STGM_READ))) return "<not loaded>";
    // The buffer starts zeroed and its last byte is kept back from GetPath, so the text ends in
    // NUL whatever the call writes. SLGP_RAWPATH leaves variables as stored:
    // "%WINDIR%\notepad.exe" is not expanded.
    char buffer[1024] = {};
    WIN32_FIND_DATAA data;
    link->GetPath(buffer, sizeof buffer - 1, &data, SLGP_RAWPATH);
    return buffer;
}

TEST(TestSupport, TempFolderIsRemovedWithHiddenAndReadOnlyContent) {
    // The path is copied out because the folder object is gone by the time its removal can be
    // checked.
    std::string kept;
    {
        TTempFolder temp;
        ASSERT_FALSE(temp.path().empty());
        kept = temp.path();
        ASSERT_TRUE(PathExists(temp.MakeFolder("inner")));
        const std::string file = temp.MakeFile("inner\\locked.txt", "x");
        // Windows refuses to delete a read-only file, so the cleanup has to deal with the
        // attributes before it can empty the folder; the subfolder below asks the same for a
        // folder.
        ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
        ASSERT_TRUE(SetFileAttributesA(temp.MakeFolder("inner\\sub").c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
        // Two temp folders alive at once must not share a name, or the first one destroyed would
        // take the other's content with it.
        TTempFolder other;
        EXPECT_NE(other.path(), temp.path());
    }
    EXPECT_FALSE(PathExists(kept));
}

TEST(TestSupport, TempFolderIsRemovedWithWideDeviceAndLongNames) {
    std::string kept;
    {
        TTempFolder temp;
        ASSERT_FALSE(temp.path().empty());
        kept = temp.path();
        const std::wstring root = Widen(temp.path());
        // Greek and Japanese characters together fit no single ANSI code page of Windows, so a
        // cleanup that listed names through the narrow calls could not name them all.
        ASSERT_TRUE(MakeFolder(root + L"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac"));
        ASSERT_TRUE(WriteFileBytes(root + L"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac\\\u65e5\u672c.lnk", "x"));
        // AUX is a reserved device name even with an extension; an ordinary path to it may reach
        // the device instead of a file.
        ASSERT_TRUE(WriteFileBytes(root + L"aux.lnk", "x"));
        std::wstring deep = root + L"deep";
        // Each round makes the folder named so far and adds 41 characters, until the path is at
        // least 300 long, past MAX_PATH (260). With deep at 44 at first, folders are made at 44,
        // 85 and so on up to 290; the name of length 331 is not made as a folder but becomes the
        // file's, with ".txt" added.
        while (deep.size() < 300) {
            ASSERT_TRUE(MakeFolder(deep));
            deep += L"\\" + std::wstring(40, L'd');
        }
        ASSERT_TRUE(WriteFileBytes(deep + L".txt", "x"));
    }
    EXPECT_FALSE(PathExists(kept));
}

TEST(TestSupport, TempFolderIsRemovedWhenTheCurrentFolderIsInIt) {
    char saved[MAX_PATH + 1] = {};
    ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, saved), 0u);
    std::string kept;
    {
        const TTempFolder temp;
        ASSERT_FALSE(temp.path().empty());
        kept = temp.path();
        // Windows keeps a process's current folder open, which blocks its removal, so the
        // destructor has to get the process out of there first.
        ASSERT_TRUE(SetCurrentDirectoryA(temp.MakeFolder("inner").c_str()));
    }
    // The current folder is read before the saved one is restored, since the failure message is to
    // show where the cleanup left the process. Restoring comes before the check so that later
    // tests start from the usual folder either way.
    char current[MAX_PATH + 1] = {};
    GetCurrentDirectoryA(MAX_PATH, current);
    SetCurrentDirectoryA(saved);
    EXPECT_FALSE(PathExists(kept)) << "the current folder was " << current;
}

// Wine's short names are hashes, which two siblings may share; the short form of a path through
// the one listed second then leads into the other. A temp folder's own name must be no such name,
// whatever other test processes keep beside it.
TEST(TestSupport, TempFolderIsItsOwnShortName) {
    const TTempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    char shortForm[MAX_PATH + 1] = "";
    const DWORD length = GetShortPathNameA(temp.path().c_str(), shortForm, MAX_PATH);
    // GetShortPathNameA returns 0 on failure and the size it needs when the buffer is too small.
    // Taking a length above MAX_PATH as 0 keeps the string from being built past the buffer;
    // either case gives an empty string, which cannot equal the path.
    EXPECT_EQ(std::string(shortForm, length <= MAX_PATH ? length : 0), temp.path())
        << "GetShortPathNameA gave " << length << ", error " << GetLastError();
}

TEST(TestSupport, LinksReadBackWithTheirStoredTarget) {
    TTempFolder temp;
    const std::string target = temp.MakeFile("target.txt", "t");
    ASSERT_TRUE(MakeShellLink(target, temp / "saved.lnk"));
    EXPECT_EQ(StoredPath(temp / "saved.lnk"), target);
    // The raw maker stores the text untouched, so a target with a variable in it reads back
    // exactly as it was given.
    ASSERT_TRUE(MakeRawShellLink("%WINDIR%\\notepad.exe", temp / "raw.lnk"));
    EXPECT_EQ(StoredPath(temp / "raw.lnk"), "%WINDIR%\\notepad.exe");
    // The wide overload is a separate implementation, so it is held to the same result as the
    // narrow one.
    ASSERT_TRUE(MakeShellLink(Widen(target), Widen(temp / "wide.lnk")));
    EXPECT_EQ(StoredPath(temp / "wide.lnk"), target);
}

TEST(TestSupport, InternetShortcutAndScopedFolder) {
    TTempFolder temp;
    ASSERT_TRUE(WriteInternetShortcut(temp / "a.url", "http://example.com/"));
    EXPECT_EQ(ReadFileBytes(temp / "a.url"), "[InternetShortcut]\r\nURL=http://example.com/\r\n\r\n");
    // A known value is set first, so that the last check can tell a restored folder from one that
    // was merely cleared.
    shared::BookmarksFolder = L"before\\";
    {
        TScopedBookmarksFolder scoped(temp.path());
        EXPECT_EQ(shared::BookmarksFolder, Widen(temp.path()));
    }
    EXPECT_EQ(shared::BookmarksFolder, L"before\\");
}

// --- The link oracle ---

class LinkOracle : public testing::Test {
protected:
    // Each call overwrites the same raw.lnk, so the file on disk matches the bytes returned last;
    // JudgesTheStoredTarget relies on this when it judges the file after the bytes.
    std::string RawBytes(const std::string& target) {
        const std::string path = temp_ / "raw.lnk";
        EXPECT_TRUE(MakeRawShellLink(target, path));
        return ReadFileBytes(path);
    }
    // Goes through the shell-link object, so the bytes have the layout the system itself writes.
    // The separate file name leaves raw.lnk as it was.
    std::string SavedBytes(const std::string& target) {
        const std::string path = temp_ / "saved.lnk";
        EXPECT_TRUE(MakeShellLink(target, path));
        return ReadFileBytes(path);
    }

    // temp_ must stay declared before file_ and folder_: members are initialized in order of
    // declaration, and both are made inside it.
    TTempFolder temp_;
    const std::string file_ = temp_.MakeFile("target file.txt", "t");
    const std::string folder_ = temp_.MakeFolder("target folder");
};

// MakeRawShellLink's layout: header, then the link information at 0x4C.
constexpr size_t RawInfo = 0x4C;

// Overwrites four bytes in place, low byte first: 0x12345678 becomes 78 56 34 12. The caller must
// keep at + 4 within the string, as nothing is checked here.
void PutDword(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Dead is expected only for a plain absolute path on C: that is not there. Wildcards, a trailing
// dot, forward slashes, "..", other drives, shares, variables and relative paths all give Unknown.
// The last two rows mark the length limit: 3 + 255 = 258 characters can still be Dead, 3 + 256 =
// 259 cannot.
TEST_F(LinkOracle, JudgesTheStoredTarget) {
    const struct {
        std::string Target;
        TLinkVerdict Verdict;
    } cases[] = {
        {file_, TLinkVerdict::Live},
        {folder_, TLinkVerdict::Live},
        {"C:\\", TLinkVerdict::Live},
        {temp_ / "never made.txt", TLinkVerdict::Dead},
        {"c:\\jex no such folder\\a.txt", TLinkVerdict::Dead},
        {"C:\\jex no such folder\\", TLinkVerdict::Dead},
        {"C:\\jex no such folder\\a.", TLinkVerdict::Unknown},
        {"C:\\jex no such folder\\a*.txt", TLinkVerdict::Unknown},
        {"C:\\jex no such folder/a.txt", TLinkVerdict::Unknown},
        {"C:\\jex no such folder\\..\\a.txt", TLinkVerdict::Unknown},
        {"D:\\jex no such file.txt", TLinkVerdict::Unknown},
        {"Z:\\jex no such file.txt", TLinkVerdict::Unknown},
        {"\\\\jex-no-such-server\\share\\a.txt", TLinkVerdict::Unknown},
        {"%USERPROFILE%\\a.txt", TLinkVerdict::Unknown},
        {"docs\\a.txt", TLinkVerdict::Unknown},
        {"", TLinkVerdict::Unknown},
        {"C:\\" + std::string(MAX_PATH - 5, 'x'), TLinkVerdict::Dead},
        {"C:\\" + std::string(MAX_PATH - 4, 'x'), TLinkVerdict::Unknown},
    };
    for (const auto& c : cases) {
        const std::string raw = RawBytes(c.Target);
        // Reading and judging are separate: the stored text must come back in full even where the
        // verdict is Unknown, the empty target included, which reads as an empty string and not as
        // nothing.
        EXPECT_EQ(LinkInfoLocalBasePath(raw), std::optional<std::string>(c.Target)) << c.Target;
        EXPECT_EQ(JudgeLinkBytes(raw), c.Verdict) << c.Target;
        EXPECT_EQ(JudgeLinkFile(Widen(temp_ / "raw.lnk")), c.Verdict) << c.Target;
    }
    for (const std::string& target : {file_, folder_, temp_ / "never made.txt"}) {
        EXPECT_EQ(LinkInfoLocalBasePath(SavedBytes(target)), std::optional<std::string>(target)) << "saved: " << target;
    }
    EXPECT_EQ(JudgeLinkBytes(SavedBytes(file_)), TLinkVerdict::Live);
    EXPECT_EQ(JudgeLinkBytes(SavedBytes(temp_ / "never made.txt")), TLinkVerdict::Dead);
    // A link file that cannot be read says nothing about its target, so it must not count as Dead.
    EXPECT_EQ(JudgeLinkFile(Widen(temp_ / "no such link.lnk")), TLinkVerdict::Unknown);
}

TEST_F(LinkOracle, ALinkCutShortReadsNothing) {
    for (const std::string& whole : {RawBytes(temp_ / "never made.txt"), SavedBytes(temp_ / "never made.txt")}) {
        // The whole link has to read first; otherwise the loop over its prefixes would pass
        // without proving anything.
        ASSERT_TRUE(LinkInfoLocalBasePath(whole));
        for (size_t size = 0; size < whole.size(); ++size)
            EXPECT_EQ(LinkInfoLocalBasePath(whole.substr(0, size)), std::nullopt) << size << " of " << whole.size();
    }
}

TEST_F(LinkOracle, FieldsOutOfBoundsOrNamingTheTargetOtherwiseReadNothing) {
    const std::string whole = RawBytes(temp_ / "never made.txt");
    // The file is the header, the link information and a terminal block of 4 bytes. For a path of
    // 20 characters that is 76 + 67 + 4 = 147 bytes, and 147 - 76 - 4 gives back 67.
    const uint32_t infoSize = static_cast<uint32_t>(whole.size() - RawInfo - 4);
    // Each row overwrites one 32-bit field, with At counted from the start of the file. The volume
    // block follows the 0x1C bytes of the information header, so its size is at RawInfo + 0x1C and
    // its label offset at RawInfo + 0x28. A suffix offset of 0x2D is where the local path begins,
    // hence "not empty"; infoSize + 7 lies beyond even the terminal block.
    const struct {
        const char* What;
        size_t At;
        uint32_t Value;
    } cases[] = {
        {"header size", 0x00, 0x4D},
        {"class id", 0x04, 0x12345678},
        {"flags without link information", 0x14, 0x00},
        {"flags with an item list that is not there", 0x14, 0x03},
        {"flags forcing no link information", 0x14, 0x102},
        {"flags with an environment target", 0x14, 0x202},
        {"flags with an installer target", 0x14, 0x1002},
        {"flags with a name that is not there", 0x14, 0x06},
        {"link information past the end", RawInfo + 0x00, infoSize + 1},
        {"link information too small", RawInfo + 0x00, 0x1B},
        {"link information header with Unicode offsets", RawInfo + 0x04, 0x24},
        {"no local base path", RawInfo + 0x08, 0x00},
        {"a network location", RawInfo + 0x08, 0x03},
        {"volume inside the header", RawInfo + 0x0C, 0x04},
        {"volume past the end", RawInfo + 0x0C, infoSize},
        {"local path inside the header", RawInfo + 0x10, 0x00},
        {"local path past the end", RawInfo + 0x10, infoSize},
        {"suffix past the end", RawInfo + 0x18, infoSize + 7},
        {"suffix not empty", RawInfo + 0x18, 0x2D},
        {"volume size past the link information", RawInfo + 0x1C, 0x1000},
        {"volume size too small", RawInfo + 0x1C, 0x10},
        {"volume label past the volume", RawInfo + 0x28, 0x11},
        {"volume label in Unicode", RawInfo + 0x28, 0x14},
    };
    for (const auto& c : cases) {
        std::string damaged = whole;
        PutDword(damaged, c.At, c.Value);
        EXPECT_EQ(LinkInfoLocalBasePath(damaged), std::nullopt) << c.What;
        // A link that yields no path must be Unknown, never Dead, though its undamaged form names
        // a missing target.
        EXPECT_EQ(JudgeLinkBytes(damaged), TLinkVerdict::Unknown) << c.What;
    }
    // The suffix moved onto the empty volume label still reads; the path without its NUL does not.
    std::string moved = whole;
    // 0x2C is the NUL of the empty label, at 0x1C + 0x10. With the suffix there, nothing but the
    // path's own NUL is needed after the path, which prepares the next case.
    PutDword(moved, RawInfo + 0x18, 0x2C);
    EXPECT_EQ(LinkInfoLocalBasePath(moved), std::optional<std::string>(temp_ / "never made.txt"));
    std::string unterminated = moved.substr(0, moved.size() - 6);  // the path's NUL, the old suffix, the terminal block
    // Shrinking the size by 2, for the path's NUL and the old suffix, makes the information end
    // right after the path's last character. The four zeros added next are the terminal block
    // again, so a NUL does follow the path in the file, but outside the information, where the
    // reader must not look for it.
    PutDword(unterminated, RawInfo, infoSize - 2);
    unterminated += std::string(4, '\0');
    EXPECT_EQ(LinkInfoLocalBasePath(unterminated), std::nullopt) << "path without its NUL";
}

TEST_F(LinkOracle, RandomDamageNeverReadsPastTheBytes) {
    // No crash, and whatever is read comes from the bytes themselves.
    const std::string whole = SavedBytes(temp_ / "never made.txt");
    // The fixed seed gives the same damage in every run, so a failure can be repeated from its
    // round number.
    std::mt19937 random(4);
    int read = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string damaged = whole;
        // One to four bytes get random values, and about one round in four also cuts the string to
        // a random shorter length, possibly to nothing.
        for (int n = 1 + random() % 4; n > 0; --n) damaged[random() % damaged.size()] = static_cast<char>(random());
        if (random() % 4 == 0) damaged.resize(random() % damaged.size());
        const std::optional<std::string> path = LinkInfoLocalBasePath(damaged);
        if (!path) continue;
        ++read;
        // The search includes the closing NUL, so a path that ran on to the end of the bytes
        // without one is caught too.
        EXPECT_NE(damaged.find(*path + '\0'), std::string::npos) << round;
    }
    // Rounds that read nothing are skipped above, so without this count a reader that refused
    // everything would pass.
    EXPECT_GT(read, 1000) << "most damage outside the fields leaves the path readable";
}

}  // namespace

namespace jex::test {
namespace {

// Runs inside the child process and starts exactly one descendant, waiting up to 30 seconds for it
// before "done" is printed. Returns 1, printing nothing, if the process cannot be started.
int StartOneProcess(const std::vector<std::wstring>&) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    // CreateProcessW may write to its command line, so this has to be an array and not a pointer
    // to a literal.
    wchar_t line[] = L"cmd.exe /c exit";
    if (!CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) return 1;
    WaitForSingleObject(info.hProcess, 30000);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    std::puts("done");
    return 0;
}

int Crash(const std::vector<std::wstring>&) {
    // Whatever stdout still buffers would be lost in the crash, so it is flushed first. The write
    // through null then ends the process before "done" can be printed.
    std::fflush(stdout);
    *static_cast<volatile int*>(nullptr) = 1;
    std::puts("done");
    return 0;
}

// These names are the ones RunChild is given below; the two must stay the same.
const TChildEntry startOne("start-one", StartOneProcess);
const TChildEntry crash("crash", Crash);

// A child's descendants are counted, and a crashed child is told from one that ended its work.
// (A crash starts the prefix's crash debugger, which counts too.)
TEST(TestSupport, ChildEntriesRunInAJobThatCountsWhatTheyStart) {
    const TProcessResult started = RunChild("start-one", {});
    ASSERT_TRUE(started.Finished);
    EXPECT_EQ(started.Output, "done\n");
    EXPECT_EQ(started.ProcessesStarted, 1u);
    const TProcessResult crashed = RunChild("crash", {});
    ASSERT_TRUE(crashed.Finished);
    // Only the missing "done" is checked here, not the number of processes, because the crash
    // debugger adds to it.
    EXPECT_EQ(crashed.Output.find("done"), std::string::npos);
}

}  // namespace
}  // namespace jex::test
