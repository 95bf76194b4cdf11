#include "store/target_check.h"

#include <atomic>
#include <algorithm>
#include <memory>

#include "platform/recent_answers.h"
#include "platform/unique_handle.h"
#include "platform/wide_text.h"

namespace jex {
namespace {

TTargetState StateOf(const std::wstring& target) {
    if (target.empty()) return TTargetState::Missing;
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return TTargetState::Missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? TTargetState::Folder : TTargetState::File;
}

// A drive's type costs a query of its volume; drives come and go far less often than menus.
RecentAnswers<UINT> driveTypes(DriveTypeMemory);

bool MayStall(const std::wstring& root) {
    if (root.size() > 3) return true;  // a share
    const UINT type = driveTypes.Get(root, [&] { return GetDriveTypeW(root.c_str()); });
    return type != DRIVE_FIXED && type != DRIVE_RAMDISK && type != DRIVE_NO_ROOT_DIR;
}

// Roots that did not answer in time are not asked again for a while.
RecentAnswers<bool> unresponsiveRoots(UnresponsiveRootMemory);

// The checks of one root on a worker thread. Shared with the thread, which may outlive the
// menu that asked by as long as the share stalls.
struct RootCheck {
    std::vector<std::wstring> targets;
    std::vector<std::atomic<TTargetState>> states;
    std::atomic<size_t> answered{0};
    std::atomic<LONG>* pending = nullptr;
    HANDLE allDone = nullptr;
};

struct WorkerStart {
    std::shared_ptr<RootCheck> check;
    std::shared_ptr<void> keepAlive;  // the counter and event of the menu's wait
};

DWORD WINAPI RunRootCheck(void* parameter) {
    HMODULE self = nullptr;
    {
        std::unique_ptr<WorkerStart> start(static_cast<WorkerStart*>(parameter));
        RootCheck& check = *start->check;
        for (size_t i = 0; i < check.targets.size(); ++i) {
            check.states[i] = StateOf(check.targets[i]);
            ++check.answered;
        }
        if (--*check.pending == 0) SetEvent(check.allDone);
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&RunRootCheck), &self);
    }
    // The thread took a reference on the module when it started; the module may be freed
    // the moment it is given back, so nothing of it runs after this call.
    FreeLibraryAndExitThread(self, 0);
}

// Starts a worker holding a reference on the module; false when no thread could be made.
bool StartWorker(std::unique_ptr<WorkerStart> start) {
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&RunRootCheck), &self))
        return false;
    const unique_handle thread(CreateThread(nullptr, 64 * 1024, RunRootCheck, start.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!thread) {
        FreeLibrary(self);
        return false;
    }
    static_cast<void>(start.release());
    return true;
}

struct MenuWait {
    std::atomic<LONG> pending{0};
    unique_handle allDone{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

}  // namespace

std::wstring CheckRootOf(const std::wstring& target) {
    const std::wstring drive = DriveRootOf(target);
    if (!drive.empty()) return drive;
    if (target.size() < 5 || target[0] != L'\\' || target[1] != L'\\' || target[2] == L'?' || target[2] == L'.') return {};
    const size_t serverEnd = target.find(L'\\', 2);
    if (serverEnd == std::wstring::npos || serverEnd == 2) return {};
    const size_t shareEnd = target.find(L'\\', serverEnd + 1);
    const size_t shareLength = (shareEnd == std::wstring::npos ? target.size() : shareEnd) - serverEnd - 1;
    if (shareLength == 0) return {};
    std::wstring root = target.substr(0, serverEnd + 1 + shareLength) + L"\\";
    // One share, however its name is written.
    CharUpperBuffW(root.data(), static_cast<DWORD>(root.size()));
    return root;
}

std::vector<TTargetState> CheckTargets(const std::vector<std::wstring>& targets) {
    std::vector<TTargetState> states(targets.size(), TTargetState::Unknown);
    // Targets that may stall, by root (a menu's targets lie on a few), with their places in
    // the result.
    std::vector<std::pair<std::wstring, std::vector<size_t>>> remote;
    std::wstring lastRoot;
    bool lastMayStall = false;
    for (size_t i = 0; i < targets.size(); ++i) {
        const std::wstring root = CheckRootOf(targets[i]);
        if (!root.empty()) {
            if (root != lastRoot) lastMayStall = MayStall(root);
            lastRoot = root;
            if (lastMayStall) {
                bool unresponsive = false;
                if (unresponsiveRoots.Find(root, unresponsive)) continue;
                auto own = std::find_if(remote.begin(), remote.end(), [&](const auto& entry) { return entry.first == root; });
                if (own == remote.end()) own = remote.insert(remote.end(), {root, {}});
                own->second.push_back(i);
                continue;
            }
        }
        states[i] = StateOf(targets[i]);
    }
    if (remote.empty()) return states;

    const auto wait = std::make_shared<MenuWait>();
    if (!wait->allDone) return states;
    // The menu's own hold: workers that finish while others are still being started must not
    // end the wait early.
    wait->pending = 1;
    // Each started check beside the root it asks.
    std::vector<std::pair<const std::pair<std::wstring, std::vector<size_t>>*, std::shared_ptr<RootCheck>>> checks;
    for (const auto& entry : remote) {
        const std::vector<size_t>& places = entry.second;
        auto check = std::make_shared<RootCheck>();
        for (const size_t place : places) check->targets.push_back(targets[place]);
        check->states = std::vector<std::atomic<TTargetState>>(places.size());
        for (auto& state : check->states) state = TTargetState::Unknown;
        check->pending = &wait->pending;
        check->allDone = wait->allDone.get();
        ++wait->pending;
        if (!StartWorker(std::make_unique<WorkerStart>(WorkerStart{check, wait}))) {
            --wait->pending;
            continue;
        }
        checks.emplace_back(&entry, std::move(check));
    }
    if (--wait->pending == 0) SetEvent(wait->allDone.get());
    WaitForSingleObject(wait->allDone.get(), TargetCheckDeadline);
    for (const auto& [entry, check] : checks) {
        const std::vector<size_t>& places = entry->second;
        for (size_t k = 0; k < places.size(); ++k) states[places[k]] = check->states[k];
        // Not one answer in time: the root is left alone for a while.
        if (check->answered == 0) unresponsiveRoots.Put(entry->first, true);
    }
    return states;
}

void ForgetUnresponsiveRoots() noexcept {
    unresponsiveRoots.Clear();
    driveTypes.Clear();
}

}  // namespace jex
