#pragma once
// Where shortcut targets stand, without waiting on a share or a drive that does not answer.
#include <windows.h>

#include <string>
#include <vector>

#include "store/bookmark_kind.h"

namespace jex {

// Missing: provably gone, the one state in which a shortcut may be deleted. The system said
// "file not found" of the target's own name, looked up as it stands (its \\?\ form), in a folder
// that is there, and that folder leads (through junctions, symbolic links and mount points) to a
// fixed drive whose root is there.
// Absent: not there now, but it may come back or cannot be judged: a medium or a share that is
// away, a link that leads nowhere, a target with no root.
// Unknown: not told in time, or refused (access denied): the target may well be there.
enum class TTargetState : unsigned char { Missing, File, Folder, Unknown, Absent };

// How long a menu waits, in all, for targets that may stall, and how long a root that did not
// answer in that time is not asked again.
constexpr DWORD TargetCheckDeadline = 100;
constexpr DWORD UnresponsiveRootMemory = 10000;
// How long a drive's type is taken as known.
constexpr DWORD DriveTypeMemory = 5000;

// The state of each target. Targets on fixed drives are looked at on the calling thread; those
// on remote, removable or unknown drives and UNC paths on worker threads, one per root, all
// within one deadline. Unknown: the check did not answer in time or its root is remembered as
// unresponsive.
std::vector<TTargetState> CheckTargets(const std::vector<std::wstring>& targets);

// The root a target's check goes through: "X:\" or "\\server\share\", or empty.
std::wstring CheckRootOf(const std::wstring& target);
// Whether looking at anything under a root ("X:\" or "\\server\share\") may stall: a share, or
// a drive that is not fixed (remote, removable, unknown). The drive Windows runs from never does.
bool RootMayStall(const std::wstring& root);
// Forgets every root remembered as unresponsive, and every drive type.
void ForgetUnresponsiveRoots() noexcept;

// Whether a path lies on a fixed drive, told from its drive's type alone (kept DriveTypeMemory):
// nothing on the drive is looked at. The drive Windows runs from is one without asking.
bool OnFixedDrive(const std::wstring& path);

// Whether a target that was not found is provably gone by its text and its drive: a fixed drive
// whose root is there. A medium that may just be out, a share, a target cut to the path buffer,
// one with a wildcard or with no drive at all (an unexpanded reference) is not.
bool TargetIsProvablyGone(const std::wstring& target);

// A target that exists as a file: an entry that the system's directory search finds at the
// path and that is not a directory (a name with wildcards counts when it matches a file). A
// target exists as a folder when FolderExists says so.
bool TargetExistsAsFile(const std::wstring& path);
// bkFile, bkFolder or bkMissing for a target path.
TBookmarkKind KindOfTarget(const std::wstring& target);

}  // namespace jex
