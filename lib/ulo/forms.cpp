/*
 * Puts C++ objects behind Win32 windows and draws the controls without help from the system. Each
 * window keeps a pointer to its object in its user data, and one shared window procedure hands
 * messages to that object's HandleMessage. Painting goes back to front: a control asks the form
 * for its background, and the form fills in its colour and has the earlier controls that overlap
 * paint themselves into the same device context. Closing is a request: in a modal run it is
 * recorded, then decided by OnClose between messages. The form must exist before its controls, and
 * the window classes are given back after the windows are gone.
 */
#include "lib/ulo/forms.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

namespace jex::ulo {
namespace {

// WS_CLIPCHILDREN keeps the form's own erasing off its controls, which paint their own background.
DWORD StyleFor(TBorderStyle style) noexcept {
    return style == bsNone ? WS_POPUP | WS_CLIPCHILDREN : WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
}

DWORD ExStyleFor(TBorderStyle style) noexcept { return style == bsNone ? 0 : WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE; }

// The bits SetBorderStyle clears before it adds a new frame. They leave others, such as
// WS_VISIBLE, as they are; WS_CLIPCHILDREN can stay out because both results of StyleFor contain
// it.
constexpr DWORD FrameStyles = WS_POPUP | WS_OVERLAPPEDWINDOW;
constexpr DWORD FrameExStyles = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
// Shared by measuring and painting: if the two differed, a label sized by one would cut the text
// drawn by the other. DT_NOPREFIX shows an ampersand as it is.
constexpr UINT LabelTextFormat = DT_LEFT | DT_EXPANDTABS | DT_NOPREFIX;

// How far right the text's pixels reach when drawn from 0, which can be past its advance:
// Wine draws Tahoma's "0" at 8 points a pixel wider than its advance.
int InkWidth(HFONT font, const char* text, const RECT& extent) {
    // A text measured as 40 by 13 gets a canvas 53 pixels wide.
    const int width = extent.right + extent.bottom;  // room for any overhang
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first in memory, and 32-bit rows need no padding, so
    // pixel (x, y) is at y * width + x.
    info.bmiHeader.biHeight = -extent.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const unique_hbitmap canvas(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const unique_hdc dc(CreateCompatibleDC(nullptr));
    // Without a canvas to look at, the measured advance is the answer.
    if (!canvas || !dc || !bits || width <= 0 || extent.bottom <= 0) return extent.right;
    const select_object_guard selectCanvas(dc.get(), canvas.get());
    const select_object_guard selectFont(dc.get(), font);
    // On white, a pixel of another colour is ink, smoothed edges included. The scan masks off the
    // top byte, which holds no colour.
    std::fill_n(static_cast<DWORD*>(bits), static_cast<std::size_t>(width) * extent.bottom, 0x00FFFFFF);
    SetBkMode(dc.get(), TRANSPARENT);
    SetTextColor(dc.get(), RGB(0, 0, 0));
    RECT area = {0, 0, width, extent.bottom};
    DrawTextA(dc.get(), text, -1, &area, LabelTextFormat);
    // GDI may still hold the drawing in its batch; the pixels are read straight from memory, so it
    // must be finished first.
    GdiFlush();
    const auto* pixels = static_cast<const DWORD*>(bits);
    int ink = 0;
    // Each row is read from the right and only as far as the widest ink so far: once a row has ink
    // at column 41, ink is 42 and later rows stop at column 42.
    for (int y = 0; y < extent.bottom; ++y)
        for (int x = width - 1; x >= ink; --x)
            if ((pixels[static_cast<std::size_t>(y) * width + x] & 0x00FFFFFF) != 0x00FFFFFF) {
                ink = x + 1;
                break;
            }
    return ink;
}

}  // namespace

// Some messages come before WM_NCCREATE has stored the object, and these get the default handling.
LRESULT CALLBACK TWindowObject::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (message == WM_NCCREATE) {
        // Both creators pass the pointer cast to TWindowObject*, since a void* must be cast back
        // to the very type it came from.
        auto* object = static_cast<TWindowObject*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
        // Set before CreateWindowExA returns, so messages sent during creation already find the
        // handle. The constructors test this member instead of the call's result.
        object->handle_ = window;
    }
    auto* object = reinterpret_cast<TWindowObject*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!object) return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // This is a window's last message. Clearing both links means the object gets nothing more,
        // and its destructor does not destroy the window a second time.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        object->handle_ = nullptr;
        return DefWindowProcA(window, message, wParam, lParam);
    }
    try {
        return object->HandleMessage(message, wParam, lParam);
    } catch (...) {
        // Nothing may unwind into the system's message dispatch.
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Looks the module up by an address inside it, so the answer is right in a DLL as well as in a
// program. The reference count is unchanged, so callers have nothing to release.
HINSTANCE CodeModule() noexcept {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&CodeModule), &module);
    return module;
}

