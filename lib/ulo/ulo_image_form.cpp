#include "lib/ulo/ulo_image_form.h"

#include <utility>

namespace jex::ulo {
namespace {

constexpr DWORD RectGrowth = 100;
constexpr DWORD RectsPerRegion = 2000;

// RGNDATA in movable global memory, locked while rectangles are added, grown 100 at a time.
class TRectBuffer {
public:
    TRectBuffer() noexcept : memory_(GlobalAlloc(GMEM_MOVEABLE, SizeFor(RectGrowth))) {
        if (memory_) data_ = static_cast<RGNDATA*>(GlobalLock(memory_.get()));
        if (!data_) return;
        capacity_ = RectGrowth;
        data_->rdh.dwSize = sizeof(RGNDATAHEADER);
        data_->rdh.iType = RDH_RECTANGLES;
        data_->rdh.nRgnSize = 0;
        Empty();
    }
    ~TRectBuffer() {
        if (data_) GlobalUnlock(memory_.get());
    }
    TRectBuffer(const TRectBuffer&) = delete;
    TRectBuffer& operator=(const TRectBuffer&) = delete;

    bool usable() const noexcept { return data_ != nullptr; }
    DWORD count() const noexcept { return data_->rdh.nCount; }

    bool Add(const RECT& rect) noexcept {
        if (data_->rdh.nCount == capacity_ && !Grow()) return false;
        Rects(data_)[data_->rdh.nCount++] = rect;
        RECT& bound = data_->rdh.rcBound;
        if (rect.left < bound.left) bound.left = rect.left;
        if (rect.top < bound.top) bound.top = rect.top;
        if (rect.right > bound.right) bound.right = rect.right;
        if (rect.bottom > bound.bottom) bound.bottom = rect.bottom;
        return true;
    }

    // The rectangles so far as a region; the buffer starts over with the same capacity.
    HRGN Flush() noexcept {
        HRGN region = ExtCreateRegion(nullptr, SizeFor(capacity_), data_);
        Empty();
        return region;
    }

private:
    static RECT* Rects(RGNDATA* data) noexcept { return reinterpret_cast<RECT*>(data->Buffer); }
    static DWORD SizeFor(DWORD capacity) noexcept { return sizeof(RGNDATAHEADER) + sizeof(RECT) * capacity; }

    void Empty() noexcept {
        data_->rdh.nCount = 0;
        data_->rdh.rcBound = {MAXLONG, MAXLONG, 0, 0};
    }

    bool Grow() noexcept {
        GlobalUnlock(memory_.get());
        data_ = nullptr;
        HGLOBAL grown = GlobalReAlloc(memory_.get(), SizeFor(capacity_ + RectGrowth), GMEM_MOVEABLE);
        if (grown) {
            capacity_ += RectGrowth;
            if (grown != memory_.get()) {
                (void)memory_.release();  // GlobalReAlloc freed the old block
                memory_.reset(grown);
            }
        }
        // On failure the old block is still whole and is locked again for the destructor.
        data_ = static_cast<RGNDATA*>(GlobalLock(memory_.get()));
        return grown && data_;
    }

    unique_hglobal memory_;
    RGNDATA* data_ = nullptr;
    DWORD capacity_ = 0;
};

// Batch regions merged as a binary counter carries: two partial results are joined only when
// they hold the same number of batches, so every OR joins regions of like size and the
// merging stays linear in the runs. OR-ing each batch into one growing result instead costs
// the square of the picture's runs.
class TRegionMerger {
public:
    bool Add(unique_hrgn batch) noexcept {
        if (!batch || (depth_ == MaxDepth && !Collapse())) return false;
        levels_[depth_++] = {std::move(batch), 1};
        while (depth_ >= 2 && levels_[depth_ - 1].Batches == levels_[depth_ - 2].Batches) {
            if (!MergeTop()) return false;
        }
        return true;
    }

    unique_hrgn Finish() noexcept {
        if (!Collapse()) return {};
        return depth_ ? std::move(levels_[0].Region) : unique_hrgn();
    }

private:
    struct TLevel {
        unique_hrgn Region;
        std::uint32_t Batches = 0;
    };
    // A binary counter of 32 bits: more than 2^32 batches cannot be held in memory.
    static constexpr int MaxDepth = 33;

