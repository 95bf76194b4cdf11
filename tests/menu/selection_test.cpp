// IShellExtInit::Initialize with what the shell really passes: data objects made by the shell
// folders for selected items, item lists of folders and of the desktop, and active windows of
// the classes the shell's own windows have.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "module/shared_state.h"
#include "platform/com_ptr.h"
#include "server/context_menu.h"
#include "server/context_menu_factory.h"
#include "server/start_up.h"
#include "support/temp_folder.h"
#include "support/top_level_window.h"
#include "support/wide_text.h"
#include "tools/host/shell_selection.h"

using namespace jex;
using namespace jex::host;
using jex::test::Narrow;
using jex::test::TTempFolder;
using jex::test::TTopLevelWindow;

namespace {

// A data object of our own: its GetData fails with a chosen code, or hands out a drop list
// built by hand (paths that need not exist), or a medium of the wrong kind.
class THandMadeDataObject final : public IDataObject {
public:
    // DropList builds a well-formed block from paths, while Block hands out raw bytes that may
    // contradict themselves.
    enum class TAnswer { Fail, DropList, StreamMedium, Block };

    static com_ptr<IDataObject> Failing(HRESULT hr) { return Make(TAnswer::Fail, hr, {}); }
    static com_ptr<IDataObject> WithDropList(std::vector<std::string> paths) { return Make(TAnswer::DropList, S_OK, std::move(paths)); }
    static com_ptr<IDataObject> WithStreamMedium() { return Make(TAnswer::StreamMedium, S_OK, {}); }
    // An HGLOBAL of exactly these bytes, whatever they say.
    static com_ptr<IDataObject> WithBlock(std::string bytes) { return Make(TAnswer::Block, S_OK, {std::move(bytes)}); }

    IFACEMETHODIMP QueryInterface(REFIID iid, void** ppv) noexcept override {
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDataObject)) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = static_cast<IDataObject*>(this);
        // This reference belongs to the pointer just stored in ppv; the caller gives it back
        // through Release.
        AddRef();
        return S_OK;
    }
    IFACEMETHODIMP_(ULONG) AddRef() noexcept override { return ++references_; }
    IFACEMETHODIMP_(ULONG) Release() noexcept override {
        // The count is copied first, because references_ is gone once the object has deleted
        // itself.
        const ULONG remaining = --references_;
        if (remaining == 0) delete this;
        return remaining;
    }

    IFACEMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) noexcept override {
        // The failure comes before the format check, so the chosen code is returned whatever
        // format is asked for.
        if (answer_ == TAnswer::Fail) return failure_;
        if (format->cfFormat != CF_HDROP || !(format->tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
        *medium = {};
        // The caller asked for an HGLOBAL and gets S_OK with a stream, so only a look at the
        // medium's tymed tells that there is no drop list. TRUE lets the stream free its memory on
        // its last release.
        if (answer_ == TAnswer::StreamMedium) {
            medium->tymed = TYMED_ISTREAM;
            return CreateStreamOnHGlobal(nullptr, TRUE, &medium->pstm);
        }
        if (answer_ == TAnswer::Block) {
            // The block is requested at the length of the string, with no header or NUL added, so
            // a test decides where the data ends.
            HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE, paths_[0].size());
            memcpy(GlobalLock(global), paths_[0].data(), paths_[0].size());
            GlobalUnlock(global);
            medium->tymed = TYMED_HGLOBAL;
            medium->hGlobal = global;
            return S_OK;
        }
        // Each name ends in a NUL and the list in one more: "a" and "b" become "a\0b\0\0". Without
        // paths only the closing NUL is left.
        std::string list;
        for (const std::string& path : paths_) list += path + '\0';
        list += '\0';
        // Zeroed memory leaves fWide at 0, so the names are read as single-byte text. pFiles then
        // points just behind the header, where the list is copied.
        HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + list.size());
        auto* drop = static_cast<DROPFILES*>(GlobalLock(global));
        drop->pFiles = sizeof(DROPFILES);
        memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(), list.size());
        GlobalUnlock(global);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = global;
        return S_OK;
    }
    IFACEMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) noexcept override { return E_NOTIMPL; }
    // Refused even for CF_HDROP, so the tests that expect S_OK also show that Initialize does not
    // depend on this call accepting the format.
    IFACEMETHODIMP QueryGetData(FORMATETC*) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP DUnadvise(DWORD) noexcept override { return E_NOTIMPL; }
    IFACEMETHODIMP EnumDAdvise(IEnumSTATDATA**) noexcept override { return E_NOTIMPL; }

