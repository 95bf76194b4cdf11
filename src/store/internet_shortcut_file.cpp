#include "store/internet_shortcut_file.h"

#include <windows.h>

#include <map>
#include <new>
#include <optional>

#include "platform/file_attributes.h"
#include "platform/late_work.h"
#include "platform/srw_guard.h"
#include "platform/unique_handle.h"
#include "platform/wide_text.h"
#include "store/internet_shortcut.h"
#include "store/target_check.h"

namespace jex {
namespace {

struct TKeptAddress {
    ULONGLONG Size;
    FILETIME LastWrite;
    std::wstring Address;
};

SRWLOCK addressLock = SRWLOCK_INIT;
std::map<std::wstring, TKeptAddress> addresses;
// Far more than anyone hovers over; past it the cache starts again.
constexpr size_t MaxKeptAddresses = 4096;

// The address in the file, its first size bytes at most; nullopt when it could not be read.
std::optional<std::wstring> ReadAddress(const std::wstring& literal, ULONGLONG size) {
    const unique_file file(CreateFileW(literal.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    ULONGLONG remaining = size;
    TInternetShortcutParser parser;
    char chunk[16384];
    while (remaining > 0) {
        const DWORD wanted = static_cast<DWORD>(remaining < sizeof chunk ? remaining : sizeof chunk);
        DWORD read = 0;
        if (!ReadFile(file.get(), chunk, wanted, &read, nullptr)) return std::nullopt;
        if (read == 0) break;
        remaining -= read;
        if (!parser.Feed(std::string_view(chunk, read))) break;
    }
    return WidenAnsi(parser.Result());
}

TKeysInFlight lateReads;

struct TLateAddressRead final : TLateWork {
    std::wstring Literal;
    ULONGLONG Size = 0;
    std::optional<std::wstring> Address;

    void Run(size_t) noexcept override {
        try {
            Address = ReadAddress(Literal, Size);
        } catch (...) {
        }
        lateReads.Leave(Literal);
    }
};

// Reading may download the file: on a worker, within the deadline of a menu's targets. An
// earlier read of the file that has not come back is not doubled.
std::optional<std::wstring> ReadAddressOffThread(const std::wstring& literal, ULONGLONG size) {
    const ULONGLONG until = GetTickCount64() + TargetCheckDeadline;
    const late_work_ptr<TLateAddressRead> read(new TLateAddressRead);
    read->Literal = literal;
    read->Size = size;
    if (!lateReads.Enter(literal)) return std::nullopt;
    if (read->Start(1) == 0) {
        lateReads.Leave(literal);
        return std::nullopt;
    }
    read->WaitUntil(until);
    if (!read->Finished(0)) return std::nullopt;
    return read->Address;
}

bool SameStamp(const TKeptAddress& kept, ULONGLONG size, const FILETIME& lastWrite) {
    return kept.Size == size && CompareFileTime(&kept.LastWrite, &lastWrite) == 0;
}

}  // namespace

namespace {

// The address as the file holds it now, or as kept while its size and write time stay.
std::wstring AddressNow(const std::wstring& path) {
    const std::wstring literal = LiteralPath(path);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(literal.c_str(), GetFileExInfoStandard, &data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    const ULONGLONG size = (ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    if (size > MaxInternetShortcutFileSize) return {};
    {
        const TSharedGuard guard(addressLock);
        const auto kept = addresses.find(path);
        if (kept != addresses.end() && SameStamp(kept->second, size, data.ftLastWriteTime)) return kept->second.Address;
    }
    const std::optional<std::wstring> address =
        ReadingMayDownload(data.dwFileAttributes) ? ReadAddressOffThread(literal, size) : ReadAddress(literal, size);
    if (!address) return {};
    const TExclusiveGuard guard(addressLock);
    if (addresses.size() >= MaxKeptAddresses) addresses.clear();
    addresses.insert_or_assign(path, TKeptAddress{size, data.ftLastWriteTime, *address});
    return *address;
}

struct TLateLook final : TLateWork {
    std::wstring Path;
    std::wstring Address;

    void Run(size_t) noexcept override {
        try {
            Address = AddressNow(Path);
        } catch (...) {
        }
        lateReads.Leave(Path);
    }
};

// A file on a share or a medium is not even looked at on the host's thread: the worker's
// answer in time, or else the address last read from the file, as the menu shows the last list.
std::wstring AddressOffThread(const std::wstring& path) {
    const ULONGLONG until = GetTickCount64() + TargetCheckDeadline;
    const late_work_ptr<TLateLook> look(new TLateLook);
    look->Path = path;
    if (lateReads.Enter(path)) {
        if (look->Start(1) == 0) {
            lateReads.Leave(path);
        } else {
            look->WaitUntil(until);
            if (look->Finished(0)) return look->Address;
        }
    }
    const TSharedGuard guard(addressLock);
    const auto kept = addresses.find(path);
    return kept != addresses.end() ? kept->second.Address : std::wstring();
}

}  // namespace

std::wstring ReadInternetShortcut(const std::wstring& path) {
    try {
        if (path.empty()) return {};
        if (RootMayStall(CheckRootOf(path))) return AddressOffThread(path);
        return AddressNow(path);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

void ForgetInternetShortcutAddresses() noexcept {
    std::map<std::wstring, TKeptAddress> old;
    const TExclusiveGuard guard(addressLock);
    addresses.swap(old);
}

}  // namespace jex
