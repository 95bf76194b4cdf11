// LoadInstallFolder against a scratch HKEY_CURRENT_USER holding every shape of the value.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "module/shared_state.h"
#include "server/start_up.h"
#include "store/bookmark_list.h"
#include "store/install_folder.h"
#include "store/shortcut_cache.h"
#include "support/bookmark_files.h"
#include "support/import_patch.h"
#include "support/scratch_registry.h"
#include "support/temp_folder.h"
#include "support/wide_text.h"

using namespace jex;
using namespace jex::test;

namespace {

constexpr char JexKey[] = "SOFTWARE\\Jex";
constexpr char ValueName[] = "Install Folder";

// Data holds the value's raw bytes, with a terminating NUL only where the case includes one. The
// last two fields are the expected folders, written as code page text and widened for the
// comparison. Without CreateKey nothing is written, so Type and Data do not matter.
struct TInstallFolderCase {
    const char* Name;
    bool CreateKey;
    DWORD Type;  // REG_NONE: no value
    std::string Data;
    const char* InstallFolder;
    const char* BookmarksFolder;
};

// Found by googletest through the type's namespace; without it a failing case would be printed as
// raw bytes.
void PrintTo(const TInstallFolderCase& c, std::ostream* out) { *out << c.Name; }

// Adds the terminator as a counted character, so it is stored with the value. Sz("") is thus one
// byte long, while a plain "" is a value of size zero; both are among the cases.
std::string Sz(const std::string& text) { return text + std::string(1, '\0'); }

// A missing value, an empty one and one of another type all give "\" and "\Bookmarks\", whereas a
// missing key leaves both folders empty. Text stored without its NUL must come out whole, and a
// REG_EXPAND_SZ keeps its "%ProgramFiles%" as written.
const TInstallFolderCase InstallFolderCases[] = {
    {"PlainPath", true, REG_SZ, Sz("C:\\Program Files\\Jex"), "C:\\Program Files\\Jex\\", "C:\\Program Files\\Jex\\Bookmarks\\"},
    // Normalised: a literal path with two backslashes names no folder.
    {"TrailingBackslash", true, REG_SZ, Sz("C:\\Jex\\"), "C:\\Jex\\", "C:\\Jex\\Bookmarks\\"},
    {"DriveRoot", true, REG_SZ, Sz("C:\\"), "C:\\", "C:\\Bookmarks\\"},
    // Not fully qualified: kept as stored, and no installation to the store.
    {"DriveRelative", true, REG_SZ, Sz("C:Jex"), "C:Jex\\", "C:Jex\\Bookmarks\\"},
    {"RootRelative", true, REG_SZ, Sz("\\Jex\\."), "\\Jex\\.\\", "\\Jex\\.\\Bookmarks\\"},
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

class InstallFolder : public testing::TestWithParam<TInstallFolderCase> {};

TEST_P(InstallFolder, DerivesBothFoldersFromTheValueAsStored) {
    const TInstallFolderCase& c = GetParam();
    const TScratchRegistry registry;
    ASSERT_TRUE(registry.ok());
    if (c.CreateKey) {
        const HKEY user = registry.root(HKEY_CURRENT_USER);
        // Writes a different value, so the key exists while the one asked for does not. This keeps
        // "ValueMissing" distinct from "KeyMissing", whose expected folders differ.
        if (c.Type == REG_NONE) {
            ASSERT_TRUE(WriteRegistryValue(user, JexKey, "Other", REG_SZ, Sz("C:\\Elsewhere")));
        } else {
            ASSERT_TRUE(WriteRegistryValue(user, JexKey, ValueName, c.Type, c.Data));
        }
    }
    shared::InstallFolder.clear();
    // Text that no case expects: the case without a key expects an empty folder, which shows that
    // the load clears what was there before.
    shared::BookmarksFolder = L"left over";
    // The temporary that owns the key lives until the end of the full expression, so the handle
    // stays open for the whole call.
    LoadInstallFolder(OpenSettingsKey().get());
    EXPECT_EQ(shared::InstallFolder, Widen(c.InstallFolder));
    EXPECT_EQ(shared::BookmarksFolder, Widen(c.BookmarksFolder));
}

// Googletest accepts only letters, digits and underscores in these names and needs each to be
// unique, so a new case must be named accordingly.
INSTANTIATE_TEST_SUITE_P(Values, InstallFolder, testing::ValuesIn(InstallFolderCases),
                         [](const testing::TestParamInfo<TInstallFolderCase>& info) { return std::string(info.param.Name); });

TEST(InstallFolderKey, NamesOutsideTheCodePageArriveWhole) {
    // Written through the wide entry, as an installer of this system does.
    const std::wstring folder = L"C:\\\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u65e5\u672c";
    // Registry text may be stored with or without its terminator; both must give the same folder,
    // with no character lost or added.
    for (const bool withNul : {true, false}) {
        const TScratchRegistry registry;
        ASSERT_TRUE(registry.ok());
        unique_hkey key;
        ASSERT_EQ(RegCreateKeyExW(registry.root(HKEY_CURRENT_USER), L"SOFTWARE\\Jex", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                  key.put(), nullptr),
                  ERROR_SUCCESS);
        // The registry counts bytes, not characters: the 14 characters of this folder make 28
        // bytes without the NUL and 30 with it. Reading one character further is allowed, as
        // c_str() ends in a terminator.
        const DWORD bytes = static_cast<DWORD>((folder.size() + (withNul ? 1 : 0)) * sizeof(wchar_t));
        ASSERT_EQ(RegSetValueExW(key.get(), L"Install Folder", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()), bytes),
                  ERROR_SUCCESS);
        LoadInstallFolder(OpenSettingsKey().get());
        EXPECT_EQ(shared::InstallFolder, folder + L"\\") << withNul;
        EXPECT_EQ(shared::BookmarksFolder, folder + L"\\Bookmarks\\") << withNul;
    }
}

// The values asked for, as the registry is asked for them.
const TImportPatch* queryPatch = nullptr;
// Filled by the replacement function below and cleared before each load, so each case counts its
// own queries.
std::vector<std::string> queriedValues;

// Stands in for the system's function, so its signature and calling convention have to match
// exactly. It notes the name and passes the call on unchanged, which lets the load read the real
// value.
LONG WINAPI RecordingRegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                      LPDWORD size) {
    // A null name asks for the key's default value and cannot be narrowed as text.
    queriedValues.push_back(name ? Narrow(name) : "(default)");
    // Needs queryPatch to be set: a query that arrives while it is null would have no original to
    // go to.
    return queryPatch->original<decltype(RegQueryValueExW)>()(key, name, reserved, type, data, size);
}

