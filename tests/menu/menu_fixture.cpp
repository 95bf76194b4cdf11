/*
 * Sets up the host menu and context-menu object for a test, and turns a finished menu into lines
 * of text that a test can compare. SetUp starts the module, puts a scratch bookmarks folder in
 * place and gets the object from the factory. A test then adds shortcuts, picks a selection, calls
 * Build, and reads the menus back as text. Invoke and HelpText take offsets from the first
 * identifier, the same numbers DescribeMenu prints after "#" when it is given the same idCmdFirst.
 */
#include "menu_fixture.h"

#include "server/context_menu.h"
#include "server/context_menu_factory.h"
#include "server/start_up.h"
#include "store/bookmark_list.h"

namespace jex::test {
namespace {

// Bitmaps are told apart by handle, not by picture. The null test comes first so that an item
// without a bitmap cannot match a shared handle that is null too.
std::string BitmapName(HBITMAP bitmap) {
    if (!bitmap) return {};
    if (bitmap == shared::BookmarksBitmap.get()) return " [B]";
    if (bitmap == shared::CurrentBitmap.get()) return " [CF]";
    if (bitmap == shared::AddBitmap.get()) return " [A]";
    if (bitmap == shared::RemoveBitmap.get()) return " [R]";
    if (bitmap == shared::BookmarksFolderBitmap.get()) return " [CG]";
    return " [?]";
}

}  // namespace

std::vector<std::string> DescribeMenu(HMENU menu, UINT idCmdFirst) {
    std::vector<std::string> lines;
    const int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        char text[256] = "";
        // Filled in anew for each item: GetMenuItemInfoA writes the copied length to cch, which
        // would be too small a buffer size for the next item.
        MENUITEMINFOA item = {};
        item.cbSize = sizeof item;
        item.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_CHECKMARKS | MIIM_STRING;
        item.dwTypeData = text;
        item.cch = sizeof text;
        // A failed item still gets a line, because DescribeMenuTree takes the line index as the
        // menu position.
        if (!GetMenuItemInfoA(menu, position, TRUE, &item)) {
            lines.push_back("?");
            continue;
        }
        std::string line = (item.fType & MFT_MENUBARBREAK) ? "| " : "";
        line += (item.fType & MFT_SEPARATOR) ? std::string("-") : std::string(text);
        // With idCmdFirst 100, identifier 103 prints " #3", while the host's own 1 to 3 print no
        // number.
        if (item.hSubMenu) line += " >";
        else if (item.wID >= idCmdFirst) line += " #" + std::to_string(item.wID - idCmdFirst);
        line += BitmapName(item.hbmpUnchecked);
        if (!(item.fType & MFT_SEPARATOR) && (item.fState & MFS_GRAYED)) line += " grayed";
        if (item.hbmpChecked) line += " [checked]";
        if (item.fState & MFS_DEFAULT) line += " default";
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> DescribeMenuTree(HMENU menu, UINT idCmdFirst) {
    std::vector<std::string> lines;
    const std::vector<std::string> items = DescribeMenu(menu, idCmdFirst);
    for (size_t position = 0; position < items.size(); ++position) {
        lines.push_back(items[position]);
        if (const HMENU popup = GetSubMenu(menu, static_cast<int>(position))) {
            // Each level adds its own two spaces, so an item two popups deep is indented by four.
            for (const std::string& line : DescribeMenuTree(popup, idCmdFirst)) lines.push_back("  " + line);
        }
    }
    return lines;
}

void TMenuFixture::SetUp() {
    StartUpModule();
    ASSERT_FALSE(files_.path().empty());
    // The trailing backslash is part of bookmarks_: names are appended to it directly, and Target
    // cuts it off.
    bookmarks_ = files_.MakeFolder("Bookmarks") + "\\";
    scopedFolder_ = std::make_unique<TScopedBookmarksFolder>(bookmarks_);
    host_.reset(CreatePopupMenu());
    AppendMenuA(host_.get(), MF_STRING, 1, "&Open");
    AppendMenuA(host_.get(), MF_STRING, 2, "&Explore");
    AppendMenuA(host_.get(), MF_STRING, 3, "P&roperties");
    SetMenuDefaultItem(host_.get(), 0, TRUE);
    ASSERT_NE(ContextMenuFactory(), nullptr);
    ASSERT_EQ(ContextMenuFactory()->CreateInstance(nullptr, IID_IContextMenu, menu_.put_void()), S_OK);
}

TMenuFixture::~TMenuFixture() {
    // This body runs before the members are destroyed, so both calls come while files_ still
    // exists.
    menu_.reset();
    ForgetLastBookmarkList();
}

std::string TMenuFixture::Target(const std::string& key) {
    if (key == "root") return "C:\\";
    if (key == "none") return "";
    if (key == "bookmarks") return bookmarks_.substr(0, bookmarks_.size() - 1);
    if (key.rfind("file:", 0) == 0) {
        const std::string path = files_ / key.substr(5);
        if (!PathExists(path)) files_.MakeFile(key.substr(5), "content");
        return path;
    }
    const std::string path = files_ / key;
    if (!PathExists(path)) files_.MakeFolder(key);
    return path;
}

void TMenuFixture::AddLink(const std::string& name, const std::string& targetKey) {
    ASSERT_TRUE(MakeShellLink(Target(targetKey), LinkPath(name))) << name;
}

void TMenuFixture::AddUrl(const std::string& name, const std::string& url) {
    ASSERT_TRUE(WriteInternetShortcut(bookmarks_ + name + ".url", url)) << name;
}

void TMenuFixture::AddGroup(const std::string& path) {
    // Parents come first: "Work\\Clients" makes Work, then Work\\Clients. On the last pass end is
    // npos, and substr takes the whole path.
    for (size_t end = path.find('\\'); ; end = path.find('\\', end + 1)) {
        const std::string folder = bookmarks_ + path.substr(0, end);
        ASSERT_TRUE(MakeFolder(Widen(folder))) << folder;
        if (end == std::string::npos) return;
    }
}

TMenuState& TMenuFixture::State() { return static_cast<TContextMenu*>(menu_.get())->MenuState(); }

void TMenuFixture::Select(TSelectionKind kind, const std::string& targetKey) {
    // Written straight into the state, without IShellExtInit::Initialize.
    State().SelectionKind = kind;
    State().SelectedPath = Widen(Target(targetKey));
}

HRESULT TMenuFixture::Build(UINT indexMenu, UINT idCmdFirst, UINT idCmdLast, UINT flags) {
    return menu_->QueryContextMenu(host_.get(), indexMenu, idCmdFirst, idCmdLast, flags);
}

HRESULT TMenuFixture::Invoke(UINT_PTR offset) {
    CMINVOKECOMMANDINFO info = {};
    info.cbSize = sizeof info;
    // InvokeCommand takes a verb with a zero high word as an offset, not as a string pointer.
    info.lpVerb = reinterpret_cast<LPCSTR>(offset);
    info.nShow = SW_SHOWNORMAL;
    return menu_->InvokeCommand(&info);
}

std::string TMenuFixture::HelpText(UINT_PTR offset, UINT cchMax) {
    // The filler makes a missing NUL visible: find then gives npos and the \x7F characters stay in
    // the result.
    std::string buffer(cchMax + 1, '\x7F');
    const HRESULT hr = menu_->GetCommandString(offset, GCS_HELPTEXTA, nullptr, buffer.data(), cchMax);
    EXPECT_EQ(hr, S_OK) << "offset " << offset;
    return buffer.substr(0, buffer.find('\0'));
}

}  // namespace jex::test
