/*
 * Builds shell link files and their parts as byte strings from plain specs. ShellLinkBytes writes
 * the fixed header, then the item list, link info, strings and extra blocks that are present, with
 * header flags to match. Structures that contain offsets assemble their variable data first, so
 * the positions are known when the fields in front are written. Nothing checks that a spec is
 * consistent, and the Set functions can alter finished bytes, so damaged files can be made too.
 */
#include "shell_link_builder.h"

namespace jex::test {

namespace {

constexpr std::uint32_t HasLinkTargetIdList = 0x1;
constexpr std::uint32_t HasLinkInfo = 0x2;
constexpr std::uint32_t IsUnicode = 0x80;
// Indexed like TShellLinkLayout::Strings: the relative path, Strings[1], sets 0x8.
constexpr std::uint32_t StringFlags[StringDataCount] = {0x4, 0x8, 0x10, 0x20, 0x40};

std::string Terminated(const std::string& text) { return text + '\0'; }
std::string Terminated(const std::u16string& text) { return Utf16Bytes(text) + std::string(2, '\0'); }

std::uint32_t Size32(const std::string& bytes) { return static_cast<std::uint32_t>(bytes.size()); }

// Offsets count from the start of this structure. Label "DISK" without a Unicode form takes 5
// bytes after the 0x10 of fixed fields, giving a size of 0x15.
std::string VolumeIdBytes(const TLinkInfoSpec& layout) {
    const bool unicode = layout.VolumeLabelUnicode.has_value();
    const std::uint32_t fixed = unicode ? 0x14 : 0x10;
    std::string data = Terminated(layout.VolumeLabel);
    const std::uint32_t unicodeAt = fixed + Size32(data);
    if (unicode) data += Terminated(*layout.VolumeLabelUnicode);
    std::string bytes;
    PutU32(bytes, fixed + Size32(data));
    PutU32(bytes, layout.DriveType);
    PutU32(bytes, 0x1234ABCD);  // serial number
    // 0x14 is both where the ANSI label lies when a Unicode one exists and the value that tells a
    // reader that the Unicode offset follows.
    PutU32(bytes, unicode ? 0x14 : 0x10);
    if (unicode) PutU32(bytes, unicodeAt);
    return bytes + data;
}

// With NetName "\\srv\x" (8 bytes with its NUL) and device "Z:", and no Unicode names, the device
// name lies at 0x14 + 8 = 0x1C and the size is 0x1F. A DeviceNameUnicode without a DeviceName
// still selects the longer header, but is not written itself.
std::string NetworkBytes(const TNetworkLinkSpec& layout) {
    const bool unicode = !layout.NetNameUnicode.empty() || !layout.DeviceNameUnicode.empty();
    const bool device = !layout.DeviceName.empty();
    const std::uint32_t fixed = unicode ? 0x1C : 0x14;
    std::string data = Terminated(layout.NetName);
    const std::uint32_t deviceAt = fixed + Size32(data);
    if (device) data += Terminated(layout.DeviceName);
    const std::uint32_t netUnicodeAt = fixed + Size32(data);
    if (unicode) data += Terminated(layout.NetNameUnicode);
    const std::uint32_t deviceUnicodeAt = fixed + Size32(data);
    if (unicode && device) data += Terminated(layout.DeviceNameUnicode);
    std::string bytes;
    PutU32(bytes, fixed + Size32(data));
    PutU32(bytes, (device ? 0x1 : 0) | 0x2);  // ValidDevice, ValidNetType
    // The net name directly follows the fixed fields, so an offset above 0x14 also tells a reader
    // that the two Unicode offsets are present.
    PutU32(bytes, fixed);
    PutU32(bytes, device ? deviceAt : 0);
    PutU32(bytes, layout.ProviderType);
    if (unicode) {
        PutU32(bytes, netUnicodeAt);
        PutU32(bytes, device ? deviceUnicodeAt : 0);
    }
    return bytes + data;
}

}  // namespace

void PutU16(std::string& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>(value >> 8));
}

// Low byte first: 0x1234ABCD is appended as CD AB 34 12.
void PutU32(std::string& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint32_t GetU32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    // Starts at the highest byte and shifts it up. The cast stops bytes from 0x80 up being
    // sign-extended, and at() throws std::out_of_range when fewer than four bytes remain.
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

// Overwrites in place and never lengthens the string, so all four bytes must already exist.
void SetU32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint16_t GetU16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes.at(at)) |
                                      static_cast<unsigned char>(bytes.at(at + 1)) << 8);
}

void SetU16(std::string& bytes, std::size_t at, std::uint16_t value) {
    bytes.at(at) = static_cast<char>(value & 0xFF);
    bytes.at(at + 1) = static_cast<char>(value >> 8);
}

std::string Utf16Bytes(const std::u16string& text) {
    std::string bytes;
    for (const char16_t unit : text) PutU16(bytes, unit);
    return bytes;
}