struct TQueryCase {
    const char* Name;
    // Counts the whole text, including "C:\" but not the NUL. The middle case is the boundary:
    // MAX_PATH characters plus their terminator must still be read with one query.
    size_t FolderLength;  // of the value's text
    size_t Queries;       // of the value
};

TEST(InstallFolderKey, IsReadWithOneQueryUnlessLongerThanAPath) {
    const TQueryCase cases[] = {{"short", 6, 1}, {"a path's length", MAX_PATH, 1}, {"longer than a path", 900, 2}};
    for (const TQueryCase& c : cases) {
        const TScratchRegistry registry;
        ASSERT_TRUE(registry.ok());
        // "C:\" takes three characters, so a length of 6 gives "C:\jjj".
        const std::string folder = "C:\\" + std::string(c.FolderLength - 3, 'j');
        ASSERT_TRUE(WriteRegistryValue(registry.root(HKEY_CURRENT_USER), JexKey, ValueName, REG_SZ, Sz(folder)));
        // Redirects the import of the test program itself, where the load under test is linked in.
        const TImportPatch patch(GetModuleHandleW(nullptr), "advapi32.dll", "RegQueryValueExW",
                                 reinterpret_cast<void*>(&RecordingRegQueryValueExW));
        ASSERT_TRUE(patch.patched()) << "the test program imports no RegQueryValueExW from advapi32.dll";
        // Set after the patch is known to be in place and before the load, since the replacement
        // reaches the original through it. It is reset right after the load, so it does not point
        // to a patch that ends with this round of the loop.
        queryPatch = &patch;
        queriedValues.clear();
        LoadInstallFolder(OpenSettingsKey().get());
        queryPatch = nullptr;
        // Counts the queries for this one value, so queries for other values would not disturb the
        // result. The cast matches the signed count that std::count returns.
        EXPECT_EQ(std::count(queriedValues.begin(), queriedValues.end(), ValueName), static_cast<ptrdiff_t>(c.Queries))
            << c.Name << ": " << queriedValues.size() << " queries";
        EXPECT_EQ(shared::InstallFolder, Widen(folder + "\\")) << c.Name;
    }
}

TEST(InstallFolderKey, IsOnlyReadNeverCreated) {
    const TScratchRegistry registry;
    ASSERT_TRUE(registry.ok());
    LoadInstallFolder(OpenSettingsKey().get());
    // Run on an empty registry root: a load that opened its key by creating it would leave that
    // key behind here.
    EXPECT_TRUE(KeyIsEmpty(registry.root(HKEY_CURRENT_USER)));
}

TEST(InstallFolderKey, IsReadAtStartUp) {
    const TScratchRegistry registry;
    ASSERT_TRUE(registry.ok());
    ASSERT_TRUE(WriteRegistryValue(registry.root(HKEY_CURRENT_USER), JexKey, ValueName, REG_SZ, Sz("C:\\Jex")));
    StartUpModule();
    // Expectations that do not end the test, so ShutDownModule still runs after a mismatch and
    // pairs with the start-up.
    EXPECT_EQ(shared::InstallFolder, L"C:\\Jex\\");
    EXPECT_EQ(shared::BookmarksFolder, L"C:\\Jex\\Bookmarks\\");
    ShutDownModule();
}

// Ways an installer or a user writes one folder; each must give the folder itself, so that
// the store's literal paths find its bookmarks and the wizard, the bitmap rule and the help
// page name the same folder.
struct TSpellingCase {
    const char* Name;
    const char* Suffix;  // after the temporary folder's path, which ends with a backslash
    bool ForwardSlashes;
};

