/*
 * Keeps one picture, a bitmap or an icon, and draws it at the origin of a device context; it also
 * turns bitmap resources into 24-bit DIB sections and resolves system colours. Assigning takes
 * ownership of the handle, drops the old picture, measures the new one and then reports the change
 * through OnChange. A handle that cannot be measured leaves the picture empty, and that is
 * reported too.
 */
#include "lib/ulo/graphics.h"

#include <optional>

#include "platform/packed_dib.h"

namespace jex::ulo {

COLORREF ColorToRGB(TColor color) noexcept {
    // A negative value carries a system colour index in its low byte: 0x8000000F gives 15,
    // COLOR_BTNFACE.
    if (color < 0) return GetSysColor(color & 0xFF);
    return static_cast<COLORREF>(color);
}

// LoadImage cannot give a DIB section of a compressed bitmap (LR_CREATEDIBSECTION fails on
// RLE), and a device-dependent bitmap would take the display's colour depth: the resource's own
// header and bits go through SetDIBits instead.
unique_hbitmap LoadBitmapResourceAsDib(HINSTANCE instance, const char* name) noexcept {
    const std::optional<TPackedDib> packed = FindPackedDib(instance, name);
    if (!packed) return {};
    const BITMAPINFOHEADER& header = packed->Info->bmiHeader;
    const int width = header.biWidth;
    // A top-down bitmap has a negative height; -32 means 32 rows.
    const int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;

    BITMAPINFO format = {};
    // 24 bits per pixel need no palette and do not depend on the display.
    format.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    unique_hbitmap dib(CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
    const unique_hdc dc(CreateCompatibleDC(nullptr));
    if (!dib || !dc) return {};
    // Unpacks and converts the rows. It returns how many it set, and fewer than all counts as
    // failure. The bitmap must not be selected into a device context during the call.
    if (SetDIBits(dc.get(), dib.get(), 0, static_cast<UINT>(height), packed->Bits, packed->Info, DIB_RGB_COLORS) != height)
        return {};
    return dib;
}

// Does not call OnChange: the callers do so at their end, so a replacement is reported once and
// with its final size.
void TPicture::Empty() noexcept {
    bitmap_.reset();
    icon_.reset();
    kind_ = TGraphicKind::gkNone;
    width_ = height_ = 0;
}

void TPicture::AssignBitmap(HBITMAP bitmap) {
    // Owned from the first line, so the handle is freed even when measuring fails.
    unique_hbitmap owned(bitmap);
    Empty();
    BITMAP info = {};
    if (owned && GetObjectA(owned.get(), sizeof(info), &info) == sizeof(info)) {
        bitmap_ = std::move(owned);
        kind_ = TGraphicKind::gkBitmap;
        width_ = info.bmWidth;
        height_ = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    }
    Changed();
}

void TPicture::AssignIcon(HICON icon) {
    unique_hicon owned(icon);
    Empty();
    ICONINFO info = {};
    if (owned && GetIconInfo(owned.get(), &info)) {
        // GetIconInfo makes copies of both bitmaps, which the caller must delete. A monochrome
        // icon has no colour bitmap.
        const unique_hbitmap mask(info.hbmMask);
        const unique_hbitmap colour(info.hbmColor);
        BITMAP bits = {};
        GetObjectA(info.hbmMask, sizeof(bits), &bits);
        // A monochrome icon with a 32 by 64 mask is 32 by 32.
        width_ = bits.bmWidth;
        // A monochrome icon stacks its AND and XOR masks in one bitmap.
        height_ = colour ? bits.bmHeight : bits.bmHeight / 2;
        icon_ = std::move(owned);
        kind_ = TGraphicKind::gkIcon;
    }
    Changed();
}

void TPicture::Clear() {
    Empty();
    Changed();
}

// On failure the present picture stays and OnChange is not called.
bool TPicture::LoadBitmapResource(HINSTANCE instance, const char* name) {
    unique_hbitmap bitmap = LoadBitmapResourceAsDib(instance, name);
    if (!bitmap) return false;
    AssignBitmap(bitmap.release());
    return true;
}

// When it returns false, color is left untouched.
bool TPicture::Pixel(int x, int y, TColor& color) const {
    if (kind_ != TGraphicKind::gkBitmap || x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    const unique_hdc dc(CreateCompatibleDC(nullptr));
    if (!dc) return false;
    const select_object_guard select(dc.get(), bitmap_.get());
    // A bitmap can be selected into only one device context at a time, so this fails while another
    // holds it.
    if (!select.selected()) return false;
    const COLORREF pixel = GetPixel(dc.get(), x, y);
    if (pixel == CLR_INVALID) return false;
    color = static_cast<TColor>(pixel);
    return true;
}

void TPicture::Draw(HDC dc) const {
    if (kind_ == TGraphicKind::gkIcon) {
        DrawIconEx(dc, 0, 0, icon_.get(), width_, height_, 0, nullptr, DI_NORMAL);
        return;
    }
    if (kind_ != TGraphicKind::gkBitmap) return;
    // BitBlt copies between device contexts, so the bitmap needs one of its own, compatible with
    // the target.
    const unique_hdc source(CreateCompatibleDC(dc));
    if (!source) return;
    const select_object_guard select(source.get(), bitmap_.get());
    if (select.selected()) BitBlt(dc, 0, 0, width_, height_, source.get(), 0, 0, SRCCOPY);
}

void TPicture::Changed() {
    if (OnChange) OnChange();
}

}  // namespace jex::ulo
