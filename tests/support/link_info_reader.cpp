#include "link_info_reader.h"

#include <windows.h>

#include <cstdint>

#include "wide_text.h"

namespace jex::test {
namespace {

constexpr uint32_t HeaderSize = 0x4C;
constexpr uint32_t HasLinkTargetIdList = 0x01;
constexpr uint32_t HasLinkInfo = 0x02;
constexpr uint32_t VolumeIdAndLocalBasePath = 0x01;

// A bounded view of the file's bytes: every read says whether it fitted.
class Bytes {
public:
    Bytes(const std::string& bytes, size_t begin, size_t end) : bytes_(bytes), begin_(begin), end_(end) {}

    size_t size() const { return end_ - begin_; }
    bool U16(size_t at, uint32_t& value) const { return Read(at, 2, value); }
    bool U32(size_t at, uint32_t& value) const { return Read(at, 4, value); }
    Bytes Sub(size_t at, size_t count) const { return Bytes(bytes_, begin_ + at, begin_ + at + count); }
    bool Fits(size_t at, size_t count) const { return at <= size() && count <= size() - at; }

    // A NUL-terminated string of one-byte characters starting at at, ending inside the view.
    bool Ansi(size_t at, std::string& text) const {
        for (size_t i = at; i < size(); ++i) {
            if (bytes_[begin_ + i] == '\0') {
                text.assign(bytes_, begin_ + at, i - at);
                return true;
            }
        }
        return false;
    }
    bool Unicode(size_t at, std::wstring& text) const {
        text.clear();
        for (size_t i = at; i + 1 < size(); i += 2) {
            const wchar_t c = static_cast<wchar_t>(static_cast<unsigned char>(bytes_[begin_ + i]) |
                                                   static_cast<unsigned char>(bytes_[begin_ + i + 1]) << 8);
            if (c == L'\0') return true;
            text.push_back(c);
        }
        return false;
    }

private:
    bool Read(size_t at, size_t count, uint32_t& value) const {
        if (!Fits(at, count)) return false;
        value = 0;
        for (size_t i = count; i > 0; --i) value = value << 8 | static_cast<unsigned char>(bytes_[begin_ + at + i - 1]);
        return true;
    }

    const std::string& bytes_;
    size_t begin_, end_;
};

bool ReadBlock(const Bytes& info, LinkInfoPaths& result) {
    uint32_t size = 0, headerSize = 0, flags = 0, volumeOffset = 0, localOffset = 0, networkOffset = 0, suffixOffset = 0;
    if (!info.U32(0, size) || size < 0x1C || !info.Fits(0, size)) return false;
    const Bytes block = info.Sub(0, size);
    if (!block.U32(4, headerSize) || !block.U32(8, flags) || !block.U32(12, volumeOffset) || !block.U32(16, localOffset) ||
        !block.U32(20, networkOffset) || !block.U32(24, suffixOffset))
        return false;
    if (headerSize < 0x1C || headerSize > size) return false;
    if (!(flags & VolumeIdAndLocalBasePath)) return true;  // no local path: nothing to judge by
    uint32_t volumeSize = 0, labelOffset = 0;
    if (!block.U32(volumeOffset, volumeSize) || volumeSize <= 0x10 || !block.Fits(volumeOffset, volumeSize)) return false;
    const Bytes volume = block.Sub(volumeOffset, volumeSize);
    std::string label;
    if (!volume.U32(12, labelOffset) || labelOffset < 0x10 || (labelOffset != 0x14 && !volume.Ansi(labelOffset, label)))
        return false;
    std::string local, suffix;
    if (!block.Ansi(localOffset, local) || !block.Ansi(suffixOffset, suffix)) return false;
    result.paths.push_back(Widen(local + suffix));
    if (headerSize >= 0x24) {
        uint32_t localUnicode = 0, suffixUnicode = 0;
        std::wstring wideLocal, wideSuffix;
        if (!block.U32(28, localUnicode) || !block.U32(32, suffixUnicode) || !block.Unicode(localUnicode, wideLocal) ||
            !block.Unicode(suffixUnicode, wideSuffix))
            return false;
        result.paths.push_back(wideLocal + wideSuffix);
    }
    return true;
}

bool OnDriveC(const std::wstring& path) {
    return path.size() >= 3 && (path[0] == L'C' || path[0] == L'c') && path[1] == L':' && path[2] == L'\\';
}

}  // namespace

LinkInfoPaths ReadLinkInfoPaths(const std::string& bytes) {
    LinkInfoPaths result;
    const Bytes file(bytes, 0, bytes.size());
    uint32_t headerSize = 0, flags = 0;
    static const unsigned char shellLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                     0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    if (!file.U32(0, headerSize) || headerSize != HeaderSize || !file.Fits(0, HeaderSize) ||
        bytes.compare(4, sizeof shellLinkClsid, reinterpret_cast<const char*>(shellLinkClsid), sizeof shellLinkClsid) != 0 ||
        !file.U32(0x14, flags))
        return result;
    size_t at = HeaderSize;
    if (flags & HasLinkTargetIdList) {
        uint32_t listSize = 0;
        if (!file.U16(at, listSize) || !file.Fits(at + 2, listSize)) return result;
        at += 2 + listSize;
    }
    if (!(flags & HasLinkInfo)) return result;
    result.readable = ReadBlock(file.Sub(at, file.size() - at), result);
    if (!result.readable) result.paths.clear();
    return result;
}

TargetVerdict JudgeTarget(const std::string& linkBytes) {
    const LinkInfoPaths read = ReadLinkInfoPaths(linkBytes);
    if (!read.readable || read.paths.empty()) return TargetVerdict::Unknown;
    bool allGone = true;
    for (const std::wstring& path : read.paths) {
        // A path that filled the module's buffer may have been cut short there.
        if (path.size() >= MAX_PATH - 1) {
            allGone = false;
            continue;
        }
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return TargetVerdict::Live;
        const DWORD error = GetLastError();
        // A wildcard in the last component may still match an entry.
        WIN32_FIND_DATAW entry;
        const HANDLE find = FindFirstFileW(path.c_str(), &entry);
        if (find != INVALID_HANDLE_VALUE) {
            FindClose(find);
            return TargetVerdict::Live;
        }
        // A name that cannot exist (a control character, say) names nothing as surely as a
        // missing one.
        const bool nothingThere = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                                  error == ERROR_INVALID_NAME || error == ERROR_BAD_PATHNAME;
        if (!OnDriveC(path) || !nothingThere) allGone = false;
    }
    return allGone ? TargetVerdict::Dead : TargetVerdict::Unknown;
}

}  // namespace jex::test