// Each suffix follows a path that already ends in a backslash, so "\Jex" yields a doubled one in
// the middle. All of them must lead to the same folder, "Jex" in the temporary folder.
const TSpellingCase SpellingCases[] = {
    {"AsInstalled", "Jex", false},
    {"TrailingBackslash", "Jex\\", false},
    {"ForwardSlashes", "Jex", true},
    {"TrailingDotStep", "Jex\\.", false},
    {"DotDotStep", "Jex\\..\\Jex", false},
    {"DotStepBefore", ".\\Jex", false},
    {"TrailingDot", "Jex.", false},
    {"DoubledBackslash", "\\Jex", false},
    {"DoubledTrailingBackslash", "Jex\\\\", false},
};

void PrintTo(const TSpellingCase& c, std::ostream* out) { *out << c.Name; }

class InstallFolderSpelling : public testing::TestWithParam<TSpellingCase> {};

TEST_P(InstallFolderSpelling, NamesTheFolderItselfAndListsItsBookmarks) {
    const TSpellingCase& c = GetParam();
    const TTempFolder root;
    ASSERT_FALSE(root.path().empty());
    const std::string install = root.MakeFolder("Jex");
    const std::string bookmarks = root.MakeFolder("Jex\\Bookmarks");
    const std::string target = root.MakeFolder("Work");
    ASSERT_TRUE(MakeShellLink(target, bookmarks + "\\Work.lnk"));
    std::string value = root.path() + c.Suffix;
    // Changes the whole value, the temporary folder's path included, so no backslash is left in
    // it.
    if (c.ForwardSlashes) std::replace(value.begin(), value.end(), '\\', '/');

    const TScratchRegistry registry;
    ASSERT_TRUE(registry.ok());
    ASSERT_TRUE(WriteRegistryValue(registry.root(HKEY_CURRENT_USER), JexKey, ValueName, REG_SZ, Sz(value)));
    // The kept list and the shortcut readings outlive a single test. Both are dropped before the
    // load so that the bookmarks are read through the folder of this case, and again at the end so
    // that later tests do not meet them.
    ForgetLastBookmarkList();
    ForgetShortcutReadings();
    LoadInstallFolder(OpenSettingsKey().get());
    EXPECT_EQ(Narrow(shared::InstallFolder), install + "\\") << "value " << value;
    EXPECT_EQ(Narrow(shared::BookmarksFolder), bookmarks + "\\") << "value " << value;
    std::vector<std::string> listed;
    for (const TBookmark& bookmark : RefreshBookmarkList()) listed.push_back(Narrow(bookmark.Name + L" -> " + bookmark.Target));
    // The check that matters for the literal paths: the one shortcut is found through the folder
    // as loaded, with its target intact.
    EXPECT_EQ(listed, std::vector<std::string>{"Work -> " + target}) << "value " << value;
    ForgetLastBookmarkList();
    ForgetShortcutReadings();
    shared::InstallFolder.clear();
    shared::BookmarksFolder.clear();
}

INSTANTIATE_TEST_SUITE_P(Values, InstallFolderSpelling, testing::ValuesIn(SpellingCases),
                         [](const testing::TestParamInfo<TSpellingCase>& info) { return std::string(info.param.Name); });

struct TUsableCase {
    const char* BookmarksFolder;
    bool Usable;
};

TEST(BookmarksFolderIsUsable, OnlyForAFullyQualifiedFolder) {
    // The first two refused folders are what LoadInstallFolder leaves for a missing key ("") and
    // for a missing value ("\Bookmarks\"), so neither counts as an installation. The others lack a
    // drive or a server, depend on a current folder, or keep an unexpanded variable.
    const TUsableCase cases[] = {
        {"C:\\Jex\\Bookmarks\\", true},   {"c:\\Jex\\\\Bookmarks\\", true}, {"\\\\server\\share\\Jex\\Bookmarks\\", true},
        {"", false},                      {"\\Bookmarks\\", false},         {"C:Bookmarks\\", false},
        {"Jex\\Bookmarks\\", false},      {"\\\\\\Bookmarks\\", false},     {"%ProgramFiles%\\Jex\\Bookmarks\\", false},
        // A drive letter is one of A to Z: no drive has another name.
        {"1:\\Jex\\Bookmarks\\", false},   {"\xe9:\\Jex\\Bookmarks\\", false},
        // A literal or device path is not normalised at start-up: no installation either.
        {"\\\\?\\C:\\Jex\\Bookmarks\\", false}, {"\\\\.\\C:\\Jex\\Bookmarks\\", false},
    };
    for (const TUsableCase& c : cases) {
        // Set directly, without a load, so the rule is tested on the exact text and no
        // normalisation can change a case first.
        shared::BookmarksFolder = Widen(c.BookmarksFolder);
        EXPECT_EQ(BookmarksFolderIsUsable(), c.Usable) << c.BookmarksFolder;
    }
    // The folder is shared by the whole test program; the last case must not stay behind as the
    // bookmarks folder of a later test.
    shared::BookmarksFolder.clear();
}

}  // namespace
