// The shared fixtures themselves: other tests rely on them leaving nothing behind and on the
// links they make reading back through the system's shell-link object.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/bookmark_files.h"
#include "support/child_entry.h"
#include "support/link_info_reader.h"
#include "support/wide_text.h"
#include "platform/com_ptr.h"
#include "server/work.h"
#include "support/temp_folder.h"

using namespace jex;
using namespace jex::test;

namespace {

std::string StoredPath(const std::string& linkPath) {
    com_ptr<IShellLinkA> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.put_void())))
        return "<no shell link>";
    com_ptr<IPersistFile> file;
    if (FAILED(link.query_to(IID_IPersistFile, file))) return "<no IPersistFile>";
    std::wstring wide(linkPath.begin(), linkPath.end());
    if (FAILED(file->Load(wide.c_str(), STGM_READ))) return "<not loaded>";
    char buffer[1024] = {};
    WIN32_FIND_DATAA data;
    link->GetPath(buffer, sizeof buffer - 1, &data, SLGP_RAWPATH);
    return buffer;
}

TEST(TestSupport, TempFolderIsRemovedWithHiddenAndReadOnlyContent) {
    std::string kept;
    {
        TempFolder temp;
        ASSERT_FALSE(temp.path().empty());
        kept = temp.path();
        ASSERT_TRUE(PathExists(temp.MakeFolder("inner")));
        const std::string file = temp.MakeFile("inner\\locked.txt", "x");
        ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
        ASSERT_TRUE(SetFileAttributesA(temp.MakeFolder("inner\\sub").c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
        TempFolder other;
        EXPECT_NE(other.path(), temp.path());
    }
    EXPECT_FALSE(PathExists(kept));
}

TEST(TestSupport, LinksReadBackWithTheirStoredTarget) {
    TempFolder temp;
    const std::string target = temp.MakeFile("target.txt", "t");
    ASSERT_TRUE(MakeShellLink(target, temp / "saved.lnk"));
    EXPECT_EQ(StoredPath(temp / "saved.lnk"), target);
    ASSERT_TRUE(MakeRawShellLink("%WINDIR%\\notepad.exe", temp / "raw.lnk"));
    EXPECT_EQ(StoredPath(temp / "raw.lnk"), "%WINDIR%\\notepad.exe");
}

TEST(TestSupport, InternetShortcutAndScopedFolder) {
    TempFolder temp;
    ASSERT_TRUE(WriteInternetShortcut(temp / "a.url", "http://example.com/"));
    EXPECT_EQ(ReadFileBytes(temp / "a.url"), "[InternetShortcut]\r\nURL=http://example.com/\r\n\r\n");
    work::BookmarksFolder = "before\\";
    {
        ScopedBookmarksFolder scoped(temp.path());
        EXPECT_EQ(work::BookmarksFolder, temp.path());
    }
    EXPECT_EQ(work::BookmarksFolder, "before\\");
}

}  // namespace

namespace jex::test {
namespace {

std::string WithDword(std::string bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
    return bytes;
}

// The oracle of the damaged-shortcut tests: it never reads outside the bytes and calls a
// target dead only when that is certain.
TEST(TestSupport, LinkInfoOracleCallsATargetDeadOnlyWhenItIsProvablyGone) {
    TempFolder temp;
    const std::string live = temp.MakeFolder("live");
    const auto raw = [&](const std::string& target) {
        const std::string path = temp / "raw.lnk";
        EXPECT_TRUE(MakeRawShellLink(target, path));
        return ReadFileBytes(path);
    };
    ASSERT_TRUE(MakeShellLink(Widen(live), Widen(temp / "real.lnk")));
    const std::string real = ReadFileBytes(temp / "real.lnk");
    const std::string dead = raw(temp / "never made");
    std::string lowerCase = temp / "never made";
    lowerCase[0] = 'c';
    // MakeRawShellLink: the block starts right after the header; its local path at 0x2D.
    constexpr size_t Block = 0x4C;
    const struct {
        const char* what;
        std::string bytes;
        TargetVerdict verdict;
    } cases[] = {
        {"a shell link saved by the system, target there", real, TargetVerdict::Live},
        {"local path there", raw(live), TargetVerdict::Live},
        {"a wildcard that matches the target", raw(temp / "li?e"), TargetVerdict::Live},
        {"local path on C: that is not there", dead, TargetVerdict::Dead},
        {"the same in lower case", raw(lowerCase), TargetVerdict::Dead},
        {"a name that cannot exist", raw(temp / "bad\x01name"), TargetVerdict::Dead},
        {"on the CD-ROM drive", raw("D:\\jex never on a disc"), TargetVerdict::Unknown},
        {"on a drive that is not there", raw("Y:\\jex\\docs"), TargetVerdict::Unknown},
        {"on a share", raw("\\\\jex-no-such-server\\share\\docs"), TargetVerdict::Unknown},
        {"a path of MAX_PATH characters", raw("C:\\" + std::string(MAX_PATH - 3, 'x')), TargetVerdict::Unknown},
        {"cut inside the block", dead.substr(0, Block + 0x30), TargetVerdict::Unknown},
        {"block larger than the file", WithDword(dead, Block, 0x7FFFFFFF), TargetVerdict::Unknown},
        {"local path offset past the block", WithDword(dead, Block + 16, 0x1000), TargetVerdict::Unknown},
        {"suffix offset past the block", WithDword(dead, Block + 24, 0xFFFFFFFF), TargetVerdict::Unknown},
        {"volume record larger than the block", WithDword(dead, Block + 0x1C, 0x7FFFFFFF), TargetVerdict::Unknown},
        {"volume label past its record", WithDword(dead, Block + 0x28, 0x7FFFFFFF), TargetVerdict::Unknown},
        {"no link at all", "[InternetShortcut]\r\nURL=C:\\\r\n", TargetVerdict::Unknown},
        {"empty", "", TargetVerdict::Unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(static_cast<int>(JudgeTarget(c.bytes)), static_cast<int>(c.verdict)) << c.what;
}

int StartOneProcess(const std::vector<std::wstring>&) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    wchar_t line[] = L"cmd.exe /c exit";
    if (!CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) return 1;
    WaitForSingleObject(info.hProcess, 30000);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    std::puts("done");
    return 0;
}

int Crash(const std::vector<std::wstring>&) {
    std::fflush(stdout);
    *static_cast<volatile int*>(nullptr) = 1;
    std::puts("done");
    return 0;
}

const ChildEntry startOne("start-one", StartOneProcess);
const ChildEntry crash("crash", Crash);

// A child's descendants are counted, and a crashed child is told from one that ended its work.
// (A crash starts the prefix's crash debugger, which counts too.)
TEST(TestSupport, ChildEntriesRunInAJobThatCountsWhatTheyStart) {
    const ProcessResult started = RunChild("start-one", {});
    ASSERT_TRUE(started.finished);
    EXPECT_EQ(started.output, "done\n");
    EXPECT_EQ(started.processesStarted, 1u);
    const ProcessResult crashed = RunChild("crash", {});
    ASSERT_TRUE(crashed.finished);
    EXPECT_EQ(crashed.output.find("done"), std::string::npos);
}

}  // namespace
}  // namespace jex::test