    // Joins the top two partial results into the lower one.
    bool MergeTop() noexcept {
        TLevel& top = levels_[depth_ - 1];
        TLevel& below = levels_[depth_ - 2];
        if (CombineRgn(below.Region.get(), below.Region.get(), top.Region.get(), RGN_OR) == ERROR) return false;
        below.Batches += top.Batches;
        top = {};
        --depth_;
        return true;
    }

    bool Collapse() noexcept {
        while (depth_ >= 2) {
            if (!MergeTop()) return false;
        }
        return true;
    }

    TLevel levels_[MaxDepth];
    int depth_ = 0;
};

// The colours within the tolerance: per channel an inclusive range, kept as its low end and
// its width so that one unsigned comparison tests a channel.
class TTransparentRange {
public:
    TTransparentRange(COLORREF colour, int tolerance) noexcept {
        const std::uint32_t channels[] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
        for (int i = 0; i < 3; ++i) {
            const std::uint8_t low = ClampByte(channels[i] - std::int64_t{tolerance});
            const std::uint8_t high = ClampByte(channels[i] + std::int64_t{tolerance});
            if (low > high) empty_ = true;
            low_[i] = low;
            span_[i] = static_cast<std::uint32_t>(high - low);
        }
    }

    bool empty() const noexcept { return empty_; }

