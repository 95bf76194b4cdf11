/*
 * Checks how a context menu object turns command offsets into help texts and actions. Bookmarks
 * take the offsets from 0, a separator takes the next one, and the Add or Remove item follows it.
 * Most tests put shortcuts on disk, choose a selection, build the menu and then ask for help or
 * invoke by offset. The object answers from the menu it built last, so changes on disk between the
 * build and the request are a recurring subject. Opened folders are observed as text in an edit
 * control or as calls to a shell browser, and removals as missing shortcut files.
 */
#include <gtest/gtest.h>

#include <functional>

#include "menu/commands.h"
#include "menu_fixture.h"
#include "server/context_menu.h"
#include "server/context_menu_factory.h"
#include "support/top_level_window.h"
#include "tools/host/shell_browser.h"
#include "tools/host/shell_selection.h"

namespace jex::test {
namespace {

using TLines = std::vector<std::string>;

// Layout rows read action, first bookmark, last bookmark, with -1 for an offset that does not
// exist.
struct TLayoutCase {
    TSelectionKind Kind;
    const wchar_t* SelectedPath;
    int Bookmarks;
    TCommandLayout Layout;
};

// The last bookmark is the count minus 1, so an empty list gives 0 and -1, a range without
// members. With 3 bookmarks they take 0 to 2, the separator 3 and the action 4. With none there is
// no separator, and the action moves to 0.
TEST(CommandLayout, FollowsTheSelectionAndTheListCount) {
    const TLayoutCase cases[] = {
        {skDesktop, L"C:\\Desk", 0, {-1, 0, -1}},   {skDesktop, L"C:\\Desk", 2, {-1, 0, 1}},
        {skBackground, L"C:\\Work", 0, {0, 0, -1}}, {skBackground, L"C:\\Work", 3, {4, 0, 2}},
        {skFolder, L"C:\\Work", 1, {2, 0, 0}},      {skFile, L"C:\\Work\\a.txt", 6, {7, 0, 5}},
        // A folder without a file-system path has bookmarks only, as the desktop.
        {skBackground, L"", 0, {-1, 0, -1}},         {skBackground, L"", 3, {-1, 0, 2}},
    };
    for (const TLayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.Kind) << ", path \"" << Narrow(c.SelectedPath) << "\", "
                                        << c.Bookmarks << " bookmarks");
        TMenuState state;
        state.SelectionKind = c.Kind;
        state.SelectedPath = c.SelectedPath;
        // The entries are identical copies, because the expected layouts differ only by selection
        // and count.
        state.BookmarkList.assign(c.Bookmarks, TBookmark{L"name", bkFolder, L"C:\\"});
        const TCommandLayout layout = GetCommandLayout(state);
        EXPECT_EQ(layout.ActionCommand, c.Layout.ActionCommand);
        EXPECT_EQ(layout.FirstBookmark, c.Layout.FirstBookmark);
        EXPECT_EQ(layout.LastBookmark, c.Layout.LastBookmark);
    }
}

class Commands : public TMenuFixture {};

TEST_F(Commands, HelpTextOfEveryOffset) {
    AddLink("Docs", "docs");
    AddUrl("news", "http://example.com/news");
    AddLink("Report", "file:report.txt");
    Select(skBackground, "work");
    // The code is the number of offsets used: three bookmarks, the separator and the action item
    // make 5, so the highest valid offset is 4.
    ASSERT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 5));

    // The separator at 3 and offsets past the menu give empty text and no error. The two large
    // values would show up a range check made after narrowing the offset, since -1 becomes the
    // greatest UINT_PTR.
    const struct {
        UINT_PTR Offset;
        std::string Text;
    } cases[] = {
        {0, Target("docs")},
        {1, "http://example.com/news"},
        {2, Target("file:report.txt")},
        {3, ""},
        {4, "Add \"" + Target("work") + "\" to your list."},
        {5, ""},
        {0xFFFF, ""},
        {static_cast<UINT_PTR>(-1), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(HelpText(c.Offset), c.Text) << "offset " << c.Offset;
}

TEST_F(Commands, HelpTextOfRemove) {
    AddLink("Docs", "docs");
    // The selected folder is itself the target of a bookmark, which makes the action Remove. One
    // bookmark at 0 and the separator at 1 put it at 2.
    Select(skFolder, "docs");
    ASSERT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 3));
    EXPECT_EQ(HelpText(2), "Remove \"" + Target("docs") + "\" from your list.");
}

