// libFuzzer target for the internet-shortcut rule, built natively (scripts/fuzz.sh): the
// whole text and the same text fed in two pieces must both give what the plain oracle gives.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#if __has_include("store/internet_shortcut.h")
#include "store/internet_shortcut.h"
#else
#include "store/shortcut_files.h"
#endif
#include "support/internet_shortcut_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string expected = jex::test::ReferenceInternetShortcutAddress(text);
    if (jex::ParseInternetShortcut(text) != expected) std::abort();

    // The split point comes from the input, so the fuzzer explores piece boundaries too.
    const size_t split = size ? data[0] % (size + 1) : 0;
    jex::TInternetShortcutParser parser;
    if (parser.Feed(text.substr(0, split))) parser.Feed(text.substr(split));
    if (parser.Result() != expected) std::abort();
    return 0;
}
