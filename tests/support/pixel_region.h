#pragma once
// Small bitmaps drawn from text rows, regions built from them pixel by pixel through the
// device context to compare with regions made another way, and where windows lie.
#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/unique_handle.h"

namespace jex::test {

// One character a pixel; each character names its colour in palette. A 24-bit DIB section.
unique_hbitmap DrawBitmap(const std::vector<std::string>& rows, const std::map<char, COLORREF>& palette);

// The union of every pixel of bitmap for which keep(colour) holds, read with GetPixel.
unique_hrgn RegionOfPixels(HBITMAP bitmap, const std::function<bool(COLORREF)>& keep);

// Pixels covered by the region (its rectangles do not overlap).
long long RegionArea(HRGN region);
// Region equality where a null region equals only a null region.
bool SameRegion(HRGN a, HRGN b);

// A child window's rectangle in its parent's client coordinates.
RECT BoundsInParent(HWND child);

// The window's region, or null when it has none.
unique_hrgn WindowRegion(HWND window);

}  // namespace jex::test