// The help text describes the menu as it was shown.
TEST_F(Commands, HelpTextOfABookmarkGoneSinceTheBuild) {
    AddLink("Docs", "docs");
    Select(skBackground, "work");
    ASSERT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 3));
    DeleteFileA(LinkPath("Docs").c_str());
    EXPECT_EQ(HelpText(0), Target("docs"));
}

TEST_F(Commands, HelpTextIsCutToTheBuffer) {
    State().SelectionKind = skBackground;
    // The state is filled in directly, so this path of 280 characters need not exist on disk. It
    // makes the help text longer than MAX_PATH.
    State().SelectedPath = L"C:\\" + std::wstring(277, L'p');  // "Add \"" + 280 + "\" to your list." = 300
    ASSERT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 1));
    ASSERT_EQ(State().MenuAction, maAdd);
    const std::string full = "Add \"" + Narrow(State().SelectedPath) + "\" to your list.";
    ASSERT_EQ(full.size(), 300u);

    // The NUL counts towards cchMax, so at most cchMax - 1 characters arrive: 260 gives 259, 301
    // is the smallest size that holds all 300, and 1 leaves room for the NUL alone.
    const struct {
        UINT CchMax;
        std::size_t Written;  // characters before the NUL
    } cases[] = {{260, 259}, {301, 300}, {400, 300}, {1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "cchMax " << c.CchMax);
        // Eight characters beyond the size passed to the call reveal a write past the end.
        std::string buffer(c.CchMax + 8, 'x');
        ASSERT_EQ(menu_->GetCommandString(0, GCS_HELPTEXTA, nullptr, buffer.data(), c.CchMax), S_OK);
        EXPECT_EQ(buffer.substr(0, c.Written), full.substr(0, c.Written));
        EXPECT_EQ(buffer[c.Written], '\0');
        EXPECT_EQ(buffer.substr(c.CchMax), std::string(8, 'x')) << "nothing past cchMax";
    }

    // A size of zero succeeds and must not even write a NUL, while a null buffer with a nonzero
    // size is refused.
    char untouched[4] = "xyz";
    EXPECT_EQ(menu_->GetCommandString(0, GCS_HELPTEXTA, nullptr, untouched, 0), S_OK);
    EXPECT_STREQ(untouched, "xyz");
    EXPECT_EQ(menu_->GetCommandString(0, GCS_HELPTEXTA, nullptr, nullptr, 10), E_INVALIDARG);
}

TEST_F(Commands, HelpTextInBothFormsAndNothingElse) {
    AddLink("Docs", "docs");
    Select(skBackground, "work");
    ASSERT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 3));
    wchar_t wide[MAX_PATH] = L"untouched";
    // The interface takes a char pointer for both forms, hence the cast; for the wide form the
    // size still counts characters, not bytes.
    ASSERT_EQ(menu_->GetCommandString(0, GCS_HELPTEXTW, nullptr, reinterpret_cast<char*>(wide), MAX_PATH), S_OK);
    EXPECT_EQ(std::wstring(wide), Widen(Target("docs")));
    // Verb and validate requests and an unknown type are refused for a bookmark (0) and for the
    // action item (2) alike, and a refusal leaves the caller's buffer as it was.
    for (UINT type : {UINT{GCS_VERBA}, UINT{GCS_VALIDATEA}, UINT{GCS_VERBW}, UINT{GCS_VALIDATEW}, 0x100u}) {
        for (UINT_PTR offset : {0, 2}) {
            char buffer[64] = "untouched";
            EXPECT_EQ(menu_->GetCommandString(offset, type, nullptr, buffer, sizeof buffer), E_INVALIDARG)
                << "uType " << type << ", offset " << offset;
            EXPECT_STREQ(buffer, "untouched");
        }
    }
}

