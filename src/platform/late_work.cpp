#include "platform/late_work.h"

#include <objbase.h>

#include <algorithm>
#include <new>

#include "platform/critical_errors.h"
#include "platform/srw_guard.h"

namespace jex {

DWORD WINAPI TLateWork::RunPart(void* parameter) {
    auto& part = *static_cast<TPart*>(parameter);
    TLateWork* owner = part.Owner;
    {
        const TFailCriticalErrors noDiskBoxes;
        const bool com = owner->threads_ == TLateWorkThreads::ShellObjects &&
                         SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
        owner->Run(part.Index);
        if (com) CoUninitialize();
    }
    part.Finished = true;
    owner->Done();
    owner->Release();
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&RunPart), &self);
    // The thread took a reference on the module when it started; the module may be freed the
    // moment it is given back, so nothing of it runs after this call.
    FreeLibraryAndExitThread(self, 0);
}

// Starts the worker of a part, holding a reference on the module and on the work; false when
// no thread could be made.
bool TLateWork::StartPart(TPart& part) noexcept {
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&RunPart), &self)) return false;
    Hold();
    ++pending_;
    // A worker that only looks at files needs little stack; the shell's objects get the usual.
    const SIZE_T stack = threads_ == TLateWorkThreads::FilesOnly ? 64 * 1024 : 0;
    const unique_handle thread(CreateThread(nullptr, stack, RunPart, &part, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (thread) return true;
    --pending_;
    Release();
    FreeLibrary(self);
    return false;
}

void TLateWork::Done() noexcept {
    if (--pending_ == 0 && allDone_) SetEvent(allDone_.get());
}

size_t TLateWork::Start(size_t parts) noexcept {
    if (parts == 0 || parts_) return 0;
    parts_.reset(new (std::nothrow) TPart[parts]);
    if (!parts_) return 0;
    partCount_ = parts;
    allDone_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!allDone_) return 0;
    size_t started = 0;
    for (size_t i = 0; i < parts; ++i) {
        parts_[i].Owner = this;
        parts_[i].Index = i;
        parts_[i].Started = StartPart(parts_[i]);
        started += parts_[i].Started;
    }
    return started;
}

void TLateWork::WaitUntil(ULONGLONG until) noexcept {
    if (!allDone_) return;
    Done();
    const ULONGLONG now = GetTickCount64();
    const ULONGLONG left = now < until ? until - now : 0;
    WaitForSingleObject(allDone_.get(), static_cast<DWORD>(std::min<ULONGLONG>(left, INFINITE - 1)));
}

bool TLateWork::Started(size_t part) const noexcept { return part < partCount_ && parts_[part].Started; }

bool TLateWork::Finished(size_t part) const noexcept { return part < partCount_ && parts_[part].Finished; }

namespace {

// Where keys holds key, or keys.size(): a loop, where std::find is unrolled fourfold.
size_t PlaceOf(const std::vector<std::wstring>& keys, const std::wstring& key) noexcept {
    size_t place = 0;
    while (place < keys.size() && keys[place] != key) ++place;
    return place;
}

}  // namespace

bool TKeysInFlight::Enter(const std::wstring& key) noexcept {
    try {
        const TExclusiveGuard guard(lock_);
        if (PlaceOf(keys_, key) != keys_.size()) return false;
        keys_.push_back(key);
        return true;
    } catch (...) {
        return false;
    }
}

void TKeysInFlight::Leave(const std::wstring& key) noexcept {
    const TExclusiveGuard guard(lock_);
    const size_t place = PlaceOf(keys_, key);
    if (place != keys_.size()) keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(place));
}

}  // namespace jex
