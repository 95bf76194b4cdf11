#pragma once
// The sections after the bookmarks: the folders open in shell windows and the recent folders.
// Each is a separator, a grayed title and its folders, at the menu's top level, and takes the
// offsets after every other entry's (the grouped bookmarks' too); a section with no folder
// takes no item and no offset.
#include "menu/menu_model.h"
#include "sources/open_folders.h"

namespace jex {

// The folders of the window the menu was opened in, which the sections leave out: the folder
// of a background; a selected item and the folder it is in.
TFolderPaths MenuFolders(const TMenuState& state);
// Fills the state's sections: the answer to the question asked when the menu began, then the
// recent folders without those.
void FindFolderSections(TMenuState& state, TOpenFoldersQuestion& openFolders);
// Appends the state's sections to the model, after its last offset.
void AppendFolderSections(const TMenuState& state, TMenuModel& model);

}  // namespace jex