private:
    // Private, so that objects are made only by Make and with new; Release ends with delete this,
    // which an object on the stack would not survive.
    THandMadeDataObject(TAnswer answer, HRESULT failure, std::vector<std::string> paths)
        : answer_(answer), failure_(failure), paths_(std::move(paths)) {}
    static com_ptr<IDataObject> Make(TAnswer answer, HRESULT failure, std::vector<std::string> paths) {
        return com_ptr<IDataObject>::attach(new THandMadeDataObject(answer, failure, std::move(paths)));
    }

    // Starts at 1 for the pointer that Make hands to attach. From 0, the first AddRef and Release
    // pair would delete the object while that pointer still held it.
    ULONG references_ = 1;
    TAnswer answer_;
    // Read only for TAnswer::Fail.
    HRESULT failure_;
    // The names of a DropList, or for Block a single string holding the raw bytes.
    std::vector<std::string> paths_;
};

// Each test gets a fresh object from the factory, seen through IShellExtInit. Select, Background
// and Desktop pass it a data object or an item list, never both, and State shows what Initialize
// recorded. Tests that need both arguments, neither, or a hand-made data object call Initialize
// themselves.
class SelectionCapture : public testing::Test {
protected:
    void SetUp() override {
        StartUpModule();
        ASSERT_NE(ContextMenuFactory(), nullptr);
        ASSERT_EQ(ContextMenuFactory()->CreateInstance(nullptr, IID_IShellExtInit, init_.put_void()), S_OK);
        ASSERT_FALSE(temp_.path().empty());
        folder_ = temp_.MakeFolder("Projects");
        otherFolder_ = temp_.MakeFolder("Website");
        file_ = temp_.MakeFile("notes.txt", "notes");
    }

    HRESULT Select(const std::vector<std::string>& paths) {
        com_ptr<IDataObject> selection;
        const HRESULT made = DataObjectForItems(paths, selection);
        EXPECT_EQ(made, S_OK) << "GetUIObjectOf(IID_IDataObject)";
        // Without a data object Initialize would see two null arguments and fail for a different
        // reason, so the earlier error is returned instead.
        if (FAILED(made)) return made;
        return init_->Initialize(nullptr, selection.get(), nullptr);
    }

    HRESULT Background(const std::string& folder) {
        unique_item_list list;
        EXPECT_EQ(ItemListForPath(folder, list), S_OK);
        return init_->Initialize(list.get(), nullptr, nullptr);
    }

    HRESULT Desktop() {
        unique_item_list list;
        EXPECT_EQ(DesktopItemList(list), S_OK);
        return init_->Initialize(list.get(), nullptr, nullptr);
    }

    static std::string DesktopPath() {
        // Starts empty, so a failed lookup gives "" rather than stray characters. The folder asked
        // for is the desktop's directory on disk, since the desktop item itself is a virtual
        // folder.
        char path[MAX_PATH + 1] = "";
        SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, path);
        return path;
    }

    void ExpectNothingRecorded() {
        // Kind and path are both checked, because a selection cleared only by half would leave one
        // of them behind.
        EXPECT_EQ(State().SelectionKind, skNone);
        EXPECT_EQ(Narrow(State().SelectedPath), "");
    }

    TTempFolder temp_;
    std::string folder_, otherFolder_, file_;
    // The cast holds only because init_ comes from the module's own factory. It must be a
    // static_cast, which adjusts the pointer from the interface to the whole object.
    TMenuState& State() const { return static_cast<TContextMenu*>(init_.get())->MenuState(); }

    // Declared after temp_ and therefore destroyed before it, so the object is let go while the
    // scratch folder's owner still exists.
    com_ptr<IShellExtInit> init_;
};

