#include "store/folder_worker.h"

#include <memory>
#include <optional>
#include <string>

#include "module/shared_state.h"
#include "platform/file_attributes.h"
#include "platform/late_work.h"
#include "platform/srw_guard.h"
#include "store/bookmark_file.h"

namespace jex {
namespace {

// The folder a worker is busy with: while it waits on the folder, no other starts.
TKeysInFlight foldersInFlight;

SRWLOCK answerLock = SRWLOCK_INIT;
// The last list a worker gave, and for which folder.
std::wstring answeredFolder;
std::shared_ptr<const TBookmarkList> lastAnswer;

TBookmarkList LastAnswerFor(const std::wstring& folder) {
    std::shared_ptr<const TBookmarkList> answer;
    {
        const TSharedGuard guard(answerLock);
        if (answeredFolder == folder) answer = lastAnswer;
    }
    return answer ? *answer : TBookmarkList();
}

void KeepAnswer(std::wstring folder, std::shared_ptr<const TBookmarkList> answer) noexcept {
    const TExclusiveGuard guard(answerLock);
    answeredFolder.swap(folder);
    lastAnswer.swap(answer);
}

// One piece of work on the bookmarks folder, on a worker; what the menu that waits for it
// takes when the worker answers in time.
struct TFolderWork : TLateWork {
    explicit TFolderWork(std::wstring folder) : TLateWork(TLateWorkThreads::ShellObjects), Folder(std::move(folder)) {}

    const std::wstring Folder;

private:
    virtual void Work() = 0;
    void Run(size_t) noexcept override {
        try {
            Work();
        } catch (...) {
            // Out of memory: nothing to give, and the folder is free for the next menu.
        }
        foldersInFlight.Leave(Folder);
    }
};

// Runs work on a worker, which holds the folder, and waits for it within the deadline; false
// when it did not answer in time or did not start (another worker holds the folder).
bool RunWithinDeadline(TFolderWork& work) {
    if (!foldersInFlight.Enter(work.Folder)) return false;
    const ULONGLONG until = GetTickCount64() + FolderWorkerDeadline;
    if (work.Start(1) == 0) {
        foldersInFlight.Leave(work.Folder);
        return false;
    }
    work.WaitUntil(until);
    return work.Finished(0);
}

struct TFolderRefresh final : TFolderWork {
    TFolderRefresh(std::wstring folder, TBookmarkList (*refresh)()) : TFolderWork(std::move(folder)), refresh(refresh) {}

    TBookmarkList (*const refresh)();
    std::optional<TBookmarkList> List;

private:
    void Work() override {
        TBookmarkList made = refresh();
        KeepAnswer(Folder, std::shared_ptr<const TBookmarkList>(new TBookmarkList(made)));
        List = std::move(made);
    }
};

struct TFolderMaking final : TFolderWork {
    using TFolderWork::TFolderWork;

private:
    void Work() override {
        if (!FolderExists(Folder)) CreateDirectoryW(Folder.c_str(), nullptr);
    }
};

struct TBookmarkRemoval final : TFolderWork {
    TBookmarkRemoval(std::wstring folder, TBookmarkList list, std::wstring selectedPath,
                    void (*remove)(const TBookmarkList&, const std::wstring&))
        : TFolderWork(std::move(folder)), List(std::move(list)), SelectedPath(std::move(selectedPath)), remove(remove) {}

    const TBookmarkList List;
    const std::wstring SelectedPath;
    void (*const remove)(const TBookmarkList&, const std::wstring&);

private:
    void Work() override { remove(List, SelectedPath); }
};

struct TFileLook final : TFolderWork {
    TFileLook(std::wstring folder, std::wstring file) : TFolderWork(std::move(folder)), File(std::move(file)) {}

    const std::wstring File;
    bool Exists = false;

private:
    void Work() override { Exists = BookmarkFileExists(File); }
};

}  // namespace

bool BookmarksFolderMayStall() { return RootMayStall(CheckRootOf(shared::BookmarksFolder)); }

TBookmarkList RefreshOffThread(TBookmarkList (*refresh)()) {
    const late_work_ptr<TFolderRefresh> job(new TFolderRefresh(shared::BookmarksFolder, refresh));
    if (RunWithinDeadline(*job) && job->List) return std::move(*job->List);
    return LastAnswerFor(job->Folder);
}

void MakeBookmarksFolder() {
    if (!BookmarksFolderMayStall()) {
        if (!FolderExists(shared::BookmarksFolder)) CreateDirectoryW(shared::BookmarksFolder.c_str(), nullptr);
        return;
    }
    // The wizard starts whether or not the worker answers in time: it waits in its own process.
    const late_work_ptr<TFolderMaking> job(new TFolderMaking(shared::BookmarksFolder));
    RunWithinDeadline(*job);
}

void RunRemoval(const TBookmarkList& list, const std::wstring& selectedPath,
                void (*remove)(const TBookmarkList&, const std::wstring&)) {
    if (!BookmarksFolderMayStall()) {
        remove(list, selectedPath);
        return;
    }
    const late_work_ptr<TBookmarkRemoval> job(new TBookmarkRemoval(shared::BookmarksFolder, list, selectedPath, remove));
    RunWithinDeadline(*job);
}

bool BookmarkFileMayExist(const std::wstring& file) {
    if (!BookmarksFolderMayStall()) return BookmarkFileExists(file);
    const late_work_ptr<TFileLook> look(new TFileLook(shared::BookmarksFolder, file));
    // A folder that does not answer in time may well hold it.
    return !RunWithinDeadline(*look) || look->Exists;
}

void ForgetOffThreadList() noexcept { KeepAnswer({}, nullptr); }

}  // namespace jex
