// Windows 11's own menu command of the built module, driven through its COM surface as
// Explorer drives it: a site serving a folder view and a recording browser, item arrays of real
// folders and files, bookmarks that are real shortcut files.
#include <gtest/gtest.h>
#include <windows.h>
#include <shobjidl.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "class_id.h"
#include "platform/com_ptr.h"
#include "support/bookmark_files.h"
#include "support/driven_command.h"
#include "support/module_store.h"
#include "support/scratch_registry.h"
#include "support/wide_text.h"
#include "tools/host/command_site.h"
#include "tools/host/shell_browser.h"
#include "tools/support/shell_view_stubs.h"
#include "tools/support/unknown_of.h"

using namespace jex;
using namespace jex::test;

namespace {

// Messages are drained before each look at the condition, so windows owned by this thread keep
// being served during the wait. The condition is tested before the deadline: a timeout of 0 still
// gets one look, and a condition that comes true in the last round counts as met. Between rounds
// the thread sleeps 10 ms.
bool DispatchUntil(const std::function<bool()>& condition, DWORD timeout) {
    const ULONGLONG deadline = GetTickCount64() + timeout;
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (condition()) return true;
        if (GetTickCount64() >= deadline) return false;
        Sleep(10);
    }
}

// Starts each line on a row of its own, so the text can follow a message that ends in a colon; no
// lines give an empty text.
std::string TLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "\n  " + line;
    return text;
}

// Bookmarks Docs and Projects (folders) and Example (an address), in a store of their own; the
// folder view shows the folder that holds the targets.
class ExplorerCommandTest : public testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests may rely on the paths
    // and the three bookmarks. Projects is linked first and Docs second, yet the menu is expected
    // to list Docs, Example, Projects: the order seen is not that of creation.
    void SetUp() override {
        ASSERT_TRUE(store_.ready());
        ASSERT_NE(store_.commandFactory(), nullptr);
        projects_ = store_.Target(L"Projects");
        docs_ = store_.Target(L"Docs");
        other_ = store_.Target(L"Other");
        // The parent is cut from the target's own path: C:\t\Projects gives C:\t, without a
        // trailing backslash. Paths built on folder_ therefore add their own.
        folder_ = projects_.substr(0, projects_.rfind(L'\\'));
        file_ = folder_ + L"\\notes.txt";
        ASSERT_TRUE(WriteFileBytes(file_, "notes"));
        ASSERT_FALSE(store_.Link(L"Projects", projects_).empty());
        ASSERT_FALSE(store_.Link(L"Docs", docs_).empty());
        ASSERT_FALSE(store_.Url(L"Example", "http://example.invalid/").empty());
        browser_ = host::TShellBrowser::Create(nullptr, {});
    }

    // EXPECT is used because ASSERT needs a function that returns nothing. A failure is recorded
    // but the test goes on, so a test that would mean something else with a null array checks the
    // result itself.
    com_ptr<IShellItemArray> Items(const std::vector<std::wstring>& paths) {
        com_ptr<IShellItemArray> items;
        EXPECT_EQ(host::ItemArrayForPaths(paths, items), S_OK);
        return items;
    }

    // The site is a temporary: once this statement ends, the reference taken by the command is
    // what keeps it alive. A null browser makes a site without one, as the NoBrowser case needs.
    // The root can come back null, so callers assert it before use.
    com_ptr<IExplorerCommand> CommandWithSite(const std::wstring& viewFolder, com_ptr<host::TShellBrowser> browser) {
        com_ptr<IExplorerCommand> root = CreateCommand(store_.commandFactory());
        EXPECT_TRUE(root);
        if (root) EXPECT_EQ(SetCommandSite(root.get(), host::TCommandSite::Create(viewFolder, std::move(browser)).get()), S_OK);
        return root;
    }

    // Declared first and so destroyed last: the browser is let go while the store still stands.
    TModuleStore store_;
    std::wstring projects_, docs_, other_, folder_, file_;
    com_ptr<host::TShellBrowser> browser_;
};

// What the menu is opened on: nothing, one folder or file, or two items.
enum class TSelected { None, Folder, Projects, Other, File };

// What the menu shows for what it was opened on.
struct TSelectionCase {
    // Name becomes the last part of the test's name, so it must be unique in the suite and made of
    // letters, digits or underscores. Items and Site choose the input; Root and SubCommands are
    // the texts expected from RootLine and SubCommandLines, the latter in menu order.
    const char* Name;
    TSelected Items;
    bool Site;
    const char* Root;
    std::vector<std::string> SubCommands;
};

// GoogleTest finds this overload by the argument's type and prints the case's name, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const TSelectionCase& c, std::ostream* out) { *out << c.Name; }

// In the order the menu shows them, so that positions 0, 1 and 2 below mean Docs, Example and
// Projects.
const std::vector<std::string> Bookmarks = {"Docs", "Example", "Projects"};
// The list is taken by value, so the shared Bookmarks stays as it is. With(Bookmarks, {"----",
// "Add current folder (A)"}) gives five lines: the separator at position 3 and the action at 4.
std::vector<std::string> With(std::vector<std::string> lines, std::initializer_list<std::string> more) {
    lines.insert(lines.end(), more);
    return lines;
}

