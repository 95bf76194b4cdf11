#include "command/explorer_command.h"

#include <shlwapi.h>

#include <string>

#include "class_id.h"
#include "command/command_selection.h"
#include "command/sub_commands.h"
#include "module/resource_ids.h"
#include "module/shared_state.h"
#include "platform/critical_errors.h"
#include "platform/result.h"

namespace jex {

HRESULT TaskMemoryText(const wchar_t* text, LPWSTR* copy) noexcept {
    if (!copy) return E_POINTER;
    return SHStrDupW(text, copy);
}

HRESULT ModuleIconLocation(int resourceId, LPWSTR* location) noexcept {
    if (!location) return E_POINTER;
    *location = nullptr;
    return NoThrowCall([&] {
        // The module may live under a long path; the buffer grows until the name fits.
        std::wstring path(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length = GetModuleFileNameW(shared::ModuleInstance, path.data(), static_cast<DWORD>(path.size()));
            if (length == 0) return LastErrorResult();
            if (length < path.size()) {
                path.erase(length);
                break;
            }
            path = std::wstring(path.size() * 2, L'\0');
        }
        path += L",-";
        wchar_t digits[12];
        int count = 0;
        for (unsigned value = static_cast<unsigned>(resourceId); value != 0 || count == 0; value /= 10) digits[count++] = static_cast<wchar_t>(L'0' + value % 10);
        while (count > 0) path += digits[--count];
        return TaskMemoryText(path.c_str(), location);
    });
}

void* TExplorerCommand::FindInterface(REFIID iid) noexcept {
    if (IsEqualIID(iid, IID_IExplorerCommand)) return static_cast<IExplorerCommand*>(this);
    if (IsEqualIID(iid, IID_IObjectWithSite)) return static_cast<IObjectWithSite*>(this);
    return nullptr;
}

const TMenuState& TExplorerCommand::Selection(IShellItemArray* items) {
    // Explorer asks the title, the icon, the tip and the state of one menu with one array, and
    // each look at it may cross into Explorer's process: it is read once.
    if (capturedFrom_ == TCapturedFrom::Nothing || (items && items != capturedItems_.get())) {
        CaptureItemSelection(items, FSite.get(), FState);
        capturedFrom_ = items ? TCapturedFrom::Items : TCapturedFrom::View;
        if (items) items->AddRef();
        capturedItems_ = com_ptr<IShellItemArray>::attach(items);
    }
    return FState;
}

IFACEMETHODIMP TExplorerCommand::GetTitle(IShellItemArray* items, LPWSTR* name) noexcept {
    const TFailCriticalErrors noDiskBoxes;
    if (!name) return E_POINTER;
    *name = nullptr;
    return NoThrowCall([&] {
        Selection(items);
        return TaskMemoryText(L"Bookmarks", name);
    });
}

// Every question with an array tells the root what the menu was opened on, whichever comes first.
IFACEMETHODIMP TExplorerCommand::GetIcon(IShellItemArray* items, LPWSTR* icon) noexcept {
    const TFailCriticalErrors noDiskBoxes;
    if (items) NoThrowCall([&] { return Selection(items), S_OK; });
    return ModuleIconLocation(JEX_BOOKMARKS_ICON, icon);
}

IFACEMETHODIMP TExplorerCommand::GetToolTip(IShellItemArray* items, LPWSTR* tip) noexcept {
    const TFailCriticalErrors noDiskBoxes;
    if (tip) *tip = nullptr;
    if (items) NoThrowCall([&] { return Selection(items), S_OK; });
    return E_NOTIMPL;
}

IFACEMETHODIMP TExplorerCommand::GetCanonicalName(GUID* name) noexcept {
    if (!name) return E_POINTER;
    *name = CLSID_JexExplorerCommand;
    return S_OK;
}

IFACEMETHODIMP TExplorerCommand::GetState(IShellItemArray* items, BOOL, EXPCMDSTATE* state) noexcept {
    const TFailCriticalErrors noDiskBoxes;
    if (!state) return E_POINTER;
    *state = ECS_ENABLED;
    return NoThrowCall([&] {
        // As the classic menu adds nothing for what has no file-system path.
        if (Selection(items).SelectionKind == skNone) *state = ECS_HIDDEN;
        return S_OK;
    });
}

IFACEMETHODIMP TExplorerCommand::Invoke(IShellItemArray*, IBindCtx*) noexcept {
    // A command with sub-commands opens them; Explorer never carries it out.
    return E_NOTIMPL;
}

IFACEMETHODIMP TExplorerCommand::GetFlags(EXPCMDFLAGS* flags) noexcept {
    if (!flags) return E_POINTER;
    *flags = ECF_HASSUBCOMMANDS;
    return S_OK;
}

IFACEMETHODIMP TExplorerCommand::EnumSubCommands(IEnumExplorerCommand** commands) noexcept {
    const TFailCriticalErrors noDiskBoxes;
    if (!commands) return E_POINTER;
    *commands = nullptr;
    return NoThrowCall([&] { return EnumerateSubCommands(*this, FState, commands); });
}

IFACEMETHODIMP TExplorerCommand::SetSite(IUnknown* site) noexcept {
    FSite.reset();
    if (site) site->QueryInterface(IID_IUnknown, FSite.put_void());
    // A selection seen without an array came from the old site's view; one of an array is
    // taken again when an array comes, as the new site's view may hold its item.
    if (capturedFrom_ == TCapturedFrom::View) capturedFrom_ = TCapturedFrom::Nothing;
    capturedItems_.reset();
    return S_OK;
}

IFACEMETHODIMP TExplorerCommand::GetSite(REFIID iid, void** site) noexcept {
    if (!site) return E_POINTER;
    *site = nullptr;
    if (!FSite) return E_FAIL;
    return FSite->QueryInterface(iid, site);
}

}  // namespace jex
