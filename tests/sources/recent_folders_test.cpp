// The recent folders, from a Recent folder of the test's own filled with real shortcuts of
// chosen write times: to folders, to files, to targets gone, to the prefix's CD-ROM, removable
// and network drives and its share, and 300 old ones. Not one byte or time stamp in it changes.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "platform/unique_handle.h"
#include "sources/recent_folders.h"
#include "support/bookmark_files.h"
#include "support/temp_folder.h"
#include "support/wide_text.h"

namespace jex::test {
namespace {

using TLines = std::vector<std::string>;

constexpr ULONGLONG Day = 24ULL * 3600 * 10000000;

FILETIME Now() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return now;
}

FILETIME Plus(FILETIME time, LONGLONG ticks) {
    ULARGE_INTEGER value{{time.dwLowDateTime, time.dwHighDateTime}};
    value.QuadPart += static_cast<ULONGLONG>(ticks);
    return {value.LowPart, value.HighPart};
}

// Everything a file of the Recent folder shows: its bytes, size, attributes and three times.
struct TFileState {
    std::string Bytes;
    DWORD Attributes = 0;
    FILETIME Created = {}, Accessed = {}, Written = {};
    bool operator==(const TFileState& other) const {
        return Bytes == other.Bytes && Attributes == other.Attributes && CompareFileTime(&Created, &other.Created) == 0 &&
               CompareFileTime(&Accessed, &other.Accessed) == 0 && CompareFileTime(&Written, &other.Written) == 0;
    }
};

std::string Stamp(const FILETIME& time) {
    return std::to_string((ULONGLONG{time.dwHighDateTime} << 32) | time.dwLowDateTime);
}

class TRecentFolderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(files_.path().empty());
        recent_ = files_.MakeFolder("Recent") + "\\";
        SetRecentFolderPath(Widen(recent_));
    }
    void TearDown() override { ForgetRecentFolders(); }

    // A folder of the test's own, made on first use ("C:" is the drive's root).
    std::string Folder(const std::string& key) {
        if (key == "C:") return "C:\\";
        const std::string path = files_ / key;
        CreateDirectoryA(path.c_str(), nullptr);
        return path;
    }

    // name.lnk in the Recent folder, to target, written daysAgo days ago: saved by the system's
// shell-link object, or written by hand (the stored path alone). Its access time lies
    // ahead: the file system's own rule (relatime) then leaves it alone at a read, and only a
    // touch could change it.
    void Shortcut(const std::string& name, const std::string& target, double daysAgo, bool byHand = false) {
        const std::string path = recent_ + name + ".lnk";
        ASSERT_TRUE(byHand ? MakeRawShellLink(target, path) : MakeShellLink(target, path)) << path;
        const FILETIME written = Plus(Now(), -static_cast<LONGLONG>(daysAgo * Day));
        const FILETIME accessed = Plus(Now(), Day / 24);
        const unique_file file(CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file && SetFileTime(file.get(), &written, &accessed, &written)) << path;
    }

    std::map<std::string, TFileState> Snapshot() const {
        std::map<std::string, TFileState> states;
        WIN32_FIND_DATAA entry;
        const unique_find find(FindFirstFileA((recent_ + "*").c_str(), &entry));
        if (!find) return states;
        do {
            const std::string name = entry.cFileName;
            if (name == "." || name == "..") continue;
            TFileState& state = states[name];
            state.Attributes = entry.dwFileAttributes;
            state.Created = entry.ftCreationTime;
            state.Accessed = entry.ftLastAccessTime;
            state.Written = entry.ftLastWriteTime;
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) state.Bytes = ReadFileBytes(recent_ + name);
        } while (FindNextFileA(find.get(), &entry));
        return states;
    }

    void ExpectUntouched(const std::map<std::string, TFileState>& before) const {
        const std::map<std::string, TFileState> after = Snapshot();
        EXPECT_EQ(after.size(), before.size()) << "files in the Recent folder";
        for (const auto& [name, state] : before) {
            const auto now = after.find(name);
            if (now == after.end()) {
                ADD_FAILURE() << name << " is gone";
                continue;
            }
            EXPECT_EQ(now->second.Bytes == state.Bytes, true) << name << ": its bytes changed";
            EXPECT_EQ(now->second.Attributes, state.Attributes) << name << ": its attributes changed";
            EXPECT_EQ(Stamp(now->second.Created), Stamp(state.Created)) << name << ": its creation time changed";
            EXPECT_EQ(Stamp(now->second.Accessed), Stamp(state.Accessed)) << name << ": its access time changed";
            EXPECT_EQ(Stamp(now->second.Written), Stamp(state.Written)) << name << ": its write time changed";
        }
    }

    // Each folder as "display name | path", paths of the test's folders shortened.
    TLines Listed(DWORD most, const std::vector<std::string>& excluded = {}) {
        TFolderPaths paths;
        for (const std::string& key : excluded) paths.push_back(Widen(Folder(key)));
        TLines lines;
        const std::string base = files_.path();
        for (const TFolderEntry& entry : RecentFolders(most, paths)) {
            std::string path = Utf8(entry.Path);
            if (path.rfind(base, 0) == 0) path = "<test>\\" + path.substr(base.size());
            lines.push_back(Utf8(entry.DisplayName) + " | " + path);
        }
        return lines;
    }

    TTempFolder files_;
    std::string recent_;
};

