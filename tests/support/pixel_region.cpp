/*
 * Draws test bitmaps and builds, measures and compares GDI regions, with two helpers that read a
 * window's position and region. Pixels are written and read through a memory device context, so
 * both sides use the same top-left coordinates.
 */
#include "pixel_region.h"

namespace jex::test {

// The first row sets the width, so later rows need at least as many characters; a character absent
// from palette makes at() throw.
unique_hbitmap DrawBitmap(const std::vector<std::string>& rows, const std::map<char, COLORREF>& palette) {
    const int height = static_cast<int>(rows.size());
    const int width = height ? static_cast<int>(rows[0].size()) : 0;
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = width;
    // A positive height stores the rows bottom-up, yet SetPixelV still counts y from the top.
    format.bmiHeader.biHeight = height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 24;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    unique_hbitmap bitmap(CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap) return bitmap;
    const unique_hdc dc(CreateCompatibleDC(nullptr));
    const select_object_guard select(dc.get(), bitmap.get());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) SetPixelV(dc.get(), x, y, palette.at(rows[y][x]));
    return bitmap;
}

unique_hrgn RegionOfPixels(HBITMAP bitmap, const std::function<bool(COLORREF)>& keep) {
    BITMAP info = {};
    GetObjectA(bitmap, sizeof(info), &info);
    const unique_hdc dc(CreateCompatibleDC(nullptr));
    // A bitmap can be selected into one device context at a time, so the caller must not hold it
    // in another.
    const select_object_guard select(dc.get(), bitmap);
    unique_hrgn result(CreateRectRgn(0, 0, 0, 0));
    for (int y = 0; y < info.bmHeight; ++y) {
        for (int x = 0; x < info.bmWidth; ++x) {
            if (!keep(GetPixel(dc.get(), x, y))) continue;
            // Right and bottom edges are exclusive, so this covers one pixel.
            const unique_hrgn pixel(CreateRectRgn(x, y, x + 1, y + 1));
            CombineRgn(result.get(), result.get(), pixel.get(), RGN_OR);
        }
    }
    return result;
}

// The first call asks for the buffer size. A rectangle from (0,0) to (3,2) adds 6; an empty region
// gives 0 and a failure -1.
long long RegionArea(HRGN region) {
    const DWORD size = GetRegionData(region, 0, nullptr);
    if (size == 0) return -1;
    std::vector<char> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (GetRegionData(region, size, data) == 0) return -1;
    const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
    long long area = 0;
    for (DWORD i = 0; i < data->rdh.nCount; ++i)
        area += static_cast<long long>(rects[i].right - rects[i].left) * (rects[i].bottom - rects[i].top);
    return area;
}

bool SameRegion(HRGN a, HRGN b) {
    if (!a || !b) return a == b;
    return EqualRgn(a, b) != FALSE;
}

RECT BoundsInParent(HWND child) {
    RECT bounds;
    GetWindowRect(child, &bounds);
    // The two points are the rectangle's corners; a null source window means screen coordinates.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&bounds), 2);
    return bounds;
}

unique_hrgn WindowRegion(HWND window) {
    // GetWindowRgn copies into an existing region, so one is created first and dropped if the
    // window has none.
    unique_hrgn region(CreateRectRgn(0, 0, 0, 0));
    if (GetWindowRgn(window, region.get()) == ERROR) region.reset();
    return region;
}

}  // namespace jex::test
