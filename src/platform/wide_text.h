#pragma once
// UTF-16 is the module's text; the ANSI code page appears only where a caller or a window
// asks for it.
#include <string>
#include <string_view>

namespace jex {

// From the ANSI code page; bytes that do not decode become U+FFFD as the system decides.
std::wstring WidenAnsi(std::string_view text);
// To the ANSI code page, only when every character converts exactly (no best fit, no default
// character). False otherwise, and `ansi` is then empty.
bool NarrowToAnsiExactly(std::wstring_view text, std::string& ansi);

// The \\?\ form of a fully qualified path ("X:\..." or "\\server\share\..."): the name is then
// taken as it stands, so "aux.lnk" names a file, not the AUX device. Other paths unchanged.
std::wstring LiteralPath(const std::wstring& path);
// The path a file function is given for a path the user gave: the plain one up to MAX_PATH, the
// literal form past it, where the plain form is refused.
std::wstring LongPathForm(const std::wstring& path);

// A file name that Windows takes for a device whatever folder it stands in: CON, PRN, AUX,
// NUL, COM1-9 or LPT1-9, alone or before an extension ("aux.lnk", "Aux. notes.lnk").
bool NamesDevice(std::wstring_view fileName);

// Ordinal comparison with case ignored, as the file system compares names.
bool SameNameIgnoringCase(std::wstring_view left, std::wstring_view right) noexcept;
// Orders names as the file system tells them apart: ordinal, case ignored.
struct TNameIgnoringCaseLess {
    bool operator()(std::wstring_view left, std::wstring_view right) const noexcept;
};

// The path's first three characters are a drive letter (A to Z in either case), a colon and a
// backslash.
bool StartsWithDriveRoot(std::wstring_view path) noexcept;
// The path starts as a share's path does: two backslashes and the first character of a server's
// name (not a third backslash, nor the "?" or "." of a \\?\ or \\.\ path).
bool StartsWithUncPrefix(std::wstring_view path) noexcept;
// "X:\" of a path that starts with a drive root; empty otherwise. The letter is given back
// upper case.
std::wstring DriveRootOf(std::wstring_view path);

}  // namespace jex
