#include "build_menu.h"

#include "platform/unique_handle.h"
#include "support/driven_context_menu.h"

namespace bench {

bool BuildOneMenu(IClassFactory* factory, const std::string& folder) {
    jex::test::DrivenContextMenu menu(factory);
    if (FAILED(menu.InitializeOnBackground(folder))) return false;
    const jex::unique_hmenu host(CreatePopupMenu());
    return SUCCEEDED(menu.Query(host.get()));
}

}  // namespace bench