struct TSelectedItemsCase {
    const char* Name;
    std::vector<std::string> Items;  // relative to the temp folder; "C:\\" stands for itself
    TSelectionKind Kind;
};

// googletest finds this by argument type and prints the name in failures; without it the case
// would be shown as raw bytes.
void PrintTo(const TSelectedItemsCase& c, std::ostream* out) { *out << c.Name; }

class SelectedItems : public SelectionCapture, public testing::WithParamInterface<TSelectedItemsCase> {};

TEST_P(SelectedItems, RecordTheKindAndTheFirstPath) {
    std::vector<std::string> paths;
    // A drive root is passed on unchanged, since joining it to the scratch folder would make a
    // path that names nothing.
    for (const std::string& item : GetParam().Items) paths.push_back(item == "C:\\" ? item : temp_ / item);
    ASSERT_EQ(Select(paths), S_OK);
    EXPECT_EQ(State().SelectionKind, GetParam().Kind);
    EXPECT_EQ(Narrow(State().SelectedPath), paths.front());
}

// One folder is skFolder, but two or more items are skFile even if all are folders. TwoFolders
// puts Website before Projects, so a selection put in alphabetical order would record the wrong
// first path. The case names become parts of test names and must be unique, with letters, digits
// or underscores only.
INSTANTIATE_TEST_SUITE_P(DataObjects, SelectedItems,
                         testing::Values(TSelectedItemsCase{"OneFolder", {"Projects"}, skFolder},
                                         TSelectedItemsCase{"DriveRoot", {"C:\\"}, skFolder},
                                         TSelectedItemsCase{"OneFile", {"notes.txt"}, skFile},
                                         TSelectedItemsCase{"TwoFolders", {"Website", "Projects"}, skFile},
                                         TSelectedItemsCase{"FolderAndFile", {"Projects", "notes.txt"}, skFile},
                                         TSelectedItemsCase{"FileAndFolder", {"notes.txt", "Website"}, skFile}),
                         [](const testing::TestParamInfo<TSelectedItemsCase>& info) { return std::string(info.param.Name); });

TEST_F(SelectionCapture, ItemWhoseAttributesCannotBeReadCountsAsAFolder) {
    const std::string missing = temp_ / "gone";
    // The folder is never made, so reading its attributes fails. The hand-made list can still name
    // it.
    const com_ptr<IDataObject> selection = THandMadeDataObject::WithDropList({missing});
    ASSERT_EQ(init_->Initialize(nullptr, selection.get(), nullptr), S_OK);
    EXPECT_EQ(State().SelectionKind, skFolder);
    EXPECT_EQ(Narrow(State().SelectedPath), missing);
}

TEST_F(SelectionCapture, DataObjectDecidesWhenAnItemListComesWithIt) {
    // The item list names another folder and Progman is active, so if the list were used, both
    // kind and path would come out differently.
    const TTopLevelWindow desktop("Progman");
    unique_item_list list;
    ASSERT_EQ(ItemListForPath(otherFolder_, list), S_OK);
    com_ptr<IDataObject> selection;
    ASSERT_EQ(DataObjectForItems({file_}, selection), S_OK);
    ASSERT_EQ(init_->Initialize(list.get(), selection.get(), nullptr), S_OK);
    EXPECT_EQ(State().SelectionKind, skFile);
    EXPECT_EQ(Narrow(State().SelectedPath), file_);
}

struct TActiveWindowCase {
    const char* Name;
    const char* WindowClass;  // nullptr: no active window
    bool DesktopFolder;
    TSelectionKind Kind;
};

void PrintTo(const TActiveWindowCase& c, std::ostream* out) { *out << c.Name; }