unique_hfont TFont::Create() const {
    return unique_hfont(CreateFontA(Height, 0, 0, 0, (Style & fsBold) ? FW_BOLD : FW_NORMAL, FALSE,
                                    (Style & fsUnderline) != 0, FALSE, static_cast<DWORD>(Charset),
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                    Name));
}

// --- TControl ---

TControl::TControl(TForm& parent) : parent_(parent) {
    // The window starts with no size; SetBounds gives it one. Messages sent during this call reach
    // TControl's own HandleMessage, because the derived part of the object does not exist yet.
    CreateWindowExA(0, ControlClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent.Handle(),
                    nullptr, CodeModule(), static_cast<TWindowObject*>(this));
    if (!handle_) throw EFormError("control window not created");
    // New children go below their siblings; a later control must paint over an earlier one.
    SetWindowPos(handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

TControl::~TControl() {
    if (handle_) DestroyWindow(handle_);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    // The stored bounds are what PaintBackground and the hit order of painting work from, so they
    // are updated before the move triggers a repaint.
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (handle_) MoveWindow(handle_, left, top, width, height, TRUE);
}

void TControl::Paint(HDC dc) { parent_.PaintBackground(dc, *this); }

void TControl::Invalidate() const {
    if (handle_) InvalidateRect(handle_, nullptr, TRUE);
}

// Hint and ShowHint are read here, so they must be set before the form's Loaded runs.
void TControl::Loaded() {
    if (ShowHint && Hint && *Hint) parent_.AddHint(*this);
}

LRESULT TControl::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            // BeginPaint also marks the area as painted; without it the system would keep sending
            // WM_PAINT.
            if (HDC dc = BeginPaint(handle_, &paint)) {
                Paint(dc);
                EndPaint(handle_, &paint);
            }
            return 0;
        }
        // Paint draws the background too, so a separate erase would only flicker.
        case WM_ERASEBKGND:
            return 1;
        case WM_SETCURSOR:
            if (Cursor == crHandPoint && LOWORD(lParam) == HTCLIENT) {
                SetCursor(LoadCursorA(nullptr, IDC_HAND));
                return TRUE;
            }
            break;
        case WM_MOUSEMOVE:
            if (OnMouseMove) OnMouseMove();
            return 0;
        case WM_LBUTTONDOWN:
            pressed_ = true;
            // With the capture, the release arrives here even when the pointer has left the
            // control.
            SetCapture(handle_);
            return 0;
        case WM_LBUTTONUP:
            if (pressed_) {
                pressed_ = false;
                ReleaseCapture();
                // Under capture the coordinates can be negative. These macros keep the sign: a
                // pointer 5 pixels left of the control gives -5, where LOWORD would give 65531.
                const POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                RECT client;
                GetClientRect(handle_, &client);
                // Releasing outside the control cancels the click. The right and bottom edges
                // count as outside: in a width of 100, x = 99 clicks and x = 100 does not.
                if (PtInRect(&client, point) && OnClick) OnClick();
            }
            return 0;
        // Losing the capture to another window drops the press, so a later release is no click.
        case WM_CAPTURECHANGED:
            pressed_ = false;
            return 0;
    }
    return DefWindowProcA(handle_, message, wParam, lParam);
}


