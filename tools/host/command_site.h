#pragma once
// A site as Explorer gives the command of Windows 11's own menu: IServiceProvider answering
// SID_SFolderView with the view of one folder (IFolderView, whose GetFolder gives the folder's
// IPersistFolder2) and SID_STopLevelBrowser with a recording shell browser. Either may be left
// out. It counts what it was asked.
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "tools/host/shell_browser.h"
#include "tools/support/unknown_of.h"

namespace jex::host {

class TFolderView;

class TCommandSite final : public tools::TUnknownOf<TCommandSite, IServiceProvider> {
public:
    // folder: the path the view shows, empty for no view; browser: may be null.
    static com_ptr<TCommandSite> Create(const std::wstring& folder, com_ptr<TShellBrowser> browser);

    int viewQueries() const noexcept { return viewQueries_; }
    int browserQueries() const noexcept { return browserQueries_; }

    void* Find(REFIID iid) noexcept {
        return IsEqualIID(iid, IID_IServiceProvider) ? static_cast<IServiceProvider*>(this) : nullptr;
    }
    // IServiceProvider
    IFACEMETHODIMP QueryService(REFGUID service, REFIID iid, void** ppv) noexcept override;

private:
    TCommandSite() = default;
    ~TCommandSite() override = default;

    com_ptr<IFolderView> view_;
    com_ptr<TShellBrowser> browser_;
    int viewQueries_ = 0;
    int browserQueries_ = 0;
};

// An item array of paths, as Explorer passes to a command (SHCreateShellItemArrayFromIDLists).
HRESULT ItemArrayForPaths(const std::vector<std::wstring>& paths, com_ptr<IShellItemArray>& items);

}  // namespace jex::host
