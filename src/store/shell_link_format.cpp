#include "store/shell_link_format.h"

#include <cstring>
#include <initializer_list>

namespace jex {

namespace {

constexpr std::uint32_t ShellLinkHeaderSize = 0x4C;
constexpr unsigned char ShellLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                              0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

constexpr std::uint32_t HasLinkTargetIdList = 0x1;
constexpr std::uint32_t HasLinkInfo = 0x2;
constexpr std::uint32_t StringDataFlags[] = {0x4, 0x8, 0x10, 0x20, 0x40};  // name to icon location
constexpr std::uint32_t IsUnicode = 0x80;
constexpr std::uint32_t HasExpString = 0x200;
// Unused by the document; Wine's object reads a block of its own for it (SLDF_HAS_LOGO3ID).
constexpr std::uint32_t Unused1 = 0x800;
constexpr std::uint32_t HasDarwinId = 0x1000;

constexpr std::uint32_t VolumeIdAndLocalBasePath = 0x1;
constexpr std::uint32_t CommonNetworkRelativeLinkAndPathSuffix = 0x2;
constexpr std::uint32_t ValidDevice = 0x1;

constexpr std::uint32_t EnvironmentVariableSignature = 0xA0000001;
constexpr std::uint32_t ConsoleSignature = 0xA0000002;
constexpr std::uint32_t TrackerSignature = 0xA0000003;
constexpr std::uint32_t ConsoleFeSignature = 0xA0000004;
constexpr std::uint32_t SpecialFolderSignature = 0xA0000005;
constexpr std::uint32_t DarwinSignature = 0xA0000006;
constexpr std::uint32_t IconEnvironmentSignature = 0xA0000007;
constexpr std::uint32_t ShimSignature = 0xA0000008;
constexpr std::uint32_t PropertyStoreSignature = 0xA0000009;
constexpr std::uint32_t KnownFolderSignature = 0xA000000B;
constexpr std::uint32_t VistaAndAboveIdListSignature = 0xA000000C;

// An ANSI path field and its UTF-16 field, each of MAX_PATH characters.
constexpr std::size_t AnsiPathField = 260;
constexpr std::size_t UnicodePathField = 520;

constexpr std::size_t MaxFileNameLength = 255;

// Callers check that the bytes are there.
std::uint32_t U16(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

std::uint32_t U32(std::string_view bytes, std::size_t at) { return U16(bytes, at) | U16(bytes, at + 2) << 16; }

bool Fits(std::string_view bytes, std::size_t at, std::size_t count) {
    return at <= bytes.size() && count <= bytes.size() - at;
}

// The NUL-terminated string at an offset of a structure, or nullopt when no NUL ends it inside.
std::optional<std::string_view> AnsiStringAt(std::string_view block, std::size_t at) {
    if (at >= block.size()) return std::nullopt;
    const std::size_t end = block.find('\0', at);
    if (end == std::string_view::npos) return std::nullopt;
    return block.substr(at, end - at);
}

// The same for a UTF-16 string: its bytes without the NUL.
std::optional<std::string_view> UnicodeStringAt(std::string_view block, std::size_t at) {
    for (std::size_t end = at; Fits(block, end, 2); end += 2) {
        if (U16(block, end) == 0) return block.substr(at, end - at);
    }
    return std::nullopt;
}

// The text of a UTF-16 string's bytes (little-endian, whatever the machine).
std::u16string TextOf(std::string_view unicode) {
    std::u16string text(unicode.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(U16(unicode, 2 * i));
    return text;
}

// Every item inside the list and the terminator its last two bytes.
bool ItemListIsWhole(std::string_view list) {
    std::size_t at = 0;
    while (Fits(list, at, 2)) {
        const std::uint32_t itemSize = U16(list, at);
        if (itemSize == 0) return at + 2 == list.size();
        if (itemSize < 2 || !Fits(list, at, itemSize)) return false;
        at += itemSize;
    }
    return false;
}

// An offset into the item list that starts an item or is its terminator.
bool IsItemBoundary(std::string_view list, std::uint32_t offset) {
    for (std::size_t at = 0; Fits(list, at, 2); at += U16(list, at)) {
        if (at == offset) return true;
        if (U16(list, at) == 0) break;
    }
    return false;
}

bool VolumeIdIsWhole(std::string_view rest) {
    constexpr std::uint32_t fixedSize = 0x10;
    constexpr std::uint32_t unicodeLabel = 0x14;
    if (!Fits(rest, 0, fixedSize)) return false;
    const std::uint32_t size = U32(rest, 0);
    if (size <= fixedSize || size > rest.size()) return false;
    const std::string_view volume = rest.substr(0, size);
    const std::uint32_t labelOffset = U32(volume, 0xC);
    if (labelOffset == unicodeLabel) {
        if (size <= unicodeLabel) return false;
        const std::uint32_t unicodeOffset = U32(volume, 0x10);
        return unicodeOffset >= unicodeLabel && UnicodeStringAt(volume, unicodeOffset).has_value();
    }
    return labelOffset >= fixedSize && AnsiStringAt(volume, labelOffset).has_value();
}

bool NetworkLinkIsWhole(std::string_view rest) {
    constexpr std::uint32_t fixedSize = 0x14;
    constexpr std::uint32_t unicodeFixedSize = 0x1C;
    if (!Fits(rest, 0, fixedSize)) return false;
    const std::uint32_t size = U32(rest, 0);
    if (size < fixedSize || size > rest.size()) return false;
    const std::string_view link = rest.substr(0, size);
    const bool device = (U32(link, 4) & ValidDevice) != 0;
    const std::uint32_t netNameOffset = U32(link, 8);
    const std::uint32_t deviceNameOffset = U32(link, 0xC);
    // The Unicode offsets are there exactly when the net name starts past the fixed fields.
    const bool unicode = netNameOffset > fixedSize;
    const std::uint32_t headerSize = unicode ? unicodeFixedSize : fixedSize;
    if (size < headerSize) return false;
    const auto ansiAt = [&](std::uint32_t offset) { return offset >= headerSize && AnsiStringAt(link, offset); };
    const auto unicodeAt = [&](std::uint32_t offset) { return offset >= headerSize && UnicodeStringAt(link, offset); };
    if (!ansiAt(netNameOffset)) return false;
    if (device ? !ansiAt(deviceNameOffset) : deviceNameOffset != 0) return false;
    if (!unicode) return true;
    const std::uint32_t netNameUnicodeOffset = U32(link, 0x14);
    const std::uint32_t deviceNameUnicodeOffset = U32(link, 0x18);
    if (!unicodeAt(netNameUnicodeOffset)) return false;
    return device ? unicodeAt(deviceNameUnicodeOffset) : deviceNameUnicodeOffset == 0;
}

struct TLinkInfoPaths {
    bool Local = false;
    std::string_view LocalBasePath;
    std::optional<std::string_view> LocalBasePathUnicode;  // the UTF-16 strings' bytes
    std::string_view CommonPathSuffix;
    std::optional<std::string_view> CommonPathSuffixUnicode;
};

std::optional<TLinkInfoPaths> ReadLinkInfo(std::string_view info) {
    constexpr std::uint32_t headerSize = 0x1C;
    constexpr std::uint32_t unicodeHeaderSize = 0x24;
    if (info.size() < headerSize) return std::nullopt;
    const std::uint32_t declaredHeaderSize = U32(info, 4);
    const bool unicode = declaredHeaderSize >= unicodeHeaderSize;
    if ((declaredHeaderSize != headerSize && !unicode) || declaredHeaderSize > info.size()) return std::nullopt;
    const std::uint32_t flags = U32(info, 8);
    const std::uint32_t volumeIdOffset = U32(info, 0xC);
    const std::uint32_t localBasePathOffset = U32(info, 0x10);
    const std::uint32_t networkLinkOffset = U32(info, 0x14);
    const std::uint32_t commonPathSuffixOffset = U32(info, 0x18);
    const std::uint32_t localBasePathUnicodeOffset = unicode ? U32(info, 0x1C) : 0;
    const std::uint32_t commonPathSuffixUnicodeOffset = unicode ? U32(info, 0x20) : 0;
    const auto inBody = [&](std::uint32_t offset) { return offset >= declaredHeaderSize && offset < info.size(); };

    TLinkInfoPaths paths;
    if (flags & VolumeIdAndLocalBasePath) {
        if (!inBody(volumeIdOffset) || !VolumeIdIsWhole(info.substr(volumeIdOffset))) return std::nullopt;
        const auto local = inBody(localBasePathOffset) ? AnsiStringAt(info, localBasePathOffset) : std::nullopt;
        if (!local) return std::nullopt;
        paths.Local = true;
        paths.LocalBasePath = *local;
        if (localBasePathUnicodeOffset != 0) {
            if (!inBody(localBasePathUnicodeOffset)) return std::nullopt;
            paths.LocalBasePathUnicode = UnicodeStringAt(info, localBasePathUnicodeOffset);
            if (!paths.LocalBasePathUnicode) return std::nullopt;
        }
    } else if (volumeIdOffset != 0 || localBasePathOffset != 0 || localBasePathUnicodeOffset != 0) {
        return std::nullopt;
    }
    if (flags & CommonNetworkRelativeLinkAndPathSuffix) {
        if (!inBody(networkLinkOffset) || !NetworkLinkIsWhole(info.substr(networkLinkOffset))) return std::nullopt;
    } else if (networkLinkOffset != 0) {
        return std::nullopt;
    }
    const auto suffix = inBody(commonPathSuffixOffset) ? AnsiStringAt(info, commonPathSuffixOffset) : std::nullopt;
    if (!suffix) return std::nullopt;
    paths.CommonPathSuffix = *suffix;
    if (commonPathSuffixUnicodeOffset != 0) {
        if (!inBody(commonPathSuffixUnicodeOffset)) return std::nullopt;
        paths.CommonPathSuffixUnicode = UnicodeStringAt(info, commonPathSuffixUnicodeOffset);
        if (!paths.CommonPathSuffixUnicode) return std::nullopt;
    }
    return paths;
}

struct TExtraData {
    std::uint32_t FirstSignature = 0;
    std::optional<std::string_view> Environment;  // the whole EnvironmentVariableDataBlock
};

bool FieldIsTerminated(std::string_view field, std::size_t unitSize) {
    for (std::size_t at = 0; at + unitSize <= field.size(); at += unitSize) {
        if (unitSize == 1 ? field[at] == '\0' : U16(field, at) == 0) return true;
    }
    return false;
}

// The three blocks that hold a path as an ANSI and a UTF-16 field of MAX_PATH characters.
bool PathBlockIsWhole(std::string_view block) {
    if (block.size() != 8 + AnsiPathField + UnicodePathField) return false;
    const std::string_view ansi = block.substr(8, AnsiPathField), unicode = block.substr(8 + AnsiPathField);
    return FieldIsTerminated(ansi, 1) && FieldIsTerminated(unicode, 2);
}

bool KnownBlockIsWhole(std::string_view block, std::string_view idList) {
    switch (U32(block, 4)) {
        case EnvironmentVariableSignature:
        case DarwinSignature:
        case IconEnvironmentSignature:
            return PathBlockIsWhole(block);
        case ConsoleSignature:
            return block.size() == 0xCC;
        case TrackerSignature:
            return block.size() == 0x60;
        case ConsoleFeSignature:
            return block.size() == 0xC;
        case SpecialFolderSignature:
            return block.size() == 0x10 && IsItemBoundary(idList, U32(block, 0xC));
        case KnownFolderSignature:
            return block.size() == 0x1C && IsItemBoundary(idList, U32(block, 0x18));
        case ShimSignature:
            return block.size() >= 0x88;
        case PropertyStoreSignature:
            return block.size() >= 0xC;
        case VistaAndAboveIdListSignature:
            return block.size() >= 0xA && ItemListIsWhole(block.substr(8));
        default:
            return true;
    }
}

std::optional<TExtraData> ReadExtraData(std::string_view rest, std::string_view idList) {
    constexpr std::uint32_t smallestBlock = 8;  // size and signature
    TExtraData extra;
    std::size_t at = 0;
    while (Fits(rest, at, 4)) {
        const std::uint32_t size = U32(rest, at);
        // The terminal block, a size below 4, ends the link; what a writer put after it is
        // never read.
        if (size < 4) return extra;
        if (size < smallestBlock || !Fits(rest, at, size)) return std::nullopt;
        const std::string_view block = rest.substr(at, size);
        if (!KnownBlockIsWhole(block, idList)) return std::nullopt;
        if (at == 0) extra.FirstSignature = U32(block, 4);
        if (U32(block, 4) == EnvironmentVariableSignature && !extra.Environment) extra.Environment = block;
        at += size;
    }
    return std::nullopt;
}

bool LostInAnsi(std::u16string_view decoded) {
    // A '?' stands for every character outside the code page, and no path holds one, but
    // for the \\?\ prefix.
    constexpr std::u16string_view longPathPrefix = u"\\\\?\\";
    const std::size_t from = decoded.starts_with(longPathPrefix) ? longPathPrefix.size() : 0;
    return decoded.find(u'?', from) != std::u16string_view::npos;
}

// A path given as two pieces, the second appended to the first.
bool HasOverlongComponent(std::u16string_view path, std::u16string_view more) {
    std::size_t length = 0;
    for (const std::u16string_view piece : {path, more}) {
        for (const char16_t c : piece) {
            length = c == u'\\' || c == u'/' ? 0 : length + 1;
            if (length > MaxFileNameLength) return true;
        }
    }
    return false;
}

bool IsConcatenation(std::u16string_view text, std::u16string_view first, std::u16string_view second) {
    return text.size() == first.size() + second.size() && std::u16string_view(text.data(), first.size()) == first &&
           std::u16string_view(text.data() + first.size(), second.size()) == second;
}

// False for a path that no file system holds and that Wine's object cannot be asked about.
bool SetTarget(TShellLinkFile& link, const TLinkInfoPaths& paths, TAnsiDecoder decodeAnsi) {
    // Wine's object gives no path for a share alone; the document's is the net name and suffix.
    if (!paths.Local) return true;
    std::u16string ansi = decodeAnsi(paths.LocalBasePath);
    const std::u16string ansiSuffix = decodeAnsi(paths.CommonPathSuffix);
    // The document's path: each Unicode form where the file has one, its ANSI form otherwise.
    const std::u16string unicodeBase = paths.LocalBasePathUnicode ? TextOf(*paths.LocalBasePathUnicode) : std::u16string();
    const std::u16string unicodeSuffix =
        paths.CommonPathSuffixUnicode ? TextOf(*paths.CommonPathSuffixUnicode) : std::u16string();
    const std::u16string_view base = paths.LocalBasePathUnicode ? std::u16string_view(unicodeBase) : ansi;
    const std::u16string_view suffix = paths.CommonPathSuffixUnicode ? std::u16string_view(unicodeSuffix) : ansiSuffix;
    if (HasOverlongComponent(ansi, ansiSuffix) || HasOverlongComponent(base, suffix)) return false;
    link.TargetFromAnsi = !paths.LocalBasePathUnicode;
    // Wine's object reads the ANSI base path alone, where the document prefers the Unicode
    // forms and appends the suffix: where the readings could differ, the item list decides.
    const bool formsDisagree = !ansiSuffix.empty() || !IsConcatenation(ansi, base, suffix);
    if (formsDisagree || LostInAnsi(ansi)) {
        link.TargetInItemList = true;
        return true;
    }
    link.Target = std::move(ansi);
    return true;
}

std::u16string EnvironmentTarget(std::string_view block, TAnsiDecoder decodeAnsi) {
    std::u16string target = TextOf(*UnicodeStringAt(block, 8 + AnsiPathField));
    if (target.empty()) {
        target = decodeAnsi(*AnsiStringAt(block, 8));
        if (LostInAnsi(target)) target.clear();
    }
    return target;
}

}  // namespace

std::optional<TShellLinkFile> ReadShellLinkFile(std::string_view bytes, TAnsiDecoder decodeAnsi) {
    if (bytes.size() < ShellLinkHeaderSize || bytes.size() > MaxShellLinkFileSize) return std::nullopt;
    if (U32(bytes, 0) != ShellLinkHeaderSize) return std::nullopt;
    if (std::memcmp(bytes.data() + 4, ShellLinkClsid, sizeof ShellLinkClsid) != 0) return std::nullopt;
    TShellLinkFile link;
    link.LinkFlags = U32(bytes, 0x14);
    if (link.LinkFlags & Unused1) return std::nullopt;
    link.FileAttributes = U32(bytes, 0x18);
    std::size_t at = ShellLinkHeaderSize;

    if (link.LinkFlags & HasLinkTargetIdList) {
        if (!Fits(bytes, at, 2)) return std::nullopt;
        const std::uint32_t size = U16(bytes, at);
        at += 2;
        if (!Fits(bytes, at, size)) return std::nullopt;
        link.IdList = bytes.substr(at, size);
        if (!ItemListIsWhole(link.IdList)) return std::nullopt;
        at += size;
    }

    // Wine's object reads LinkInfo also with ForceNoLinkInfo, which the document says hides it.
    std::optional<TLinkInfoPaths> paths;
    if (link.LinkFlags & HasLinkInfo) {
        if (!Fits(bytes, at, 4)) return std::nullopt;
        const std::uint32_t size = U32(bytes, at);
        if (!Fits(bytes, at, size)) return std::nullopt;
        paths = ReadLinkInfo(bytes.substr(at, size));
        if (!paths) return std::nullopt;
        at += size;
    }

    const std::size_t unitSize = link.LinkFlags & IsUnicode ? 2 : 1;
    for (const std::uint32_t flag : StringDataFlags) {
        if (!(link.LinkFlags & flag)) continue;
        if (!Fits(bytes, at, 2)) return std::nullopt;
        const std::size_t count = U16(bytes, at);
        at += 2;
        if (!Fits(bytes, at, count * unitSize)) return std::nullopt;
        at += count * unitSize;
    }

    const std::optional<TExtraData> extra = ReadExtraData(bytes.substr(at), link.IdList);
    if (!extra) return std::nullopt;

    // Wine's object takes the first block for the installer's data and fails the load without it.
    const bool installerLink = (link.LinkFlags & HasDarwinId) != 0;
    if (installerLink && extra->FirstSignature != DarwinSignature) return std::nullopt;
    // The object alone names an installer's link (Wine's gives no path for it).
    if (paths && !installerLink && !SetTarget(link, *paths, decodeAnsi)) return std::nullopt;
    if ((link.LinkFlags & HasExpString) && extra->Environment)
        link.EnvironmentTarget = EnvironmentTarget(*extra->Environment, decodeAnsi);
    return link;
}

}  // namespace jex
