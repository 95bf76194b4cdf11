/*
 * Sets up folders, loads the module over them and builds menus through its class factories. The
 * constructor works in steps and stops at the first failure, leaving factory_ empty so that
 * ready() is false. The Menu functions create a TBuiltMenu from that factory, initialise it, query
 * it and read it back, so they need a store that is ready.
 */
#include "module_store.h"

#include "bookmark_files.h"
#include "class_id.h"
#include "wide_text.h"

namespace jex::test {

void TBuiltMenu::Read() {
    Entries = BookmarkMenuEntries(Host.get(), TDrivenContextMenu::FirstCommandId);
    Bookmarks = BookmarkItems(Entries);
}

TModuleStore::TModuleStore(const std::wstring& installName, const std::wstring& parent) {
    if (!redirect_.active() || root_.path().empty()) return;
    const std::wstring root = Widen(root_.path());
    if (!parent.empty()) {
        // The process id, tick count and counter keep folders apart between processes and between
        // stores of one process, as in "jex 1234-56789-1".
        static unsigned stores = 0;
        ownFolder_ = parent + L"jex " + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount() % 100000) +
                     L"-" + std::to_wstring(++stores) + L"\\";
        if (!CreateDirectoryW(ownFolder_.c_str(), nullptr)) return;
    }
    install_ = (parent.empty() ? root : ownFolder_) + installName;
    bookmarks_ = install_ + L"\\Bookmarks\\";
    targets_ = root + L"targets\\";
    // The parent folder must exist before its subfolders, and the install folder is recorded
    // before the module is loaded.
    if (!CreateDirectoryW(install_.c_str(), nullptr) || !CreateDirectoryW(bookmarks_.c_str(), nullptr) ||
        !CreateDirectoryW(targets_.c_str(), nullptr) || !redirect_.Set(install_))
        return;
    module_ = std::make_unique<TJexModule>();
    if (!module_->loaded()) return;
    factory_ = ContextMenuFactoryOf(*module_);
    module_->GetClassObject(CLSID_JexExplorerCommand, IID_IClassFactory, commandFactory_.put_void());
}

TModuleStore::~TModuleStore() {
    // Reset by hand because the wait and the folder removal below run before members are
    // destroyed. The factories go first, since releasing them runs code inside the module.
    commandFactory_.reset();
    factory_.reset();
    module_.reset();
    if (ownFolder_.empty()) return;
    // A worker of the module's that has just answered holds the module, and with it the
    // change notification of the bookmarks folder, until its thread ends: while that is open
    // the folder is not gone, and its parent is not empty.
    const std::string module = BuiltModulePath();
    // Polls every 10 ms for at most 60 s, so a module that stays loaded cannot hang the tests.
    for (const ULONGLONG until = GetTickCount64() + 60000; GetModuleHandleA(module.c_str()) && GetTickCount64() < until;)
        Sleep(10);
    // Named without its last backslash: a literal path with two names nothing.
    RemoveFolderTree(ownFolder_.substr(0, ownFolder_.size() - 1));
}

std::wstring TModuleStore::Target(const std::wstring& name) const {
    const std::wstring path = targets_ + name;
    CreateDirectoryW(path.c_str(), nullptr);
    return path;
}

std::wstring TModuleStore::Link(const std::wstring& name, const std::wstring& target) const {
    const std::wstring path = LinkFile(name);
    return MakeShellLink(target, path) ? path : std::wstring();
}

std::wstring TModuleStore::Url(const std::wstring& name, const std::string& url) const {
    const std::wstring path = UrlFile(name);
    return WriteInternetShortcut(path, url) ? path : std::wstring();
}

std::unique_ptr<TBuiltMenu> TModuleStore::MenuOnBackground(const std::wstring& folder) const {
    auto menu = std::make_unique<TBuiltMenu>(factory_.get());
    menu->Initialized = menu->Object.InitializeOnBackground(folder);
    // After a failed initialisation Queried keeps E_UNEXPECTED, and Read finds the host menu still
    // empty.
    if (SUCCEEDED(menu->Initialized)) menu->Queried = menu->Object.Query(menu->Host.get());
    menu->Read();
    return menu;
}

std::unique_ptr<TBuiltMenu> TModuleStore::MenuOnItems(const std::vector<std::wstring>& paths) const {
    auto menu = std::make_unique<TBuiltMenu>(factory_.get());
    menu->Initialized = menu->Object.InitializeOnItems(paths);
    if (SUCCEEDED(menu->Initialized)) menu->Queried = menu->Object.Query(menu->Host.get());
    menu->Read();
    return menu;
}

std::wstring AbsentDriveRoot() {
    const DWORD drives = GetLogicalDrives();
    // Tries Y down to H. Bit 0 of the mask is A, so Y is bit 24; if all are taken the result is
    // empty.
    for (wchar_t letter = L'Y'; letter > L'G'; --letter) {
        if (!(drives & (1u << (letter - L'A')))) return std::wstring(1, letter) + L":\\";
    }
    return {};
}

}  // namespace jex::test
