/*
 * Turns reports into "key=value" lines and back, and reads the choice script from the environment.
 * A report survives the round trip only if no key holds '=' and neither keys nor values hold a
 * newline.
 */
#include "demo_protocol.h"

namespace jex::demo {

std::string FormatReport(const TReport& report) {
    std::string text;
    for (const auto& [key, value] : report) text += key + "=" + value + "\n";
    return text;
}

TReport ParseReport(const std::string& text) {
    TReport report;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const std::size_t equals = line.find('=');
        // The first '=' splits, so "title=a=b" gives "title" and "a=b".
        if (equals != std::string::npos) report[line.substr(0, equals)] = line.substr(equals + 1);
        start = end + 1;
    }
    return report;
}

std::vector<std::string> SplitChoice(const std::string& text) {
    std::vector<std::string> levels;
    std::size_t start = 0;
    // With <=, "a|" yields "a" and an empty second level.
    while (start <= text.size() && !text.empty()) {
        std::size_t end = text.find('|', start);
        if (end == std::string::npos) end = text.size();
        levels.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return levels;
}

std::string EnvironmentText(const char* name) {
    char buffer[1024] = "";
    const DWORD length = GetEnvironmentVariableA(name, buffer, sizeof(buffer));
    // A value that doesn't fit returns the size needed, hence empty text.
    return length > 0 && length < sizeof(buffer) ? std::string(buffer, length) : std::string();
}

}  // namespace jex::demo
