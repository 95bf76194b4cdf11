#pragma once
// The text form layout read from an RCDATA resource:
//
//   object AboutBoxForm: TAboutBoxForm
//     Caption = 'About'
//     object lbHelp: TLabel
//       Font.Style = [fsBold]
//     end
//   end
//
// Values are integers, quoted strings ('' stands for one quote), identifiers or [sets].
#include <windows.h>

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace jex::ulo {

// A layout or form that cannot be built.
class ELayoutError : public std::exception {
public:
    explicit ELayoutError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

struct TLayoutValue {
    enum class TKind { lkInteger, lkString, lkIdentifier, lkSet };
    TKind kind = TKind::lkIdentifier;
    std::string text;                // the string without quotes, the identifier or the digits
    std::vector<std::string> items;  // the members of a set

    // Each throws ELayoutError when the value is of another kind.
    int AsInteger() const;
    bool AsBoolean() const;
    const std::string& AsString() const;
    const std::string& AsIdentifier() const;
};

class TLayoutReader {
public:
    virtual ~TLayoutReader() = default;
    // depth 0 is the form itself, 1 its controls.
    virtual void BeginObject(int depth, const std::string& name, const std::string& className) = 0;
    virtual void Property(int depth, const std::string& name, const TLayoutValue& value) = 0;
    virtual void EndObject(int depth) = 0;
};

// Walks the layout in its stored order; throws ELayoutError on malformed text.
void ReadLayout(const std::string& text, TLayoutReader& reader);
// The text of an RCDATA resource; throws ELayoutError when it is missing.
std::string LoadLayoutResource(HINSTANCE instance, const char* name);

}  // namespace jex::ulo