// The Recent folder of a user who worked on a report, some photos and a letter lately.
class RecentWork : public TRecentFolderFixture {
protected:
    void SetUp() override {
        TRecentFolderFixture::SetUp();
        ASSERT_TRUE(WriteFileBytes(Folder("work") + "\\report.txt", "report"));
        ASSERT_TRUE(WriteFileBytes(Folder("letters") + "\\notes.txt", "notes"));
        const std::string goneFile = Folder("work") + "\\draft.txt";
        ASSERT_TRUE(WriteFileBytes(goneFile, "draft"));
        const std::string goneFolder = Folder("gone");
        Shortcut("report.txt", Folder("work") + "\\report.txt", 1);
        Shortcut("work", Folder("work"), 2);
        Shortcut("photos", Folder("photos"), 3);
        Shortcut("draft.txt", goneFile, 4);
        Shortcut("gone", goneFolder, 5);
        Shortcut("Disc Folder", "D:\\Disc Folder", 6);
        Shortcut("Removable Folder", "F:\\Removable Folder", 7);
        Shortcut("Network Folder", "N:\\Share Folder", 8);
        Shortcut("Share Folder", "\\\\jexserver\\share\\Share Folder", 9);
        Shortcut("notes.txt", Folder("letters") + "\\notes.txt", 10);
        Shortcut("Local Disk", Folder("C:"), 11);
        ASSERT_TRUE(DeleteFileA(goneFile.c_str()));
        ASSERT_TRUE(RemoveDirectoryA(goneFolder.c_str()));
        for (int i = 0; i < 300; ++i) {
            const std::string name = "old" + std::to_string(1000 + i);
            Shortcut(name, Folder(name), 100 + i / 100.0, true);
        }
        ASSERT_TRUE(PathExists(std::string("D:\\Disc Folder")) && PathExists(std::string("F:\\Removable Folder")) &&
                    PathExists(std::string("N:\\Share Folder")) && PathExists(std::string("\\\\jexserver\\share\\Share Folder")))
            << "the prefix's drives (scripts/prefix-setup.d) hold the folders that must not be listed";
        before_ = Snapshot();
    }
    void TearDown() override {
        ExpectUntouched(before_);
        TRecentFolderFixture::TearDown();
    }

    std::map<std::string, TFileState> before_;
};

const TLines newestTen = {"work | <test>\\work",          "photos | <test>\\photos",   "letters | <test>\\letters",
                         " (C:) | C:\\",                 "old1000 | <test>\\old1000", "old1001 | <test>\\old1001",
                         "old1002 | <test>\\old1002",    "old1003 | <test>\\old1003", "old1004 | <test>\\old1004",
                         "old1005 | <test>\\old1005"};

TEST_F(RecentWork, NewestFirstEachOnceOnlyOnFixedDrivesAndOnlyThere) {
    EXPECT_EQ(Listed(10), newestTen);
    EXPECT_EQ(Listed(3), TLines(newestTen.begin(), newestTen.begin() + 3));
    EXPECT_EQ(Listed(0), TLines{}) << "the section is off";
}

TEST_F(RecentWork, WithoutTheExcludedFolders) {
    EXPECT_EQ(Listed(3, {"work", "LETTERS"}), TLines({"photos | <test>\\photos", " (C:) | C:\\", "old1000 | <test>\\old1000"}));
}

TEST_F(RecentWork, ReadsOnlyTheNewestTheFoldersNeedAndNothingTheNextTime) {
    const unsigned long start = RecentShortcutReadCount();
    ASSERT_EQ(Listed(10), newestTen);
    const unsigned long first = RecentShortcutReadCount() - start;
    EXPECT_GE(first, 15u) << "the newest shortcuts up to the tenth folder";
    EXPECT_LE(first, 40u) << "of 311";
    ASSERT_EQ(Listed(10), newestTen);
    EXPECT_EQ(RecentShortcutReadCount() - start, first) << "the next menu read shortcuts again";

    Shortcut("latest", Folder("latest"), 0);
    ASSERT_EQ(Listed(2), TLines({"latest | <test>\\latest", "work | <test>\\work"}));
    EXPECT_EQ(RecentShortcutReadCount() - start, first + 1) << "a new shortcut is read alone";
    before_ = Snapshot();
}

TEST_F(RecentWork, ADeletedFolderGivesWayToTheNextOne) {
    ASSERT_EQ(Listed(3), TLines(newestTen.begin(), newestTen.begin() + 3));
    ASSERT_TRUE(RemoveDirectoryA(Folder("photos").c_str()));
    EXPECT_EQ(Listed(3), TLines({"work | <test>\\work", "letters | <test>\\letters", " (C:) | C:\\"}));
}

}  // namespace
}  // namespace jex::test