    // A DIB word holds blue in its low byte, then green, then red; the top byte is ignored.
    bool Contains(std::uint32_t pixel) const noexcept {
        return (pixel & 0xFF) - low_[0] <= span_[0] && ((pixel >> 8) & 0xFF) - low_[1] <= span_[1] &&
               ((pixel >> 16) & 0xFF) - low_[2] <= span_[2];
    }

private:
    std::uint32_t low_[3] = {};
    std::uint32_t span_[3] = {};
    bool empty_ = false;
};

// Every maximal run of pixels that are not transparent, row by row from the top, becomes a
// rectangle one pixel high; full batches go to the merger as regions.
template <typename IsTransparent>
bool ScanRuns(const std::uint8_t* topRow, LONG stride, int width, int height, IsTransparent transparent,
              TRectBuffer& buffer, TRegionMerger& merger) noexcept {
    const std::uint8_t* row = topRow;
    for (int y = 0; y < height; ++y, row -= stride) {
        const auto* const first = reinterpret_cast<const std::uint32_t*>(row);
        const auto* const end = first + width;
        for (const std::uint32_t* pixel = first; pixel < end;) {
            while (pixel < end && transparent(*pixel)) ++pixel;
            if (pixel == end) break;
            const std::uint32_t* const start = pixel;
            while (pixel < end && !transparent(*pixel)) ++pixel;
            if (!buffer.Add({static_cast<LONG>(start - first), y, static_cast<LONG>(pixel - first), y + 1})) return false;
            if (buffer.count() == RectsPerRegion && !merger.Add(unique_hrgn(buffer.Flush()))) return false;
        }
    }
    return true;
}

}  // namespace

std::uint8_t ClampByte(std::int64_t value) noexcept {
    if (value < 0) return 0;
    if (value > 255) return 255;
    return static_cast<std::uint8_t>(value);
}

HRGN TUloImageForm::BitmapToRegion(HBITMAP bitmap, TColor transparentColor, int tolerance) noexcept {
    if (!bitmap) return nullptr;
    BITMAP picture = {};
    if (GetObjectA(bitmap, sizeof(picture), &picture) != sizeof(picture)) return nullptr;
    const int width = picture.bmWidth;
    const int height = picture.bmHeight < 0 ? -picture.bmHeight : picture.bmHeight;

    const unique_hdc dibDc(CreateCompatibleDC(nullptr));
    if (!dibDc) return nullptr;
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = height;  // positive: rows stored bottom-up
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const unique_hbitmap dib(CreateDIBSection(dibDc.get(), &format, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib) return nullptr;
    const select_object_guard selectDib(dibDc.get(), dib.get());
    BITMAP dibInfo = {};
    if (!selectDib.selected() || GetObjectA(dib.get(), sizeof(dibInfo), &dibInfo) != sizeof(dibInfo) || !dibInfo.bmBits)
        return nullptr;
    const LONG stride = (dibInfo.bmWidthBytes + 3) & ~3;

    const unique_hdc pictureDc(CreateCompatibleDC(dibDc.get()));
    if (!pictureDc) return nullptr;
    const select_object_guard selectPicture(pictureDc.get(), bitmap);
    // A bitmap selected elsewhere (or not a bitmap at all) would give a black copy.
    if (!selectPicture.selected()) return nullptr;
    BitBlt(dibDc.get(), 0, 0, width, height, pictureDc.get(), 0, 0, SRCCOPY);
    GdiFlush();

    TRectBuffer buffer;
    if (!buffer.usable()) return nullptr;

    const TTransparentRange range(ColorToRGB(transparentColor), tolerance);
    const auto* topRow = static_cast<const std::uint8_t*>(dibInfo.bmBits) + static_cast<std::ptrdiff_t>(height - 1) * stride;
    TRegionMerger merger;
    bool scanned;
    if (range.empty()) {
        scanned = ScanRuns(topRow, stride, width, height, [](std::uint32_t) { return false; }, buffer, merger);
    } else {
        scanned = ScanRuns(topRow, stride, width, height, [&range](std::uint32_t pixel) { return range.Contains(pixel); },
                           buffer, merger);
    }
    // The last batch goes in even when it is empty: an empty region, not null, for no runs.
    if (!scanned || !merger.Add(unique_hrgn(buffer.Flush()))) return nullptr;
    return merger.Finish().release();
}

TUloImageForm::TUloImageForm(TForm& parent) : TImage(parent) {
    // Replaces the image's own handler: from here on a picture change runs ours alone.
    Picture.OnChange = [this] { PictureChanged(); };
}

void TUloImageForm::Loaded() {
    TImage::Loaded();
    hostForm_ = &Parent();
    hasHostForm_ = true;
    PictureChanged();
}

void TUloImageForm::PictureChanged() {
    if (AutoSize) SetBounds(Left(), Top(), Picture.Width(), Picture.Height());
    Invalidate();
    const int right = Width() - 1;
    const int bottom = Height() - 1;
    switch (AutoRender) {
        case arNone: break;
        case arColor: UpdateShape(); break;
        case arTopLeft: ShapeByPixel(0, 0); break;
        case arTopRight: ShapeByPixel(right, 0); break;
        case arBottomLeft: ShapeByPixel(0, bottom); break;
        case arBottomRight: ShapeByPixel(right, bottom); break;
        case arCenter: ShapeByPixel(Width() / 2, Height() / 2); break;
    }
}

void TUloImageForm::ShapeByPixel(int x, int y) {
    TColor colour;
    if (Picture.GraphicKind() == TPicture::TGraphicKind::gkBitmap && Picture.Pixel(x, y, colour))
        TransparentColor = colour;
    UpdateShape();
}

void TUloImageForm::UpdateShape() {
    if (!hasHostForm_) return;
    TForm& form = *hostForm_;
    form.SetBorderStyle(bsNone);

    const int dx = Left();
    const int dy = Top();
    if (dx != 0 || dy != 0) {
        for (const auto& child : form.Controls())
            child->SetBounds(child->Left() - dx, child->Top() - dy, child->Width(), child->Height());
    }

    unique_hrgn region;
    if (Picture.GraphicKind() == TPicture::TGraphicKind::gkBitmap)
        region.reset(BitmapToRegion(Picture.Bitmap(), TransparentColor, Tolerance));
    else
        region.reset(CreateRectRgn(Left(), Top(), Left() + Width(), Top() + Height()));

    if (SolidControls && region) {
        for (const auto& child : form.Controls()) {
            if (child.get() == this) continue;
            const RECT bounds = child->BoundsRect();
            const unique_hrgn solid(CreateRectRgnIndirect(&bounds));
            if (solid) CombineRgn(region.get(), region.get(), solid.get(), RGN_OR);
        }
    }

    // A region passed to SetWindowRgn belongs to the system, unless the call fails.
    if (unique_hrgn empty(CreateRectRgn(0, 0, 0, 0)); empty && SetWindowRgn(form.Handle(), empty.get(), TRUE))
        (void)empty.release();
    if (SetWindowRgn(form.Handle(), region.get(), TRUE)) (void)region.release();

    const RECT bounds = form.BoundsRect();
    form.SetBounds(bounds.left, bounds.top, Width(), Height());
}

LRESULT TUloImageForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN && MoveForm && hasHostForm_) {
        // SC_MOVE + 1: the system's move loop, the form following the mouse until release.
        ReleaseCapture();
        SendMessageA(hostForm_->Handle(), WM_SYSCOMMAND, SC_MOVE + 1, 0);
        return 0;
    }
    return TImage::HandleMessage(message, wParam, lParam);
}

}  // namespace jex::ulo
