// Start-up and shutdown of the module-wide state.
#include <gtest/gtest.h>
#include <windows.h>

#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "menu/menu_state.h"
#include "module/shared_state.h"
#include "navigation/pending_restore.h"
#include "server/context_menu_factory.h"
#include "server/start_up.h"
#include "support/import_patch.h"

using namespace jex;

namespace {

// The picture as 32-bit pixels, whatever the bitmap's own format.
std::vector<DWORD> Pixels(HBITMAP bitmap, LONG width, LONG height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A positive height asks for the rows bottom-up. Both bitmaps of a comparison go through here,
    // so their rows come in the same order.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    // Rows of 32-bit pixels need no padding, so a 13 x 14 picture takes exactly 182 elements.
    std::vector<DWORD> pixels(size_t(width) * size_t(height));
    const HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, bitmap, 0, UINT(height), pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // A partial read gives an empty vector, which the caller rules out for the expected picture; a
    // failed read of the other one then shows up as a difference.
    if (rows != height) pixels.clear();
    return pixels;
}

TEST(Work, StartUpCreatesTheFactoryAndLoadsTheFiveBitmaps) {
    StartUpModule();
    TContextMenuFactory* const factory = ContextMenuFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_TRUE(IsEqualCLSID(factory->ClassId(), CLSID_JexContextMenu));
    // Holds references, so the module keeps ownership of its bitmaps while the table is walked.
    const struct {
        const char* Name;
        const unique_hbitmap& Bitmap;
        LONG Width, Height;
    } bitmaps[] = {{"B", shared::BookmarksBitmap, 13, 13},
                   {"CF", shared::CurrentBitmap, 13, 14},
                   {"A", shared::AddBitmap, 13, 14},
                   {"R", shared::RemoveBitmap, 13, 14},
                   {"CG", shared::BookmarksFolderBitmap, 14, 13}};
    for (const auto& b : bitmaps) {
        SCOPED_TRACE(b.Name);
        BITMAP info = {};
        ASSERT_TRUE(b.Bitmap);
        // GetObjectA returns the number of bytes it stored, so this also proves that the handle is
        // a bitmap's.
        ASSERT_EQ(GetObjectA(b.Bitmap.get(), sizeof(info), &info), static_cast<int>(sizeof(info)));
        EXPECT_EQ(info.bmWidth, b.Width);
        EXPECT_EQ(info.bmHeight, b.Height);
        // The same picture as the system's own loader gives.
        const unique_hbitmap loaded(static_cast<HBITMAP>(LoadImageA(shared::ModuleInstance, b.Name, IMAGE_BITMAP, 0, 0, 0)));
        ASSERT_TRUE(loaded);
        const std::vector<DWORD> expected = Pixels(loaded.get(), b.Width, b.Height);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(Pixels(b.Bitmap.get(), b.Width, b.Height), expected);
    }
    // A second start-up must leave the first factory in place; the pointer taken above is compared
    // with the current one.
    StartUpModule();
    EXPECT_EQ(ContextMenuFactory(), factory) << "start-up runs once per load";
}

// The keys start-up opens, as the registry is asked for them.
const jex::test::TImportPatch* openPatch = nullptr;
std::vector<std::string> openedKeys;

LONG WINAPI RecordingRegOpenKeyExA(HKEY root, LPCSTR path, DWORD options, REGSAM access, PHKEY key) {
    // A null path is legal for the registry call, but a std::string must not be built from it.
    openedKeys.push_back(path ? path : "(none)");
    // The call still goes through, so start-up reads the real registry and behaves as it would
    // unpatched.
    return openPatch->original<decltype(RegOpenKeyExA)>()(root, path, options, access, key);
}

std::string Joined(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts) joined += (joined.empty() ? "" : ", ") + text;
    return joined;
}

TEST(Work, StartUpOpensTheSettingsKeyOnceForAllItsValues) {
    // The import table patched is that of the test program itself, whose start-up code is the one
    // being watched.
    const jex::test::TImportPatch patch(GetModuleHandleW(nullptr), "advapi32.dll", "RegOpenKeyExA",
                                       reinterpret_cast<void*>(&RecordingRegOpenKeyExA));
    ASSERT_TRUE(patch.patched()) << "the test program imports no RegOpenKeyExA from advapi32.dll";
    openPatch = &patch;
    StartUpModule();
    openPatch = nullptr;
    size_t settingsOpened = 0;
    // Registry key names ignore case, so the comparison does too. Each match adds 1: opening the
    // key once per value would give a count above 1.
    for (const std::string& key : openedKeys) settingsOpened += lstrcmpiA(key.c_str(), "SOFTWARE\\Jex") == 0;
    EXPECT_EQ(settingsOpened, 1u) << "keys opened: " << Joined(openedKeys);
    ShutDownModule();
}