class WhatItActsOn : public ExplorerCommandTest, public testing::WithParamInterface<TSelectionCase> {};

TEST_P(WhatItActsOn, TheRootAndItsSubCommandsFollowTheSelection) {
    const TSelectionCase& c = GetParam();
    com_ptr<IExplorerCommand> root;
    if (c.Site) {
        // Without an array the view shows Projects; with one, the folder of the targets.
        root = CommandWithSite(c.Items == TSelected::None ? projects_ : folder_, browser_);
    } else {
        root = CreateCommand(store_.commandFactory());
    }
    ASSERT_TRUE(root);
    com_ptr<IShellItemArray> items;
    // None leaves the array null, and the command must then go by the view's folder or, without a
    // site, by nothing. File passes notes.txt before the folder Other; the expected "Add selected
    // file" shows that the first item decides.
    switch (c.Items) {
        case TSelected::None: break;
        case TSelected::Folder: items = Items({folder_}); break;
        case TSelected::Projects: items = Items({projects_}); break;
        case TSelected::Other: items = Items({other_}); break;
        case TSelected::File: items = Items({file_, other_}); break;
    }
    EXPECT_EQ(RootLine(root.get(), items.get()), c.Root);
    const std::vector<std::string> lines = SubCommandLines(root.get(), items.get());
    EXPECT_EQ(lines, c.SubCommands) << "sub-commands:" << TLines(lines);
}

// Folder is what the view itself shows, so it counts as the current folder; Other lies inside the
// view and counts as selected. Projects is already bookmarked: its line gets the mark and the
// action turns from adding to removing. With neither array nor site the root is hidden, yet its
// sub-commands still list the plain bookmarks.
INSTANTIATE_TEST_SUITE_P(
    Selections, WhatItActsOn,
    testing::Values(
        TSelectionCase{"Background", TSelected::Folder, true, "Bookmarks ECS_ENABLED ECF_HASSUBCOMMANDS",
                      With(Bookmarks, {"----", "Add current folder (A)"})},
        TSelectionCase{"SelectedFolder", TSelected::Other, true, "Bookmarks ECS_ENABLED ECF_HASSUBCOMMANDS",
                      With(Bookmarks, {"----", "Add selected folder (A)"})},
        TSelectionCase{"SelectedBookmarkedFolder", TSelected::Projects, true, "Bookmarks ECS_ENABLED ECF_HASSUBCOMMANDS",
                      {"Docs", "Example", "Projects (CF)", "----", "Remove (R)"}},
        TSelectionCase{"SelectedFileFirst", TSelected::File, true, "Bookmarks ECS_ENABLED ECF_HASSUBCOMMANDS",
                      With(Bookmarks, {"----", "Add selected file (A)"})},
        TSelectionCase{"NoArrayTheViewsFolder", TSelected::None, true, "Bookmarks ECS_ENABLED ECF_HASSUBCOMMANDS",
                      {"Docs", "Example", "Projects (CF)", "----", "Remove (R)"}},
        TSelectionCase{"ArrayWithoutSite", TSelected::Projects, false, "Bookmarks ECS_ENABLED ECF_HASSUBCOMMANDS",
                      {"Docs", "Example", "Projects (CF)", "----", "Remove (R)"}},
        TSelectionCase{"NoArrayNoSite", TSelected::None, false, "Bookmarks ECS_HIDDEN ECF_HASSUBCOMMANDS", Bookmarks}),
    [](const auto& info) { return std::string(info.param.Name); });

// A folder without a file-system path (This PC): its background offers the bookmarks and no
// action item, as the classic menu on the same folder does; a selected item without a path
// gives the classic menu no file to act on, and the command is hidden.
struct TPathlessCase {
    // Array says whether an item array is passed at all. Selected puts the pathless item into a
    // view of folder_; otherwise the view itself shows the pathless folder, which makes it the
    // background.
    const char* Name;
    bool Array;
    bool Selected;
    const char* Root;
};

void PrintTo(const TPathlessCase& c, std::ostream* out) { *out << c.Name; }

// The leading :: has the shell parse this as an object of its namespace, so an item array can be
// made for it although no directory stands behind it.
const std::wstring ThisPc = L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";

class WithoutAPath : public ExplorerCommandTest, public testing::WithParamInterface<TPathlessCase> {};