class FolderBackground : public SelectionCapture, public testing::WithParamInterface<TActiveWindowCase> {};

TEST_P(FolderBackground, IsTheDesktopOnlyWhileProgmanIsActive) {
    const TActiveWindowCase& c = GetParam();
    // Declared outside the branch so that the window lives until the end of the test; inside it,
    // the window would be gone before Initialize looked for it.
    std::unique_ptr<TTopLevelWindow> window;
    if (c.WindowClass) {
        window = std::make_unique<TTopLevelWindow>(c.WindowClass);
        ASSERT_EQ(window->ClassName(), c.WindowClass);
        // GetActiveWindow reports only windows of the calling thread, so the window must belong to
        // the thread that runs Initialize.
        ASSERT_EQ(GetActiveWindow(), window->get());
    } else {
        // A window left active by an earlier test would make this case pass or fail for the wrong
        // reason.
        ASSERT_EQ(GetActiveWindow(), nullptr);
    }
    // Kind and path are independent: the active window decides the kind and the item list decides
    // the path. FolderUnderProgman, for example, gives skDesktop together with the path of
    // Projects.
    ASSERT_EQ(c.DesktopFolder ? Desktop() : Background(folder_), S_OK);
    EXPECT_EQ(State().SelectionKind, c.Kind);
    EXPECT_EQ(Narrow(State().SelectedPath), c.DesktopFolder ? DesktopPath() : folder_);
}

// The class name must match exactly: "progman" differs only in case and "ProgmanX" only by a
// suffix, and both give skBackground. The desktop's own item list does not make a skDesktop either
// unless Progman is active.
INSTANTIATE_TEST_SUITE_P(
    ActiveWindows, FolderBackground,
    testing::Values(TActiveWindowCase{"DesktopUnderProgman", "Progman", true, skDesktop},
                    TActiveWindowCase{"FolderUnderProgman", "Progman", false, skDesktop},
                    TActiveWindowCase{"DesktopUnderLowerCaseProgman", "progman", true, skBackground},
                    TActiveWindowCase{"DesktopWithoutActiveWindow", nullptr, true, skBackground},
                    TActiveWindowCase{"FolderInExplorer", "CabinetWClass", false, skBackground},
                    TActiveWindowCase{"FolderInFileDialog", "#32770", false, skBackground},
                    TActiveWindowCase{"FolderInSdmDialog", "bosa_sdm_XL9", false, skBackground},
                    TActiveWindowCase{"FolderUnderProgmanPrefix", "ProgmanX", false, skBackground}),
    [](const testing::TestParamInfo<TActiveWindowCase>& info) { return std::string(info.param.Name); });

TEST_F(SelectionCapture, VirtualFolderGivesAnEmptyPathNotTheLastOne) {
    // Records a real path first, so that a path kept from the earlier call would show up below.
    ASSERT_EQ(Background(folder_), S_OK);
    ASSERT_EQ(Narrow(State().SelectedPath), folder_);
    unique_item_list computer;
    // CSIDL_DRIVES is the Computer folder, which has no path in the file system.
    ASSERT_EQ(SHGetFolderLocation(nullptr, CSIDL_DRIVES, nullptr, 0, computer.put()), S_OK);
    EXPECT_EQ(init_->Initialize(computer.get(), nullptr, nullptr), S_OK);
    EXPECT_EQ(State().SelectionKind, skBackground);
    EXPECT_EQ(Narrow(State().SelectedPath), "");
}

TEST_F(SelectionCapture, NeitherArgumentFailsAndClearsTheEarlierSelection) {
    ASSERT_EQ(Select({folder_}), S_OK);
    ASSERT_EQ(State().SelectionKind, skFolder);
    EXPECT_EQ(init_->Initialize(nullptr, nullptr, nullptr), E_INVALIDARG);
    ExpectNothingRecorded();
}