// The registry is written with the text, DllGetClassObject compares the GUID: both forms of
// the class id must name the same class.
TEST(Work, ClassIdTextAndGuidNameTheSameClass) {
    wchar_t text[sizeof(ClassIdText)] = L"";
    // The length -1 has the terminator converted as well, which CLSIDFromString needs to find the
    // end.
    ASSERT_GT(MultiByteToWideChar(CP_ACP, 0, ClassIdText, -1, text, int(std::size(text))), 0);
    CLSID parsed = {};
    ASSERT_EQ(CLSIDFromString(text, &parsed), NOERROR);
    EXPECT_TRUE(IsEqualCLSID(parsed, CLSID_JexContextMenu));
}

TEST(Work, ShutDownFreesWhatStartUpMadeAndClearsTheStrings) {
    StartUpModule();
    PendingRestore.SavedEditText = L"name.txt";
    // The raw handle is kept because the owner is empty after shutdown, and the test still has to
    // ask GDI whether the object itself is gone.
    const HBITMAP bookmarks = shared::BookmarksBitmap.get();
    ShutDownModule();
    EXPECT_EQ(ContextMenuFactory(), nullptr);
    EXPECT_FALSE(shared::BookmarksBitmap);
    EXPECT_EQ(GetObjectType(bookmarks), 0u) << "the bitmap object is deleted";
    EXPECT_EQ(PendingRestore.SavedEditText, L"");
    EXPECT_EQ(shared::BookmarksFolder, L"");
    EXPECT_EQ(shared::InstallFolder, L"");
    // Shutting down twice must do no harm: the second call finds everything already released.
    ShutDownModule();
}

TEST(MenuStateEnd, DestroysASubmenuTheObjectStillOwns) {
    HMENU submenu = nullptr;
    {
        // The state ends with this block, and its end is what is tested. SubMenuAttached is not
        // set, so the submenu still belongs to the state.
        TMenuState state;
        state.BookmarksSubMenu = submenu = CreatePopupMenu();
    }
    EXPECT_FALSE(IsMenu(submenu));
}

TEST(MenuStateEnd, LeavesASubmenuTheHostOwns) {
    const unique_hmenu hostMenu(CreatePopupMenu());
    HMENU submenu = CreatePopupMenu();
    {
        TMenuState state;
        state.BookmarksSubMenu = submenu;
        ASSERT_TRUE(AppendMenuA(hostMenu.get(), MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), "Bookmarks"));
        // From here on the host's menu owns the submenu: DestroyMenu on a menu also destroys its
        // submenus. A state that destroyed it too would leave the host with a dead item.
        state.SubMenuAttached = true;
    }
    EXPECT_TRUE(IsMenu(submenu)) << "the host's menu still shows it";
}

TEST(MenuStateEnd, LeavesASubmenuTheHostAlreadyDestroyed) {
    HMENU hostMenu = CreatePopupMenu();
    // The optional lets the test end the state at a chosen moment, after the host has destroyed
    // its menu and made new ones.
    std::optional<TMenuState> state(std::in_place);
    state->BookmarksSubMenu = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(hostMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(state->BookmarksSubMenu), "Bookmarks"));
    state->SubMenuAttached = true;
    ASSERT_TRUE(DestroyMenu(hostMenu));
    ASSERT_FALSE(IsMenu(state->BookmarksSubMenu)) << "the host's menu took its submenu with it";
    // Menus the host makes afterwards must survive the object's end.
    HMENU later[4];
    // Windows can give a freed handle value out again, so one of these menus may carry the old
    // submenu's value. Destroying by the stale handle would then hit a menu of the host.
    for (HMENU& menu : later) menu = CreatePopupMenu();
    state.reset();
    for (HMENU menu : later) {
        EXPECT_TRUE(IsMenu(menu));
        DestroyMenu(menu);
    }
}

}  // namespace
