#pragma once
// The shell link file format, on bytes only: no Windows header.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jex {

// No shell link the module accepts is larger.
constexpr std::uint32_t MaxShellLinkFileSize = 1u << 20;

using AnsiDecoder = std::u16string (*)(std::string_view bytes);

struct ShellLinkFile {
    std::uint32_t linkFlags = 0;
    std::uint32_t fileAttributes = 0;
    std::string_view idList;
    std::u16string target;
    bool targetFromAnsi = false;
};

std::optional<ShellLinkFile> ReadShellLinkFile(std::string_view bytes, AnsiDecoder decodeAnsi);

}  // namespace jex
