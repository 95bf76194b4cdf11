// Shaping: BitmapToRegion against a per-pixel reference (GetPixel for every pixel and one
// CombineRgn per run) on the About picture and on 1000 x 1000 pictures.
#include <windows.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "benches.h"
#include "lib/ulo/ulo_image_form.h"
#include "platform/unique_handle.h"

namespace bench {
namespace {

using jex::unique_hbitmap;
using jex::unique_hdc;
using jex::unique_hrgn;

// Only the About picture is judged against this factor; the generated pictures leave the goal
// column empty.
constexpr double SpeedGoal = 50;
constexpr COLORREF Transparent = RGB(255, 255, 0);  // the About picture's clYellow
constexpr COLORREF Opaque = RGB(20, 40, 160);

// Owns its bitmap, so it can be moved but not copied. Bitmap is null when loading or drawing
// failed, and RunShapingBench tests that before it uses the rest. opaque stays empty for the About
// picture, which therefore cannot be drawn again at another height.
struct TShapedPicture {
    std::string Name;
    unique_hbitmap Bitmap;
    int Width = 0;
    int Height = 0;
    std::function<bool(int, int)> opaque;  // how a generated picture was drawn
};

TShapedPicture Generated(const std::string& name, int width, int height, const std::function<bool(int, int)>& opaque) {
    BITMAPINFO info = {};
    // The negative height makes the rows run top down, so row y in memory is row y of the picture.
    // At 32 bits a pixel a row has no padding, which is what lets y * width + x find the pixel.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    TShapedPicture picture{name, unique_hbitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0)), width,
                    height, opaque};
    if (!picture.Bitmap) return picture;
    auto* pixels = static_cast<DWORD*>(bits);
    // DIB words are 0x00RRGGBB, the reverse of COLORREF.
    auto word = [](COLORREF c) { return static_cast<DWORD>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c); };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[y * width + x] = word(opaque(x, y) ? Opaque : Transparent);
    GdiFlush();
    return picture;
}

// The size is read back from the loaded bitmap, and stays 0 x 0 if there is none.
TShapedPicture AboutPicture() {
    TShapedPicture picture{"About picture", jex::ulo::LoadBitmapResourceAsDib(GetModuleHandleA(nullptr), "ABOUTPICTURE"), 0,
                    0, {}};
    BITMAP info = {};
    if (picture.Bitmap && GetObjectA(picture.Bitmap.get(), sizeof info, &info)) {
        picture.Width = info.bmWidth;
        picture.Height = info.bmHeight;
    }
    return picture;
}

// The obvious way: every pixel through the device context, every run combined on its own.
// Stops after `budget` seconds and reports how many rows it finished.
unique_hrgn ReferenceRegion(const TShapedPicture& picture, double budget, int& rowsDone, long& runs) {
    const unique_hdc dc(CreateCompatibleDC(nullptr));
    // Declared after dc, so it is destroyed before it. GDI lets a bitmap be selected into only one
    // device context at a time.
    const jex::select_object_guard select(dc.get(), picture.Bitmap.get());
    // CombineRgn needs an existing region as its destination, so the union starts from an empty
    // one.
    unique_hrgn result(CreateRectRgn(0, 0, 0, 0));
    const double start = Now();
    rowsDone = 0;
    runs = 0;
    for (int y = 0; y < picture.Height; ++y) {
        int x = 0;
        while (x < picture.Width) {
            const int x0 = x;
            while (x < picture.Width && GetPixel(dc.get(), x, y) != Transparent) ++x;
            if (x > x0) {
                // A run covers x0 up to but not including x. In a row of five pixels with only the
                // third transparent, the runs are 0 to 2 and 3 to 5.
                const unique_hrgn run(CreateRectRgn(x0, y, x, y + 1));
                CombineRgn(result.get(), result.get(), run.get(), RGN_OR);
                ++runs;
            }
            // Steps over the transparent pixel that ended the run; without it the loop would stay
            // there forever.
            ++x;
        }
        rowsDone = y + 1;
        // Looked at only after a whole row, so the rows counted are complete and a picture with
        // rows gets at least one, however small the budget.
        if (Now() - start > budget) break;
    }
    return result;
}

// The caller owns the returned region; both uses below put it into a unique_hrgn.
HRGN Shape(const TShapedPicture& picture) {
    return jex::ulo::TUloImageForm::BitmapToRegion(picture.Bitmap.get(), static_cast<jex::ulo::TColor>(Transparent), 0);
}

}  // namespace

