#include "lib/ulo/layout.h"

#include <algorithm>
#include <charconv>

namespace jex::ulo {
namespace {

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

[[noreturn]] void Malformed(int lineNumber, const std::string& why) {
    throw ELayoutError("layout line " + std::to_string(lineNumber) + ": " + why);
}

TLayoutValue ParseValue(const std::string& text, int lineNumber) {
    TLayoutValue value;
    if (text.empty()) Malformed(lineNumber, "missing value");
    if (text.front() == '\'') {
        value.kind = TLayoutValue::TKind::lkString;
        for (size_t i = 1;; ++i) {
            if (i >= text.size()) Malformed(lineNumber, "unterminated string");
            if (text[i] != '\'') {
                value.text += text[i];
            } else if (i + 1 < text.size() && text[i + 1] == '\'') {
                value.text += '\'';
                ++i;
            } else {
                if (i + 1 != text.size()) Malformed(lineNumber, "text after string");
                return value;
            }
        }
    }
    if (text.front() == '[') {
        if (text.back() != ']') Malformed(lineNumber, "unterminated set");
        value.kind = TLayoutValue::TKind::lkSet;
        const std::string members = text.substr(1, text.size() - 2);
        size_t start = 0;
        while (start <= members.size()) {
            const size_t comma = std::min(members.find(',', start), members.size());
            const std::string item = Trimmed(members.substr(start, comma - start));
            if (!item.empty()) value.items.push_back(item);
            start = comma + 1;
        }
        return value;
    }
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error == std::errc() && end == text.data() + text.size()) {
        value.kind = TLayoutValue::TKind::lkInteger;
        value.text = text;
        return value;
    }
    value.kind = TLayoutValue::TKind::lkIdentifier;
    value.text = text;
    return value;
}

}  // namespace

int TLayoutValue::AsInteger() const {
    if (kind != TKind::lkInteger) throw ELayoutError("layout: integer expected, not " + text);
    int number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

bool TLayoutValue::AsBoolean() const {
    if (kind == TKind::lkIdentifier && text == "True") return true;
    if (kind == TKind::lkIdentifier && text == "False") return false;
    throw ELayoutError("layout: True or False expected, not " + text);
}

const std::string& TLayoutValue::AsString() const {
    if (kind != TKind::lkString) throw ELayoutError("layout: string expected, not " + text);
    return text;
}

const std::string& TLayoutValue::AsIdentifier() const {
    if (kind != TKind::lkIdentifier) throw ELayoutError("layout: identifier expected, not " + text);
    return text;
}

void ReadLayout(const std::string& text, TLayoutReader& reader) {
    int depth = -1;
    int lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        ++lineNumber;
        if (line.empty() || line.rfind("//", 0) == 0) continue;
        if (line.rfind("object ", 0) == 0) {
            const size_t colon = line.find(':');
            if (colon == std::string::npos) Malformed(lineNumber, "object without class");
            reader.BeginObject(++depth, Trimmed(line.substr(7, colon - 7)), Trimmed(line.substr(colon + 1)));
        } else if (line == "end") {
            if (depth < 0) Malformed(lineNumber, "end without object");
            reader.EndObject(depth--);
        } else {
            const size_t equals = line.find('=');
            if (equals == std::string::npos || depth < 0) Malformed(lineNumber, "property expected");
            reader.Property(depth, Trimmed(line.substr(0, equals)), ParseValue(Trimmed(line.substr(equals + 1)), lineNumber));
        }
    }
    if (depth != -1) Malformed(lineNumber, "object without end");
}

std::string LoadLayoutResource(HINSTANCE instance, const char* name) {
    HRSRC resource = FindResourceA(instance, name, MAKEINTRESOURCEA(10));  // RT_RCDATA
    HGLOBAL data = resource ? LoadResource(instance, resource) : nullptr;
    const void* bytes = data ? LockResource(data) : nullptr;
    if (!bytes) throw ELayoutError(std::string("layout resource missing: ") + name);
    return std::string(static_cast<const char*>(bytes), SizeofResource(instance, resource));
}

}  // namespace jex::ulo
