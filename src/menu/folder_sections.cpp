#include "menu/folder_sections.h"

#include "menu/menu_state.h"
#include "sources/recent_folders.h"

namespace jex {
namespace {

void AppendSection(const wchar_t* title, const TFolderList& folders, TMenuModel& model) {
    if (folders.empty()) return;
    UINT offset = model.OffsetsUsed();
    // A section at the top of an empty menu needs nothing to set it apart.
    if (!model.Entries.empty()) {
        TMenuEntry& separator = model.Entries.emplace_back();
        separator.Kind = TEntryKind::Separator;
        separator.Offset = offset++;
    }
    TMenuEntry& heading = model.Entries.emplace_back();
    heading.Kind = TEntryKind::Title;
    heading.Offset = offset++;
    heading.Text = title;
    for (const TFolderEntry& folder : folders) {
        TMenuEntry& entry = model.Entries.emplace_back();
        entry.Offset = offset++;
        entry.Text = MenuItemText(folder.DisplayName);
        entry.Action = TEntryAction::OpenFolder;
        entry.Path = folder.Path;
    }
}

}  // namespace

TFolderPaths MenuFolders(const TMenuState& state) {
    TFolderPaths folders;
    const std::wstring& path = state.SelectedPath;
    if (path.empty()) return folders;
    // Copies, here and below: the module holds the vector's copying insert, and no moving one.
    folders.push_back(path);
    if (state.SelectionKind == skFolder || state.SelectionKind == skFile) {
        const size_t slash = path.find_last_of(L'\\');
        // The folder of an item in a drive's root is the root.
        if (slash != std::wstring::npos) {
            const std::wstring folder = path.substr(0, slash == 2 ? 3 : slash);
            folders.push_back(folder);
        }
    }
    return folders;
}

void FindFolderSections(TMenuState& state, TOpenFoldersQuestion& openFolders) {
    TFolderPaths excluded = MenuFolders(state);
    state.OpenFolders = openFolders.Answer(excluded);
    // A folder open now is not listed again as a recent one.
    for (const TFolderEntry& folder : state.OpenFolders) excluded.push_back(folder.Path);
    state.RecentFolders = RecentFolders(shared::RecentFolders, excluded);
}

void AppendFolderSections(const TMenuState& state, TMenuModel& model) {
    AppendSection(L"Open folders", state.OpenFolders, model);
    AppendSection(L"Recent folders", state.RecentFolders, model);
}

}  // namespace jex