std::string LinkInfoBytes(const TLinkInfoSpec& layout) {
    // A size between the two known headers, such as 0x20, counts as the short form: four zero
    // bytes pad it and no Unicode offsets are written.
    const bool unicode = layout.HeaderSize >= 0x24;
    const std::uint32_t fields = unicode ? 0x24 : 0x1C;
    // Header bytes past the known fields are left zero.
    std::string body(layout.HeaderSize > fields ? layout.HeaderSize - fields : 0, '\0');
    std::uint32_t volumeOffset = 0, localOffset = 0, networkOffset = 0, localUnicodeOffset = 0;
    if (layout.Volume) {
        // Offsets count from the start of the link info, hence the header fields plus the body so
        // far. With a 0x1C header, no label and path "C:\a", the volume is at 0x1C, the path at
        // 0x1C + 0x11 = 0x2D and the suffix at 0x32.
        volumeOffset = fields + Size32(body);
        body += VolumeIdBytes(layout);
        localOffset = fields + Size32(body);
        body += Terminated(layout.LocalBasePath);
    }
    if (layout.Network) {
        networkOffset = fields + Size32(body);
        body += NetworkBytes(*layout.Network);
    }
    const std::uint32_t suffixOffset = fields + Size32(body);
    // Written even when empty, as a lone NUL, so its offset always points at a string.
    body += Terminated(layout.CommonPathSuffix);
    std::uint32_t suffixUnicodeOffset = 0;
    if (unicode) {
        if (layout.Volume) {
            localUnicodeOffset = fields + Size32(body);
            body += Terminated(layout.LocalBasePathUnicode);
        }
        suffixUnicodeOffset = fields + Size32(body);
        body += Terminated(layout.CommonPathSuffixUnicode);
    }
    std::string bytes;
    PutU32(bytes, fields + Size32(body));
    PutU32(bytes, layout.HeaderSize);
    PutU32(bytes, (layout.Volume ? 0x1 : 0) | (layout.Network ? 0x2 : 0));
    PutU32(bytes, volumeOffset);
    PutU32(bytes, localOffset);
    PutU32(bytes, networkOffset);
    PutU32(bytes, suffixOffset);
    if (unicode) {
        PutU32(bytes, localUnicodeOffset);
        PutU32(bytes, suffixUnicodeOffset);
    }
    return bytes + body;
}

std::string ShellLinkBytes(const TShellLinkLayout& layout) {
    // The presence bits are only ever added, so ExtraFlags can announce a part that is not written
    // but cannot hide one that is.
    std::uint32_t flags = layout.ExtraFlags;
    if (!layout.IdList.empty()) flags |= HasLinkTargetIdList;
    if (layout.LinkInfo) flags |= HasLinkInfo;
    if (layout.Unicode) flags |= IsUnicode;
    for (int i = 0; i < StringDataCount; ++i) {
        if (layout.Strings[i]) flags |= StringFlags[i];
    }

    std::string bytes;
    // The header's full size, 76 bytes, which the fields up to the reserved ones must add up to.
    PutU32(bytes, 0x4C);
    static const unsigned char shellLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                     0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    bytes.append(reinterpret_cast<const char*>(shellLinkClsid), sizeof shellLinkClsid);
    PutU32(bytes, flags);
    PutU32(bytes, layout.FileAttributes);
    bytes.append(24, '\0');  // three file times
    PutU32(bytes, 0);        // file size
    PutU32(bytes, 0);        // icon index
    PutU32(bytes, 1);        // SW_SHOWNORMAL
    bytes.append(2 + 2 + 4 + 4, '\0');  // hot key and reserved

    if (!layout.IdList.empty()) {
        // The length field has 16 bits, so the list must stay below 0x10000 bytes.
        PutU16(bytes, static_cast<std::uint16_t>(layout.IdList.size()));
        bytes += layout.IdList;
    }
    if (layout.LinkInfo) bytes += LinkInfoBytes(*layout.LinkInfo);
    for (const auto& text : layout.Strings) {
        if (!text) continue;
        // The count is in characters and no NUL follows: "Jex" gives 3 and then six bytes in
        // UTF-16. A string that is present but empty still writes its zero count.
        PutU16(bytes, static_cast<std::uint16_t>(text->size()));
        if (layout.Unicode) {
            bytes += Utf16Bytes(*text);
        } else {
            for (const char16_t unit : *text) bytes.push_back(static_cast<char>(unit));
        }
    }
    bytes += layout.ExtraBlocks;
    PutU32(bytes, 0);
    return bytes;
}

std::string EnvironmentBlock(const std::string& ansi, const std::u16string& unicode, std::uint32_t signature) {
    std::string bytes;
    // 8 bytes of size and signature, 260 of ANSI and 520 of UTF-16 make 0x314. Cutting both texts
    // at 259 characters leaves room for a NUL in each field.
    PutU32(bytes, 0x314);
    PutU32(bytes, signature);
    std::string ansiField = ansi.substr(0, 259);
    ansiField.resize(260, '\0');
    std::string unicodeField = Utf16Bytes(unicode.substr(0, 259));
    unicodeField.resize(520, '\0');
    return bytes + ansiField + unicodeField;
}

std::string FillerBlock(std::uint32_t signature, std::uint32_t size) {
    std::string bytes;
    PutU32(bytes, size);
    PutU32(bytes, signature);
    // The size includes the 8 bytes already written. A size below 8 adds no filler, but is
    // declared as given.
    for (std::uint32_t i = 8; i < size; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
    return bytes;
}

}  // namespace jex::test
