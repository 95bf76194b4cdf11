// libFuzzer target for the shell link reader, built natively (scripts/fuzz.sh). Besides never
// reading outside the input, what it accepts must hold together: the item list lies inside
// the input, a target left to the item list is empty, no name in the target is longer than a
// file name, and the link ends at its terminal block: a copy cut before it is refused, and
// bytes after it are ignored, as the system ignores them.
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

bool Accepted(std::string_view bytes) { return jex::ReadShellLinkFile(bytes, DecodeLatin1).has_value(); }

// The length of the shortest accepted copy of an accepted file: where its link ends, since a
// copy is accepted exactly when it keeps the whole link.
std::size_t EndOfLink(std::string_view bytes) {
    std::size_t low = 0;
    std::size_t high = bytes.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (Accepted(bytes.substr(0, middle))) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return high;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto link = jex::ReadShellLinkFile(bytes, DecodeLatin1);
    if (!link) return 0;

    if (!link->IdList.empty() &&
        (link->IdList.data() < bytes.data() || link->IdList.data() + link->IdList.size() > bytes.data() + bytes.size()))
        std::abort();
    if (link->TargetInItemList && !link->Target.empty()) std::abort();
    if (!LongestNameFits(link->Target)) std::abort();
    const std::size_t end = EndOfLink(bytes);
    const std::size_t cut = data[size / 2] % (size + 1);
    if (Accepted(bytes.substr(0, cut)) != (cut >= end)) std::abort();
    if (size < jex::MaxShellLinkFileSize) {
        const auto longer = jex::ReadShellLinkFile(std::string(bytes) + '\0', DecodeLatin1);
        if (!longer || longer->Target != link->Target) std::abort();
    }
    return 0;
}
