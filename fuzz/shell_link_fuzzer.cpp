// libFuzzer target for the shell link reader, built natively (scripts/fuzz.sh). Besides never
// reading outside the input, what it accepts must hold together: the item list lies inside
// the input, a target left to the item list is empty, no name in the target is longer than a
// file name, and the file ends at its terminal block, so no shorter or longer copy of an
// accepted file is accepted.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "store/shell_link_format.h"

namespace {

// Code page 1252's printable range as Latin-1, and the '?' that a code page gives for a byte
// it cannot map, so the reader's lost-character rule is reached.
std::u16string DecodeLatin1(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text.push_back(byte >= 0x80 && byte < 0xA0 ? u'?' : static_cast<char16_t>(byte));
    }
    return text;
}

bool LongestNameFits(const std::u16string& path) {
    std::size_t length = 0;
    for (const char16_t c : path) {
        length = c == u'\\' || c == u'/' ? 0 : length + 1;
        if (length > 255) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto link = jex::ReadShellLinkFile(bytes, DecodeLatin1);
    if (!link) return 0;

    if (!link->idList.empty() &&
        (link->idList.data() < bytes.data() || link->idList.data() + link->idList.size() > bytes.data() + bytes.size()))
        std::abort();
    if (link->targetInItemList && !link->target.empty()) std::abort();
    if (!LongestNameFits(link->target)) std::abort();
    if (jex::ReadShellLinkFile(bytes.substr(0, size - 1 - (size > 1 ? data[size / 2] % (size - 1) : 0)), DecodeLatin1))
        std::abort();
    if (size < jex::MaxShellLinkFileSize && jex::ReadShellLinkFile(std::string(bytes) + '\0', DecodeLatin1))
        std::abort();
    return 0;
}
