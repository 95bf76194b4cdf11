/*
 * Parses the bytes of a shell link by hand and turns the local base path stored there into a Live,
 * Dead or Unknown verdict. JudgeLinkFile loads a file and passes it to JudgeLinkBytes, which gets
 * the path from LinkInfoLocalBasePath and then asks the file system about it. One TReader moves
 * forward through header, item list, link information, strings and extra data, so these steps must
 * keep the file's order. A part that does not read whole yields no path, and no path becomes
 * Unknown, not Dead.
 */
#include "link_target_oracle.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <ostream>

#include "platform/unique_handle.h"
#include "platform/wide_text.h"

namespace jex::test {

namespace {

// The published layout of a shell link file.
constexpr std::size_t HeaderSize = 0x4C;
// From here to HasDarwinId these are bits of the link flags in the file header.
constexpr std::uint32_t HasLinkTargetIdList = 0x01;
constexpr std::uint32_t HasLinkInfo = 0x02;
constexpr std::uint32_t HasName = 0x04;
constexpr std::uint32_t HasRelativePath = 0x08;
constexpr std::uint32_t HasWorkingDir = 0x10;
constexpr std::uint32_t HasArguments = 0x20;
constexpr std::uint32_t HasIconLocation = 0x40;
constexpr std::uint32_t IsUnicode = 0x80;
constexpr std::uint32_t ForceNoLinkInfo = 0x100;
constexpr std::uint32_t HasExpString = 0x200;
constexpr std::uint32_t HasDarwinId = 0x1000;
// These two are bits of the flags inside the link information block, at its offset 8; they share
// the values 0x01 and 0x02 with header flags and must not be tested against those.
constexpr std::uint32_t VolumeIdAndLocalBasePath = 0x01;
constexpr std::uint32_t CommonNetworkRelativeLinkAndPathSuffix = 0x02;
constexpr std::size_t LinkInfoHeaderSize = 0x1C;
constexpr std::size_t VolumeIdHeaderSize = 0x10;
// 64 MiB, which also keeps a file's size within the DWORD counts that ReadFile takes.
constexpr std::size_t LargestFileRead = 64u << 20;

// A window on the bytes whose every read is checked; a failed read leaves it failed.
class TReader {
public:
    explicit TReader(std::string_view bytes) : bytes_(bytes) {}

    bool ok() const noexcept { return ok_; }
    std::size_t at() const noexcept { return at_; }
    std::size_t size() const noexcept { return bytes_.size(); }

    // Little-endian, for counts up to 4: the loop starts at the last byte, so 4C 00 00 00 gives
    // 0x4C. A failed read also gives 0, so callers check ok() where 0 could be a real value.
    std::uint32_t Read(std::size_t count) {
        std::uint32_t value = 0;
        if (!Has(count)) return 0;
        for (std::size_t i = count; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes_[at_ + i]);
        at_ += count;
        return value;
    }
    std::string_view Take(std::size_t count) {
        if (!Has(count)) return {};
        const std::string_view taken = bytes_.substr(at_, count);
        at_ += count;
        return taken;
    }
    void Skip(std::size_t count) { Take(count); }

private:
    // at_ does not pass the end, so the subtraction cannot wrap, whereas at_ + count could for a
    // huge count. Once ok_ is false even a count of 0 fails, which lets callers make several reads
    // and check once.
    bool Has(std::size_t count) {
        if (ok_ && count <= bytes_.size() - at_) return true;
        ok_ = false;
        return false;
    }

