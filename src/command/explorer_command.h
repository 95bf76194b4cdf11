#pragma once
// Windows 11's own menu: the "Bookmarks" command, an IExplorerCommand whose sub-commands are
// the entries of the same menu model the classic menu draws. Explorer creates it in a COM
// surrogate, sets the site on it alone, and asks it and its sub-commands with the item array
// the menu was opened on.
#include <windows.h>
#include <shobjidl.h>

#include "menu/menu_state.h"
#include "platform/com_object.h"
#include "platform/com_ptr.h"

namespace jex {

class TExplorerCommand final : public TComObjectOf<IExplorerCommand, IObjectWithSite> {
public:
    explicit TExplorerCommand(IUnknown* outer) noexcept : TComObjectOf(outer) {}

    // IExplorerCommand
    IFACEMETHODIMP GetTitle(IShellItemArray* items, LPWSTR* name) noexcept override;
    IFACEMETHODIMP GetIcon(IShellItemArray* items, LPWSTR* icon) noexcept override;
    IFACEMETHODIMP GetToolTip(IShellItemArray* items, LPWSTR* tip) noexcept override;
    IFACEMETHODIMP GetCanonicalName(GUID* name) noexcept override;
    IFACEMETHODIMP GetState(IShellItemArray* items, BOOL okToBeSlow, EXPCMDSTATE* state) noexcept override;
    IFACEMETHODIMP Invoke(IShellItemArray* items, IBindCtx* context) noexcept override;
    IFACEMETHODIMP GetFlags(EXPCMDFLAGS* flags) noexcept override;
    IFACEMETHODIMP EnumSubCommands(IEnumExplorerCommand** commands) noexcept override;

    // IObjectWithSite
    IFACEMETHODIMP SetSite(IUnknown* site) noexcept override;
    IFACEMETHODIMP GetSite(REFIID iid, void** site) noexcept override;

    // What the sub-commands answer from: the selection of the latest array the root or a
    // sub-command was given (the site's folder view before any), and the site.
    const TMenuState& Selection(IShellItemArray* items);
    IUnknown* Site() const noexcept { return FSite.get(); }

protected:
    void* FindInterface(REFIID iid) noexcept override;

private:
    enum class TCapturedFrom : unsigned char { Nothing, View, Items };

    TMenuState FState;
    TCapturedFrom capturedFrom_ = TCapturedFrom::Nothing;
    // The array FState was taken from, held so that its address names it alone; none when it
    // came from the view, or after a new site.
    com_ptr<IShellItemArray> capturedItems_;
    com_ptr<IUnknown> FSite;
};

// The shell's form of a module's icon resource: "module path,-id".
HRESULT ModuleIconLocation(int resourceId, LPWSTR* location) noexcept;
// A copy of text in task memory, as IExplorerCommand's callers free it.
HRESULT TaskMemoryText(const wchar_t* text, LPWSTR* copy) noexcept;

}  // namespace jex
