#pragma once
// Where a shell link points, read independently of the module and of the system's shell-link
// object (which faults on some damaged links): the local base path of its link information,
// with every size and offset checked against the bytes. It judges whether the module may
// delete a shortcut.
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace jex::test {

// The local base path (ANSI, as stored) of a link whose structure reads whole within its
// bytes: header, item list, link information, strings and extra data up to the terminal
// block. Nothing when any part does not read, or when the link may name its target some
// other way as well: a Unicode or network path, a path suffix, an environment or installer
// target.
std::optional<std::string> LinkInfoLocalBasePath(std::string_view bytes);

enum class TLinkVerdict { Live, Dead, Unknown };
void PrintTo(TLinkVerdict verdict, std::ostream* out);

// Live: the local base path was read and something is there. Dead: the path was read whole,
// is shorter than the module's path buffer, is a plain path under C:\ (a fixed drive) and
// nothing is there. Unknown otherwise.
TLinkVerdict JudgeLinkBytes(std::string_view bytes);
// The same for a link file, read through its literal path; Unknown when it cannot be read.
TLinkVerdict JudgeLinkFile(const std::wstring& linkPath);

}  // namespace jex::test
