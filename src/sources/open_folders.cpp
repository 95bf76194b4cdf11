#include "sources/open_folders.h"

#include <exdisp.h>
#include <shlguid.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <utility>

#include "module/shared_state.h"
#include "platform/com_ptr.h"
#include "platform/critical_errors.h"
#include "platform/item_list.h"
#include "platform/recent_answers.h"
#include "platform/srw_guard.h"

namespace jex {

// One question, shared by the menus waiting for it and the thread that answers it: the
// last of them to let go frees it.
struct TOpenFoldersPending {
    std::atomic<LONG> References{1};
    unique_handle answered{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    // Taken for the answer's callback, which gives it back as it returns.
    HMODULE Module = nullptr;
    // Written by the answering thread before answered is set, only read after.
    TFolderList Folders;
    // A menu gave up waiting for it (guarded by questionLock).
    bool Late = false;

    void Hold() noexcept { ++References; }
    void Release() noexcept {
        if (--References == 0) delete this;
    }
};

namespace {

// More windows than anyone keeps open: a count beyond it is not believed.
constexpr long MostOpenWindows = 256;

// The same item list names the same folder: the shell's answer costs a walk through its folders.
constexpr ULONGLONG PathOfItemListMemory = 60000;
TRecentAnswers<std::wstring> pathsOfItemLists(PathOfItemListMemory);

SRWLOCK questionLock = SRWLOCK_INIT;
// The question being answered now, with a hold of its own until it is answered.
TOpenFoldersPending* running = nullptr;
ULONGLONG unansweredUntil = 0;
// The answer that came after a menu had given up on it, held: the menus that ask nothing while
// its question is remembered as unanswered show it instead.
TOpenFoldersPending* lateAnswer = nullptr;
bool askedBefore = false;
TOpenFoldersDeadlines deadlines;

TFolderEntry FolderOfItemList(PCIDLIST_ABSOLUTE list) {
    TFolderEntry entry;
    // A virtual folder (This PC, Control Panel) has no file-system path.
    entry.Path = pathsOfItemLists.Get(ItemListKey(list), [&] { return FileSystemPathOf(list); });
    if (!entry.Path.empty()) entry.DisplayName = FolderDisplayName(entry.Path);
    return entry;
}

// The folder a window of the system's list shows: its browser's active view's folder.
unique_item_list FolderOfWindow(IDispatch* window) {
    com_ptr<IServiceProvider> services;
    if (FAILED(window->QueryInterface(IID_IServiceProvider, services.put_void())) || !services) return {};
    com_ptr<IShellBrowser> browser;
    if (FAILED(services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.put_void())) || !browser) return {};
    com_ptr<IShellView> view;
    if (FAILED(browser->QueryActiveShellView(view.put())) || !view) return {};
    com_ptr<IFolderView> folderView;
    if (FAILED(view.query_to(IID_IFolderView, folderView)) || !folderView) return {};
    com_ptr<IPersistFolder2> folder;
    if (FAILED(folderView->GetFolder(IID_IPersistFolder2, folder.put_void())) || !folder) return {};
    unique_item_list list;
    if (FAILED(folder->GetCurFolder(list.put()))) return {};
    return list;
}

TFolderList FoldersOfOpenWindows() {
    TFolderList folders;
    com_ptr<IShellWindows> windows;
    if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_ALL, IID_IShellWindows, windows.put_void())) || !windows)
        return folders;
    long count = 0;
    if (FAILED(windows->get_Count(&count))) return folders;
    for (long i = 0; i < std::min(count, MostOpenWindows); ++i) {
        VARIANT index;
        VariantInit(&index);
        index.vt = VT_I4;
        index.lVal = i;
        com_ptr<IDispatch> window;
        // S_FALSE: the window at this place has gone meanwhile.
        if (windows->Item(index, window.put()) != S_OK || !window) continue;
        const unique_item_list list = FolderOfWindow(window.get());
        if (!list) continue;
        TFolderEntry entry = FolderOfItemList(list.get());
        if (!entry.Path.empty()) folders.push_back(std::move(entry));
    }
    return folders;
}

// The answer's own apartment: the objects are made and released in it, and never leave the
// answering thread.
class TMultithreadedApartment {
public:
    TMultithreadedApartment() noexcept : entered_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~TMultithreadedApartment() {
        if (SUCCEEDED(entered_)) CoUninitialize();
    }
    TMultithreadedApartment(const TMultithreadedApartment&) = delete;
    TMultithreadedApartment& operator=(const TMultithreadedApartment&) = delete;

private:
    HRESULT entered_;
};

VOID CALLBACK AnswerQuestion(PTP_CALLBACK_INSTANCE instance, void* context) noexcept {
    auto* pending = static_cast<TOpenFoldersPending*>(context);
    {
        const TFailCriticalErrors noDiskBoxes;
        const TMultithreadedApartment apartment;
        try {
            pending->Folders = FoldersOfOpenWindows();
        } catch (...) {
            pending->Folders.clear();
        }
    }
    SetEvent(pending->answered.get());
    {
        const TExclusiveGuard guard(questionLock);
        if (pending->Late) {
            pending->Hold();
            if (TOpenFoldersPending* earlier = std::exchange(lateAnswer, pending)) earlier->Release();
        }
        // The hold running had.
        if (running == pending) std::exchange(running, nullptr)->Release();
    }
    const HMODULE module = pending->Module;
    pending->Release();
    // The module may be freed the moment its reference is given back, which the pool does once
    // this has returned.
    FreeLibraryWhenCallbackReturns(instance, module);
}

