// LoadInstallFolder against a scratch HKEY_CURRENT_USER holding every shape of the value.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "module/work.h"
#include "server/start_up.h"
#include "store/install_folder.h"
#include "support/scratch_registry.h"
#include "support/wide_text.h"

using namespace jex;
using namespace jex::test;

namespace {

constexpr char JexKey[] = "SOFTWARE\\Jex";
constexpr char ValueName[] = "Install Folder";

// A row gives the registry before the load and the two folders expected after it. With createKey
// false the key is absent and type and data go unused; with REG_NONE the key exists but lacks the
// value.
struct InstallFolderCase {
    const char* name;
    bool createKey;
    DWORD type;  // REG_NONE: no value
    // The bytes exactly as stored, so a terminating NUL is there only if the row puts it there.
    std::string data;
    const char* installFolder;
    const char* bookmarksFolder;
};

void PrintTo(const InstallFolderCase& c, std::ostream* out) { *out << c.name; }

// The NUL comes from a one-character std::string because appending the literal "\0" would add
// nothing. Sz("") is thus one byte, while a plain "" is zero bytes.
std::string Sz(const std::string& text) { return text + std::string(1, '\0'); }

// One backslash is added to the value without looking for one already there, so "C:\Jex\" becomes
// "C:\Jex\\". A missing value or one of another type counts as empty text and gives "\" and
// "\Bookmarks\", whereas a missing key leaves both folders empty. Data with inner NULs needs an
// explicit length, such as 8 for six characters and two NULs.
const InstallFolderCase InstallFolderCases[] = {
    {"PlainPath", true, REG_SZ, Sz("C:\\Program Files\\Jex"), "C:\\Program Files\\Jex\\", "C:\\Program Files\\Jex\\Bookmarks\\"},
    {"TrailingBackslash", true, REG_SZ, Sz("C:\\Jex\\"), "C:\\Jex\\\\", "C:\\Jex\\\\Bookmarks\\"},
    {"ExpandSzUnexpanded", true, REG_EXPAND_SZ, Sz("%ProgramFiles%\\Jex"), "%ProgramFiles%\\Jex\\",
     "%ProgramFiles%\\Jex\\Bookmarks\\"},
    {"StoredWithoutNul", true, REG_SZ, "D:\\Jex", "D:\\Jex\\", "D:\\Jex\\Bookmarks\\"},
    {"UncPath", true, REG_SZ, Sz("\\\\server\\share\\Jex"), "\\\\server\\share\\Jex\\", "\\\\server\\share\\Jex\\Bookmarks\\"},
    {"EmptyText", true, REG_SZ, Sz(""), "\\", "\\Bookmarks\\"},
    {"SizeZero", true, REG_SZ, "", "\\", "\\Bookmarks\\"},
    {"ValueMissing", true, REG_NONE, "", "\\", "\\Bookmarks\\"},
    {"DwordCountsAsMissing", true, REG_DWORD, std::string("\x01\0\0\0", 4), "\\", "\\Bookmarks\\"},
    {"BinaryCountsAsMissing", true, REG_BINARY, "C:\\Jex", "\\", "\\Bookmarks\\"},
    {"MultiSzCountsAsMissing", true, REG_MULTI_SZ, std::string("C:\\Jex\0\0", 8), "\\", "\\Bookmarks\\"},
    {"HighBytesOfTheCodePage", true, REG_SZ, Sz("C:\\Caf\xe9"), "C:\\Caf\xe9\\", "C:\\Caf\xe9\\Bookmarks\\"},
    {"KeyMissing", false, REG_NONE, "", "", ""},
};

class InstallFolder : public testing::TestWithParam<InstallFolderCase> {};

TEST_P(InstallFolder, DerivesBothFoldersFromTheValueAsStored) {
    const InstallFolderCase& c = GetParam();
    const ScratchRegistry registry;
    ASSERT_TRUE(registry.ok());
    if (c.createKey) {
        const HKEY user = registry.root(HKEY_CURRENT_USER);
        if (c.type == REG_NONE) {
            // Writing a different value creates the key, so the row tests a key without the value
            // and not a missing key.
            ASSERT_TRUE(WriteRegistryValue(user, JexKey, "Other", REG_SZ, Sz("C:\\Elsewhere")));
        } else {
            ASSERT_TRUE(WriteRegistryValue(user, JexKey, ValueName, c.type, c.data));
        }
    }
    work::InstallFolder.clear();
    // No row expects this text, so KeyMissing passes only if the load itself empties the folder.
    work::BookmarksFolder = L"left over";
    LoadInstallFolder();
    EXPECT_EQ(work::InstallFolder, Widen(c.installFolder));
    EXPECT_EQ(work::BookmarksFolder, Widen(c.bookmarksFolder));
}

INSTANTIATE_TEST_SUITE_P(Values, InstallFolder, testing::ValuesIn(InstallFolderCases),
                         [](const testing::TestParamInfo<InstallFolderCase>& info) { return std::string(info.param.name); });

TEST(InstallFolderKey, NamesOutsideTheCodePageArriveWhole) {
    // Written through the wide entry, as an installer of this system does.
    const std::wstring folder = L"C:\\\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u65e5\u672c";
    for (const bool withNul : {true, false}) {
        const ScratchRegistry registry;
        ASSERT_TRUE(registry.ok());
        // Declared after the registry, so the key is closed before the scratch registry goes away.
        unique_hkey key;
        ASSERT_EQ(RegCreateKeyExW(registry.root(HKEY_CURRENT_USER), L"SOFTWARE\\Jex", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                  key.put(), nullptr),
                  ERROR_SUCCESS);
        // The size is in bytes: the 14 characters take 28 without the NUL and 30 with it. Both
        // forms must load as the same folder.
        const DWORD bytes = static_cast<DWORD>((folder.size() + (withNul ? 1 : 0)) * sizeof(wchar_t));
        ASSERT_EQ(RegSetValueExW(key.get(), L"Install Folder", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()), bytes),
                  ERROR_SUCCESS);
        LoadInstallFolder();
        EXPECT_EQ(work::InstallFolder, folder + L"\\") << withNul;
        EXPECT_EQ(work::BookmarksFolder, folder + L"\\Bookmarks\\") << withNul;
    }
}

