#include "tools/host/command_text.h"

#include <cstdio>

#include "module/resource_ids.h"
#include "platform/com_ptr.h"

namespace jex::host {
namespace {

std::string Hex(ULONG value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08lX", value);
    return text;
}

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    std::string narrow(text.size() * 3 + 1, '\0');
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, narrow.data(), static_cast<int>(narrow.size()), nullptr, nullptr);
    narrow.resize(length > 0 ? static_cast<size_t>(length - 1) : 0);
    return narrow;
}

template <typename Names>
std::string FlagNames(DWORD value, const Names& names, const char* none) {
    std::string text;
    for (const auto& entry : names) {
        if (value & entry.Flag) text += (text.empty() ? "" : " | ") + std::string(entry.Name);
        value &= ~entry.Flag;
    }
    if (value) text += (text.empty() ? "" : " | ") + Hex(value);
    return text.empty() ? none : text;
}

struct TFlagName {
    DWORD Flag;
    const char* Name;
};

// A text the command gives back in task memory, or what its call answered.
template <typename Call>
std::string AskText(Call&& call, bool quoted = true) {
    LPWSTR text = nullptr;
    const HRESULT hr = call(&text);
    std::string result = FAILED(hr) ? Hex(static_cast<ULONG>(hr)) : quoted ? "\"" + Utf8(text ? text : L"") + "\"" : Utf8(text ? text : L"");
    CoTaskMemFree(text);
    return result;
}

void Describe(IExplorerCommand* command, IShellItemArray* items, const std::string& indent, std::string& out) {
    EXPCMDFLAGS flags = 0;
    const HRESULT flagsResult = command->GetFlags(&flags);
    if (SUCCEEDED(flagsResult) && (flags & ECF_ISSEPARATOR)) {
        out += indent + "separator\n";
        return;
    }
    EXPCMDSTATE state = 0;
    const HRESULT stateResult = command->GetState(items, TRUE, &state);
    out += indent + AskText([&](LPWSTR* text) { return command->GetTitle(items, text); });
    out += " state=" + (FAILED(stateResult) ? Hex(static_cast<ULONG>(stateResult)) : CommandStateText(state));
    out += " flags=" + (FAILED(flagsResult) ? Hex(static_cast<ULONG>(flagsResult)) : CommandFlagsText(flags));
    LPWSTR icon = nullptr;
    if (SUCCEEDED(command->GetIcon(items, &icon)) && icon) out += " icon=" + IconText(icon);
    CoTaskMemFree(icon);
    LPWSTR tip = nullptr;
    if (SUCCEEDED(command->GetToolTip(items, &tip)) && tip) out += " tip=\"" + Utf8(tip) + "\"";
    CoTaskMemFree(tip);
    out += "\n";
    if (!(flags & ECF_HASSUBCOMMANDS)) return;

    com_ptr<IEnumExplorerCommand> commands;
    const HRESULT enumerated = command->EnumSubCommands(commands.put());
    if (FAILED(enumerated) || !commands) {
        out += indent + "  EnumSubCommands: " + Hex(static_cast<ULONG>(enumerated)) + "\n";
        return;
    }
    for (int index = 0;; ++index) {
        com_ptr<IExplorerCommand> sub;
        ULONG fetched = 0;
        if (commands->Next(1, sub.put(), &fetched) != S_OK || fetched != 1 || !sub) break;
        Describe(sub.get(), items, indent + "  [" + std::to_string(index) + "] ", out);
    }
}

}  // namespace

std::string CommandStateText(EXPCMDSTATE state) {
    static const TFlagName names[] = {{ECS_DISABLED, "ECS_DISABLED"}, {ECS_HIDDEN, "ECS_HIDDEN"},
                                     {ECS_CHECKBOX, "ECS_CHECKBOX"}, {ECS_CHECKED, "ECS_CHECKED"},
                                     {ECS_RADIOCHECK, "ECS_RADIOCHECK"}};
    return FlagNames(state, names, "ECS_ENABLED");
}

std::string CommandFlagsText(EXPCMDFLAGS flags) {
    static const TFlagName names[] = {{ECF_HASSUBCOMMANDS, "ECF_HASSUBCOMMANDS"}, {ECF_HASSPLITBUTTON, "ECF_HASSPLITBUTTON"},
                                     {ECF_HIDELABEL, "ECF_HIDELABEL"},           {ECF_ISSEPARATOR, "ECF_ISSEPARATOR"},
                                     {ECF_HASLUASHIELD, "ECF_HASLUASHIELD"},     {ECF_SEPARATORBEFORE, "ECF_SEPARATORBEFORE"},
                                     {ECF_SEPARATORAFTER, "ECF_SEPARATORAFTER"}, {ECF_ISDROPDOWN, "ECF_ISDROPDOWN"}};
    return FlagNames(flags, names, "ECF_DEFAULT");
}

std::string IconText(const std::wstring& location) {
    const size_t comma = location.rfind(L',');
    const size_t slash = location.find_last_of(L"\\/");
    std::string text = Utf8(location.substr(slash == std::wstring::npos ? 0 : slash + 1));
    if (comma == std::wstring::npos) return text;
    static const struct {
        int Id;
        const char* Picture;
    } pictures[] = {{JEX_BOOKMARKS_ICON, "B"}, {JEX_CURRENT_ICON, "CF"}, {JEX_ADD_ICON, "A"},
                    {JEX_REMOVE_ICON, "R"},    {JEX_BOOKMARKS_FOLDER_ICON, "CG"}};
    const int id = -_wtoi(location.c_str() + comma + 1);
    for (const auto& entry : pictures) {
        if (entry.Id == id) return text + " (" + entry.Picture + ")";
    }
    return text;
}

std::string DescribeCommand(IExplorerCommand* command, IShellItemArray* items) {
    std::string out;
    Describe(command, items, "", out);
    return out;
}

}  // namespace jex::host
