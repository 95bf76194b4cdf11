#include "platform/packed_dib.h"

#include <climits>

namespace jex {
namespace {

bool IsCompressed(const BITMAPINFOHEADER& header) noexcept {
    return header.biCompression != BI_RGB && header.biCompression != BI_BITFIELDS;
}

DWORD ColourCount(const BITMAPINFOHEADER& header) noexcept {
    // Three masks stand where the colour table would, after a header without room for them.
    if (header.biCompression == BI_BITFIELDS && header.biSize == sizeof(BITMAPINFOHEADER)) return 3;
    if (header.biClrUsed) return header.biClrUsed;
    return header.biBitCount <= 8 ? 1u << header.biBitCount : 0;
}

ULONGLONG RowsSize(const BITMAPINFOHEADER& header) noexcept {
    const ULONGLONG rowBytes = (ULONGLONG(header.biWidth) * header.biBitCount + 31) / 32 * 4;
    const LONG height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    return rowBytes * ULONGLONG(height);
}

}  // namespace

bool TPackedDib::IsPlainPalettedPicture() const noexcept {
    const BITMAPINFOHEADER& header = Info->bmiHeader;
    const WORD depth = header.biBitCount;
    return header.biCompression == BI_RGB && header.biPlanes == 1 && header.biHeight > 0 &&
           (depth == 1 || depth == 4 || depth == 8) && Colours <= 1u << depth;
}

std::optional<TPackedDib> ReadPackedDib(const void* bytes, DWORD size) noexcept {
    if (!bytes || size < sizeof(BITMAPINFOHEADER)) return std::nullopt;
    const auto* info = static_cast<const BITMAPINFO*>(bytes);
    const BITMAPINFOHEADER& header = info->bmiHeader;
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > size) return std::nullopt;
    if (header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == LONG_MIN) return std::nullopt;
    const DWORD colours = ColourCount(header);
    if (colours > 256) return std::nullopt;
    const DWORD bitsAt = header.biSize + colours * sizeof(RGBQUAD);
    if (bitsAt >= size) return std::nullopt;
    const DWORD available = size - bitsAt;
    ULONGLONG bitsSize = header.biSizeImage;
    if (!IsCompressed(header)) {
        if (header.biBitCount == 0) return std::nullopt;
        bitsSize = RowsSize(header);
    }
    if (bitsSize == 0 || bitsSize > available) return std::nullopt;
    return TPackedDib{info, colours, static_cast<const BYTE*>(bytes) + bitsAt, static_cast<DWORD>(bitsSize)};
}

std::optional<TPackedDib> FindPackedDib(HINSTANCE instance, const char* name) noexcept {
    const HRSRC found = FindResourceA(instance, name, MAKEINTRESOURCEA(2));  // RT_BITMAP
    const HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    return bytes ? ReadPackedDib(bytes, SizeofResource(instance, found)) : std::nullopt;
}

}  // namespace jex