void RunShapingBench(const TOptions& options) {
    // The fixed seed gives the same noise picture in each run of the bench, so results can be
    // compared.
    std::mt19937 random(7);
    std::vector<TShapedPicture> pictures;
    // Must stay the first entry: the goal is given to the picture at the front of the list.
    pictures.push_back(AboutPicture());
    const int side = options.Quick ? 300 : 1000;
    const std::string size = std::to_string(side) + " x " + std::to_string(side);
    pictures.push_back(Generated("solid " + size, side, side, [](int, int) { return true; }));
    pictures.push_back(Generated("stripes " + size + " (10 px)", side, side, [](int x, int) { return x / 10 % 2 == 0; }));
    // The noise picture's opaque keeps a reference to this, and is called again when the picture
    // is redrawn with fewer rows, so it must live and stay unchanged until the loop over the
    // pictures ends.
    std::vector<char> noise(static_cast<size_t>(side) * side);
    for (char& pixel : noise) pixel = static_cast<char>(random() & 1);
    pictures.push_back(Generated("noise " + size, side, side,
                                 [&](int x, int y) { return noise[static_cast<size_t>(y) * side + x] != 0; }));

    TTable table("Shaping: BitmapToRegion against GetPixel + CombineRgn per run (goal: 50 x on the About picture)",
                {"picture", "pixels", "runs", "BitmapToRegion us", "us per 1000 runs", "ns per pixel", "reference us",
                 "speed-up", "same region", "goal"});
    const double budget = options.Quick ? 2 : 20;
    for (const TShapedPicture& picture : pictures) {
        if (!picture.Bitmap) {
            table.AddRow({picture.Name, "-", "-", "not loaded"});
            continue;
        }
        std::vector<double> times;
        unique_hrgn shaped;
        for (int i = 0; i < (options.Quick ? 3 : options.Rounds); ++i) {
            // A new, empty handle each time, so the timed call frees no earlier region; the last
            // one is kept for the comparison.
            unique_hrgn region;
            times.push_back(TimeOnce([&] { region.reset(Shape(picture)); }));
            shaped = std::move(region);
        }
        const double shapeTime = Median(times);

        // The reference is slow enough that noise between runs does not matter; one run, and a
        // picture it cannot finish in the budget is compared row for row on what it did.
        int rows = 0;
        long runs = 0;
        unique_hrgn reference;
        const double referenceTime = TimeOnce([&] { reference.reset(ReferenceRegion(picture, budget, rows, runs).release()); });
        const bool complete = rows == picture.Height;
        double comparable = shapeTime;
        std::string same = "-";
        if (complete) {
            // Compared only when the reference finished: a region of the first rows would differ
            // from that of the whole picture.
            same = EqualRgn(shaped.get(), reference.get()) ? "yes" : "NO";
        } else if (picture.opaque) {
            // Time of BitmapToRegion on the rows the reference finished, for a fair ratio.
            const TShapedPicture part = Generated("", picture.Width, rows, picture.opaque);
            // If the reference did 250 of 1000 rows in 20 s and BitmapToRegion takes 2 ms for
            // those 250, the speed-up is 20 / 0.002 = 10000.
            std::vector<double> partTimes;
            for (int i = 0; i < 3; ++i) partTimes.push_back(TimeOnce([&] { unique_hrgn r(Shape(part)); }));
            comparable = Median(partTimes);
        }
        const long long pixels = static_cast<long long>(picture.Width) * picture.Height;
        // Runs of the whole picture, from the region the module made.
        long totalRuns = complete ? runs : -1;
        // The call without a buffer returns the size needed. If either call fails, totalRuns stays
        // -1 and the time per 1000 runs is shown as a dash.
        if (DWORD bytes = GetRegionData(shaped.get(), 0, nullptr); bytes && !complete) {
            std::vector<char> data(bytes);
            if (GetRegionData(shaped.get(), bytes, reinterpret_cast<RGNDATA*>(data.data())))
                totalRuns = static_cast<long>(reinterpret_cast<RGNDATA*>(data.data())->rdh.nCount);
        }
        const double speedUp = comparable > 0 ? referenceTime / comparable : 0;
        // Compares addresses, so the loop must go on taking its pictures by reference.
        const bool about = &picture == &pictures.front();
        // Times are in seconds: 5 ms for 500000 runs and 1000000 pixels gives 10.0 us per 1000
        // runs and 5.00 ns per pixel.
        table.AddRow({picture.Name, std::to_string(pixels), std::to_string(totalRuns), Micros(shapeTime),
                      totalRuns > 0 ? Fixed(shapeTime * 1e6 / totalRuns * 1000, 1) : "-",
                      Fixed(shapeTime * 1e9 / static_cast<double>(pixels), 2),
                      complete ? Micros(referenceTime)
                               : Micros(referenceTime) + " (" + std::to_string(rows) + " rows)",
                      Fixed(speedUp, 1) + " x", same, about ? (speedUp >= SpeedGoal ? "met" : "MISSED") : ""});
    }
    table.Print();
}

}  // namespace bench