TEST_P(WithoutAPath, AnswersAsTheClassicMenu) {
    const TPathlessCase& c = GetParam();
    com_ptr<IExplorerCommand> root = CommandWithSite(c.Selected ? folder_ : ThisPc, browser_);
    ASSERT_TRUE(root);
    com_ptr<IShellItemArray> items;
    if (c.Array) items = Items({ThisPc});
    // Items only records a failure. Without this stop, a null array would turn the Background case
    // into NoArrayTheViewsFolder, which expects the same answers and would hide the difference.
    ASSERT_TRUE(items || !c.Array);
    EXPECT_EQ(RootLine(root.get(), items.get()), c.Root);
    const std::vector<std::string> lines = SubCommandLines(root.get(), items.get());
    // The same three lines are expected in each case, even where the root is hidden: neither a
    // separator nor an action may follow the bookmarks.
    EXPECT_EQ(lines, Bookmarks) << "sub-commands:" << TLines(lines);
    // What follows compares with the classic menu on a background, which has no counterpart for a
    // selected item.
    if (c.Selected) return;

    // Whole lists are compared, so a separator or an action item on one side alone would fail, as
    // would another order.
    const std::unique_ptr<TBuiltMenu> classic = store_.MenuOnBackground(ThisPc);
    std::vector<std::string> classicLines;
    for (const std::wstring& text : Texts(classic->Entries)) classicLines.push_back(Utf8(text));
    EXPECT_EQ(classicLines, lines) << "the classic menu's Bookmarks:" << TLines(classicLines);
}

