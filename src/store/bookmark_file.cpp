/*
 * Reads a whole bookmark file into memory, up to MaxShellLinkFileSize. ReadBookmarkFileBytes opens
 * the file and hands it to ReadOpenBookmarkFile, and ReadBookmarkFile reduces the outcome to yes
 * or no. A size known from a scan usually saves asking the file for it.
 */
#include "store/bookmark_file.h"

#include "platform/file_attributes.h"
#include "platform/unique_handle.h"
#include "platform/wide_text.h"
#include "store/shell_link_format.h"

namespace jex {

bool BookmarkFileExists(const std::wstring& path) { return FileExists(LiteralPath(path)); }

// The file must stand at its start, as reading begins at the current position. After Failed, bytes
// may hold leftovers.
TFileRead ReadOpenBookmarkFile(HANDLE file, std::string& bytes, std::optional<ULONGLONG> scannedSize) {
    bytes.clear();
    if (scannedSize && *scannedSize <= MaxShellLinkFileSize) {
        // One byte more than the scan saw: a read that stops short at exactly its count is
        // the whole file.
        bytes.resize(static_cast<size_t>(*scannedSize) + 1);
        DWORD got = 0;
        if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) return TFileRead::Failed;
        // With a scanned size of 1000, 1001 bytes are asked for: 1000 is the whole file, 1001
        // means it grew, 900 that it shrank.
        if (got == *scannedSize) {
            bytes.resize(got);
            return TFileRead::Read;
        }
        // The file changed since the scan: read as it is now.
        if (!SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN)) return TFileRead::Failed;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) return TFileRead::Failed;
    if (size.QuadPart > LONGLONG{MaxShellLinkFileSize}) {
        bytes.clear();
        return TFileRead::TooLarge;
    }
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        // Zero bytes before the end mean the file got shorter meanwhile; without this check the
        // loop would never end.
        if (!ReadFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size()) - done, &got, nullptr) || got == 0)
            return TFileRead::Failed;
        done += got;
    }
    return TFileRead::Read;
}

TFileRead ReadBookmarkFileBytes(const std::wstring& path, std::string& bytes, std::optional<ULONGLONG> scannedSize) {
    // Sharing everything lets other programs write, rename or delete the file while it is read.
    const unique_file file(CreateFileW(LiteralPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    const TFileRead outcome = file ? ReadOpenBookmarkFile(file.get(), bytes, scannedSize) : TFileRead::Failed;
    if (outcome != TFileRead::Read) bytes.clear();
    return outcome;
}

bool ReadBookmarkFile(const std::wstring& path, std::string& bytes, std::optional<ULONGLONG> scannedSize) {
    return ReadBookmarkFileBytes(path, bytes, scannedSize) == TFileRead::Read;
}

}  // namespace jex
