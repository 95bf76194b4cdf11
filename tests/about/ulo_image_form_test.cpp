/*
 * Checks how TUloImageForm shapes the form that hosts it: frame, size, window region, child
 * positions and dragging by the mouse. The fixture builds a form with an image and a second
 * control but leaves Loaded() to each test, because before that call a picture changes only the
 * control's own size. After it, assigning or clearing a picture reshapes the form at once, while a
 * changed TransparentColor waits for UpdateShape(). Expected regions are built from the same
 * character pictures and compared with the region the window reports.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <vector>

#include "lib/ulo/ulo_image_form.h"
#include "support/pixel_region.h"

using namespace jex;
using namespace jex::ulo;

namespace {

// The numbered colours differ from each other in every channel, and their own channels differ too,
// so reading the wrong pixel or swapping red and blue both show up.
const std::map<char, COLORREF> Palette = {
    {'Y', RGB(255, 255, 0)}, {'W', RGB(255, 255, 255)}, {'K', RGB(0, 0, 0)},
    {'1', RGB(10, 20, 30)},  {'2', RGB(40, 50, 60)},    {'3', RGB(70, 80, 90)},
    {'4', RGB(100, 110, 120)}, {'5', RGB(130, 140, 150)},
};

// The corners and the middle of a 3 x 3 picture each have their own colour.
const std::vector<std::string> Marked = {"1W2", "W5W", "3W4"};
// A shape with a see-through yellow border.
const std::vector<std::string> Shape = {"YYWY", "YWWW", "KWWY"};

// Measures the whole window, frame included, so it equals the picture's size only once the frame
// is gone.
SIZE WindowSize(HWND window) {
    RECT bounds;
    GetWindowRect(window, &bounds);
    return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

// The region starts at (0, 0), so it matches a window region only when the picture sits in the
// window's top left corner. The bitmap can go at the end, since the region does not refer to it.
unique_hrgn ShapeOf(const std::vector<std::string>& rows, COLORREF cut) {
    const unique_hbitmap bitmap = test::DrawBitmap(rows, Palette);
    return test::RegionOfPixels(bitmap.get(), [cut](COLORREF pixel) { return pixel != cut; });
}

// A form with a shaped picture at (10, 5) and another control beside it, not yet loaded.
class ShapedForm : public testing::Test {
protected:
    void SetUp() override {
        // AutoSize replaces the 50 x 50 with the picture's size; the offset (10, 5) is what
        // loading has to take away from every child.
        image_.SetBounds(10, 5, 50, 50);
        image_.AutoSize = true;
        image_.TransparentColor = clYellow;
        // With arColor the colour set above is used as it is; the pixel modes overwrite it.
        image_.AutoRender = arColor;
        other_.SetBounds(30, 40, 8, 6);
    }

    // release() gives up the handle, so the bitmap is not deleted here once the picture has it.
    void SetPicture(const std::vector<std::string>& rows) { image_.Picture.AssignBitmap(test::DrawBitmap(rows, Palette).release()); }

    // Must stay the first member: the two references below are initialised by calling Add on it.
    TForm form_;
    TUloImageForm& image_ = form_.Add<TUloImageForm>();
    TControl& other_ = form_.Add<TControl>();
};

TEST_F(ShapedForm, PictureBeforeLoadingShapesNothing) {
    SetPicture(Shape);
    EXPECT_FALSE(image_.HasHostForm());
    EXPECT_EQ(image_.Width(), 4);  // the size still follows the picture
    EXPECT_FALSE(test::WindowRegion(form_.Handle()));
    EXPECT_TRUE(GetWindowLongA(form_.Handle(), GWL_STYLE) & WS_CAPTION);
}

TEST_F(ShapedForm, LoadingCutsTheFormToThePictureAndMovesEveryChild) {
    SetPicture(Shape);
    image_.Loaded();
    EXPECT_TRUE(image_.HasHostForm());
    EXPECT_EQ(image_.HostForm(), &form_);
    EXPECT_EQ(GetWindowLongA(form_.Handle(), GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0);
    const RECT imageBounds = test::BoundsInParent(image_.Handle());
    const RECT otherBounds = test::BoundsInParent(other_.Handle());
    EXPECT_EQ(imageBounds.left, 0);
    EXPECT_EQ(imageBounds.top, 0);
    // The image moves from (10, 5) to (0, 0), so this control moves from (30, 40) to (20, 35) and
    // keeps its width.
    EXPECT_EQ(otherBounds.left, 20);
    EXPECT_EQ(otherBounds.top, 35);
    EXPECT_EQ(otherBounds.right - otherBounds.left, 8);
    const SIZE size = WindowSize(form_.Handle());
    EXPECT_EQ(size.cx, 4);
    EXPECT_EQ(size.cy, 3);
    const unique_hrgn region = test::WindowRegion(form_.Handle());
    // The picture keeps 1 + 3 + 3 = 7 pixels. The other control lies outside the 4 x 3 picture and
    // adds nothing while SolidControls is off.
    const unique_hrgn expected = ShapeOf(Shape, RGB(255, 255, 0));
    EXPECT_TRUE(test::SameRegion(region.get(), expected.get()));
}

TEST_F(ShapedForm, SolidControlsStayWholeRectangles) {
    image_.SolidControls = true;
    SetPicture(Shape);
    image_.Loaded();
    const unique_hrgn region = test::WindowRegion(form_.Handle());
    const unique_hrgn expected = ShapeOf(Shape, RGB(255, 255, 0));
    // The other control's 8 x 6 rectangle at its moved position (20, 35); the right and bottom
    // edges are exclusive.
    const unique_hrgn solid(CreateRectRgn(20, 35, 28, 41));
    CombineRgn(expected.get(), expected.get(), solid.get(), RGN_OR);
    EXPECT_TRUE(test::SameRegion(region.get(), expected.get()));
}

TEST_F(ShapedForm, PropertyChangesWaitForTheNextShaping) {
    SetPicture(Shape);
    image_.Loaded();
    image_.TransparentColor = clWhite;
    const unique_hrgn unchanged = test::WindowRegion(form_.Handle());
    const unique_hrgn yellowCut = ShapeOf(Shape, RGB(255, 255, 0));
    EXPECT_TRUE(test::SameRegion(unchanged.get(), yellowCut.get()));
    image_.UpdateShape();
    const unique_hrgn changed = test::WindowRegion(form_.Handle());
    const unique_hrgn whiteCut = ShapeOf(Shape, RGB(255, 255, 255));
    EXPECT_TRUE(test::SameRegion(changed.get(), whiteCut.get()));
}

TEST_F(ShapedForm, PixelModesTakeTheColourOfTheirPixel) {
    const struct {
        TAutoRender Mode;
        COLORREF Colour;
        int X, Y;
    } cases[] = {{arTopLeft, RGB(10, 20, 30), 0, 0},      {arTopRight, RGB(40, 50, 60), 2, 0},
                 {arBottomLeft, RGB(70, 80, 90), 0, 2},   {arBottomRight, RGB(100, 110, 120), 2, 2},
                 {arCenter, RGB(130, 140, 150), 1, 1}};
    // Loaded once, without a picture; each SetPicture in the loop then has to reshape the form by
    // itself.
    image_.Loaded();
    for (const auto& c : cases) {
        // The mode has to be set before the picture, since it is the assignment that reads the
        // pixel.
        image_.AutoRender = c.Mode;
        SetPicture(Marked);
        EXPECT_EQ(image_.TransparentColor, static_cast<TColor>(c.Colour)) << c.Mode;
        const unique_hrgn region = test::WindowRegion(form_.Handle());
        const unique_hrgn full(CreateRectRgn(0, 0, 3, 3));
        const unique_hrgn pixel(CreateRectRgn(c.X, c.Y, c.X + 1, c.Y + 1));
        // Each numbered colour occurs once in Marked, so the expected shape is the full 3 x 3
        // square less one pixel.
        CombineRgn(full.get(), full.get(), pixel.get(), RGN_DIFF);
        EXPECT_TRUE(test::SameRegion(region.get(), full.get())) << c.Mode;
    }
}

TEST_F(ShapedForm, AnIconIsCutToTheControlsBounds) {
    image_.AutoRender = arTopLeft;
    // An arbitrary colour that must survive: with an icon, arTopLeft leaves TransparentColor
    // alone.
    image_.TransparentColor = 0x123456;
    image_.Loaded();
    // LoadIconA returns a shared icon that must not be destroyed, so the picture is given a copy.
    image_.Picture.AssignIcon(CopyIcon(LoadIconA(nullptr, IDI_APPLICATION)));
    EXPECT_EQ(image_.TransparentColor, 0x123456);
    // With a width of zero the comparison below could pass on two empty regions.
    ASSERT_GT(image_.Width(), 0);
    const unique_hrgn region = test::WindowRegion(form_.Handle());
    const unique_hrgn bounds(CreateRectRgn(0, 0, image_.Width(), image_.Height()));
    EXPECT_TRUE(test::SameRegion(region.get(), bounds.get()));
}

TEST_F(ShapedForm, ClearingThePictureLeavesAnEmptyFormOfNoSize) {
    SetPicture(Shape);
    image_.Loaded();
    image_.Picture.Clear();
    EXPECT_EQ(image_.Width(), 0);
    EXPECT_EQ(image_.Height(), 0);
    const SIZE size = WindowSize(form_.Handle());
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, 0);
    const unique_hrgn region = test::WindowRegion(form_.Handle());
    // A window without a region would be drawn whole, so the form must have one that is empty.
    ASSERT_TRUE(region);
    RECT box;
    EXPECT_EQ(GetRgnBox(region.get(), &box), NULLREGION);
}

// Records the system commands the form is sent, and keeps them from starting a move loop.
struct TSysCommandRecorder {
    // Static because a window procedure gets no object pointer; only one recorder may therefore be
    // active at a time.
    static inline std::vector<WPARAM> Commands;
    static inline WNDPROC Original = nullptr;
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_SYSCOMMAND) {
            Commands.push_back(wParam);
            // Passing the command on would start the system's modal move loop, and SendMessageA
            // would not return until it ended.
            return 0;
        }
        // The value SetWindowLongPtrA returned may be a special handle instead of a plain address,
        // so it must go through CallWindowProcA.
        return CallWindowProcA(Original, window, message, wParam, lParam);
    }
    explicit TSysCommandRecorder(HWND window) : window_(window) {
        Commands.clear();
        Original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure)));
    }
    // The window must still exist here. In the test below the recorder is declared after the host,
    // so it is destroyed first.
    ~TSysCommandRecorder() { SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Original)); }
    HWND window_;
};

TEST_F(ShapedForm, PressWithMoveFormDragsTheLoadedForm) {
    const struct {
        bool MoveForm;
        bool Loaded;
        bool Drags;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const auto& c : cases) {
        // A fresh form for each case, as loading one cannot be undone for the case that needs it
        // unloaded.
        TForm host;
        auto& control = host.Add<TUloImageForm>();
        control.SetBounds(0, 0, 20, 20);
        control.MoveForm = c.MoveForm;
        if (c.Loaded) control.Loaded();
        int clicks = 0;
        control.OnClick = [&clicks] { ++clicks; };
        const TSysCommandRecorder recorder(host.Handle());
        SendMessageA(control.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        SendMessageA(control.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        if (c.Drags) {
            // The whole value is compared, including the low four bits that Windows uses
            // internally: 0xF010 + 1 is 0xF011.
            EXPECT_EQ(TSysCommandRecorder::Commands, std::vector<WPARAM>{SC_MOVE + 1});
            // A press that became a drag must not count as a click as well, even though the
            // button-up message still arrives.
            EXPECT_EQ(clicks, 0);
        } else {
            EXPECT_TRUE(TSysCommandRecorder::Commands.empty()) << c.MoveForm << c.Loaded;
            EXPECT_EQ(clicks, 1) << c.MoveForm << c.Loaded;
        }
    }
}

}  // namespace
