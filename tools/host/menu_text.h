#pragma once
// A menu written out as text: one line per item with its position, text, identifier (and
// command offset when it lies in the handler's range), flags, bitmaps and help text, and
// submenus indented below their item.
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "platform/unique_handle.h"

namespace jex::host {

// A picture the printer can name: an item whose bitmap has the same size and pixels is shown
// with this name.
struct TNamedBitmap {
    std::string Name;
    unique_hbitmap Bitmap;
};

// The module's five menu bitmaps, loaded from its resources the way it loads them itself.
std::vector<TNamedBitmap> LoadModuleBitmaps(HMODULE module);

struct TMenuTextContext {
    UINT IdCmdFirst = 1;
    UINT IdCmdLast = 0x7FFF;
    const std::vector<TNamedBitmap>* Bitmaps = nullptr;
    // Asked for GCS_HELPTEXTA of every item in the range; may be null.
    IContextMenu* Handler = nullptr;
};

std::string DescribeMenu(HMENU menu, const TMenuTextContext& context);

// "B", "CF", ... for a known picture; otherwise "WxHxBPP" or the HBMMENU_ name.
std::string BitmapName(HBITMAP bitmap, const std::vector<TNamedBitmap>* bitmaps);

}  // namespace jex::host
