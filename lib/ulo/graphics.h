#pragma once
// Colours and pictures for the small form layer the shaped picture control sits on.
#include <windows.h>

#include <cstdint>
#include <functional>

#include "platform/unique_handle.h"

namespace jex::ulo {

// 0x00BBGGRR (red in the low byte), or, when negative, a system colour index in the low byte.
using TColor = std::int32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBtnFace = static_cast<TColor>(0xFF000000u | COLOR_BTNFACE);

// System colours resolve to their current RGB value.
COLORREF ColorToRGB(TColor color) noexcept;

// A BITMAP resource of any format, run-length encoded ones included, decoded into a 24-bit DIB
// section; null when the resource is missing or malformed.
unique_hbitmap LoadBitmapResourceAsDib(HINSTANCE instance, const char* name) noexcept;

using unique_hicon = unique_any<null_handle_traits<HICON, DestroyIcon>>;

// What a picture control shows: nothing, a bitmap or an icon. OnChange runs after every change.
class TPicture {
public:
    enum class TGraphicKind { gkNone, gkBitmap, gkIcon };

    TGraphicKind GraphicKind() const noexcept { return kind_; }
    HBITMAP Bitmap() const noexcept { return bitmap_.get(); }
    HICON Icon() const noexcept { return icon_.get(); }
    int Width() const noexcept { return width_; }
    int Height() const noexcept { return height_; }

    // Take ownership of the handle; a null or unusable handle leaves the picture empty.
    void AssignBitmap(HBITMAP bitmap);
    void AssignIcon(HICON icon);
    void Clear();
    // A BITMAP resource as a 24-bit DIB section (LoadBitmapResourceAsDib).
    bool LoadBitmapResource(HINSTANCE instance, const char* name);

    // The colour of one bitmap pixel; false without a bitmap or outside it.
    bool Pixel(int x, int y, TColor& color) const;
    void Draw(HDC dc) const;

    std::function<void()> OnChange;

private:
    void Empty() noexcept;
    void Changed();

    TGraphicKind kind_ = TGraphicKind::gkNone;
    unique_hbitmap bitmap_;
    unique_hicon icon_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace jex::ulo
