#pragma once
// The BITMAP resources of a module, read in place: a packed DIB is its header, its colour
// table and its pixel bytes, one after the other.
#include <windows.h>

#include <optional>

namespace jex {

struct TPackedDib {
    // The header and the colour table.
    const BITMAPINFO* Info;
    DWORD Colours;
    const BYTE* Bits;
    // The compressed size for a compressed picture, the rows' size otherwise.
    DWORD BitsSize;

    // Uncompressed bottom-up rows of 1, 4 or 8 bits: a DIB section made from this header holds
    // the very same bytes.
    bool IsPlainPalettedPicture() const noexcept;
};

// The parts of a packed DIB of size bytes; nullopt when its header, colour table or pixel
// bytes do not fit in them, or the picture has no width or height.
std::optional<TPackedDib> ReadPackedDib(const void* bytes, DWORD size) noexcept;
// The same for a BITMAP resource; nullopt also when the module has none of that name.
std::optional<TPackedDib> FindPackedDib(HINSTANCE instance, const char* name) noexcept;

}  // namespace jex
