/*
 * Turns a menu into indented text by walking it recursively. DescribeMenu starts DescribeInto at
 * depth 0, and each level appends to one shared output string, so an item's submenu follows
 * directly below it. For each item the walk gathers identifier, flags, bitmap names and, for
 * commands in the handler's range, help text from the context's handler. BitmapName tries the
 * predefined handles, then the pixels of the caller's named pictures, and falls back to the
 * dimensions.
 */
#include "tools/host/menu_text.h"

#include <cstdio>

namespace jex::host {
namespace {

constexpr const char* ModuleBitmapNames[] = {"B", "CF", "A", "R", "CG"};

// The digits argument is a minimum width, not a limit: Hex(0x1F, 4) gives "0x001F", while a longer
// value keeps its full length.
std::string Hex(UINT_PTR value, int digits) {
    char text[32];
    snprintf(text, sizeof(text), "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// The picture as 32-bit top-down pixels, so that bitmaps of any origin compare.
bool ReadPixels(HBITMAP bitmap, BITMAP& info, std::vector<DWORD>& pixels) {
    // GetObjectA returns 0 for a handle that is no bitmap, which is how BitmapName learns that a
    // handle is invalid.
    if (!GetObjectA(bitmap, sizeof(info), &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return false;
    BITMAPINFO header = {};
    header.bmiHeader.biSize = sizeof(header.bmiHeader);
    header.bmiHeader.biWidth = info.bmWidth;
    // A negative height requests rows from the top down; a positive one would return them
    // bottom-up.
    header.bmiHeader.biHeight = -info.bmHeight;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    pixels.assign(static_cast<size_t>(info.bmWidth) * info.bmHeight, 0);
    const unique_hdc dc(CreateCompatibleDC(nullptr));
    // GetDIBits returns the number of rows copied, so anything short of the full height counts as
    // failure.
    return GetDIBits(dc.get(), bitmap, 0, info.bmHeight, pixels.data(), &header, DIB_RGB_COLORS) == info.bmHeight;
}

// The HBMMENU_ values are reserved constants rather than real GDI objects, so they can only be
// recognised by comparing the handle itself.
std::string PredefinedBitmapName(HBITMAP bitmap) {
    static const struct {
        HBITMAP Value;
        const char* Name;
    } predefined[] = {{HBMMENU_CALLBACK, "HBMMENU_CALLBACK"},         {HBMMENU_SYSTEM, "HBMMENU_SYSTEM"},
                      {HBMMENU_MBAR_RESTORE, "HBMMENU_MBAR_RESTORE"}, {HBMMENU_MBAR_MINIMIZE, "HBMMENU_MBAR_MINIMIZE"},
                      {HBMMENU_MBAR_CLOSE, "HBMMENU_MBAR_CLOSE"},     {HBMMENU_MBAR_CLOSE_D, "HBMMENU_MBAR_CLOSE_D"},
                      {HBMMENU_MBAR_MINIMIZE_D, "HBMMENU_MBAR_MINIMIZE_D"}, {HBMMENU_POPUP_CLOSE, "HBMMENU_POPUP_CLOSE"},
                      {HBMMENU_POPUP_RESTORE, "HBMMENU_POPUP_RESTORE"}, {HBMMENU_POPUP_MAXIMIZE, "HBMMENU_POPUP_MAXIMIZE"},
                      {HBMMENU_POPUP_MINIMIZE, "HBMMENU_POPUP_MINIMIZE"}};
    for (const auto& entry : predefined)
        if (entry.Value == bitmap) return entry.Name;
    return {};
}

std::string ItemFlags(const MENUITEMINFOA& item) {
    std::string flags;
    // Each name brings its own leading space, so the result can be appended to a line as it is,
    // and no flags give an empty string.
    const auto add = [&](bool present, const char* name) {
        if (present) flags += std::string(" ") + name;
    };
    add(item.fState & MFS_DEFAULT, "default");
    // MFS_DISABLED has the same value as MFS_GRAYED, so a disabled item is also shown as grayed.
    add(item.fState & MFS_GRAYED, "grayed");
    add(item.fState & MFS_CHECKED, "checked");
    add(item.fState & MFS_HILITE, "hilite");
    add(item.fType & MFT_MENUBREAK, "menubreak");
    add(item.fType & MFT_MENUBARBREAK, "menubarbreak");
    add(item.fType & MFT_RADIOCHECK, "radiocheck");
    add(item.fType & MFT_OWNERDRAW, "ownerdraw");
    add(item.fType & MFT_RIGHTJUSTIFY, "rightjustify");
    return flags;
}

std::string HelpText(const TMenuTextContext& context, UINT offset) {
    if (!context.Handler) return {};
    char text[1024] = "";
    const HRESULT hr = context.Handler->GetCommandString(offset, GCS_HELPTEXTA, nullptr, text, sizeof(text));
    // The cast to ULONG stops a negative HRESULT from being sign-extended in Hex: E_NOTIMPL prints
    // as 0x80004001, not with eight leading F digits.
    if (FAILED(hr)) return " help=<" + Hex(static_cast<ULONG>(hr), 8) + ">";
    // Guarantees an end to the string even if the handler filled the whole buffer without a
    // terminator.
    text[sizeof(text) - 1] = '\0';
    return " help=\"" + std::string(text) + "\"";
}

void DescribeInto(HMENU menu, const TMenuTextContext& context, int depth, std::string& out) {
    const int count = GetMenuItemCount(menu);
    // GetMenuItemCount gives -1 for a bad handle, whereas an empty menu gives 0 and adds no lines.
    if (count < 0) {
        out += std::string(depth * 4, ' ') + "(not a menu)\n";
        return;
    }
    for (int position = 0; position < count; ++position) {
        char text[512] = "";
        MENUITEMINFOA item = {};
        item.cbSize = sizeof(item);
        item.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING | MIIM_BITMAP | MIIM_CHECKMARKS;
        item.dwTypeData = text;
        // GetMenuItemInfoA overwrites cch with the text length, so it has to be set afresh for
        // every item.
        item.cch = sizeof(text);
        std::string line = std::string(depth * 4, ' ') + "[" + std::to_string(position) + "]";
        if (!GetMenuItemInfoA(menu, position, TRUE, &item)) {
            out += line + " (unreadable)\n";
            continue;
        }
        if (item.fType & MFT_SEPARATOR) {
            line += " ----";
        } else {
            line += " \"" + std::string(text) + "\"";
        }
        // Both ends are inclusive. The check also keeps the unsigned subtractions below from
        // wrapping: with IdCmdFirst 1, identifier 5 becomes offset 4.
        const bool inRange = item.wID >= context.IdCmdFirst && item.wID <= context.IdCmdLast;
        if (item.hSubMenu) {
            // A separator's identifier is printed only when it is not zero, and a popup's never
            // is.
            line += " popup";
        } else if (!(item.fType & MFT_SEPARATOR) || item.wID != 0) {
            line += " id=" + Hex(item.wID, 4);
            if (inRange) line += " offset=" + std::to_string(item.wID - context.IdCmdFirst);
        }
        line += ItemFlags(item);
        if (item.hbmpItem) line += " bitmap=" + BitmapName(item.hbmpItem, context.Bitmaps);
        // One checkmark bitmap is enough to print the pair; the missing one appears as "none".
        if (item.hbmpChecked || item.hbmpUnchecked)
            line += " checkmarks=" + BitmapName(item.hbmpChecked, context.Bitmaps) + "/" +
                    BitmapName(item.hbmpUnchecked, context.Bitmaps);
        if (!item.hSubMenu && !(item.fType & MFT_SEPARATOR) && inRange)
            line += HelpText(context, item.wID - context.IdCmdFirst);
        // The item's own line must go out before the recursion, or its children would appear above
        // it.
        out += line + "\n";
        if (item.hSubMenu) DescribeInto(item.hSubMenu, context, depth + 1, out);
    }
}

}  // namespace

std::vector<TNamedBitmap> LoadModuleBitmaps(HMODULE module) {
    std::vector<TNamedBitmap> bitmaps;
    // A picture that fails to load still gets an entry, with a null bitmap that BitmapName passes
    // over.
    for (const char* name : ModuleBitmapNames)
        bitmaps.push_back({name, unique_hbitmap(static_cast<HBITMAP>(LoadImageA(module, name, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR)))});
    return bitmaps;
}

std::string BitmapName(HBITMAP bitmap, const std::vector<TNamedBitmap>* bitmaps) {
    if (!bitmap) return "none";
    // This has to come before ReadPixels, which would report the predefined values as invalid.
    const std::string predefined = PredefinedBitmapName(bitmap);
    if (!predefined.empty()) return predefined;
    BITMAP info = {};
    std::vector<DWORD> pixels;
    if (!ReadPixels(bitmap, info, pixels)) return "<invalid " + Hex(reinterpret_cast<UINT_PTR>(bitmap), 8) + ">";
    if (bitmaps) {
        for (const TNamedBitmap& known : *bitmaps) {
            if (known.Bitmap.get() == bitmap) return known.Name;
            BITMAP knownInfo = {};
            std::vector<DWORD> knownPixels;
            // Sizes are compared as well as pixels because 8x2 and 4x4 pictures both hold 16
            // values. The first match in the list wins.
            if (known.Bitmap && ReadPixels(known.Bitmap.get(), knownInfo, knownPixels) &&
                knownInfo.bmWidth == info.bmWidth && knownInfo.bmHeight == info.bmHeight && knownPixels == pixels)
                return known.Name;
        }
    }
    // The depth is the bitmap's own, not the 32 bits used for comparing.
    return std::to_string(info.bmWidth) + "x" + std::to_string(info.bmHeight) + "x" + std::to_string(info.bmBitsPixel);
}

std::string DescribeMenu(HMENU menu, const TMenuTextContext& context) {
    std::string out;
    DescribeInto(menu, context, 0, out);
    return out;
}

}  // namespace jex::host
