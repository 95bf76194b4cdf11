#include "store/target_check.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "platform/file_attributes.h"
#include "platform/late_work.h"
#include "platform/recent_answers.h"
#include "platform/shared_work.h"
#include "platform/unique_handle.h"
#include "platform/wide_text.h"

namespace jex {
namespace {

// A drive's type costs a query of its volume; drives come and go far less often than menus.
TRecentAnswers<UINT> driveTypes(DriveTypeMemory);

UINT DriveTypeOf(const std::wstring& root) {
    return driveTypes.Get(root, [&] { return GetDriveTypeW(root.c_str()); });
}

bool NotFound(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// What a failed look says of a target that is not provably gone: refused, it may well be there.
TTargetState StateOfFailure(DWORD error) { return error == ERROR_ACCESS_DENIED ? TTargetState::Unknown : TTargetState::Absent; }

unique_file OpenToLookAt(const std::wstring& literal) {
    return unique_file(CreateFileW(literal.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// The path an existing folder leads to, every link on the way followed, or empty.
std::wstring FinalPathOf(const std::wstring& folder) {
    const unique_file opened = OpenToLookAt(LiteralPath(folder));
    if (!opened) return {};
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length = GetFinalPathNameByHandleW(opened.get(), path.data(), static_cast<DWORD>(path.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return {};
        if (length < path.size()) {
            path.erase(length);
            if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + path.substr(8);
            if (path.compare(0, 4, L"\\\\?\\") == 0) return path.substr(4);
            return {};
        }
        path = std::wstring(length, L'\0');
    }
    return {};
}

// The path as the system reads a plain path: "." and ".." steps, "/" separators and doubled
// backslashes resolved, a trailing dot or space dropped, a device name made a device path.
std::wstring PlainReadingOf(const std::wstring& path) {
    std::wstring full(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return {};
        if (length < full.size()) {
            full.erase(length);
            return full;
        }
        full = std::wstring(length, L'\0');
    }
    return {};
}

// The folder a path stands in: "C:\a" for "C:\a\b", the root with its backslash for "C:\a";
// empty for the root itself.
std::wstring FolderOf(const std::wstring& path, size_t rootLength) {
    if (path.size() <= rootLength) return {};
    const size_t separator = path.find_last_of(L'\\');
    if (separator == std::wstring::npos || separator < rootLength) return path.substr(0, rootLength);
    return path.substr(0, separator);
}

// A found target: a link is judged by where it leads. A placeholder whose content is elsewhere
// is taken as it is: opening it may fetch it.
TTargetState StateOfFound(const std::wstring& literal, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && !ReadingMayDownload(attributes)) {
        const unique_file opened = OpenToLookAt(literal);
        if (!opened) {
            const DWORD error = GetLastError();
            return NotFound(error) ? TTargetState::Absent : StateOfFailure(error);
        }
        BY_HANDLE_FILE_INFORMATION information;
        if (GetFileInformationByHandle(opened.get(), &information)) attributes = information.dwFileAttributes;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? TTargetState::Folder : TTargetState::File;
}

// A target in plain form whose own look said "not found". Missing only when the first missing
// name on its path stands in a folder that is there, and the path, read from where that folder
// leads, is provably gone.
TTargetState StateOfNotFound(const std::wstring& target, DWORD error) {
    const size_t rootLength = CheckRootOf(target).size();
    std::wstring missing = target;
    if (missing.size() > rootLength && missing.back() == L'\\') missing.pop_back();
    for (DWORD missingError = error;;) {
        const std::wstring folder = FolderOf(missing, rootLength);
        // The drive's or the share's root is not there.
        if (folder.empty()) return TTargetState::Absent;
        const DWORD attributes = GetFileAttributesW(LiteralPath(folder).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD folderError = GetLastError();
            if (!NotFound(folderError)) return StateOfFailure(folderError);
            // A name in a folder that is not there is "path not found". "File not found" says
            // that something on the way leads nowhere: Wine reads a dangling symbolic link so.
            if (missingError != ERROR_PATH_NOT_FOUND) return TTargetState::Absent;
            missing = folder;
            missingError = folderError;
            continue;
        }
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || missingError != ERROR_FILE_NOT_FOUND) return TTargetState::Absent;
        std::wstring judged = FinalPathOf(folder);
        if (judged.empty()) return TTargetState::Absent;
        if (judged.back() != L'\\') judged += L'\\';
        const size_t rest = folder.size() + (folder.back() == L'\\' ? 0 : 1);
        if (rest < target.size()) judged.append(target, rest);
        return TargetIsProvablyGone(target) && TargetIsProvablyGone(judged) ? TTargetState::Missing : TTargetState::Absent;
    }
}

// A rooted target. judgeGone: a "not found" may be judged Missing; otherwise it is Absent
// without further looks. plainForm: the target is its own plain reading.
TTargetState StateOf(const std::wstring& target, bool judgeGone, bool plainForm = false) noexcept {
    try {
        if (target.compare(0, 4, L"\\\\?\\") == 0) {
            // Already literal: there or not, never judged gone.
            const DWORD attributes = GetFileAttributesW(target.c_str());
            return attributes != INVALID_FILE_ATTRIBUTES ? StateOfFound(target, attributes) : TTargetState::Absent;
        }
        if (CheckRootOf(target).empty()) return TTargetState::Absent;
        const std::wstring literal = LiteralPath(target);
        const DWORD attributes = GetFileAttributesW(literal.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) return StateOfFound(literal, attributes);
        const DWORD error = GetLastError();
        const std::wstring plain = plainForm ? target : PlainReadingOf(target);
        if (plain != target) {
            // A path the system reads otherwise ("." and ".." steps, "/", doubled backslashes,
            // a trailing dot or space) names nothing or another entry literally: the target is
            // there when either form finds it, and judged by the plain one.
            if (!NotFound(error) && error != ERROR_INVALID_NAME && error != ERROR_BAD_PATHNAME) return StateOfFailure(error);
            // A device name reads as a device path, which is no target.
            if (plain.empty() || CheckRootOf(plain).empty()) return TTargetState::Absent;
            return StateOf(plain, judgeGone, true);
        }
        if (!NotFound(error)) return StateOfFailure(error);
        return judgeGone ? StateOfNotFound(target, error) : TTargetState::Absent;
    } catch (...) {
        return TTargetState::Unknown;
    }
}

// The drive Windows runs from answers, or nothing on the machine does: its targets are looked
// at without asking its type, which under some systems costs more than the looks.
std::wstring SystemDriveRoot() {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemWindowsDirectoryW(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? DriveRootOf(folder) : std::wstring();
}

bool MayStall(const std::wstring& root, const std::wstring& systemRoot) {
    if (root.size() > 3) return true;  // a share
    if (root == systemRoot) return false;
    const UINT type = DriveTypeOf(root);
    return type != DRIVE_FIXED && type != DRIVE_RAMDISK && type != DRIVE_NO_ROOT_DIR;
}

// Checks on the calling thread are shared with two pool threads from that many targets on.
constexpr TWorkSharing SharedChecks = {64, 2};

// Roots that did not answer in time are not asked again for a while.
TRecentAnswers<UINT> unresponsiveRoots(UnresponsiveRootMemory);

// One menu's checks of the roots that may stall, a worker thread a root.
struct TStallingChecks final : TLateWork {
    struct TRoot {
        std::wstring Path;
        std::vector<size_t> Places;
        std::vector<std::wstring> Targets;
        std::vector<std::atomic<TTargetState>> States;
        LONG Answered = 0;
    };
    // Filled before the first worker starts and never resized after.
    std::vector<TRoot> Roots;

    void Run(size_t part) noexcept override {
        TRoot& root = Roots[part];
        for (size_t i = 0; i < root.Targets.size(); ++i) {
            // Only the target's own drive may hold it as gone, and this one may not.
            root.States[i] = StateOf(root.Targets[i], false);
            InterlockedIncrement(&root.Answered);
        }
    }
};

}  // namespace

std::wstring CheckRootOf(const std::wstring& target) {
    const std::wstring drive = DriveRootOf(target);
    if (!drive.empty()) return drive;
    if (target.size() < 5 || !StartsWithUncPrefix(target)) return {};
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

bool RootMayStall(const std::wstring& root) { return !root.empty() && MayStall(root, SystemDriveRoot()); }

std::vector<TTargetState> CheckTargets(const std::vector<std::wstring>& targets) {
    const ULONGLONG until = GetTickCount64() + TargetCheckDeadline;
    std::vector<TTargetState> states(targets.size(), TTargetState::Unknown);
    const std::wstring systemRoot = SystemDriveRoot();
    const late_work_ptr<TStallingChecks> checks(new TStallingChecks);
    std::vector<size_t> inPlace;
    std::wstring lastRoot;
    bool lastMayStall = false;
    for (size_t i = 0; i < targets.size(); ++i) {
        const std::wstring root = CheckRootOf(targets[i]);
        if (!root.empty()) {
            if (root != lastRoot) lastMayStall = MayStall(root, systemRoot);
            lastRoot = root;
            if (lastMayStall) {
                UINT unresponsive = 0;
                if (unresponsiveRoots.Find(root, unresponsive)) continue;
                // A menu's targets lie on a few roots.
                auto& roots = checks->Roots;
                auto own = roots.begin();
                while (own != roots.end() && own->Path != root) ++own;
                if (own == roots.end()) {
                    own = roots.emplace(roots.end());
                    own->Path = root;
                }
                own->Places.push_back(i);
                own->Targets.push_back(targets[i]);
                continue;
            }
        }
        inPlace.push_back(i);
    }
    for (auto& root : checks->Roots) {
        root.States = std::vector<std::atomic<TTargetState>>(root.Places.size());
        for (auto& state : root.States) state = TTargetState::Unknown;
    }
    // The workers first: they run while the calling thread checks the rest.
    checks->Start(checks->Roots.size());
    auto checkOne = [&](size_t k) noexcept { states[inPlace[k]] = StateOf(targets[inPlace[k]], true); };
    ForEachShared(inPlace.size(), SharedChecks, checkOne);
    checks->WaitUntil(until);
    for (auto& root : checks->Roots) {
        for (size_t k = 0; k < root.Places.size(); ++k) states[root.Places[k]] = root.States[k];
        // Not one answer in time: the root is left alone for a while.
        if (InterlockedCompareExchange(&root.Answered, 0, 0) == 0) unresponsiveRoots.Put(root.Path, 1);
    }
    return states;
}

void ForgetUnresponsiveRoots() noexcept {
    unresponsiveRoots.Clear();
    driveTypes.Clear();
}

bool OnFixedDrive(const std::wstring& path) {
    const std::wstring root = DriveRootOf(path);
    return !root.empty() && (root == SystemDriveRoot() || DriveTypeOf(root) == DRIVE_FIXED);
}

bool TargetIsProvablyGone(const std::wstring& target) {
    // A target that filled the path buffer may have been cut short, and one with a wildcard
    // ('?' is also what a lossy conversion leaves) names no one file: its absence says nothing.
    if (target.size() >= MAX_PATH - 1 || target.find_first_of(L"*?") != std::wstring::npos) return false;
    const std::wstring root = DriveRootOf(target);
    return !root.empty() && DriveTypeOf(root) == DRIVE_FIXED && FolderExists(root);
}

bool TargetExistsAsFile(const std::wstring& path) {
    if (path.empty()) return false;
    WIN32_FIND_DATAW entry;
    const unique_find find(FindFirstFileW(path.c_str(), &entry));
    return find && (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

TBookmarkKind KindOfTarget(const std::wstring& target) {
    const bool folder = FolderExists(target);
    // FindFirstFileW on a name without wildcards finds this folder or nothing, never a file:
    // the folder's attributes settle the file test too, at a fraction of its cost.
    if (folder && target.find_first_of(L"*?") == std::wstring::npos) return bkFolder;
    if (TargetExistsAsFile(target)) return bkFile;
    return folder ? bkFolder : bkMissing;
}

}  // namespace jex
