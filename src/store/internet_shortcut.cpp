#include "store/internet_shortcut.h"

namespace jex {

namespace {

constexpr std::string_view InternetShortcutHeader = "[InternetShortcut]";
constexpr std::string_view AddressMarker = "URL=";

}  // namespace

bool TInternetShortcutParser::Feed(std::string_view piece) {
    // Each character through the string's append of a text, which the module holds already,
    // where push_back would bring a growth of its own.
    for (const char& c : piece) {
        if (finished_) break;
        if (c == '\0') {
            finished_ = true;
            break;
        }
        if (afterCr_) {
            afterCr_ = false;
            if (c == '\n') continue;
        }
        if (atLineStart_) BeginLine();
        if (finished_) break;
        if (c == '\r' || c == '\n') {
            EndLine(c);
        } else if (lineEnds_ == 0) {
            header_.append(&c, 1);
            if (header_.size() > InternetShortcutHeader.size() ||
                header_.back() != InternetShortcutHeader[header_.size() - 1]) {
                rejected_ = finished_ = true;
            }
        } else if (lineEnds_ == 1) {
            address_.append(&c, 1);
        }
    }
    return !finished_;
}

void TInternetShortcutParser::BeginLine() {
    atLineStart_ = false;
    // A fourth line, even an empty one, means the file is not in the accepted form.
    if (lineEnds_ >= 3) rejected_ = finished_ = true;
}

void TInternetShortcutParser::EndLine(char terminator) {
    ++lineEnds_;
    atLineStart_ = true;
    afterCr_ = terminator == '\r';
    if (lineEnds_ == 1 && header_ != InternetShortcutHeader) rejected_ = finished_ = true;
}

std::string TInternetShortcutParser::Result() const {
    const int lines = lineEnds_ + (atLineStart_ ? 0 : 1);
    if (rejected_ || lines != 3 || header_ != InternetShortcutHeader) return {};
    std::string address = address_;
    const size_t marker = address.find(AddressMarker);
    if (marker != std::string::npos) address.erase(marker, AddressMarker.size());
    return address;
}

std::string ParseInternetShortcut(std::string_view text) {
    TInternetShortcutParser parser;
    parser.Feed(text);
    return parser.Result();
}

}  // namespace jex
