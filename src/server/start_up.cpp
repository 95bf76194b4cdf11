#include "server/start_up.h"

#include <windows.h>

#include "module/shared_state.h"
#include "navigation/pending_restore.h"
#include "platform/com_server.h"
#include "server/context_menu_factory.h"
#include "server/explorer_command_factory.h"
#include "sources/open_folders.h"
#include "sources/recent_folders.h"
#include "sources/section_settings.h"
#include "store/bookmark_list.h"
#include "store/install_folder.h"
#include "store/shortcut_cache.h"
#include "store/target_check.h"

namespace jex {

namespace {

INIT_ONCE startUpOnce = INIT_ONCE_STATIC_INIT;
bool started = false;

BOOL CALLBACK RunStartUp(PINIT_ONCE, PVOID, PVOID*) noexcept {
    // Set first, so that shutdown also undoes a start-up that stopped half-way.
    started = true;
    try {
        CreateContextMenuFactory();
        CreateExplorerCommandFactory();
        const unique_hkey settings = OpenSettingsKey();
        LoadInstallFolder(settings.get());
        LoadFolderSectionSettings(settings.get());
        shared::LoadMenuBitmaps();
    } catch (...) {
        // Out of memory at start-up: the module stays loadable and serves nothing.
    }
    return TRUE;
}

}  // namespace

void StartUpModule() noexcept { InitOnceExecuteOnce(&startUpOnce, RunStartUp, nullptr, nullptr); }

void ShutDownModule() noexcept {
    if (!started) return;
    started = false;
    shared::ReleaseMenuBitmaps();
    PendingRestore.SavedEditText.clear();
    ForgetShortcutReadings();
    ForgetLastBookmarkList();
    ForgetUnresponsiveRoots();
    shared::BookmarksFolder.clear();
    shared::InstallFolder.clear();
    ForgetRecentFolders();
    ForgetOpenFoldersQuestions();
    ForgetFolderSectionSettings();
    DestroyExplorerCommandFactory();
    DestroyContextMenuFactory();
}

bool CanUnloadNow() noexcept { return com_server::CanUnload() && !PendingRestore.KeepsModuleLoaded(); }

}  // namespace jex