// Folder background of a bookmarked folder, three bookmarks, in an Explorer window whose
// Location box shows where a bookmark was opened.
class Dispatch : public TMenuFixture {
protected:
    // Gives the layout the tests below count on: Archive 0, Music 1, Work 2, separator 3, action
    // 4. The action is Remove because the selected music folder is bookmarked. A failed activation
    // is fatal here, and gtest then skips the test body.
    void SetUp() override {
        TMenuFixture::SetUp();
        AddLink("Archive", "archive");
        AddLink("Music", "music");
        AddLink("Work", "work");
        Select(skBackground, "music");
        location_ = CreateWindowExA(0, "Edit", "start", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 280, 24,
                                    window_.get(), nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(window_.Activate());
    }
    // The text starts out empty, so a failed read compares as "" and not as the "start" that means
    // nothing was opened.
    std::string Location() const {
        char text[MAX_PATH + 1] = "";
        GetWindowTextA(location_, text, sizeof text);
        return text;
    }

    // The class name is the one Explorer gives its folder windows. The edit control is a child of
    // this window and is destroyed with it.
    TTopLevelWindow window_{"CabinetWClass"};
    HWND location_ = nullptr;
};

TEST_F(Dispatch, EveryOffsetOfAFolderBackground) {
    const struct {
        UINT_PTR Offset;
        const char* Opens;  // the target key typed into the Location box, or nullptr
        bool Removes;
    } cases[] = {
        {0, "archive", false}, {1, "music", false}, {2, "work", false},
        {3, nullptr, false},   {4, nullptr, true},  {5, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.Offset);
        // The Remove row deletes this shortcut. Without it the next build would have two
        // bookmarks, and the offsets of the rows would no longer fit.
        if (!PathExists(LinkPath("Music"))) AddLink("Music", "music");
        SetWindowTextA(location_, "start");
        // A fresh host menu for each row, so that items of the previous build do not pile up in
        // it.
        host_.reset(CreatePopupMenu());
        ASSERT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 5));
        ASSERT_EQ(State().MenuAction, maRemove);

        // The separator at 3 and offset 5 past the end also return S_OK; that they do nothing
        // shows only in the checks below.
        EXPECT_EQ(Invoke(c.Offset), S_OK);

        EXPECT_EQ(Location(), c.Opens ? Target(c.Opens) : "start");
        EXPECT_EQ(PathExists(LinkPath("Music")), !c.Removes);
        EXPECT_TRUE(PathExists(LinkPath("Archive")));
        EXPECT_TRUE(PathExists(LinkPath("Work")));
    }
}

TEST_F(Dispatch, AFolderGoesToTheSitesBrowserWhileTheObjectHasOne) {
    ASSERT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 5));
    com_ptr<host::TShellBrowser> browser = host::TShellBrowser::Create(window_.get(), {});
    com_ptr<IObjectWithSite> withSite;
    ASSERT_EQ(menu_.query_to(IID_IObjectWithSite, withSite), S_OK);
    ASSERT_EQ(withSite->SetSite(static_cast<IShellBrowser*>(browser.get())), S_OK);
    SetWindowTextA(location_, "start");

    EXPECT_EQ(Invoke(0), S_OK);
    ASSERT_EQ(browser->calls().size(), 1u);
    const std::string archive = Target("archive");
    EXPECT_EQ(browser->calls()[0].Folder, std::wstring(archive.begin(), archive.end()));
    EXPECT_EQ(Location(), "start") << "nothing is typed";
    // Remove works on the shortcut file, so the browser's call count stays at 1 even though a site
    // is set.
    EXPECT_EQ(Invoke(4), S_OK) << "Remove";
    EXPECT_EQ(browser->calls().size(), 1u);

    ASSERT_EQ(withSite->SetSite(nullptr), S_OK);
    // Only this test's own pointer is left, which proves that clearing the site released the
    // browser.
    EXPECT_EQ(browser->references(), 1u);
    // Music's shortcut is gone by now, but the menu was not rebuilt, so Work is still at offset 2.
    EXPECT_EQ(Invoke(2), S_OK);
    EXPECT_EQ(browser->calls().size(), 1u);
    EXPECT_EQ(Location(), Target("work")) << "without a site the path is typed";
}