// --- TImage ---

TImage::TImage(TForm& parent) : TControl(parent) { Picture.OnChange = [this] { PictureChanged(); }; }

// Runs through Picture.OnChange. With AutoSize an emptied picture shrinks the control to 0 by 0;
// the explicit Invalidate covers a new picture of the same size.
void TImage::PictureChanged() {
    if (AutoSize) SetBounds(Left(), Top(), Picture.Width(), Picture.Height());
    Invalidate();
}

// The background is needed because an icon can have transparent parts and a picture can be smaller
// than the control.
void TImage::Paint(HDC dc) {
    Parent().PaintBackground(dc, *this);
    Picture.Draw(dc);
}

// --- TLabel ---

TLabel::TLabel(TForm& parent) : TControl(parent), font_(parent.Font), fontHandle_(font_.Create()) { AdjustSize(); }

void TLabel::SetCaption(const std::string& caption) {
    // AdjustSize measures caption_, so it has to be stored first.
    caption_ = caption;
    SetWindowTextA(Handle(), caption_.c_str());
    AdjustSize();
    Invalidate();
}

void TLabel::SetFont(const TFont& font) {
    // The comparison takes Name as a pointer, not as text: the same face name at another address
    // counts as a change and merely makes the font again.
    if (font == font_) return;
    font_ = font;
    fontHandle_ = font_.Create();
    AdjustSize();
    Invalidate();
}

void TLabel::SetFontStyle(TFontStyles style) {
    TFont font = font_;
    font.Style = style;
    SetFont(font);
}

void TLabel::SetFontSize(int points) {
    TFont font = font_;
    // At 96 pixels per inch, 8 points give 8 * 96 / 72 = 10.67, rounded to 11, so Height becomes
    // -11.
    font.SetSize(points, Parent().PixelsPerInch);
    SetFont(font);
}

void TLabel::AdjustSize() {
    if (!AutoSize) return;
    const unique_hdc dc(CreateCompatibleDC(nullptr));
    if (!dc) return;
    const select_object_guard select(dc.get(), fontHandle_.get());
    // An empty caption is measured as one space, so the label keeps a line's height.
    const char* const text = caption_.empty() ? " " : caption_.c_str();
    RECT extent = {0, 0, 0, 0};
    // DT_CALCRECT draws nothing and only grows extent to the size of the text.
    DrawTextA(dc.get(), text, -1, &extent, LabelTextFormat | DT_CALCRECT);
    // The wider of advance and ink wins: an advance of 40 with ink up to 41 gives a width of 41,
    // so the last glyph is not clipped.
    SetBounds(Left(), Top(), std::max<int>(extent.right, InkWidth(fontHandle_.get(), text, extent)), extent.bottom);
}

void TLabel::Paint(HDC dc) {
    RECT client = {0, 0, Width(), Height()};
    if (Transparent) {
        Parent().PaintBackground(dc, *this);
    } else {
        // An opaque label shows the form's plain colour and hides the controls beneath it.
        const unique_hgdiobj brush(CreateSolidBrush(ColorToRGB(Parent().Color)));
        FillRect(dc, &client, static_cast<HBRUSH>(brush.get()));
    }
    const select_object_guard select(dc, fontHandle_.get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(font_.Color));
    DrawTextA(dc, caption_.c_str(), -1, &client, LabelTextFormat);
}

LRESULT TLabel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // The label keeps ownership of the font it returns here.
    if (message == WM_GETFONT) return reinterpret_cast<LRESULT>(fontHandle_.get());
    return TControl::HandleMessage(message, wParam, lParam);
}

// --- TForm ---