    std::string_view bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// Gives 0 when the four bytes do not lie inside the block; LocalBasePathOf rejects 0 through its
// lower bounds and flag tests.
std::uint32_t Dword(std::string_view block, std::size_t offset) {
    TReader reader(block);
    reader.Skip(offset);
    const std::uint32_t value = reader.Read(4);
    return reader.ok() ? value : 0;
}

// A NUL-terminated ANSI string that begins at offset and ends inside the block.
std::optional<std::string> StringAt(std::string_view block, std::size_t offset) {
    // find alone would not tell an offset past the end from a missing terminator; both give
    // nothing, while a NUL right at offset gives an empty string, which is a valid result.
    if (offset >= block.size()) return std::nullopt;
    const std::size_t end = block.find('\0', offset);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(block.substr(offset, end - offset));
}

// Each item's size counts its own two bytes, and a zero size must be the last thing in the list.
// For 04 00 AA BB 00 00 the reader takes 4, skips 2, then reads 0 at position 6, the list's size,
// so the list is whole.
bool ItemListIsWhole(std::string_view list) {
    TReader reader(list);
    for (;;) {
        const std::uint32_t itemSize = reader.Read(2);
        if (!reader.ok()) return false;
        if (itemSize == 0) return reader.at() == list.size();
        // A size of 1 would make the subtraction below wrap.
        if (itemSize < 2) return false;
        reader.Skip(itemSize - 2);
    }
}

// Offsets in the block count from its first byte, the size field included. The checks build on
// each other: the first guarantees 0x1C bytes, so subtracting 0x10 from the size cannot wrap, and
// the bound on volumeOffset makes the later subtraction sound.
std::optional<std::string> LocalBasePathOf(std::string_view info) {
    if (info.size() < LinkInfoHeaderSize || Dword(info, 4) != LinkInfoHeaderSize) return std::nullopt;
    const std::uint32_t flags = Dword(info, 8);
    if ((flags & VolumeIdAndLocalBasePath) == 0 || (flags & CommonNetworkRelativeLinkAndPathSuffix) != 0) return std::nullopt;
    const std::size_t volumeOffset = Dword(info, 0x0C);
    if (volumeOffset < LinkInfoHeaderSize || volumeOffset > info.size() - VolumeIdHeaderSize) return std::nullopt;
    const std::size_t volumeSize = Dword(info, volumeOffset);
    if (volumeSize <= VolumeIdHeaderSize || volumeSize > info.size() - volumeOffset) return std::nullopt;
    const std::string_view volume = info.substr(volumeOffset, volumeSize);
    // 0x14 stands for a Unicode label; such a volume block is not read here.
    const std::size_t labelOffset = Dword(volume, 0x0C);
    if (labelOffset < VolumeIdHeaderSize || labelOffset == 0x14 || !StringAt(volume, labelOffset)) return std::nullopt;
    const std::size_t pathOffset = Dword(info, 0x10);
    const std::size_t suffixOffset = Dword(info, 0x18);
    if (pathOffset < LinkInfoHeaderSize || suffixOffset < LinkInfoHeaderSize) return std::nullopt;
    const std::optional<std::string> suffix = StringAt(info, suffixOffset);
    // A suffix that is not empty would have to be joined to the base path, so the base path alone
    // would name something else.
    if (!suffix || !suffix->empty()) return std::nullopt;
    return StringAt(info, pathOffset);
}

// The strings have no offsets; they follow one another in the order of this flag list, so
// reordering it would not change the sum but would misstate the layout. Each count is in
// characters: 5 means 10 bytes to skip when IsUnicode is set, 5 otherwise.
bool StringDataIsWhole(TReader& reader, std::uint32_t linkFlags) {
    const std::size_t unitSize = linkFlags & IsUnicode ? 2 : 1;
    for (const std::uint32_t flag : {HasName, HasRelativePath, HasWorkingDir, HasArguments, HasIconLocation}) {
        if ((linkFlags & flag) == 0) continue;
        const std::uint32_t count = reader.Read(2);
        reader.Skip(count * unitSize);
    }
    // One check is enough, since a failure in an earlier string persists in the reader.
    return reader.ok();
}

// Whole up to the terminal block, and without a block that names the target another way.
bool ExtraDataIsWhole(TReader& reader) {
    constexpr std::uint32_t EnvironmentVariableBlock = 0xA0000001;
    constexpr std::uint32_t DarwinBlock = 0xA0000006;
    for (;;) {
        // The size counts its own four bytes. Below 4 it is the terminal block, and bytes after
        // that are not looked at; 4 to 7 leaves no room for the signature.
        const std::uint32_t blockSize = reader.Read(4);
        if (!reader.ok()) return false;
        if (blockSize < 4) return true;
        if (blockSize < 8) return false;
        const std::uint32_t signature = reader.Read(4);
        if (signature == EnvironmentVariableBlock || signature == DarwinBlock) return false;
        reader.Skip(blockSize - 8);
    }
}

// Plain: "C:\" and then names, none empty, none "." or "..", no character that Windows would
// read as something else or change on the way (wildcards, separators, trailing dots and
// spaces).
bool IsPlainPathOnDriveC(const std::wstring& path) {
    if (path.size() < 3 || (path[0] != L'C' && path[0] != L'c') || path[1] != L':' || path[2] != L'\\') return false;
    std::size_t start = 3;
    // "C:\" alone skips the loop and passes. One closing backslash passes too, because start then
    // equals the size; a doubled one gives an empty name and fails.
    while (start < path.size()) {
        std::size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos) end = path.size();
        const std::wstring_view name = std::wstring_view(path).substr(start, end - start);
        if (name.empty() || name.back() == L'.' || name.back() == L' ') return false;
        for (const wchar_t c : name) {
            // The range test comes first and also catches NUL, which wcschr would otherwise match
            // against the terminator of its list.
            if (c < 0x20 || std::wcschr(L"<>:\"/|?*", c)) return false;
        }
        start = end + 1;
    }
    return true;
}

}  // namespace

std::optional<std::string> LinkInfoLocalBasePath(std::string_view bytes) {
    static const unsigned char shellLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                     0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    TReader reader(bytes);
    if (reader.Read(4) != HeaderSize) return std::nullopt;
    const std::string_view clsid = reader.Take(sizeof shellLinkClsid);
    // ok() is tested first because a failed Take returns a view without data for memcmp to read.
    if (!reader.ok() || std::memcmp(clsid.data(), shellLinkClsid, sizeof shellLinkClsid) != 0) return std::nullopt;
    const std::uint32_t linkFlags = reader.Read(4);
    // 4 + 16 + 4 bytes are read by now, so this skips the remaining 52 of 76.
    reader.Skip(HeaderSize - reader.at());
    if (!reader.ok()) return std::nullopt;
    // The last three flags mean that the link information is to be ignored or that the target may
    // be given elsewhere, so the path would prove nothing.
    if ((linkFlags & HasLinkInfo) == 0 || (linkFlags & (ForceNoLinkInfo | HasExpString | HasDarwinId)) != 0)
        return std::nullopt;
    if (linkFlags & HasLinkTargetIdList) {
        const std::uint32_t listSize = reader.Read(2);
        const std::string_view list = reader.Take(listSize);
        if (!reader.ok() || !ItemListIsWhole(list)) return std::nullopt;
    }
    // Taken before the size is read, because the size counts its own four bytes and the block's
    // offsets start there.
    const std::size_t infoStart = reader.at();
    const std::uint32_t infoSize = reader.Read(4);
    if (!reader.ok() || infoSize < 4) return std::nullopt;
    reader.Skip(infoSize - 4);
    if (!reader.ok()) return std::nullopt;
    std::optional<std::string> path = LocalBasePathOf(bytes.substr(infoStart, infoSize));
    // The path is already known here, but it is withheld unless the rest of the file reads whole
    // as well.
    if (!path || !StringDataIsWhole(reader, linkFlags) || !ExtraDataIsWhole(reader)) return std::nullopt;
    return path;
}

void PrintTo(TLinkVerdict verdict, std::ostream* out) {
    *out << (verdict == TLinkVerdict::Live ? "Live" : verdict == TLinkVerdict::Dead ? "Dead" : "Unknown");
}

TLinkVerdict JudgeLinkBytes(std::string_view bytes) {
    const std::optional<std::string> stored = LinkInfoLocalBasePath(bytes);
    if (!stored || stored->empty()) return TLinkVerdict::Unknown;
    std::wstring path;
    // The first call measures. With an explicit length the count has no terminator, and bytes
    // invalid in the ANSI code page make it 0, hence Unknown instead of a path with replaced
    // characters.
    const int count = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, stored->data(), static_cast<int>(stored->size()), nullptr, 0);
    if (count <= 0) return TLinkVerdict::Unknown;
    path.resize(static_cast<std::size_t>(count));
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, stored->data(), static_cast<int>(stored->size()), path.data(), count);
    // Asked before the path's form is checked, so an existing target is Live on whatever drive it
    // lies; the stricter rules below guard only the Dead verdict.
    if (GetFileAttributesW(LiteralPath(path).c_str()) != INVALID_FILE_ATTRIBUTES) return TLinkVerdict::Live;
    // The module reads a target into MAX_PATH + 1 characters, one of them kept for the NUL.
    if (path.size() >= MAX_PATH - 1 || !IsPlainPathOnDriveC(path) || GetDriveTypeW(L"C:\\") != DRIVE_FIXED)
        return TLinkVerdict::Unknown;
    // Reached with a plain path of at most 258 characters on a fixed C: drive.
    return TLinkVerdict::Dead;
}

TLinkVerdict JudgeLinkFile(const std::wstring& linkPath) {
    const unique_file file(CreateFileW(LiteralPath(linkPath).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return TLinkVerdict::Unknown;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > static_cast<LONGLONG>(LargestFileRead)) return TLinkVerdict::Unknown;
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD done = 0;
    // ReadFile may deliver less than asked, so it repeats from done; zero bytes before the
    // expected size means the file has shrunk. An empty file skips the loop and becomes Unknown at
    // the header check.
    while (done < bytes.size()) {
        DWORD got = 0;
        if (!ReadFile(file.get(), bytes.data() + done, static_cast<DWORD>(bytes.size()) - done, &got, nullptr) || got == 0)
            return TLinkVerdict::Unknown;
        done += got;
    }
    return JudgeLinkBytes(bytes);
}

}  // namespace jex::test
