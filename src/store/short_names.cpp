#include "store/short_names.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/buffer_sizes.h"
#include "platform/unique_handle.h"
#include "platform/wide_text.h"

namespace jex {

std::wstring ShortPath(const std::wstring& path) {
    wchar_t buffer[TextReadCount + 1] = {};
    const DWORD length = GetShortPathNameW(path.c_str(), buffer, TextReadCount);
    if (length == 0 || length > TextReadCount) return path;
    return buffer;
}

namespace {

std::vector<std::wstring_view> SplitAtBackslashes(std::wstring_view path) {
    // Made at its size: the module holds no growth of a vector of views.
    size_t count = 1;
    for (const wchar_t c : path) count += c == L'\\';
    std::vector<std::wstring_view> parts(count);
    size_t start = 0;
    for (std::wstring_view& part : parts) {
        const size_t end = std::min(path.find(L'\\', start), path.size());
        part = path.substr(start, end - start);
        start = end + 1;
    }
    return parts;
}

// A name that the system may read as another: it strips a trailing dot or space (which also
// makes the relative steps), and a colon opens a stream.
bool MayNameAnother(std::wstring_view name) {
    return name.empty() || name.back() == L'.' || name.back() == L' ' || name.find(L':') != std::wstring_view::npos;
}

// The components of a path whose short form keeps them one for one: nothing for other
// separators, wildcards, relative steps, names the system may strip or no drive, which only
// ShortPath can judge.
std::optional<std::vector<std::wstring_view>> PlainComponents(const std::wstring& path) {
    if (path.find_first_of(L"/*?") != std::wstring::npos || !StartsWithDriveRoot(path)) return std::nullopt;
    std::vector<std::wstring_view> parts = SplitAtBackslashes(path);
    for (size_t i = 1; i + 1 < parts.size(); ++i) {
        if (MayNameAnother(parts[i])) return std::nullopt;
    }
    return parts;
}

// The system makes a short name for a name that is no 8.3 name, and puts a '~' in it; an 8.3
// name is its own short name.
bool MayBeMadeShortName(std::wstring_view name) {
    if (name.find(L'~') == std::wstring_view::npos || name.size() > 12) return false;
    const size_t dot = name.find(L'.');
    if (dot == std::wstring_view::npos) return name.size() <= 8;
    return dot <= 8 && name.size() - dot - 1 <= 3 && name.find(L'.', dot + 1) == std::wstring_view::npos;
}

// The name a path ends with, before one trailing backslash; empty where a wildcard, another
// separator or a name the system may read as another leaves it open which entry the path names.
std::wstring_view LastName(std::wstring_view path) noexcept {
    if (!path.empty() && path.back() == L'\\') path.remove_suffix(1);
    const size_t separator = path.find_last_of(L'\\');
    if (separator == std::wstring_view::npos || path.find_first_of(L"/*?") != std::wstring_view::npos) return {};
    const std::wstring_view name = path.substr(separator + 1);
    return MayNameAnother(name) ? std::wstring_view() : name;
}

}  // namespace

bool LastNamesSurelyDiffer(std::wstring_view path, std::wstring_view other) noexcept {
    // An entry's names are its long name and its short name, which holds a '~' when the
    // system made it.
    const std::wstring_view name = LastName(path);
    const std::wstring_view otherName = LastName(other);
    if (name.empty() || otherName.empty() || SameNameIgnoringCase(name, otherName)) return false;
    return !MayBeMadeShortName(name) && !MayBeMadeShortName(otherName);
}

bool ShortFormsSurelyDiffer(const std::wstring& path, const std::wstring& other, TShortFormLookup* last) {
    if (LastNamesSurelyDiffer(path, other)) return true;
    // A short form keeps every backslash and puts, in place of each component, its short name,
    // its long name or the component as given (and a failure gives the path unchanged).
    const auto parts = PlainComponents(path);
    const auto otherParts = PlainComponents(other);
    if (!parts || !otherParts) return false;
    if (parts->size() != otherParts->size()) return true;
    // The components before the first that differs name the same folders; there, the entry
    // the path names is another than the one other names unless one of its names is other's.
    size_t differing = 0;
    while (differing < parts->size() && SameNameIgnoringCase((*parts)[differing], (*otherParts)[differing])) ++differing;
    if (differing == 0 || differing + 1 >= parts->size()) return false;
    // Two names of one entry that differ are a long name and the short name made for it.
    const std::wstring_view wanted = (*otherParts)[differing];
    if (!MayBeMadeShortName((*parts)[differing]) && !MayBeMadeShortName(wanted)) return true;
    const size_t prefixLength = static_cast<size_t>((*parts)[differing].data() - path.data()) + (*parts)[differing].size();
    TShortFormLookup here;
    TShortFormLookup& lookup = last ? *last : here;
    if (!last || lookup.Path.compare(0, std::wstring::npos, path, 0, prefixLength) != 0) {
        lookup = {path.substr(0, prefixLength), false, {}, {}};
        WIN32_FIND_DATAW entry;
        const unique_find find(FindFirstFileW(lookup.Path.c_str(), &entry));
        if (find) lookup = {lookup.Path, true, entry.cFileName, entry.cAlternateFileName};
    }
    if (!lookup.Found) return false;
    return !SameNameIgnoringCase(lookup.LongName, wanted) && !SameNameIgnoringCase(lookup.ShortName, wanted);
}

}  // namespace jex
