#pragma once
// Shell link files written byte by byte, for the structures and damages that the system's
// shell-link object never writes itself. No Windows header: the bytes are the point.
#include <cstdint>
#include <optional>
#include <string>

namespace jex::test {

void PutU16(std::string& bytes, std::uint16_t value);
void PutU32(std::string& bytes, std::uint32_t value);
std::uint32_t GetU32(const std::string& bytes, std::size_t at);
void SetU32(std::string& bytes, std::size_t at, std::uint32_t value);
std::uint16_t GetU16(const std::string& bytes, std::size_t at);
void SetU16(std::string& bytes, std::size_t at, std::uint16_t value);
// The UTF-16 code units of text, little-endian, with no terminator.
std::string Utf16Bytes(const std::u16string& text);

struct TNetworkLinkSpec {
    std::string NetName;
    std::string DeviceName;  // empty: no ValidDevice
    std::u16string NetNameUnicode;     // written, with the device's, when either is non-empty
    std::u16string DeviceNameUnicode;
    std::uint32_t ProviderType = 0x00020000;  // WNNC_NET_LANMAN
};

struct TLinkInfoSpec {
    std::uint32_t HeaderSize = 0x1C;  // 0x24 adds the offsets of the Unicode forms
    bool Volume = true;               // VolumeID and LocalBasePath
    std::uint32_t DriveType = 3;      // DRIVE_FIXED
    std::string VolumeLabel;
    std::optional<std::u16string> VolumeLabelUnicode;
    std::string LocalBasePath;
    std::u16string LocalBasePathUnicode;  // with headerSize 0x24
    std::optional<TNetworkLinkSpec> Network;
    std::string CommonPathSuffix;
    std::u16string CommonPathSuffixUnicode;  // with headerSize 0x24
};

std::string LinkInfoBytes(const TLinkInfoSpec& layout);

// The StringData entries, in their order in the file: name, relative path, working folder,
// arguments, icon location.
constexpr int StringDataCount = 5;

struct TShellLinkLayout {
    std::uint32_t ExtraFlags = 0;  // besides the presence bits, which the builder sets
    std::uint32_t FileAttributes = 0x20;
    std::string IdList;  // the item list with its terminator; absent when empty
    std::optional<TLinkInfoSpec> LinkInfo;
    std::optional<std::u16string> Strings[StringDataCount];
    bool Unicode = true;        // strings in UTF-16 (IsUnicode), else as bytes of the low units
    std::string ExtraBlocks;    // whole blocks; the terminal block is appended
};

std::string ShellLinkBytes(const TShellLinkLayout& layout);

// The block with these fields; size 0x314.
std::string EnvironmentBlock(const std::string& ansi, const std::u16string& unicode,
                             std::uint32_t signature = 0xA0000001);
// A block of this signature and size whose data bytes are filler.
std::string FillerBlock(std::uint32_t signature, std::uint32_t size);

}  // namespace jex::test