TEST(InstallFolderKey, IsOnlyReadNeverCreated) {
    const ScratchRegistry registry;
    ASSERT_TRUE(registry.ok());
    // Nothing was written before this, so a load that opened the key by creating it would leave a
    // subkey behind.
    LoadInstallFolder();
    EXPECT_TRUE(KeyIsEmpty(registry.root(HKEY_CURRENT_USER)));
}

TEST(InstallFolderKey, IsReadAtStartUp) {
    const ScratchRegistry registry;
    ASSERT_TRUE(registry.ok());
    ASSERT_TRUE(WriteRegistryValue(registry.root(HKEY_CURRENT_USER), JexKey, ValueName, REG_SZ, Sz("C:\\Jex")));
    // The value has to be in place first, since the test relies on start-up to do the load and
    // never calls it directly.
    StartUpModule();
    EXPECT_EQ(work::InstallFolder, L"C:\\Jex\\");
    EXPECT_EQ(work::BookmarksFolder, L"C:\\Jex\\Bookmarks\\");
    ShutDownModule();
}

struct UsableCase {
    const char* bookmarksFolder;
    bool usable;
};

// The rows include what the load makes of poor input: "" from a missing key, "\Bookmarks\" from an
// empty value and the unexpanded "%ProgramFiles%" path. The test creates none of these folders.
TEST(BookmarksFolderIsUsable, OnlyForAFullyQualifiedFolder) {
    const UsableCase cases[] = {
        {"C:\\Jex\\Bookmarks\\", true},   {"c:\\Jex\\\\Bookmarks\\", true}, {"\\\\server\\share\\Jex\\Bookmarks\\", true},
        {"", false},                      {"\\Bookmarks\\", false},         {"C:Bookmarks\\", false},
        {"Jex\\Bookmarks\\", false},      {"\\\\\\Bookmarks\\", false},     {"%ProgramFiles%\\Jex\\Bookmarks\\", false},
        // A drive letter is one of A to Z: no drive has another name.
        {"1:\\Jex\\Bookmarks\\", false},   {"\xe9:\\Jex\\Bookmarks\\", false},
    };
    for (const UsableCase& c : cases) {
        work::BookmarksFolder = Widen(c.bookmarksFolder);
        EXPECT_EQ(BookmarksFolderIsUsable(), c.usable) << c.bookmarksFolder;
    }
    // The folder is a global, so the last row's text would otherwise stay for later tests.
    work::BookmarksFolder.clear();
}

}  // namespace
