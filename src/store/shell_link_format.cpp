#include "store/shell_link_format.h"

#include <cstring>

namespace jex {
namespace {

std::uint32_t LittleEndian(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

}  // namespace

std::optional<ShellLinkFile> ReadShellLinkFile(std::string_view bytes, AnsiDecoder) {
    constexpr std::size_t HeaderSize = 0x4C;
    static const unsigned char shellLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                     0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < HeaderSize || LittleEndian(data, 4) != HeaderSize ||
        std::memcmp(data + 4, shellLinkClsid, sizeof shellLinkClsid) != 0)
        return std::nullopt;
    ShellLinkFile link;
    link.linkFlags = LittleEndian(data + 20, 4);
    link.fileAttributes = LittleEndian(data + 24, 4);
    if ((link.linkFlags & 1) == 0) return link;
    if (bytes.size() < HeaderSize + 2) return std::nullopt;
    const std::size_t listSize = LittleEndian(data + HeaderSize, 2);
    if (bytes.size() < HeaderSize + 2 + listSize) return std::nullopt;
    const unsigned char* list = data + HeaderSize + 2;
    for (std::size_t at = 0; at + 2 <= listSize;) {
        const std::size_t itemSize = LittleEndian(list + at, 2);
        if (itemSize == 0) {
            link.idList = bytes.substr(HeaderSize + 2, listSize);
            return link;
        }
        if (itemSize < 2) return std::nullopt;
        at += itemSize;
    }
    return std::nullopt;
}

}  // namespace jex
