#pragma once
// An installation for a jex.dll loaded into this process: HKEY_CURRENT_USER redirected onto a
// scratch key whose SOFTWARE\Jex "Install Folder" names a temporary folder, so tests running
// at the same time in the same prefix never see it, and a Bookmarks folder filled with shell
// links to live folders.
#include <string>
#include <vector>

#include "scratch_registry.h"
#include "temp_folder.h"

namespace jex::test {

class TInstallFolderRedirect {
public:
    TInstallFolderRedirect();
    bool active() const noexcept { return override_.active(); }
    // Takes effect at the module's next load.
    bool Set(const std::string& installFolder);
    // As a wide REG_SZ, for a folder whose name the ANSI code page cannot hold.
    bool Set(const std::wstring& installFolder);

private:
    TScratchKey scratch_;
    TPredefinedKeyOverride override_;
};

class TBookmarkInstall {
public:
    // liveLinks shell links "Bookmark NNNN.lnk", each to a folder of its own; with groups, spread
    // over that many groups "Group NN" in turn.
    explicit TBookmarkInstall(int liveLinks = 0, int groups = 0);

    bool ready() const noexcept { return ready_; }
    // Without a trailing backslash, as the installer records it.
    std::string installFolder() const;
    // Ends with a backslash.
    std::string bookmarksFolder() const;
    // A folder that no bookmark points to.
    std::string unbookmarkedFolder() const;
    const std::vector<std::string>& liveTargets() const noexcept { return targets_; }

private:
    TTempFolder root_;
    std::vector<std::string> targets_;
    bool ready_ = false;
};

}  // namespace jex::test