TEST_F(Dispatch, EachObjectAnswersFromItsOwnMenu) {
    ASSERT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 5));
    // Another menu of the process is built after a bookmark was added, on another folder.
    AddLink("Beta", "beta");
    com_ptr<IContextMenu> other;
    ASSERT_EQ(ContextMenuFactory()->CreateInstance(nullptr, IID_IContextMenu, other.put_void()), S_OK);
    // The cast relies on the factory creating TContextMenu objects. Setting the state directly
    // takes the place of an Initialize call.
    TMenuState& otherState = static_cast<TContextMenu*>(other.get())->MenuState();
    otherState.SelectionKind = skBackground;
    otherState.SelectedPath = Widen(Target("beta"));
    const unique_hmenu otherHost(CreatePopupMenu());
    ASSERT_EQ(other->QueryContextMenu(otherHost.get(), 0, FirstId, LastId, CMF_NORMAL),
              MAKE_HRESULT(SEVERITY_SUCCESS, 0, 6));

    // The other menu has four bookmarks, so its separator is at 4 and its Remove at 5. State
    // shared between the objects would give an empty text for 4 and a Remove text for 5.
    EXPECT_EQ(HelpText(1), Target("music"));
    EXPECT_EQ(HelpText(4), "Remove \"" + Target("music") + "\" from your list.");
    EXPECT_EQ(HelpText(5), "") << "past this object's menu";
    EXPECT_EQ(Invoke(1), S_OK);
    EXPECT_EQ(Location(), Target("music"));
}

TEST_F(Dispatch, AShrunkListTurnsAnOldBookmarkOffsetIntoTheAction) {
    ASSERT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 5));
    DeleteFileA(LinkPath("Archive").c_str());
    DeleteFileA(LinkPath("Work").c_str());
    const unique_hmenu otherHost(CreatePopupMenu());
    // The same object is queried again with only Music left: bookmark 0, separator 1, Remove 2.
    // This replaces the first layout, so offset 4, once Remove, does nothing, and offset 2, once
    // Work, now removes Music.
    ASSERT_EQ(menu_->QueryContextMenu(otherHost.get(), 0, FirstId, LastId, CMF_NORMAL),
              MAKE_HRESULT(SEVERITY_SUCCESS, 0, 3));
    EXPECT_EQ(Invoke(4), S_OK) << "beyond the newer menu";
    EXPECT_TRUE(PathExists(LinkPath("Music")));
    EXPECT_EQ(Invoke(2), S_OK) << "the newer menu's action item";
    EXPECT_FALSE(PathExists(LinkPath("Music")));
    EXPECT_EQ(Location(), "start");
}

// What the host does between building the menu on the Music folder (Remove at offset 4) and
// choosing an item: any new Initialize leaves nothing of that menu to answer from.
TEST_F(Dispatch, ANewInitializeDiscardsTheMenu) {
    com_ptr<IShellExtInit> init;
    ASSERT_EQ(menu_.query_to(IID_IShellExtInit, init), S_OK);
    // Passes only a folder item list and no data object, which is how the shell announces a click
    // on a folder's background.
    const auto onBackground = [&](const std::string& key) {
        host::unique_item_list folder;
        EXPECT_EQ(host::ItemListForPath(Target(key), folder), S_OK) << key;
        return init->Initialize(folder.get(), nullptr, nullptr);
    };
    const struct {
        const char* Name;
        const char* Folder;  // the target key of the new background, or nullptr: neither argument
        HRESULT Result;
    } cases[] = {{"on the Work folder", "work", S_OK}, {"with neither argument", nullptr, E_INVALIDARG}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        host_.reset(CreatePopupMenu());
        ASSERT_EQ(onBackground("music"), S_OK);
        ASSERT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 5));
        ASSERT_EQ(HelpText(4), "Remove \"" + Target("music") + "\" from your list.");

        // The second row fails with E_INVALIDARG, yet it has to discard the earlier menu just as a
        // successful call does.
        EXPECT_EQ(c.Folder ? onBackground(c.Folder) : init->Initialize(nullptr, nullptr, nullptr), c.Result);

        // The three bookmarks and the old Remove item. Help turns empty and invoking still returns
        // S_OK, so the files and the Location text have to show that nothing ran.
        for (UINT_PTR offset : {0, 1, 2, 4}) {
            EXPECT_EQ(HelpText(offset), "") << "offset " << offset;
            EXPECT_EQ(Invoke(offset), S_OK) << "offset " << offset;
        }
        EXPECT_TRUE(PathExists(LinkPath("Music")));
        EXPECT_TRUE(PathExists(LinkPath("Work")));
        EXPECT_EQ(Location(), "start") << "nothing opened";
    }
    // The next build answers for the new selection.
    ASSERT_EQ(onBackground("work"), S_OK);
    host_.reset(CreatePopupMenu());
    ASSERT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 5));
    // Offset 4 is Remove once more, now for the work folder: Work's shortcut goes and Music's
    // stays.
    EXPECT_EQ(Invoke(4), S_OK);
    EXPECT_FALSE(PathExists(LinkPath("Work")));
    EXPECT_TRUE(PathExists(LinkPath("Music")));
}

