#include "build_menu.h"

#include "measure.h"
#include "platform/unique_handle.h"
#include "support/driven_context_menu.h"
#include "support/wide_text.h"

namespace bench {

HostFolder::HostFolder(const std::string& path) : itemList_(ILCreateFromPathW(jex::test::Widen(path).c_str())) {}

HostFolder::~HostFolder() { ILFree(itemList_); }

double BuildOneMenu(IClassFactory* factory, const HostFolder& folder) {
    jex::unique_hmenu host(CreatePopupMenu());
    if (!factory || !folder.itemList() || !host) return -1;
    const double start = Now();
    bool built = false;
    {
        jex::test::DrivenContextMenu menu(factory);
        built = SUCCEEDED(menu.InitializeOnBackground(folder.itemList())) && SUCCEEDED(menu.Query(host.get()));
    }
    host.reset();
    const double seconds = Now() - start;
    return built ? seconds : -1;
}

}  // namespace bench
