#pragma once
// What a test of the folder sections through the module's own objects starts from: the module
// started, the stand-in for the system's list of shell windows with one Explorer window to play
// folders in (its questions answered however busy the machine), and a temporary folder whose
// "Bookmarks" folder is the bookmarks folder.
#include <memory>
#include <string>
#include <vector>

#include "bookmark_files.h"
#include "patient_open_folders.h"
#include "shell_windows_standin.h"
#include "temp_folder.h"
#include "top_level_window.h"

namespace jex::test {

class TSectionsScene {
public:
    TSectionsScene();
    TSectionsScene(const TSectionsScene&) = delete;
    TSectionsScene& operator=(const TSectionsScene&) = delete;

    // Empty when the scene is ready; otherwise what is missing.
    std::string Problem() const;
    // The scene's window shows these folders, in this order, as the system's list tells it.
    bool Play(const std::vector<std::wstring>& folders) const;

    const TShellWindowsStandIn StandIn;
    const TTempFolder Files;

private:
    std::unique_ptr<TScopedBookmarksFolder> bookmarks_;
    const TTopLevelWindow window_{"CabinetWClass"};
    const TPatientOpenFolders patient_{StandIn};
};

}  // namespace jex::test
