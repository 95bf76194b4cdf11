/*
 * Times one menu build: the host popup exists before the clock starts, the menu object is gone
 * before the host is destroyed, and -1 stands for a missing input or a failed call.
 */
#include "build_menu.h"

#include "measure.h"
#include "platform/unique_handle.h"
#include "support/driven_context_menu.h"

namespace bench {

double BuildOneMenu(IClassFactory* factory, PCIDLIST_ABSOLUTE folder) {
    jex::unique_hmenu host(CreatePopupMenu());
    if (!factory || !folder || !host) return -1;
    const double start = Now();
    bool built = false;
    {
        jex::test::TDrivenContextMenu menu(factory);
        built = SUCCEEDED(menu.InitializeOnBackground(folder)) && SUCCEEDED(menu.Query(host.get()));
    }
    host.reset();
    const double seconds = Now() - start;
    return built ? seconds : -1;
}

}  // namespace bench