// The pool the questions are answered on: one thread, made with the pool and kept, so that no
// menu waits for a thread to start (under a busy Wine that takes milliseconds), and whose
// apartment's state stays put. No question is asked while one is being answered, so one thread
// is enough even when a hung process keeps it. Its thread runs nothing of the module between
// questions: the module can be freed while the pool lives. Guarded by questionLock.
PTP_POOL answeringPool = nullptr;
TP_CALLBACK_ENVIRON answeringEnvironment;

bool SubmitQuestion(TOpenFoldersPending* pending) noexcept {
    if (!answeringPool) {
        answeringPool = CreateThreadpool(nullptr);
        if (!answeringPool) return false;
        SetThreadpoolThreadMaximum(answeringPool, 1);
        if (!SetThreadpoolThreadMinimum(answeringPool, 1)) {
            CloseThreadpool(std::exchange(answeringPool, nullptr));
            return false;
        }
        InitializeThreadpoolEnvironment(&answeringEnvironment);
        SetThreadpoolCallbackPool(&answeringEnvironment, answeringPool);
    }
    return TrySubmitThreadpoolCallback(AnswerQuestion, pending, &answeringEnvironment) != FALSE;
}

}  // namespace

TOpenFoldersQuestion TOpenFoldersQuestion::Ask() noexcept {
    if (!shared::OpenFolders) return {};
    const ULONGLONG now = GetTickCount64();
    const TExclusiveGuard guard(questionLock);
    if (now < unansweredUntil) {
        if (!lateAnswer) return {};
        lateAnswer->Hold();
        return {lateAnswer, now};
    }
    if (lateAnswer) std::exchange(lateAnswer, nullptr)->Release();
    const ULONGLONG deadline = now + (askedBefore ? deadlines.Later : deadlines.First);
    askedBefore = true;
    if (running) {
        running->Hold();
        return {running, deadline};
    }
    auto* pending = new (std::nothrow) TOpenFoldersPending;
    if (!pending) return {};
    // The module stays loaded until the answer's callback has returned, however long it takes.
    if (!pending->answered || !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                                  reinterpret_cast<LPCWSTR>(&AnswerQuestion), &pending->Module)) {
        pending->Release();
        return {};
    }
    pending->Hold();
    if (!SubmitQuestion(pending)) {
        FreeLibrary(pending->Module);
        pending->Release();
        pending->Release();
        return {};
    }
    pending->Hold();
    running = pending;
    return {pending, deadline};
}

TOpenFoldersQuestion::TOpenFoldersQuestion(TOpenFoldersQuestion&& other) noexcept
    : pending_(std::exchange(other.pending_, nullptr)), deadline_(other.deadline_) {}

TOpenFoldersQuestion& TOpenFoldersQuestion::operator=(TOpenFoldersQuestion&& other) noexcept {
    if (this != &other) {
        if (pending_) pending_->Release();
        pending_ = std::exchange(other.pending_, nullptr);
        deadline_ = other.deadline_;
    }
    return *this;
}

TOpenFoldersQuestion::~TOpenFoldersQuestion() {
    if (pending_) pending_->Release();
}

TFolderList TOpenFoldersQuestion::Answer(const TFolderPaths& excluded) {
    TFolderList folders;
    if (!pending_) return folders;
    const ULONGLONG now = GetTickCount64();
    const DWORD wait = deadline_ > now ? static_cast<DWORD>(deadline_ - now) : 0;
    if (WaitForSingleObject(pending_->answered.get(), wait) != WAIT_OBJECT_0) {
        // Decided under the lock the answering thread takes after answering: an answer that came
        // since the wait ended is used, one that comes later finds the question marked late.
        const TExclusiveGuard guard(questionLock);
        if (WaitForSingleObject(pending_->answered.get(), 0) != WAIT_OBJECT_0) {
            pending_->Late = true;
            unansweredUntil = GetTickCount64() + UnansweredOpenFoldersMemory;
            return folders;
        }
    }
    for (const TFolderEntry& entry : pending_->Folders) {
        if (HoldsFolder(excluded, entry.Path) || HoldsFolder(folders, entry.Path)) continue;
        // Moved in: the module holds the vector's moving insert only.
        TFolderEntry copy = entry;
        folders.push_back(std::move(copy));
    }
    return folders;
}

void SetOpenFoldersDeadlines(TOpenFoldersDeadlines next) noexcept {
    const TExclusiveGuard guard(questionLock);
    deadlines = next;
}

bool OpenFoldersQuestionRunning() noexcept {
    const TSharedGuard guard(questionLock);
    return running != nullptr;
}

void ForgetOpenFoldersQuestions() noexcept {
    {
        const TExclusiveGuard guard(questionLock);
        unansweredUntil = 0;
        askedBefore = false;
        if (lateAnswer) std::exchange(lateAnswer, nullptr)->Release();
        // Closed once its callbacks have returned.
        if (answeringPool) {
            CloseThreadpool(std::exchange(answeringPool, nullptr));
            DestroyThreadpoolEnvironment(&answeringEnvironment);
        }
    }
    pathsOfItemLists.Clear();
    ForgetFolderDisplayNames();
}

}  // namespace jex