TEST_F(SelectionCapture, DataObjectWithoutDropListPassesItsFailureOnAndAddsNoItems) {
    // The last code is not a standard one, which shows that the failure is handed on and not
    // mapped to a known value. It needs the cast because the literal is unsigned, and a braced
    // list must have a single type.
    for (const HRESULT failure : {DV_E_FORMATETC, E_OUTOFMEMORY, static_cast<HRESULT>(0x80041234)}) {
        // Repeated in each round, as the failure before it has emptied the state.
        ASSERT_EQ(Select({folder_}), S_OK);
        const com_ptr<IDataObject> failing = THandMadeDataObject::Failing(failure);
        EXPECT_EQ(init_->Initialize(nullptr, failing.get(), nullptr), failure);
        ExpectNothingRecorded();
    }
    // The same object seen through its other interface, so the menu is built from the state the
    // failed Initialize left.
    com_ptr<IContextMenu> menu;
    ASSERT_EQ(init_.query_to(IID_IContextMenu, menu), S_OK);
    const unique_hmenu hostMenu(CreatePopupMenu());
    // 0xA001 lies outside the range 1 to 0x7FFF offered to the extension, so it cannot clash with
    // an identifier of its own.
    AppendMenuA(hostMenu.get(), MF_STRING, 0xA001, "&Open");
    // The code part of a successful result tells how many identifiers were used, here 0, and the
    // host's single item stays alone.
    EXPECT_EQ(menu->QueryContextMenu(hostMenu.get(), 1, 1, 0x7FFF, CMF_NORMAL), MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0));
    EXPECT_EQ(GetMenuItemCount(hostMenu.get()), 1);
}

// A medium that is no drop list, or a drop list without items, names nothing to record.
TEST_F(SelectionCapture, UnusableDropListIsRefused) {
    // The first answers GetData with success but holds a stream. The second is a valid header
    // followed by a single NUL, which makes a list of no names.
    for (const com_ptr<IDataObject>& unusable : {THandMadeDataObject::WithStreamMedium(), THandMadeDataObject::WithDropList({})}) {
        ASSERT_EQ(Select({folder_}), S_OK);
        EXPECT_EQ(init_->Initialize(nullptr, unusable.get(), nullptr), E_INVALIDARG);
        ExpectNothingRecorded();
    }
}

// CF_HDROP blocks as another program may hand them out: a DROPFILES header (pFiles, fWide)
// and the bytes after it.
std::string DropBlock(DWORD listOffset, bool wide, const std::string& list) {
    DROPFILES header = {};
    // Offset and width are stored as given, even where they do not fit the list that follows.
    header.pFiles = listOffset;
    header.fWide = wide;
    // The length is passed explicitly because the header contains zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(&header), sizeof header) + list;
}

