// Packed DIBs read in place: what fits in the bytes is given back, what does not is refused.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <vector>

#include "platform/packed_dib.h"

using namespace jex;

namespace {

// One row of the table drives both halves of a check: the fields down to PixelBytes build a packed
// DIB through PackedBytes, and the rest say what ReadPackedDib must make of it. Header values and
// the bytes really present are given apart, so a row can claim more than it holds.
struct TDibCase {
    const char* What;
    LONG Width, Height;
    WORD BitCount;
    DWORD Compression;
    DWORD ColoursUsed;
    // Goes into biSizeImage. The run-length rows turn on it: 20 with 20 pixel bytes is accepted,
    // 21 or 0 is refused.
    DWORD ImageSize;
    // What follows the 40-byte header: the colour table and the pixel bytes.
    DWORD TableEntries;
    DWORD PixelBytes;
    // When false, no result is expected and the three fields below are not compared.
    bool Valid;
    // Table entries expected, which also fixes where the pixels start. The three 16-bit masks
    // count as 3 entries.
    DWORD Colours;
    DWORD BitsSize;
    bool Plain;
};

// Lays out header, table and pixels without gaps. "4-bit, whole" gives 40 + 16 * 4 + 112 = 216
// bytes.
std::vector<BYTE> PackedBytes(const TDibCase& c) {
    BITMAPINFOHEADER header = {sizeof(BITMAPINFOHEADER), c.Width, c.Height, 1, c.BitCount, c.Compression, c.ImageSize, 0, 0,
                               c.ColoursUsed, 0};
    // The size follows TableEntries, not ColoursUsed, so a table can be cut short while the header
    // still implies 16 colours.
    std::vector<BYTE> bytes(sizeof header + c.TableEntries * sizeof(RGBQUAD) + c.PixelBytes, 0x11);
    CopyMemory(bytes.data(), &header, sizeof header);
    return bytes;
}

TEST(PackedDib, PartsThatFitAreGivenBack) {
    // A 13-pixel row takes 4 bytes at 1 bit, 8 at 4 bits, 28 at 16 bits and 40 at 24 bits.
    const TDibCase cases[] = {
        {"4-bit, whole", 13, 14, 4, BI_RGB, 0, 0, 16, 112, true, 16, 112, true},
        {"4-bit, a row byte short", 13, 14, 4, BI_RGB, 0, 0, 16, 111, false, 0, 0, false},
        {"4-bit, no pixel bytes", 13, 14, 4, BI_RGB, 0, 0, 16, 0, false, 0, 0, false},
        {"4-bit, table cut short", 13, 14, 4, BI_RGB, 0, 0, 15, 0, false, 0, 0, false},
        {"4-bit, two colours used", 13, 14, 4, BI_RGB, 2, 0, 2, 112, true, 2, 112, true},
        {"4-bit, more colours than it can index", 13, 14, 4, BI_RGB, 17, 0, 17, 112, true, 17, 112, false},
        {"more than 256 colours", 13, 14, 8, BI_RGB, 257, 0, 257, 224, false, 0, 0, false},
        {"4-bit, top-down", 13, -14, 4, BI_RGB, 0, 0, 16, 112, true, 16, 112, false},
        {"1-bit, whole", 13, 2, 1, BI_RGB, 0, 0, 2, 8, true, 2, 8, true},
        {"24-bit, no table", 13, 2, 24, BI_RGB, 0, 0, 0, 80, true, 0, 80, false},
        {"16-bit masks", 13, 2, 16, BI_BITFIELDS, 0, 0, 3, 56, true, 3, 56, false},
        {"run-length encoded", 13, 14, 8, BI_RLE8, 0, 20, 256, 20, true, 256, 20, false},
        {"run-length encoded, size past the end", 13, 14, 8, BI_RLE8, 0, 21, 256, 20, false, 0, 0, false},
        {"run-length encoded, no size", 13, 14, 8, BI_RLE8, 0, 0, 256, 20, false, 0, 0, false},
        {"no width", 0, 14, 4, BI_RGB, 0, 0, 16, 112, false, 0, 0, false},
        {"no height", 13, 0, 4, BI_RGB, 0, 0, 16, 112, false, 0, 0, false},
        {"no bit count", 13, 14, 0, BI_RGB, 0, 0, 0, 112, false, 0, 0, false},
    };
    for (const TDibCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::vector<BYTE> bytes = PackedBytes(c);
        const std::optional<TPackedDib> dib = ReadPackedDib(bytes.data(), static_cast<DWORD>(bytes.size()));
        EXPECT_EQ(dib.has_value(), c.Valid);
        // A result that should have been refused has already failed above; its parts have no
        // expected values to be held against.
        if (!dib || !c.Valid) continue;
        // Info points at the caller's own bytes, so they must outlive the result.
        EXPECT_EQ(static_cast<const void*>(dib->Info), bytes.data());
        EXPECT_EQ(dib->Colours, c.Colours);
        // With 16 colours the pixels start at 40 + 64 = 104.
        EXPECT_EQ(dib->Bits, bytes.data() + sizeof(BITMAPINFOHEADER) + c.Colours * sizeof(RGBQUAD));
        EXPECT_EQ(dib->BitsSize, c.BitsSize);
        EXPECT_EQ(dib->IsPlainPalettedPicture(), c.Plain);
    }
}

TEST(PackedDib, HeadersThatDoNotFitAreRefused) {
    const TDibCase whole = {"4-bit", 13, 14, 4, BI_RGB, 0, 0, 16, 112, true, 16, 112, true};
    // The same valid 216 bytes serve each check below that passes a buffer; only the given size or
    // biSize is spoiled, so nothing else can cause the refusal.
    std::vector<BYTE> bytes = PackedBytes(whole);
    EXPECT_FALSE(ReadPackedDib(bytes.data(), sizeof(BITMAPINFOHEADER) - 1)) << "header cut short";
    EXPECT_FALSE(ReadPackedDib(nullptr, 0));
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(bytes.data());
    header->biSize = sizeof(BITMAPCOREHEADER);
    EXPECT_FALSE(ReadPackedDib(bytes.data(), static_cast<DWORD>(bytes.size()))) << "an OS/2 header";
    // 217 against the 216 bytes present.
    header->biSize = static_cast<DWORD>(bytes.size()) + 1;
    EXPECT_FALSE(ReadPackedDib(bytes.data(), static_cast<DWORD>(bytes.size()))) << "header larger than the bytes";
}

TEST(PackedDib, TheModulesMenuBitmapIsPlain) {
    // A null name gives the test program's own module, so the picture must be linked into this
    // executable as a resource.
    const std::optional<TPackedDib> dib = FindPackedDib(GetModuleHandleA(nullptr), "B");
    ASSERT_TRUE(dib);
    EXPECT_TRUE(dib->IsPlainPalettedPicture());
    EXPECT_FALSE(FindPackedDib(GetModuleHandleA(nullptr), "NOSUCHPICTURE"));
}

}  // namespace
