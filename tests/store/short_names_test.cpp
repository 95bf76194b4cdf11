// The file system's short names of paths, and the quick answer that two paths' short forms differ.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/file_attributes.h"
#include "shortcut_files_fixture.h"
#include "store/short_names.h"
#include "support/bookmark_files.h"
#include "support/wide_text.h"

using namespace jex;
using namespace jex::test;

namespace {

TEST_F(ShortcutFiles, ShortPathOfPresentAndMissingPaths) {
    const std::wstring longFolder = Widen(temp_.MakeFolder("a rather long folder name"));
    const std::wstring shortForm = ShortPath(longFolder);
    // Read at once: a long path back means GetShortPathNameW failed or gave no short names.
    const DWORD shortPathError = GetLastError();
    EXPECT_NE(shortForm, longFolder) << "GetLastError after GetShortPathNameW: " << shortPathError
                                     << "; the folder exists now: " << (FolderExists(longFolder) ? "yes" : "no");
    EXPECT_LT(shortForm.size(), longFolder.size());
    EXPECT_TRUE(FolderExists(shortForm));
    EXPECT_EQ(ShortPath(shortForm), shortForm);
    EXPECT_EQ(ShortPath(Widen(temp_ / "no such folder at all")), Widen(temp_ / "no such folder at all"));
    EXPECT_EQ(ShortPath(L""), L"");
    const std::wstring tooLong = L"C:\\" + std::wstring(300, L'x');
    EXPECT_EQ(ShortPath(tooLong), tooLong);
    const std::wstring greekFolder = wideTemp_ + Greek + L" of a long name";
    ASSERT_TRUE(MakeFolder(greekFolder));
    EXPECT_TRUE(FolderExists(ShortPath(greekFolder)));
}

// The menu skips GetShortPathNameW when this says the short forms differ; it must never say
// so for two spellings of one folder, and should say so for plain different folders.
TEST_F(ShortcutFiles, ShortFormsSurelyDifferOnlyWhenTheyDo) {
    const std::wstring longFolder = Widen(temp_.MakeFolder("Bookmarks of a long name"));
    const std::wstring sibling = Widen(temp_.MakeFolder("targets"));
    const std::wstring nested = Widen(temp_.MakeFolder("targets\\Bookmarks of a long name"));
    temp_.MakeFolder("UPPER");
    // A long name that looks like a short one.
    const std::wstring tilde = Widen(temp_.MakeFolder("TARGE~9"));
    const std::wstring greek = wideTemp_ + Greek + L" of a long name";
    ASSERT_TRUE(MakeFolder(greek));
    std::wstring lowerCase = longFolder;
    CharLowerBuffW(lowerCase.data(), static_cast<DWORD>(lowerCase.size()));
    std::wstring greekUpper = greek;
    CharUpperBuffW(greekUpper.data(), static_cast<DWORD>(greekUpper.size()));
    ASSERT_NE(greekUpper, greek);
    const std::vector<std::wstring> paths = {
        longFolder, ShortPath(longFolder), lowerCase, sibling, nested, wideTemp_ + L"upper", wideTemp_ + L"UPPER",
        wideTemp_ + L"no such folder", wideTemp_ + L"targets\\..\\UPPER", wideTemp_ + L"targ*", Widen(file_), L"C:", L"",
        L"\\\\server\\share", longFolder + L"\\", greek, greekUpper, ShortPath(greek),
        tilde, ShortPath(tilde),
        // Names the system may strip of a trailing dot or space.
        longFolder + L".", sibling + L" ", wideTemp_ + L"targets.",
    };
    for (const std::wstring& right : paths) {
        const std::wstring rightShort = ShortPath(right + L"\\");
        TShortFormLookup last;
        for (const std::wstring& left : paths) {
            const bool differ = ShortFormsSurelyDiffer(left + L"\\", right + L"\\");
            if (differ) {
                EXPECT_NE(ShortPath(left + L"\\"), rightShort) << Narrow(left) << " | " << Narrow(right);
            }
            EXPECT_EQ(ShortFormsSurelyDiffer(left + L"\\", right + L"\\", &last), differ)
                << Narrow(left) << " | " << Narrow(right);
        }
    }
    const std::wstring folder = longFolder + L"\\";
    EXPECT_TRUE(ShortFormsSurelyDiffer(sibling + L"\\", folder));
    EXPECT_TRUE(ShortFormsSurelyDiffer(nested + L"\\", folder));
    EXPECT_FALSE(ShortFormsSurelyDiffer(ShortPath(longFolder) + L"\\", folder));
    EXPECT_FALSE(ShortFormsSurelyDiffer(folder, ShortPath(longFolder) + L"\\"));
    EXPECT_FALSE(ShortFormsSurelyDiffer(lowerCase + L"\\", folder));
    EXPECT_FALSE(ShortFormsSurelyDiffer(greekUpper + L"\\", greek + L"\\"));
}

}  // namespace