std::string BytesOf(const std::wstring& text) {
    // Two bytes for each UTF-16 unit, so "C:" becomes 'C', 0, ':', 0. No terminator is included;
    // callers add the NULs they want to the text.
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

struct TDropCase {
    const char* Name;
    std::string Block;
    bool Names;  // true: the block names the Projects folder; false: no selection
};

// The system's reader of drop lists trusts the header and reads until it finds the ending
// NULs: only a block that holds the whole list within its own size is read.
TEST_F(SelectionCapture, OnlyADropListWithinItsBlockIsRead) {
    const std::string projects = folder_;
    const std::wstring wide = jex::test::Widen(projects);
    const DWORD header = sizeof(DROPFILES);
    // The header is 20 bytes. "Just past the end" has a block of 22 bytes with the list said to
    // start at 36. The wide list cut in half ends its name with a whole two-byte NUL, but has only
    // one byte of the closing one. The wide name read as bytes splits into one-letter names, since
    // a zero follows each letter, and ends in one NUL instead of two. The list after a gap starts
    // at 24, behind four filler bytes, and is still valid.
    const TDropCase cases[] = {
        {"a two-byte block", std::string(2, '\0'), false},
        {"a header without its last byte", DropBlock(header, false, "").substr(0, header - 1), false},
        {"a list offset far past the end", DropBlock(0x7FFFFFF0, false, projects + '\0' + '\0'), false},
        {"a list offset just past the end", DropBlock(header + 2 * 8, false, std::string("\0\0", 2)), false},
        {"a list offset inside the header", DropBlock(4, false, projects + '\0' + '\0'), false},
        {"a name without its NUL", DropBlock(header, false, projects), false},
        {"a list without its closing NUL", DropBlock(header, false, projects + '\0'), false},
        {"a wide list without its closing NUL", DropBlock(header, true, BytesOf(wide + L'\0')), false},
        {"a wide list whose closing NUL is cut in half", DropBlock(header, true, BytesOf(wide + L'\0') + '\0'), false},
        {"a wide name read as bytes", DropBlock(header, false, BytesOf(wide)), false},
        {"an empty list", DropBlock(header, false, std::string("\0\0", 2)), false},
        {"a sound list", DropBlock(header, false, projects + '\0' + '\0'), true},
        {"a sound wide list", DropBlock(header, true, BytesOf(wide + L'\0' + L'\0')), true},
        {"a sound list after a gap", DropBlock(header + 4, false, std::string(4, 'x') + projects + '\0' + '\0'), true},
    };
    for (const TDropCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A different folder is selected first, so a leftover can be mistaken neither for Projects
        // nor for an empty selection.
        ASSERT_EQ(Select({otherFolder_}), S_OK);
        const com_ptr<IDataObject> drop = THandMadeDataObject::WithBlock(c.Block);
        // A refused block gives E_INVALIDARG and also clears the earlier selection, as the two
        // checks below expect.
        EXPECT_EQ(init_->Initialize(nullptr, drop.get(), nullptr), c.Names ? S_OK : E_INVALIDARG);
        EXPECT_EQ(State().SelectionKind, c.Names ? skFolder : skNone);
        EXPECT_EQ(Narrow(State().SelectedPath), c.Names ? projects : "");
    }
}

// A folder path of exactly MAX_PATH characters, and one inside it: cut to MAX_PATH, the
// inner one would name the outer.
class LongPaths : public SelectionCapture {
protected:
    void SetUp() override {
        SelectionCapture::SetUp();
        const std::string base = temp_ / "";
        // Pads to the full length: a base of 60 characters gets 200 times 'o', making 260. The
        // base must be shorter than MAX_PATH, because the subtraction is unsigned and would wrap
        // around.
        outer_ = base + std::string(MAX_PATH - base.size(), 'o');
        inner_ = outer_ + "\\inner";
        ASSERT_EQ(outer_.size(), size_t{MAX_PATH});
        // The outer folder comes first, since CreateDirectoryW does not make missing parents.
        for (const std::string& folder : {outer_, inner_})
            ASSERT_TRUE(CreateDirectoryW(Literal(folder).c_str(), nullptr)) << folder << ": " << GetLastError();
    }
    void TearDown() override {
        // Inner before outer, because RemoveDirectoryW removes only empty folders. Both need the
        // literal form here, being too long for ordinary paths.
        RemoveDirectoryW(Literal(inner_).c_str());
        RemoveDirectoryW(Literal(outer_).c_str());
    }
    static std::wstring Literal(const std::string& path) { return L"\\\\?\\" + jex::test::Widen(path); }

    std::string outer_, inner_;
};

TEST_F(LongPaths, ASelectedFolderIsTakenWhole) {
    // The path has 266 characters. Its first 260 name a folder that exists too, so the kind would
    // be skFolder even for a cut path, and only the comparison of the whole path can tell the
    // difference.
    const com_ptr<IDataObject> selection = THandMadeDataObject::WithDropList({inner_});
    ASSERT_EQ(init_->Initialize(nullptr, selection.get(), nullptr), S_OK);
    EXPECT_EQ(Narrow(State().SelectedPath), inner_);
    EXPECT_EQ(State().SelectionKind, skFolder);
}

}  // namespace
