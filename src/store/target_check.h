#pragma once
// Where shortcut targets stand, without waiting on a share or a drive that does not answer.
#include <windows.h>

#include <string>
#include <vector>

namespace jex {

enum class TTargetState : unsigned char { Missing, File, Folder, Unknown };

// How long a menu waits, in all, for targets that may stall, and how long a root that did not
// answer in that time is not asked again.
constexpr DWORD TargetCheckDeadline = 100;
constexpr DWORD UnresponsiveRootMemory = 10000;

// The state of each target. Targets on fixed drives (and paths without a root) are looked at
// on the calling thread; those on remote, removable or unknown drives and UNC paths on worker
// threads, one per root, all within one deadline. Unknown: the check did not answer in time
// or its root is remembered as unresponsive.
std::vector<TTargetState> CheckTargets(const std::vector<std::wstring>& targets);

// The root a target's check goes through: "X:\" or "\\server\share\", or empty.
std::wstring CheckRootOf(const std::wstring& target);
// Forgets every root remembered as unresponsive.
void ForgetUnresponsiveRoots() noexcept;

}  // namespace jex