namespace {

void RegisterWindowClass(const char* name, WNDPROC procedure) {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = CodeModule();
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = name;
    RegisterClassExA(&windowClass);  // already registered by another form: fine
}

// Classes registered by a module outlive it; they go with the last form, so an unloaded
// module leaves no class pointing into it.
void UnregisterWindowClasses() noexcept {
    // Unregistering fails while a window of the class still exists, so a form that goes while
    // another is open leaves the classes in place.
    UnregisterClassA(ControlClassName, CodeModule());
    UnregisterClassA(FormClassName, CodeModule());
}

}  // namespace

TForm::TForm() {
    RegisterWindowClass(FormClassName, &WindowProc);
    RegisterWindowClass(ControlClassName, &WindowProc);
    // The size is a placeholder, and without WS_VISIBLE the window stays hidden until Show.
    CreateWindowExA(ExStyleFor(borderStyle_), FormClassName, "", StyleFor(borderStyle_), 0, 0, 320, 240, nullptr,
                    nullptr, CodeModule(), static_cast<TWindowObject*>(this));
    if (!handle_) {
        // A constructor that throws gets no destructor call, so the classes are given back here.
        UnregisterWindowClasses();
        throw EFormError("form window not created");
    }
}

TForm::~TForm() {
    // The child windows go first, while their controls still exist to answer their messages.
    if (handle_) DestroyWindow(handle_);
    // Done by hand, not left to the member's own destruction, so that the controls are gone before
    // their class is unregistered.
    controls_.clear();
    UnregisterWindowClasses();
}

RECT TForm::BoundsRect() const {
    RECT bounds = {};
    GetWindowRect(handle_, &bounds);
    return bounds;
}

void TForm::SetBounds(int left, int top, int width, int height) {
    SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Turns a client size into an outer one. With a 3 pixel border and a 23 pixel caption, 300 by 200
// becomes the rectangle (-3, -26, 303, 203), so 306 by 229. The frame comes from the window's
// present style, so set the border style first.
void TForm::SetClientSize(int width, int height) {
    RECT frame = {0, 0, width, height};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(handle_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(handle_, GWL_EXSTYLE)));
    const RECT bounds = BoundsRect();
    SetBounds(bounds.left, bounds.top, frame.right - frame.left, frame.bottom - frame.top);
}

void TForm::SetCaption(const std::string& caption) { SetWindowTextA(handle_, caption.c_str()); }