INSTANTIATE_TEST_SUITE_P(Folders, WithoutAPath,
                         testing::Values(TPathlessCase{"Background", true, false, "Bookmarks ECS_ENABLED ECF_HASSUBCOMMANDS"},
                                         TPathlessCase{"NoArrayTheViewsFolder", false, false, "Bookmarks ECS_ENABLED ECF_HASSUBCOMMANDS"},
                                         TPathlessCase{"Selected", true, true, "Bookmarks ECS_HIDDEN ECF_HASSUBCOMMANDS"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Explorer asks the title, the icon, the tip and the state of one menu with one array, through
// the surrogate: the view is asked about it once, and again for another array or another site.
TEST_F(ExplorerCommandTest, TheQuestionsOfOneMenuLookAtItsArrayOnce) {
    com_ptr<IExplorerCommand> root = CreateCommand(store_.commandFactory());
    ASSERT_TRUE(root);
    // Held by the test, unlike the temporary in CommandWithSite, because its counter is read after
    // each round and the same site is set a second time.
    const com_ptr<host::TCommandSite> site = host::TCommandSite::Create(folder_, browser_);
    ASSERT_EQ(SetCommandSite(root.get(), site.get()), S_OK);
    const com_ptr<IShellItemArray> items = Items({folder_});
    ASSERT_TRUE(items);
    // Puts each question with the same array, as one opening of the menu would. The text is set to
    // null before each call, so freeing it is harmless when a call hands nothing out; the tip's
    // result is left unchecked because the root need not have one.
    auto askAll = [&](IShellItemArray* array) {
        LPWSTR text = nullptr;
        EXPECT_EQ(root->GetTitle(array, &text), S_OK);
        CoTaskMemFree(text);
        text = nullptr;
        EXPECT_EQ(root->GetIcon(array, &text), S_OK);
        CoTaskMemFree(text);
        text = nullptr;
        root->GetToolTip(array, &text);
        CoTaskMemFree(text);
        EXPECT_EQ(RootLine(root.get(), array), "Bookmarks ECS_ENABLED ECF_HASSUBCOMMANDS");
    };
    askAll(items.get());
    EXPECT_EQ(site->viewQueries(), 1) << "the view's questions for one array";
    // Listing the sub-commands must not ask the view either: the total is expected to be 2 after
    // the next array, which leaves no room for a query here.
    EXPECT_EQ(SubCommandLines(root.get(), items.get()), With(Bookmarks, {"----", "Add current folder (A)"}));

    // It names the same folder but is another object. The first array is still held, so the new
    // one cannot reuse its address. A second query is expected: what was learned belongs to the
    // array, not to the path.
    const com_ptr<IShellItemArray> next = Items({folder_});
    ASSERT_TRUE(next);
    askAll(next.get());
    EXPECT_EQ(site->viewQueries(), 2) << "the view's questions once another array came";
    // Even the same site set again must drop what was learned, so the array already seen costs a
    // third query.
    ASSERT_EQ(SetCommandSite(root.get(), site.get()), S_OK);
    askAll(next.get());
    EXPECT_EQ(site->viewQueries(), 3) << "the view's questions once the site was set again";
}

// One folder as Explorer hands it to a command, named whole however long its path is (Wine's
// shell names an item list past MAX_PATH cut short; Windows names it whole), known by the item
// list that names it by its items.
class TWholePathItem final : public tools::TUnknownOf<TWholePathItem, IShellItemArray, IShellItem, IPersistIDList> {
public:
    // The private constructor leaves this as the way to make an item. attach adopts the pointer
    // without an AddRef of its own, so the reference that new leaves is the one the caller
    // releases.
    static com_ptr<IShellItemArray> ArrayOf(const std::wstring& path) {
        auto* item = new TWholePathItem(path);
        return com_ptr<IShellItemArray>::attach(static_cast<IShellItemArray*>(item));
    }

    // Each interface is a base with its own place in the object, so the cast must be to the very
    // one asked for before the pointer becomes void. IPersist is answered through IPersistIDList,
    // which derives from it. Null means the interface is not offered.
    void* Find(REFIID iid) noexcept {
        if (IsEqualIID(iid, IID_IShellItemArray)) return static_cast<IShellItemArray*>(this);
        if (IsEqualIID(iid, IID_IShellItem)) return static_cast<IShellItem*>(this);
        if (IsEqualIID(iid, IID_IPersistIDList) || IsEqualIID(iid, IID_IPersist)) return static_cast<IPersistIDList*>(this);
        return nullptr;
    }

    // IShellItem, and IShellItemArray's of the same form
    IFACEMETHODIMP BindToHandler(IBindCtx*, REFGUID, REFIID, void** ppv) noexcept override {
        return tools::NothingHandedOut(ppv);
    }
    IFACEMETHODIMP GetParent(IShellItem** parent) noexcept override { return tools::NothingHandedOut(parent); }
    // Only the two names that are full paths are given; another kind fails with a null name, so a
    // caller cannot take a shortened name for the path. The text comes from CoTaskMemAlloc, and
    // the caller frees it.
    IFACEMETHODIMP GetDisplayName(SIGDN kind, LPWSTR* name) noexcept override {
        if (!name) return E_POINTER;
        *name = nullptr;
        if (kind != SIGDN_FILESYSPATH && kind != SIGDN_DESKTOPABSOLUTEPARSING) return E_NOTIMPL;
        // Counted in bytes with the terminator included: a path of 300 characters takes 301 * 2 =
        // 602 bytes, and the copy below brings its own zero along.
        const size_t bytes = (path_.size() + 1) * sizeof(wchar_t);
        *name = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
        if (!*name) return E_OUTOFMEMORY;
        std::memcpy(*name, path_.c_str(), bytes);
        return S_OK;
    }
    // The mask is ignored and both attributes are reported whatever was asked for.
    IFACEMETHODIMP GetAttributes(SFGAOF, SFGAOF* attributes) noexcept override {
        if (attributes) *attributes = SFGAO_FOLDER | SFGAO_FILESYSTEM;
        return S_OK;
    }
    IFACEMETHODIMP Compare(IShellItem*, SICHINTF, int*) noexcept override { return E_NOTIMPL; }

    // IPersistIDList
    IFACEMETHODIMP GetClassID(CLSID*) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP SetIDList(PCIDLIST_ABSOLUTE) noexcept override { return E_NOTIMPL; }
    // Each call builds a new list that the caller has to free. A path the shell makes no list of
    // comes back as null and is reported as E_FAIL, never as success with a null list.
    IFACEMETHODIMP GetIDList(PIDLIST_ABSOLUTE* list) noexcept override {
        if (!list) return E_POINTER;
        *list = SHSimpleIDListFromPath(path_.c_str());
        return *list ? S_OK : E_FAIL;
    }

    // IShellItemArray of this one item
    IFACEMETHODIMP GetPropertyStore(GETPROPERTYSTOREFLAGS, REFIID, void** ppv) noexcept override {
        return tools::NothingHandedOut(ppv);
    }
    IFACEMETHODIMP GetPropertyDescriptionList(REFPROPERTYKEY, REFIID, void** ppv) noexcept override {
        return tools::NothingHandedOut(ppv);
    }
    // With a single item it makes no difference whether attributes are joined by AND or by OR, so
    // the flags are dropped. The call with two arguments picks the IShellItem overload above.
    IFACEMETHODIMP GetAttributes(SIATTRIBFLAGS, SFGAOF, SFGAOF* attributes) noexcept override {
        return GetAttributes(0, attributes);
    }
    IFACEMETHODIMP GetCount(DWORD* count) noexcept override {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    // The array is its own single item. QueryInterface hands out the IShellItem side with a
    // reference for the caller, so the object lives until both sides are released. Index 0 is the
    // one valid index, in step with GetCount's 1.
    IFACEMETHODIMP GetItemAt(DWORD index, IShellItem** item) noexcept override {
        if (!item) return E_POINTER;
        *item = nullptr;
        if (index != 0) return E_INVALIDARG;
        return QueryInterface(IID_IShellItem, reinterpret_cast<void**>(item));
    }
    // No enumerator is offered; a reader has to go through GetCount and GetItemAt.
    IFACEMETHODIMP EnumItems(IEnumShellItems** items) noexcept override { return tools::NothingHandedOut(items); }

private:
    explicit TWholePathItem(std::wstring path) : path_(std::move(path)) {}
    ~TWholePathItem() override = default;

    std::wstring path_;
};

// The background of a folder whose path passes MAX_PATH is that folder's, named whole.
TEST_F(ExplorerCommandTest, AFolderPastMaxPathIsTakenWhole) {
    std::wstring deep = folder_;
    // Each round adds a backslash and 60 letters, 61 characters, until the path is longer than
    // 280. From a folder_ of 40 characters it grows to 101, 162, 223 and 284, so four levels are
    // made.
    while (deep.size() <= MAX_PATH + 20) {
        deep += L"\\" + std::wstring(60, L'd');
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr)) << Utf8(deep) << ": " << GetLastError();
    }
    com_ptr<IExplorerCommand> root = CommandWithSite(deep, browser_);
    ASSERT_TRUE(root);
    // The view and the item name the same long path. Were either cut short, the two would no
    // longer match and the action would not be the one for the current folder.
    const com_ptr<IShellItemArray> items = TWholePathItem::ArrayOf(deep);
    EXPECT_EQ(RootLine(root.get(), items.get()), "Bookmarks ECS_ENABLED ECF_HASSUBCOMMANDS");
    const std::vector<std::string> lines = SubCommandLines(root.get(), items.get());
    ASSERT_EQ(lines, With(Bookmarks, {"----", "Add current folder (A)"})) << "sub-commands:" << TLines(lines);
    // Position 4 is the action: three bookmarks, the separator at 3, then this.
    com_ptr<IExplorerCommand> add = SubCommand(root.get(), 4);
    ASSERT_TRUE(add);
    LPWSTR tip = nullptr;
    EXPECT_EQ(add->GetToolTip(items.get(), &tip), S_OK);
    // The tip quotes the path in full, so a name cut at MAX_PATH would show here even if the title
    // were right.
    EXPECT_EQ(Utf8(tip ? tip : L""), Utf8(L"Add \"" + deep + L"\" to your list."));
    CoTaskMemFree(tip);
}

TEST_F(ExplorerCommandTest, TheRootNamesItsIconInTheModuleAndItsSubCommandsTheirTargets) {
    com_ptr<IExplorerCommand> root = CommandWithSite(folder_, browser_);
    ASSERT_TRUE(root);
    com_ptr<IShellItemArray> items = Items({projects_});
    LPWSTR icon = nullptr;
    ASSERT_EQ(root->GetIcon(items.get(), &icon), S_OK);
    // Copied before the shell's buffer is freed, since the text is needed again below.
    const std::wstring location = icon;
    CoTaskMemFree(icon);
    const std::wstring module = Widen(BuiltModulePath());
    // Compared without regard to case, because the same module path may be spelled with other
    // capitals. The negative number after the comma names a resource id; a positive one would be a
    // position among the icons.
    EXPECT_EQ(lstrcmpiW(location.c_str(), (module + L",-101").c_str()), 0) << Utf8(location) << " names no icon of " << Utf8(module);
    // The shell finds the icon there.
    HICON large = nullptr;
    HICON small = nullptr;
    // One large and one small icon are asked for, and the two together make the count of 2.
    EXPECT_EQ(ExtractIconExW(module.c_str(), -101, &large, &small, 1), 2u) << "a large and a small icon from " << Utf8(location);
    // Extracted icons belong to the caller. Either handle may be null when the extraction fell
    // short, and the EXPECT above does not stop the test.
    for (HICON extracted : {large, small})
        if (extracted) DestroyIcon(extracted);

    // Positions 0 and 2 are folder bookmarks, whose tip is the target's path. Position 4 is the
    // action, which is Remove because the array holds the bookmarked Projects. Position 1, an
    // address, and the separator at 3 are left out.
    const struct {
        ULONG Index;
        std::wstring Tip;
    } tips[] = {{0, docs_}, {2, projects_}, {4, L"Remove \"" + projects_ + L"\" from your list."}};
    for (const auto& expected : tips) {
        com_ptr<IExplorerCommand> sub = SubCommand(root.get(), expected.Index);
        ASSERT_TRUE(sub) << expected.Index;
        LPWSTR tip = nullptr;
        EXPECT_EQ(sub->GetToolTip(items.get(), &tip), S_OK) << expected.Index;
        EXPECT_EQ(Utf8(tip ? tip : L""), Utf8(expected.Tip)) << "tooltip of sub-command " << expected.Index;
        CoTaskMemFree(tip);
    }
}

// The command's menu has one level: a group's bookmarks stand in it, titled with their groups'
// names, in the classic menu's display order, and act as their items there do.
TEST_F(ExplorerCommandTest, GroupsAreListedFlatTitledByTheirPath) {
    const std::wstring bookmarks = store_.bookmarksFolder();
    // One level per call, so Work must exist before Clients, and both before the shortcuts are
    // written into them. The name is joined on directly: bookmarksFolder ends with a backslash.
    ASSERT_TRUE(CreateDirectoryW((bookmarks + L"Work").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((bookmarks + L"Work\\Clients").c_str(), nullptr));
    const std::wstring acme = store_.Target(L"Acme");
    ASSERT_FALSE(store_.Link(L"Work\\Clients\\Acme", acme).empty());
    ASSERT_FALSE(store_.Url(L"Work\\Notes", "http://example.invalid/notes").empty());
    ASSERT_FALSE(store_.Link(L"Work\\Docs", docs_).empty());

    com_ptr<IExplorerCommand> root = CommandWithSite(folder_, browser_);
    ASSERT_TRUE(root);
    com_ptr<IShellItemArray> items = Items({acme});
    ASSERT_EQ(RootLine(root.get(), items.get()), "Bookmarks ECS_ENABLED ECF_HASSUBCOMMANDS");
    const std::vector<std::string> lines = SubCommandLines(root.get(), items.get());
    // Groups come before loose bookmarks, and inside Work the group Clients comes before Work's
    // own entries. The titles' paths tell the two Docs apart. Six bookmarks take positions 0 to 5,
    // the separator 6 and the action 7, which the calls below rely on.
    EXPECT_EQ(lines, (std::vector<std::string>{"Work › Clients › Acme (CF)", "Work › Docs", "Work › Notes", "Docs", "Example",
                                               "Projects", "----", "Remove (R)"}))
        << "sub-commands:" << TLines(lines);

    com_ptr<IExplorerCommand> grouped = SubCommand(root.get(), 0);
    ASSERT_TRUE(grouped);
    LPWSTR tip = nullptr;
    EXPECT_EQ(grouped->GetToolTip(items.get(), &tip), S_OK);
    EXPECT_EQ(Utf8(tip ? tip : L""), Utf8(acme));
    CoTaskMemFree(tip);
    EXPECT_EQ(grouped->Invoke(items.get(), nullptr), S_OK);
    // The fixture's browser is new for each test, so this one call comes from the Invoke just
    // made.
    ASSERT_EQ(browser_->calls().size(), 1u) << "BrowseObject calls";
    EXPECT_EQ(Utf8(browser_->calls()[0].Folder), Utf8(acme));

    com_ptr<IExplorerCommand> remove = SubCommand(root.get(), 7);
    ASSERT_TRUE(remove);
    // Makes sure position 7 is the action before it is invoked, since invoking deletes a file. The
    // title is plain "Remove"; the "(R)" in the listing is added by SubCommandLines.
    ASSERT_EQ(Title(remove.get(), items.get()), "Remove");
    EXPECT_EQ(remove->Invoke(items.get(), nullptr), S_OK);
    EXPECT_EQ(GetFileAttributesW(store_.LinkFile(L"Work\\Clients\\Acme").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the grouped shortcut is still there";
}

// This process's folder verbs run the recorder, which writes down the folder the shell was given.
class TRecordedShellOpens {
public:
    // Writes the verb under a scratch key and then puts that key in the place of
    // HKEY_CLASSES_ROOT. The shell replaces %1 with the folder it opens; the quotes keep paths
    // with spaces whole.
    explicit TRecordedShellOpens(const std::string& output) : output_(output) {
        const std::string command = "\"" + RecorderPath() + "\" \"" + output + "\" open \"%1\"";
        bool written = true;
        // The write stands left of &&, so the second key is still written after the first failed,
        // while one failure is enough to make written false. REG_SZ data counts its terminator,
        // hence the added zero.
        for (const char* key : {"Folder\\shell\\open\\command", "Directory\\shell\\open\\command"})
            written = WriteRegistryValue(classes_.get(), key, "", REG_SZ, command + '\0') && written;
        redirect_ = std::make_unique<TPredefinedKeyOverride>(HKEY_CLASSES_ROOT, classes_.get());
        ready_ = written && redirect_->active();
    }
    // Tests assert this first: with the verbs not redirected, opening a folder would start a real
    // window instead of the recorder.
    bool ready() const noexcept { return ready_; }
    // Whether the shell opened a folder within timeout, and what it was given.
    bool WaitForOpen(DWORD timeout) const {
        // Output in the recorder's file is the signal. True comes back as soon as there is some,
        // false only after the whole timeout, so a test that expects no opening passes a short
        // one: 300 ms against 15000.
        return DispatchUntil([&] { return !ReadFileBytes(output_).empty(); }, timeout);
    }
    std::string recorded() const { return ReadFileBytes(output_); }

private:
    static std::string RecorderPath() {
        char path[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        const std::string folder(path);
        return folder.substr(0, folder.rfind('\\') + 1) + "command_recorder.exe";
    }

    std::string output_;
    // Must stay above redirect_: members are destroyed in reverse, so the redirection ends before
    // the key it points to goes away.
    TScratchKey classes_;
    std::unique_ptr<TPredefinedKeyOverride> redirect_;
    bool ready_ = false;
};

// A folder bookmark moves the site's top-level browser; without one, or when it fails, the
// shell opens the folder in a window of its own (the recorder stands in for that window).
struct TOpenCase {
    // BrowseResult is what BrowseObject returns and matters only where Browser is true.
    // ShellOpened says whether the recorder must have run, and with it how long the test waits.
    const char* Name;
    bool Browser;
    HRESULT BrowseResult;
    bool Browsed;
    bool ShellOpened;
};

void PrintTo(const TOpenCase& c, std::ostream* out) { *out << c.Name; }

class OpeningAFolder : public ExplorerCommandTest, public testing::WithParamInterface<TOpenCase> {};

TEST_P(OpeningAFolder, MovesTheBrowserElseOpensANewWindowNothingTyped) {
    const TOpenCase& c = GetParam();
    // Set up before the command is driven, so no folder can open in a real window.
    const TRecordedShellOpens shell(Narrow(folder_) + "\\opened.txt");
    ASSERT_TRUE(shell.ready());

    host::TBrowserBehaviour behaviour;
    behaviour.BrowseResult = c.BrowseResult;
    com_ptr<host::TShellBrowser> browser = c.Browser ? host::TShellBrowser::Create(nullptr, behaviour) : nullptr;
    com_ptr<IExplorerCommand> root = CommandWithSite(folder_, browser);
    ASSERT_TRUE(root);
    com_ptr<IShellItemArray> items = Items({folder_});
    // EnumSubCommands takes no item array. Asking the title with the array first lets the root
    // know what it acts on before its sub-commands are fetched by position.
    ASSERT_EQ(Title(root.get(), items.get()), "Bookmarks");
    com_ptr<IExplorerCommand> projects = SubCommand(root.get(), 2);
    ASSERT_TRUE(projects);
    ASSERT_EQ(Title(projects.get(), items.get()), "Projects");

    EXPECT_EQ(projects->Invoke(items.get(), nullptr), S_OK);
    // One call is expected with the failing browser too: it is tried once, and only then does the
    // shell take over.
    if (c.Browser) {
        ASSERT_EQ(browser->calls().size(), 1u) << "BrowseObject calls";
        EXPECT_EQ(Utf8(browser->calls()[0].Folder), Utf8(projects_));
        EXPECT_EQ(host::BrowseFlagsText(browser->calls()[0].Flags), "SBSP_SAMEBROWSER | SBSP_ABSOLUTE");
    }
    // Invoke has returned: a browse that took the folder left the shell nothing to open.
    EXPECT_EQ(shell.WaitForOpen(c.ShellOpened ? 15000 : 300), c.ShellOpened) << "the shell opened: " << shell.recorded();
    // Looks for the quoted path within the line, so whatever else the recorder writes around it
    // does not matter.
    if (c.ShellOpened) EXPECT_NE(shell.recorded().find("open \"" + Narrow(projects_) + "\""), std::string::npos) << shell.recorded();
}

INSTANTIATE_TEST_SUITE_P(Browsers, OpeningAFolder,
                         testing::Values(TOpenCase{"BrowserMoves", true, S_OK, true, false},
                                         TOpenCase{"BrowserFails", true, E_FAIL, true, true},
                                         TOpenCase{"NoBrowser", false, S_OK, false, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ExplorerCommandTest, RemoveDeletesTheShortcutOfTheSelectedFolder) {
    com_ptr<IExplorerCommand> root = CommandWithSite(folder_, browser_);
    ASSERT_TRUE(root);
    com_ptr<IShellItemArray> items = Items({projects_});
    ASSERT_EQ(RootLine(root.get(), items.get()), "Bookmarks ECS_ENABLED ECF_HASSUBCOMMANDS");
    // Projects is selected and bookmarked, so position 4 is Remove rather than an add. The title
    // is checked before the file is deleted.
    com_ptr<IExplorerCommand> remove = SubCommand(root.get(), 4);
    ASSERT_TRUE(remove);
    ASSERT_EQ(Title(remove.get(), items.get()), "Remove");
    EXPECT_EQ(remove->Invoke(items.get(), nullptr), S_OK);
    EXPECT_EQ(GetFileAttributesW(store_.LinkFile(L"Projects").c_str()), INVALID_FILE_ATTRIBUTES) << "Projects.lnk is still there";
    // The selected folder's shortcut goes and its neighbour stays; the next check adds that
    // removing moves no browser.
    EXPECT_NE(GetFileAttributesW(store_.LinkFile(L"Docs").c_str()), INVALID_FILE_ATTRIBUTES) << "Docs.lnk went too";
    EXPECT_TRUE(browser_->calls().empty());
}

TEST_F(ExplorerCommandTest, SubCommandsHeldAfterTheRootIsReleasedStillAnswerAndAct) {
    const TRecordedShellOpens shell(Narrow(folder_) + "\\opened.txt");
    ASSERT_TRUE(shell.ready());
    com_ptr<IShellItemArray> items = Items({folder_});
    com_ptr<IExplorerCommand> projects;
    com_ptr<IExplorerCommand> add;
    {
        // The root lives only in this block. What is held after it must carry all it needs to
        // answer, act and free itself.
        com_ptr<IExplorerCommand> root = CommandWithSite(folder_, browser_);
        ASSERT_TRUE(root);
        ASSERT_EQ(Title(root.get(), items.get()), "Bookmarks");
        projects = SubCommand(root.get(), 2);
        add = SubCommand(root.get(), 4);
        ASSERT_TRUE(projects && add);
        // Explorer takes the site back before it lets the root go.
        EXPECT_EQ(SetCommandSite(root.get(), nullptr), S_OK);
    }
    EXPECT_EQ(Title(projects.get(), items.get()), "Projects");
    EXPECT_EQ(Title(add.get(), items.get()), "Add current folder");
    EXPECT_EQ(projects->Invoke(items.get(), nullptr), S_OK);
    // The site was taken back, so the sub-command has no browser to move and the folder has to
    // open through the shell, as in the NoBrowser case.
    EXPECT_TRUE(browser_->calls().empty()) << "a browser the root was given back was used";
    EXPECT_TRUE(shell.WaitForOpen(15000)) << "the folder did not open in a window of its own";
    projects.reset();
    add.reset();
    // The one reference left is the fixture's own. A higher count would mean that a sub-command,
    // the root or the site had not let go.
    EXPECT_EQ(browser_->references(), 1u) << "the site's browser is still held";
}

// Next with counts past the end, Skip, Reset and Clone over the five sub-commands.
TEST_F(ExplorerCommandTest, TheEnumeratorCountsPastTheEndSkipsResetsAndClones) {
    com_ptr<IExplorerCommand> root = CommandWithSite(folder_, browser_);
    ASSERT_TRUE(root);
    com_ptr<IShellItemArray> items = Items({folder_});
    ASSERT_EQ(Title(root.get(), items.get()), "Bookmarks");
    com_ptr<IEnumExplorerCommand> commands;
    ASSERT_EQ(root->EnumSubCommands(commands.put()), S_OK);

    // One slot more than asked for stays null and shows a write past the count. fetched starts at
    // 99, so a Next that leaves it unset is noticed, while the loop stops at count and never reads
    // beyond the array. Each command handed out is released here.
    const auto next = [&](IEnumExplorerCommand* from, ULONG count, HRESULT expected, std::vector<std::string> titles) {
        std::vector<IExplorerCommand*> got(count + 1, nullptr);
        ULONG fetched = 99;
        EXPECT_EQ(from->Next(count, got.data(), &fetched), expected) << "Next(" << count << ")";
        std::vector<std::string> seen;
        for (ULONG i = 0; i < fetched && i < count; ++i) {
            seen.push_back(got[i] ? Title(got[i], items.get()) : "<null>");
            if (got[i]) got[i]->Release();
        }
        EXPECT_EQ(seen, titles) << "Next(" << count << ") fetched " << fetched << ":" << TLines(seen);
        EXPECT_EQ(got[count], nullptr) << "Next wrote past the count";
    };
    next(commands.get(), 2, S_OK, {"Docs", "Example"});
    // Two were fetched, and the skip passes Projects, so both the enumerator and the clone made
    // next stand at position 3, the separator, whose title is empty.
    EXPECT_EQ(commands->Skip(1), S_OK);
    com_ptr<IEnumExplorerCommand> clone;
    ASSERT_EQ(commands->Clone(clone.put()), S_OK);
    // Ten asked for and two left: both are handed out and the result is S_FALSE. Another call at
    // the end fetches nothing and says S_FALSE again.
    next(commands.get(), 10, S_FALSE, {"", "Add current folder"});
    next(commands.get(), 1, S_FALSE, {});
    // The clone goes on from where the original stood.
    next(clone.get(), 3, S_FALSE, {"", "Add current folder"});
    EXPECT_EQ(clone->Skip(1), S_FALSE);
    EXPECT_EQ(commands->Reset(), S_OK);
    // Six is one more than there are, so the skip falls short and reports S_FALSE. The Reset after
    // it brings Docs back as the first.
    EXPECT_EQ(commands->Skip(6), S_FALSE);
    EXPECT_EQ(commands->Reset(), S_OK);
    next(commands.get(), 1, S_OK, {"Docs"});
    ULONG fetched = 0;
    IExplorerCommand* one = nullptr;
    // COM's enumerators allow a null count only when one element is asked for; with two, the
    // caller could not tell how many it got. Nothing may be handed out on this failure.
    EXPECT_EQ(commands->Next(2, &one, nullptr), E_POINTER) << "two asked for without a count of fetched ones";
    EXPECT_EQ(one, nullptr);
    EXPECT_EQ(commands->Next(1, nullptr, &fetched), E_POINTER);
}

TEST_F(ExplorerCommandTest, TheClassIsServedButNotRegistered) {
    // The sparse package names the class; the module's own registration leaves it out.
    HKEY key = nullptr;
    const std::string classKey = std::string("CLSID\\") + CommandClassIdText;
    EXPECT_NE(RegOpenKeyExA(HKEY_CLASSES_ROOT, classKey.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    // The key is open only when the check above failed; it is closed even then.
    if (key) RegCloseKey(key);
    com_ptr<IExplorerCommand> root = CreateCommand(store_.commandFactory());
    ASSERT_TRUE(root);
    com_ptr<IObjectWithSite> withSite;
    // Explorer hands over its site through this interface, and SetCommandSite in these tests
    // depends on it. IContextMenu is refused: the class serves the new menu alone.
    EXPECT_EQ(root->QueryInterface(IID_IObjectWithSite, withSite.put_void()), S_OK);
    com_ptr<IContextMenu> contextMenu;
    EXPECT_EQ(root->QueryInterface(IID_IContextMenu, contextMenu.put_void()), E_NOINTERFACE);
    GUID name = GUID_NULL;
    // The command's canonical name is its class id, so the two have to change together.
    EXPECT_EQ(root->GetCanonicalName(&name), S_OK);
    EXPECT_TRUE(IsEqualGUID(name, CLSID_JexExplorerCommand));
}

}  // namespace
