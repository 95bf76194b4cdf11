#pragma once
// An independent reader of where a shell link file says its target lies: the local base path
// of its link information block (MS-SHLLINK 2.3), every offset and size checked against the
// bytes, so that no damaged file can make it read outside them. For oracles of tests that feed
// damaged files to the module; it never asks the system's shell-link object.
#include <string>
#include <vector>

namespace jex::test {

struct LinkInfoPaths {
    // The header, the item list's extent and the link information block were whole, and
    // every path below was terminated inside its block.
    bool readable = false;
    // The local base path joined with the common path suffix; the ANSI form (converted from
    // the ANSI code page) and, when the block declares it, the Unicode form.
    std::vector<std::wstring> paths;
};

LinkInfoPaths ReadLinkInfoPaths(const std::string& bytes);

enum class TargetVerdict { Live, Dead, Unknown };

// Dead only when the target is provably gone: the block is readable, and every path it holds is
// shorter than MAX_PATH, on drive C: and names nothing there (not found, or a name that cannot
// exist; no wildcard match either). Live when some path names an existing entry; Unknown
// otherwise.
TargetVerdict JudgeTarget(const std::string& linkBytes);

}  // namespace jex::test
