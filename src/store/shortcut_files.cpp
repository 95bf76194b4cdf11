#include "store/shortcut_files.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <new>
#include <optional>
#include <string_view>

#include "platform/buffer_sizes.h"
#include "platform/com_ptr.h"
#include "platform/item_list.h"
#include "platform/wide_text.h"
#include "store/bookmark_file.h"
#include "store/shell_link_format.h"
#include "store/target_check.h"

namespace jex {

namespace {

// Milliseconds the system may search for a moved target.
constexpr DWORD MovedTargetSearchTime = 1000;

std::u16string DecodeAnsi(std::string_view bytes) {
    const std::wstring wide = WidenAnsi(bytes);
    return std::u16string(wide.begin(), wide.end());
}

com_ptr<IShellLinkW> LoadShellLink(const std::string& bytes) {
    com_ptr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void())))
        return {};
    com_ptr<IPersistStream> persist;
    if (FAILED(link.query_to(IID_IPersistStream, persist))) return {};
    // The object parses the very bytes that were checked, never the file again.
    const com_ptr<IStream> stream =
        com_ptr<IStream>::attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
    if (!stream || FAILED(persist->Load(stream.get()))) return {};
    return link;
}

std::wstring ItemListPath(IShellLinkW* link) {
    unique_item_list items;
    if (FAILED(link->GetIDList(items.put())) || !items) return {};
    return FileSystemPathOf(items.get());
}

// The shell-link object's answer for checked bytes: the stored path, after its search for a
// moved target when asked to.
std::wstring ObjectTarget(const std::string& bytes, bool searchForMovedTarget) {
    const com_ptr<IShellLinkW> link = LoadShellLink(bytes);
    if (!link) return {};
    if (searchForMovedTarget) {
        // A writer may have put a best-fit form ("Cafe" for "Café") in the ANSI path, which
        // nothing in the file tells apart; the item list names the target whole.
        const std::wstring named = ItemListPath(link.get());
        if (!named.empty() && GetFileAttributesW(LongPathForm(named).c_str()) != INVALID_FILE_ATTRIBUTES)
            return named;
        link->Resolve(nullptr, SLR_NO_UI | SLR_ANY_MATCH | (MovedTargetSearchTime << 16));
    }
    wchar_t target[PathBufferSize] = {};
    // One character short of the buffer, so the last NUL survives a system that fills the
    // whole count without terminating. No find data: Wine copies the target's last name into
    // it unbounded.
    link->GetPath(target, PathBufferSize - 1, nullptr, SLGP_RAWPATH);
    // No path holds a '?': the object gave the ANSI form of a name outside the code page.
    // The item list still names the target whole.
    if (std::wcschr(target, L'?')) return ItemListPath(link.get());
    return target;
}

}  // namespace

namespace {

// The reading of a shortcut file's bytes, checked whole; the object's answer still to come for
// a link that names its target by its item list alone.
TShortcutReading OwnReadingOf(const std::string& bytes) {
    const std::optional<TShellLinkFile> file = ReadShellLinkFile(bytes, DecodeAnsi);
    TShortcutReading reading;
    reading.BytesRead = true;
    if (!file) return reading;
    reading.WellFormed = true;
    reading.Target.assign(file->Target.begin(), file->Target.end());
    reading.RecordedAttributes = file->FileAttributes;
    return reading;
}

bool NeedsObject(const TShortcutReading& reading) { return reading.WellFormed && reading.Target.empty(); }

}  // namespace

TShortcutReading ReadingOfBytes(const std::string& bytes) {
    TShortcutReading reading = OwnReadingOf(bytes);
    if (NeedsObject(reading)) reading.Target = ObjectTarget(bytes, false);
    return reading;
}

TShortcutRead ReadShortcutFile(const std::wstring& path, std::optional<ULONGLONG> scannedSize) {
    TShortcutRead read;
    const TFileRead outcome = ReadBookmarkFileBytes(path, read.ObjectBytes, scannedSize);
    if (outcome != TFileRead::Read) {
        read.Reading.BytesRead = outcome == TFileRead::TooLarge;
        return read;
    }
    read.Reading = OwnReadingOf(read.ObjectBytes);
    if (!NeedsObject(read.Reading)) read.ObjectBytes = std::string();
    return read;
}

TShortcutReading FinishShortcutRead(TShortcutRead&& read) {
    if (NeedsObject(read.Reading)) read.Reading.Target = ObjectTarget(read.ObjectBytes, false);
    return std::move(read.Reading);
}

TShortcutReading ReadShortcut(const std::wstring& path) {
    try {
        return FinishShortcutRead(ReadShortcutFile(path));
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::wstring ItemListTargetOf(const std::string& bytes) {
    try {
        const std::optional<TShellLinkFile> file = ReadShellLinkFile(bytes, DecodeAnsi);
        if (!file || file->IdList.empty()) return {};
        const com_ptr<IShellLinkW> link = LoadShellLink(bytes);
        return link ? ItemListPath(link.get()) : std::wstring();
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::wstring FindMovedTarget(const std::string& bytes) {
    try {
        if (!ReadShellLinkFile(bytes, DecodeAnsi)) return {};
        return ObjectTarget(bytes, true);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::wstring ResolveShortcut(const std::wstring& path) {
    try {
        // Read once: the search for a moved target works on the same bytes.
        std::string bytes;
        if (!ReadBookmarkFile(path, bytes)) return {};
        const TShortcutReading reading = ReadingOfBytes(bytes);
        if (!reading.WellFormed || KindOfTarget(reading.Target) != bkMissing) return reading.Target;
        const std::wstring moved = ObjectTarget(bytes, true);
        return moved.empty() ? reading.Target : moved;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace jex