void TForm::SetBorderStyle(TBorderStyle style) {
    if (style == borderStyle_) return;
    borderStyle_ = style;
    const auto current = static_cast<DWORD>(GetWindowLongA(handle_, GWL_STYLE));
    const auto currentEx = static_cast<DWORD>(GetWindowLongA(handle_, GWL_EXSTYLE));
    SetWindowLongA(handle_, GWL_STYLE, static_cast<LONG>((current & ~FrameStyles) | StyleFor(style)));
    SetWindowLongA(handle_, GWL_EXSTYLE, static_cast<LONG>((currentEx & ~FrameExStyles) | ExStyleFor(style)));
    // The system applies a changed frame style only after SWP_FRAMECHANGED. The outer size stays,
    // so the client area changes.
    SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetFormStyle(TFormStyle style) {
    formStyle_ = style;
    // At once, before any owned popup exists: under Wine an owner whose owned tooltip is
    // already topmost does not become topmost itself.
    SetWindowPos(handle_, style == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TForm::Loaded() {
    for (const auto& control : controls_) control->Loaded();
}

void TForm::Show() {
    if (Position == poScreenCenter) {
        const RECT bounds = BoundsRect();
        const int width = bounds.right - bounds.left;
        const int height = bounds.bottom - bounds.top;
        // Centres on the primary screen at each Show: 1920 pixels less a width of 320 leaves 1600,
        // so left is 800.
        SetWindowPos(handle_, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                     (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(handle_, SW_SHOW);
}

void TForm::Hide() { ShowWindow(handle_, SW_HIDE); }

// Without a handler, or when it leaves the action alone, the form closes.
TCloseAction TForm::DoClose() {
    TCloseAction action = caFree;
    if (OnClose) OnClose(action);
    return action;
}

void TForm::Close() {
    if (modal_) {
        // OnClose is not called from here but by the loop, once the current message is done, so
        // several requests within one message ask it once.
        closeAsked_ = true;
        // The loop looks at the request after each message it dispatches; a close sent from
        // another thread is handled inside GetMessage, so wake the loop up.
        PostMessageA(handle_, WM_NULL, 0, 0);
        return;
    }
    // Outside a modal run the form is only hidden; its window and object remain.
    if (DoClose() != caNone) Hide();
}

void TForm::ShowModal() {
    modal_ = true;
    closeAsked_ = false;
    Show();
    MSG message;
    while (!closeAsked_) {
        // No window filter: the thread's other windows keep getting their messages during the
        // modal run.
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            // The thread is quitting: the quit belongs to the host's own loop.
            if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
        // A refusal withdraws the request and the loop goes on; otherwise the flag stays set and
        // ends it.
        if (closeAsked_ && DoClose() == caNone) closeAsked_ = false;
    }
    modal_ = false;
    Hide();
}

// Each control beneath may call back here for its own background. That ends, because a call only
// goes to controls added before the one it serves.
void TForm::PaintBackground(HDC dc, const TControl& above) {
    RECT area = {0, 0, above.Width(), above.Height()};
    const unique_hgdiobj brush(CreateSolidBrush(ColorToRGB(Color)));
    FillRect(dc, &area, static_cast<HBRUSH>(brush.get()));
    const RECT aboveBounds = above.BoundsRect();
    for (const auto& control : controls_) {
        if (control.get() == &above) break;
        const RECT bounds = control->BoundsRect();
        RECT overlap;
        if (!IntersectRect(&overlap, &aboveBounds, &bounds)) continue;
        const int saved = SaveDC(dc);
        // Moves the origin so that the lower control can draw in its own coordinates: with it at
        // left 10 and above at left 30, the shift is -20, and its column 20 lands on column 0 of
        // above.
        OffsetViewportOrgEx(dc, control->Left() - above.Left(), control->Top() - above.Top(), nullptr);
        // Keeps the control inside its own bounds, as its window would.
        IntersectClipRect(dc, 0, 0, control->Width(), control->Height());
        control->Paint(dc);
        // Also undoes the text colour, modes and other state that Paint left in dc.
        RestoreDC(dc, saved);
    }
}

void TForm::AddHint(const TControl& control) {
    // One tooltip window serves all the form's controls and is made for the first hint.
    if (!toolTip_) {
        const INITCOMMONCONTROLSEX classes = {sizeof(classes), ICC_WIN95_CLASSES};
        InitCommonControlsEx(&classes);
        // Owned by the form, so it goes when the form's window does.
        toolTip_ = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, handle_, nullptr,
                                   CodeModule(), nullptr);
        // Without a tooltip window the form still works, just without hints.
        if (!toolTip_) return;
    }
    TOOLINFOA tool = {};
    // The size without the structure's last field, which older common controls accept too.
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
    // uId is a window handle, and the tooltip subclasses that window to watch the mouse, so no
    // messages need relaying.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = handle_;
    tool.uId = reinterpret_cast<UINT_PTR>(control.Handle());
    tool.lpszText = const_cast<char*>(control.Hint);
    SendMessageA(toolTip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

LRESULT TForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // Must not reach DefWindowProcA, which would destroy the window without asking OnClose.
        case WM_CLOSE:
            Close();
            return 0;
        case WM_ERASEBKGND: {
            RECT client;
            GetClientRect(handle_, &client);
            const unique_hgdiobj brush(CreateSolidBrush(ColorToRGB(Color)));
            FillRect(reinterpret_cast<HDC>(wParam), &client, static_cast<HBRUSH>(brush.get()));
            return 1;
        }
    }
    return DefWindowProcA(handle_, message, wParam, lParam);
}


}  // namespace jex::ulo
