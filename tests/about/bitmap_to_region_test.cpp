/*
 * Checks the region that TUloImageForm::BitmapToRegion makes from a bitmap against one built
 * separately from the same pixels. Pictures are written as rows of characters, which
 * test::DrawBitmap turns into a bitmap through Palette. IsTransparent states the colour rule as
 * plain arithmetic, so the expected region does not lean on the code under test. The table varies
 * colour, tolerance and layout; separate tests cover a system colour, long pictures, handles that
 * are no bitmap and the GDI object count. ClampByte is tested alone at its limits.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "lib/ulo/ulo_image_form.h"
#include "support/pixel_region.h"
#include "support/process_resources.h"

using namespace jex;
using namespace jex::ulo;

namespace {

// Y yellow, y almost yellow, W white, K black, G grey; the rest sit on range edges.
const std::map<char, COLORREF> Palette = {
    {'Y', RGB(255, 255, 0)}, {'y', RGB(254, 255, 0)},  {'W', RGB(255, 255, 255)}, {'K', RGB(0, 0, 0)},
    {'G', RGB(128, 128, 128)}, {'a', RGB(240, 0, 0)},  {'b', RGB(239, 0, 0)},     {'c', RGB(255, 10, 10)},
    {'d', RGB(250, 11, 0)},  {'e', RGB(15, 15, 15)},   {'f', RGB(16, 15, 15)},
};

// Transparent when every channel lies within tolerance of the colour's channel.
bool IsTransparent(COLORREF pixel, COLORREF colour, int tolerance) {
    // The distance counts in both directions: with 250 and tolerance 10, a red of 240 or 255 is
    // within, 239 is not.
    const auto within = [&](int p, int c) { return std::llabs(static_cast<long long>(p) - c) <= static_cast<long long>(tolerance); };
    return tolerance >= 0 && within(GetRValue(pixel), GetRValue(colour)) && within(GetGValue(pixel), GetGValue(colour)) &&
           within(GetBValue(pixel), GetBValue(colour));
}

struct TRegionCase {
    const char* Name;
    std::vector<std::string> Rows;
    TColor Colour;
    int Tolerance;
    // Counted by hand, so it still catches a mistake that both region builders might share.
    long long KeptPixels;
};

// KeptPixels must follow any change to Rows. For the runs that touch both row ends, the three rows
// keep 4 + 3 + 3 = 10.
const TRegionCase RegionCases[] = {
    {"no transparent pixel", {"WWWW", "KGKG", "GGGG"}, clYellow, 0, 12},
    {"all transparent", {"YYY", "YYY"}, clYellow, 0, 0},
    {"tolerance 0 cuts only the exact colour", {"YyY", "yYy"}, clYellow, 0, 3},
    {"tolerance 255 cuts every pixel", {"WKGY", "yabc"}, clYellow, 255, 0},
    {"tolerance far above 255 cuts every pixel", {"WKGY"}, RGB(128, 0, 0), 100000, 0},
    {"tolerance at INT_MAX cuts every pixel", {"WKGY"}, clWhite, INT_MAX, 0},
    {"negative tolerance cuts nothing", {"YYY", "yWK"}, clYellow, -1, 6},
    {"tolerance at INT_MIN cuts nothing", {"YYY", "KWG"}, clBlack, INT_MIN, 6},
    {"250 with 10 gives 240..255", {"abcd", "WKYa"}, RGB(250, 0, 0), 10, 5},  // b, d, W, K, Y stay
    {"5 with 10 gives 0..15", {"KefK", "GWeK"}, RGB(5, 5, 5), 10, 3},          // f, G, W stay
    {"runs that touch both row ends", {"WWYWW", "YWWWY", "WYWYW"}, clYellow, 0, 10},
    {"one transparent pixel between two runs", {"WWWYWWW"}, clYellow, 0, 6},
    {"a single kept pixel", {"YYY", "YWY", "YYY"}, clYellow, 0, 1},
    {"one pixel wide and tall", {"W"}, clYellow, 0, 1},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TRegionCase; without it a failing case is printed as raw bytes.
void PrintTo(const TRegionCase& c, std::ostream* out) { *out << c.Name; }

class BitmapToRegionCases : public testing::TestWithParam<TRegionCase> {};

TEST_P(BitmapToRegionCases, RegionIsTheUnionOfThePixelsLeft) {
    const TRegionCase& c = GetParam();
    const unique_hbitmap bitmap = test::DrawBitmap(c.Rows, Palette);
    ASSERT_TRUE(bitmap);
    // The caller owns the returned region. A fully transparent picture must still give a handle,
    // to an empty region, which is why the next check holds for every row of the table.
    const unique_hrgn region(TUloImageForm::BitmapToRegion(bitmap.get(), c.Colour, c.Tolerance));
    ASSERT_TRUE(region) << c.Name;
    const COLORREF colour = ColorToRGB(c.Colour);
    const unique_hrgn expected =
        test::RegionOfPixels(bitmap.get(), [&](COLORREF pixel) { return !IsTransparent(pixel, colour, c.Tolerance); });
    EXPECT_TRUE(test::SameRegion(region.get(), expected.get())) << c.Name;
    EXPECT_EQ(test::RegionArea(region.get()), c.KeptPixels) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(Pictures, BitmapToRegionCases, testing::ValuesIn(RegionCases),
                         [](const testing::TestParamInfo<TRegionCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // each name must be unique. Spaces and dots are dropped, so two case
                             // names that differ only in those would clash.
                             std::string name;
                             for (const char* p = info.param.Name; *p; ++p)
                                 if (isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

TEST(BitmapToRegion, SystemColourIsResolvedToItsCurrentValue) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // Flipping the lowest bit of each channel gives a colour one step away from the face colour
    // under any theme, so tolerance 0 has to keep the middle pixel.
    const unique_hbitmap bitmap = test::DrawBitmap({"FWF"}, {{'F', face}, {'W', face ^ 0x010101}});
    const unique_hrgn region(TUloImageForm::BitmapToRegion(bitmap.get(), clBtnFace, 0));
    ASSERT_TRUE(region);
    const unique_hrgn middle(CreateRectRgn(1, 0, 2, 1));
    EXPECT_TRUE(test::SameRegion(region.get(), middle.get()));
}

// Every other pixel kept: 50 runs a row in a picture 99 pixels wide.
unique_hbitmap Stripes(int rows) {
    std::string row;
    // Even columns 0 to 98 are white, which makes 50, and the yellow ones between them stop
    // neighbouring runs from merging.
    for (int x = 0; x < 99; ++x) row += x % 2 ? 'Y' : 'W';
    return test::DrawBitmap(std::vector<std::string>(rows, row), Palette);
}

TEST(BitmapToRegion, RunsBeyondOneBatchAreAllKept) {
    for (const int rows : {40, 41, 100}) {  // 2000 runs (one full batch, then an empty one), 2050, 5000
        const unique_hbitmap bitmap = Stripes(rows);
        const unique_hrgn region(TUloImageForm::BitmapToRegion(bitmap.get(), clYellow, 0));
        ASSERT_TRUE(region) << rows;
        const unique_hrgn expected =
            test::RegionOfPixels(bitmap.get(), [](COLORREF pixel) { return pixel != RGB(255, 255, 0); });
        EXPECT_TRUE(test::SameRegion(region.get(), expected.get())) << rows;
        EXPECT_EQ(test::RegionArea(region.get()), 50LL * rows) << rows;
    }
}

TEST(BitmapToRegion, NoBitmapGivesNoRegion) {
    EXPECT_EQ(TUloImageForm::BitmapToRegion(nullptr, clYellow, 0), nullptr);
    // A live GDI handle of the wrong kind, so the null result cannot come from a null check alone.
    const unique_hgdiobj brush(CreateSolidBrush(RGB(1, 2, 3)));
    EXPECT_EQ(TUloImageForm::BitmapToRegion(reinterpret_cast<HBITMAP>(brush.get()), clYellow, 0), nullptr);
}

TEST(BitmapToRegion, LeavesNoGdiObjectBehind) {
    const unique_hbitmap bitmap = Stripes(41);
    {
        // Anything created once and then kept exists after this call, so it does not count as
        // growth below.
        const unique_hrgn warmUp(TUloImageForm::BitmapToRegion(bitmap.get(), clYellow, 0));
    }
    const long before = test::MeasureProcessResources().GdiObjects;
    // Repeating the call turns one lost object per call into a difference of 20.
    for (int i = 0; i < 20; ++i) {
        const unique_hrgn region(TUloImageForm::BitmapToRegion(bitmap.get(), clYellow, 0));
        ASSERT_TRUE(region);
    }
    EXPECT_EQ(test::MeasureProcessResources().GdiObjects, before);
}

TEST(ClampByte, KeepsBytesAndClampsTheRest) {
    // The extremes show that clamping comes before narrowing: INT64_MAX cut down to an int would
    // be -1 and end as 0 instead of 255.
    const struct {
        std::int64_t Value;
        int Expected;
    } cases[] = {{INT64_MIN, 0}, {-1, 0}, {0, 0}, {1, 1}, {254, 254}, {255, 255}, {256, 255}, {INT64_MAX, 255}};
    for (const auto& c : cases) EXPECT_EQ(ClampByte(c.Value), c.Expected) << c.Value;
}

}  // namespace
