#pragma once
// Shell link (.lnk) files: their bytes checked whole by the module's own reader, the system's
// shell-link object asked only where the bytes name the target by its item list alone.
#include <windows.h>

#include <optional>
#include <string>

namespace jex {

// What one read of a shell link file gives.
struct TShortcutReading {
    // The file's bytes were read (or its size says it is no link). False when it could not be
    // opened or read, which says nothing of what it holds: such a reading is never kept.
    bool BytesRead = false;
    // The file is a whole, well-formed shell link.
    bool WellFormed = false;
    // The target as the file records it (environment-variable references not expanded), or
    // empty when it names none.
    std::wstring Target;
    // What the file records of its target's attributes.
    DWORD RecordedAttributes = 0;
    // The path the file's item list names, asked once its recorded target was found gone (empty
    // when it names none): a writer's ANSI path may have lost characters ("Cafe" for "Café"
    // where the code page has no "é") that the item list keeps.
    std::optional<std::wstring> ItemListTarget;
};

// Reads a shell link through its literal path, checked whole. The module's own reader names
// the target; the system's shell-link object is asked, from the checked bytes, only for a
// link that names its target by its item list alone.
TShortcutReading ReadShortcut(const std::wstring& path);
// ReadShortcut in two steps. The first reads and checks the file, on any thread; the second,
// on a thread that may use COM, asks the shell-link object when the file names its target by
// its item list alone, whose checked bytes the first step keeps for it.
struct TShortcutRead {
    TShortcutReading Reading;
    std::string ObjectBytes;
};
TShortcutRead ReadShortcutFile(const std::wstring& path, std::optional<ULONGLONG> scannedSize = std::nullopt);
TShortcutReading FinishShortcutRead(TShortcutRead&& read);
// The reading of a shortcut file's bytes, read by the caller: ReadShortcut without the read.
TShortcutReading ReadingOfBytes(const std::string& bytes);
// The path a shell link's item list names, read by the shell-link object without a search;
// empty when the bytes are no link or name no path through an item list.
std::wstring ItemListTargetOf(const std::string& bytes);
// The system's search for a moved target (no window, bounded in time) of a shell link's bytes:
// where its target is now, or empty when the bytes are no link or the search finds nothing.
std::wstring FindMovedTarget(const std::string& bytes);
// The target of a shell link, after the system's search when the recorded one is missing; or
// empty.
std::wstring ResolveShortcut(const std::wstring& path);

}  // namespace jex
