#pragma once
// The shell link (.lnk) file format, validated whole and read on bytes only: no Windows
// header, so the reader also builds natively for the fuzzer.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jex {

// Larger files are not read: a shortcut written by the shell is a few hundred bytes, and one
// with every extra block the format knows is still a few kilobytes.
inline constexpr std::size_t MaxShellLinkFileSize = 1 << 20;

// Decodes the file's ANSI strings (code page of the machine) to UTF-16; the module passes a
// MultiByteToWideChar(CP_ACP) one.
using TAnsiDecoder = std::u16string (*)(std::string_view bytes);

struct TShellLinkFile {
    std::uint32_t LinkFlags = 0;
    std::uint32_t FileAttributes = 0;  // the header's FileAttributes: what the link recorded of its target
    // The LinkTargetIDList's item list with its terminator (points into the input), empty when absent.
    std::string_view IdList;
    // The target as IShellLinkW::GetPath(SLGP_RAWPATH) gives it; empty when the file names no
    // path by itself (item list only, e.g. a virtual folder; an installer's link) or when
    // TargetInItemList is set.
    std::u16string Target;
    bool TargetFromAnsi = false;  // Target came from an ANSI form only
    // The path's ANSI form lost characters (a '?' for each one outside the code page), or the
    // file holds forms of the path that Wine's object and the document read differently: Target
    // is empty and the item list names the target.
    bool TargetInItemList = false;
    // With HasExpString, the EnvironmentVariableDataBlock's target ("%VAR%\..."), the Unicode
    // field when it is not empty: what the document gives as the raw path. Wine's object
    // ignores the block, so Target does too.
    std::u16string EnvironmentTarget;
};

// Validates the whole file and reads it: header, item list, LinkInfo with its VolumeID and
// CommonNetworkRelativeLink, the StringData entries its flags announce, and the extra data
// blocks up to the terminal block, where the link ends. std::nullopt for anything
// malformed, and for a target with a path component longer than a file name can be (Wine's
// IShellLinkW::GetPath copies that component into the caller's WIN32_FIND_DATAW unbounded).
// Never reads outside bytes; allocates at most a few copies of the strings it decodes.
std::optional<TShellLinkFile> ReadShellLinkFile(std::string_view bytes, TAnsiDecoder decodeAnsi);

}  // namespace jex
