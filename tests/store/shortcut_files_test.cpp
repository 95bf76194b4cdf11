// Reading shell links through their literal paths, checked before the system's shell-link
// object sees their bytes.
#include <gtest/gtest.h>
#include <windows.h>

#include <random>
#include <string>

#include "platform/file_attributes.h"
#include "shortcut_files_fixture.h"
#include "store/shell_link_format.h"
#include "store/shortcut_files.h"
#include "store/target_check.h"
#include "support/bookmark_files.h"
#include "support/wide_text.h"

using namespace jex;
using namespace jex::test;

namespace {

std::wstring Resolve(const std::string& path) { return ResolveShortcut(Widen(path)); }

TEST_F(ShortcutFiles, ResolveGivesTheStoredTarget) {
    ASSERT_TRUE(MakeShellLink(file_, temp_ / "file.lnk"));
    ASSERT_TRUE(MakeShellLink(folder_, temp_ / "folder.lnk"));
    ASSERT_TRUE(MakeShellLink("C:\\", temp_ / "root.lnk"));
    EXPECT_EQ(Resolve(temp_ / "file.lnk"), Widen(file_));
    EXPECT_EQ(Resolve(temp_ / "folder.lnk"), Widen(folder_));
    EXPECT_EQ(Resolve(temp_ / "root.lnk"), L"C:\\");
}

TEST_F(ShortcutFiles, ResolveLeavesEnvironmentReferencesUnexpanded) {
    ASSERT_TRUE(MakeRawShellLink("%WINDIR%\\notepad.exe", temp_ / "env.lnk"));
    const std::wstring target = Resolve(temp_ / "env.lnk");
    EXPECT_EQ(target, L"%WINDIR%\\notepad.exe");
    EXPECT_FALSE(TargetExistsAsFile(target));
    EXPECT_FALSE(FolderExists(target));
}

TEST_F(ShortcutFiles, ResolveOfWhatIsNoShellLinkIsEmpty) {
    struct TCase {
        const char* What;
        std::string Bytes;
    } cases[] = {
        {"empty file", ""},
        {"text", "not a shortcut\r\n"},
        {"random bytes", RandomBytes(4096, 1)},
        {"a large random file", RandomBytes(1 << 20, 2)},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Resolve(temp_.MakeFile("bad.lnk", c.Bytes)), L"") << c.What;
    }
    EXPECT_EQ(Resolve(temp_ / "missing.lnk"), L"");
    EXPECT_EQ(Resolve(folder_), L"");
    EXPECT_EQ(Resolve(""), L"");
}

TEST_F(ShortcutFiles, ResolveReadsNoShellLinkLargerThanTheLimit) {
    // Whatever follows the terminal block is not read; the size alone decides.
    ASSERT_TRUE(MakeShellLink(file_, temp_ / "whole.lnk"));
    const std::string whole = ReadFileBytes(temp_ / "whole.lnk");
    ASSERT_LT(whole.size(), size_t{MaxShellLinkFileSize});
    const struct {
        size_t Size;
        bool Read;
    } cases[] = {
        {whole.size() + 1, true},
        {MaxShellLinkFileSize - 1, true},
        {MaxShellLinkFileSize, true},
        {MaxShellLinkFileSize + 1, false},
        {size_t{MaxShellLinkFileSize} * 4, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteFileBytes(temp_ / "padded.lnk", whole + std::string(c.Size - whole.size(), '\0')));
        EXPECT_EQ(Resolve(temp_ / "padded.lnk"), c.Read ? Widen(file_) : L"") << c.Size;
    }
}

TEST_F(ShortcutFiles, ResolveOfDamagedLinks) {
    // Cut short at every byte, then with random bytes overwritten: no crash (Wine's object
    // faults on an item list cut short) and never more than a path buffer holds.
    ASSERT_TRUE(MakeShellLink(file_, temp_ / "whole.lnk"));
    const std::string whole = ReadFileBytes(temp_ / "whole.lnk");
    ASSERT_GT(whole.size(), 78u);
    const std::string cut = temp_ / "cut.lnk";
    const std::wstring target = Widen(file_);
    for (size_t size = 0; size < whole.size(); ++size) {
        ASSERT_TRUE(WriteFileBytes(cut, whole.substr(0, size)));
        const std::wstring resolved = Resolve(cut);
        // Wine gives the folder of the items that survived, an ancestor of the target.
        EXPECT_EQ(resolved, target.substr(0, resolved.size())) << size;
    }
    std::mt19937 random(99);
    for (int round = 0; round < 1500; ++round) {
        std::string damaged = whole;
        for (int n = 1 + random() % 4; n > 0; --n) damaged[random() % damaged.size()] = static_cast<char>(random());
        if (random() % 2) damaged.resize(random() % damaged.size());
        ASSERT_TRUE(WriteFileBytes(cut, damaged));
        EXPECT_LE(Resolve(cut).size(), size_t{MAX_PATH}) << round;
    }
}

TEST_F(ShortcutFiles, ResolveOfATargetLongerThanAPathBuffer) {
    const std::string target = "C:\\" + std::string(150, 'a') + "\\" + std::string(150, 'b') + "\\x.txt";
    ASSERT_TRUE(MakeRawShellLink(target, temp_ / "long.lnk"));
    // Cut to the path buffer at most, never beyond it.
    const std::wstring resolved = Resolve(temp_ / "long.lnk");
    EXPECT_LE(resolved.size(), size_t{MAX_PATH});
    EXPECT_EQ(resolved, Widen(target).substr(0, resolved.size()));
}

TEST_F(ShortcutFiles, ResolveOfNamesWithAmpersandHighBytesAndOtherScripts) {
    const std::string name = "Tom & Jerry \xe9\xfc";
    const std::string target = temp_.MakeFolder(name);
    ASSERT_TRUE(FolderExists(Widen(target))) << "needs a code page with these bytes";
    ASSERT_TRUE(MakeShellLink(target, temp_ / (name + ".lnk")));
    EXPECT_EQ(Resolve(temp_ / (name + ".lnk")), Widen(target));
    // Outside the code page, in the target and in the shortcut's own name: the system's ANSI
    // form of the path has '?' where the item list has the name.
    const std::wstring wideTarget = wideTemp_ + Greek + L" \u65e5\u672c";
    ASSERT_TRUE(MakeFolder(wideTarget));
    ASSERT_TRUE(MakeShellLink(wideTarget, wideTemp_ + Greek + L".lnk"));
    EXPECT_EQ(ResolveShortcut(wideTemp_ + Greek + L".lnk"), wideTarget);
}

}  // namespace