// A folder bookmark opens the target its item showed; a shortcut or a target gone since opens
// nothing.
TEST_F(Dispatch, AFolderBookmarkOpensTheTargetTheMenuShowed) {
    const struct {
        const char* Change;
        std::function<void()> apply;
        const char* Opens;  // the target key typed into the Location box, or nullptr
    } cases[] = {
        {"nothing", [] {}, "work"},
        {"the shortcut points elsewhere now", [&] { AddLink("Work", "elsewhere"); }, "work"},
        {"the shortcut is deleted", [&] { DeleteFileA(LinkPath("Work").c_str()); }, nullptr},
        {"the target folder is removed", [&] { RemoveDirectoryA(Target("work").c_str()); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("after the build: ") + c.Change);
        // Restores the shortcut that the previous row may have redirected or deleted, so each
        // build starts with Work pointing at its own folder.
        AddLink("Work", "work");
        SetWindowTextA(location_, "start");
        host_.reset(CreatePopupMenu());
        ASSERT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 5));
        ASSERT_EQ(HelpText(2), Target("work"));

        c.apply();
        EXPECT_EQ(Invoke(2), S_OK);

        EXPECT_EQ(Location(), c.Opens ? Target(c.Opens) : "start");
    }
}

TEST_F(Dispatch, VerbsAndMalformedRequestsCarryNothingOut) {
    ASSERT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 5));
    CMINVOKECOMMANDINFO byName = {};
    byName.cbSize = sizeof byName;
    byName.lpVerb = "open";
    EXPECT_EQ(menu_->InvokeCommand(&byName), E_FAIL);
    // The low word is 4, the offset of Remove, but a nonzero high word marks the verb as a string
    // pointer. Cutting the value to 16 bits would delete the bookmark.
    byName.lpVerb = reinterpret_cast<LPCSTR>(UINT_PTR{0x10004});
    EXPECT_EQ(menu_->InvokeCommand(&byName), E_FAIL);
    EXPECT_EQ(menu_->InvokeCommand(nullptr), E_INVALIDARG);
    // The verb is a valid offset, but cbSize is still 0, and that alone must get the request
    // refused.
    CMINVOKECOMMANDINFO truncated = {};
    truncated.lpVerb = MAKEINTRESOURCEA(4);
    EXPECT_EQ(menu_->InvokeCommand(&truncated), E_INVALIDARG);
    EXPECT_TRUE(PathExists(LinkPath("Music")));
    EXPECT_EQ(Location(), "start");

    // The extended form the shell passes on the NT family.
    CMINVOKECOMMANDINFOEX extended = {};
    // The larger cbSize of the extended structure must be accepted. Both verb fields hold offset
    // 4, so Remove runs whichever of them is read.
    extended.cbSize = sizeof extended;
    extended.fMask = CMIC_MASK_UNICODE;
    extended.lpVerb = MAKEINTRESOURCEA(4);
    extended.lpVerbW = MAKEINTRESOURCEW(4);
    EXPECT_EQ(menu_->InvokeCommand(reinterpret_cast<CMINVOKECOMMANDINFO*>(&extended)), S_OK);
    EXPECT_FALSE(PathExists(LinkPath("Music")));
}

// Music is bookmarked, so on a folder background offset 4 would remove it. The desktop has neither
// separator nor action, which leaves 3 offsets, and anything from 3 upwards succeeds without
// effect.
TEST_F(Dispatch, TheDesktopHasNoActionOffset) {
    Select(skDesktop, "music");
    ASSERT_EQ(Build(), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 3));
    for (UINT_PTR offset : {3, 4, 5, 0xFFFF}) EXPECT_EQ(Invoke(offset), S_OK);
    EXPECT_TRUE(PathExists(LinkPath("Music")));
    EXPECT_EQ(State().MenuAction, maNone);
}

}  // namespace
}  // namespace jex::test
