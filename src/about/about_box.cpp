#include "about/about_box.h"

#include <shellapi.h>

#include <memory>

#include "about/about_box_form.h"
#include "platform/unique_handle.h"

namespace jex {

namespace about {

bool CloseRequested = false;
TShellExecuteFunction ShellExecuteCall = &ShellExecuteA;

}  // namespace about

void RunAboutBox() {
    // Closed on every way out, an error included; the box exists only while it is held.
    const unique_handle mutex(CreateMutexA(nullptr, TRUE, "About Jex"));
    if (GetLastError() == ERROR_ALREADY_EXISTS) return;
    const auto form = std::make_unique<TAboutBoxForm>();
    form->ShowModal();
}

}  // namespace jex
