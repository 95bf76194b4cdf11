#include "store/shortcut_deletion.h"

#include "platform/wide_text.h"
#include "store/bookmark_file.h"

namespace jex {

TShortcutToDelete::TShortcutToDelete(const std::wstring& path, bool clearReadOnly)
    : literal_(LiteralPath(path)), clearReadOnly_(clearReadOnly) {
    const DWORD access = GENERIC_READ | DELETE | (clearReadOnly ? FILE_WRITE_ATTRIBUTES : 0);
    file_.reset(CreateFileW(literal_.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_) {
        openError_ = GetLastError();
        return;
    }
    // The attributes of the name itself: the handle's are those of where a link leads.
    const DWORD attributes = GetFileAttributesW(literal_.c_str());
    linkItself_ = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    const TFileRead outcome = ReadOpenBookmarkFile(file_.get(), bytes_);
    read_ = outcome != TFileRead::Failed;
}

bool TShortcutToDelete::MarkForDeletion() noexcept {
    FILE_DISPOSITION_INFO disposition = {TRUE};
    return SetFileInformationByHandle(file_.get(), FileDispositionInfo, &disposition, sizeof disposition);
}

bool TShortcutToDelete::Delete() noexcept {
    if (!file_) return false;
    // Through the handle, a link's target would go: the link goes by its name, which the
    // handle on its target does not hold.
    if (linkItself_) return DeleteFileW(literal_.c_str());
    if (MarkForDeletion()) return true;
    FILE_BASIC_INFO basic;
    if (!clearReadOnly_ || !GetFileInformationByHandleEx(file_.get(), FileBasicInfo, &basic, sizeof basic) ||
        !(basic.FileAttributes & FILE_ATTRIBUTE_READONLY))
        return false;
    // Zero times are left as they are.
    FILE_BASIC_INFO writable = {};
    writable.FileAttributes = basic.FileAttributes & ~FILE_ATTRIBUTE_READONLY;
    if (writable.FileAttributes == 0) writable.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(file_.get(), FileBasicInfo, &writable, sizeof writable)) return false;
    if (MarkForDeletion()) return true;
    FILE_BASIC_INFO restored = {};
    restored.FileAttributes = basic.FileAttributes;
    SetFileInformationByHandle(file_.get(), FileBasicInfo, &restored, sizeof restored);
    return false;
}

}  // namespace jex
