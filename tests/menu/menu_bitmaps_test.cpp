/*
 * Checks five bitmap resources linked into the test program itself. Each is read twice: as raw
 * resource bytes, for its size, colour depth, palette and white corners, and through LoadImageA,
 * which shows that the system can make a bitmap of it.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <utility>

namespace {

struct TBitmapCase {
    const char* Name;
    LONG Width;
    LONG Height;
};

// The standard 16-colour palette, in palette order.
const RGBQUAD standardPalette[16] = {
    {0, 0, 0, 0},       {0, 0, 128, 0},     {0, 128, 0, 0},   {0, 128, 128, 0},
    {128, 0, 0, 0},     {128, 0, 128, 0},   {128, 128, 0, 0}, {192, 192, 192, 0},
    {128, 128, 128, 0}, {0, 0, 255, 0},     {0, 255, 0, 0},   {0, 255, 255, 0},
    {255, 0, 0, 0},     {255, 0, 255, 0},   {255, 255, 0, 0}, {255, 255, 255, 0},
};

// Palette index of pixel (x, y), y counted from the top, of a bottom-up 4-bit DIB.
int PixelIndex(const BITMAPINFOHEADER& header, int x, int y) {
    // The colour table of 16 entries lies straight after the header, and the pixels after that.
    const auto* bits = reinterpret_cast<const BYTE*>(&header) + header.biSize + 16 * sizeof(RGBQUAD);
    // Rows are padded to whole 32-bit words. Width 13 gives 52 bits, (52 + 31) / 32 = 2 words, 8
    // bytes; width 14 gives 8 as well.
    const int stride = ((header.biWidth * 4 + 31) / 32) * 4;
    // The bottom row is stored first, so y = 0 reads row biHeight - 1. One byte holds two pixels,
    // the left one in its high half.
    const BYTE pair = bits[(header.biHeight - 1 - y) * stride + x / 2];
    return x % 2 == 0 ? pair >> 4 : pair & 0x0F;
}

TEST(MenuBitmaps, FiveUsEnglishFourBitResourcesOnWhite) {
    const TBitmapCase cases[] = {{"B", 13, 13}, {"CF", 13, 14}, {"A", 13, 14}, {"R", 13, 14}, {"CG", 14, 13}};
    const HMODULE module = GetModuleHandleA(nullptr);
    for (const TBitmapCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const HRSRC resource = FindResourceExA(module, MAKEINTRESOURCEA(2) /* RT_BITMAP */, c.Name,
                                               MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        ASSERT_NE(resource, nullptr);
        const auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, resource)));
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->biWidth, c.Width);
        EXPECT_EQ(header->biHeight, c.Height) << "rows stored bottom-up";
        EXPECT_EQ(header->biBitCount, 4);
        EXPECT_EQ(header->biCompression, static_cast<DWORD>(BI_RGB));
        // Zero stands for the full 16 colours of a 4-bit bitmap, so both values mean a table of
        // the same size.
        ASSERT_TRUE(header->biClrUsed == 0 || header->biClrUsed == 16);
        const auto* palette = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) + header->biSize);
        EXPECT_EQ(std::memcmp(palette, standardPalette, sizeof standardPalette), 0);

        const int lastX = c.Width - 1, lastY = c.Height - 1;
        for (const auto& [x, y] : {std::pair{0, 0}, {lastX, 0}, {0, lastY}, {lastX, lastY}})
            EXPECT_EQ(PixelIndex(*header, x, y), 15) << "white ground at corner " << x << "," << y;
        int drawn = 0;
        for (int y = 0; y < c.Height; ++y)
            for (int x = 0; x < c.Width; ++x) drawn += PixelIndex(*header, x, y) != 15;
        // For 13 by 13 pixels the limit is 169 / 5 = 33, so at least 34 must differ from white.
        EXPECT_GT(drawn, c.Width * c.Height / 5) << "a picture, not a blank";

        const auto bitmap = static_cast<HBITMAP>(LoadImageA(module, c.Name, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
        ASSERT_NE(bitmap, nullptr);
        BITMAP info = {};
        GetObjectA(bitmap, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, c.Width);
        EXPECT_EQ(info.bmHeight, c.Height);
        DeleteObject(bitmap);
    }
}

}  // namespace
