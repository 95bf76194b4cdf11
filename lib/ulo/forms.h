#pragma once
// A small form layer over Win32 windows: a top-level form that owns its controls, each a child
// window painted by the layer (a later control paints over an earlier one), a modal loop,
// and the close protocol with a close action.
#include <windows.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/ulo/graphics.h"
#include "platform/unique_handle.h"

namespace jex::ulo {

// A form or control whose window cannot be made, or a picture that cannot be loaded.
class EFormError : public std::exception {
public:
    explicit EFormError(const char* message) noexcept : message_(message) {}
    const char* what() const noexcept override { return message_; }

private:
    const char* message_;
};

// A form is framed as a dialog until its picture control makes it borderless.
enum TBorderStyle : unsigned char { bsNone, bsDialog };
enum TFormStyle : unsigned char { fsNormal, fsStayOnTop };
enum TPosition : unsigned char { poDesigned, poScreenCenter };
// What a close request does: nothing, or the form goes (a modal loop ends).
enum TCloseAction : unsigned char { caNone = 0, caFree = 2 };
enum TCursor : unsigned char { crDefault, crHandPoint };
enum TFontStyle : unsigned { fsBold = 1, fsUnderline = 2 };
using TFontStyles = unsigned;
// The window classes of the layer.
inline constexpr char FormClassName[] = "UloForm";
inline constexpr char ControlClassName[] = "UloControl";

struct TFont {
    const char* Name = "Tahoma";  // a face name that lasts as long as the font
    int Height = -11;  // negative: character height in pixels
    TColor Color = clBlack;
    TFontStyles Style = 0;
    int Charset = ANSI_CHARSET;

    void SetSize(int points, int pixelsPerInch) { Height = -MulDiv(points, pixelsPerInch, 72); }
    unique_hfont Create() const;
    bool operator==(const TFont&) const = default;
};

class TForm;

// A window of the layer and the object its messages go to, from the window's creation (the
// object is its creation parameter) to its destruction.
class TWindowObject {
public:
    HWND Handle() const noexcept { return handle_; }

protected:
    TWindowObject() = default;
    ~TWindowObject() = default;
    TWindowObject(const TWindowObject&) = delete;
    TWindowObject& operator=(const TWindowObject&) = delete;

    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

    HWND handle_ = nullptr;
};

class TControl : public TWindowObject {
public:
    explicit TControl(TForm& parent);
    virtual ~TControl();

    TForm& Parent() const noexcept { return parent_; }
    int Left() const noexcept { return left_; }
    int Top() const noexcept { return top_; }
    int Width() const noexcept { return width_; }
    int Height() const noexcept { return height_; }
    RECT BoundsRect() const noexcept { return {left_, top_, left_ + width_, top_ + height_}; }
    void SetBounds(int left, int top, int width, int height);
    void SetLeft(int left) { SetBounds(left, top_, width_, height_); }

    TCursor Cursor = crDefault;
    // A text that outlives the control (the tooltip keeps a copy).
    const char* Hint = nullptr;
    bool ShowHint = false;
    std::function<void()> OnClick;
    std::function<void()> OnMouseMove;

    // Draws the control in its own client coordinates.
    virtual void Paint(HDC dc);
    // Once the form and all its controls are set up (TForm::Loaded).
    virtual void Loaded();
    void Invalidate() const;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend class TForm;

    TForm& parent_;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool pressed_ = false;
};

class TImage : public TControl {
public:
    explicit TImage(TForm& parent);

    TPicture Picture;
    bool AutoSize = false;

    void Paint(HDC dc) override;

private:
    void PictureChanged();
};

// Sized to its caption; transparent labels show what lies beneath them.
class TLabel : public TControl {
public:
    explicit TLabel(TForm& parent);

    const std::string& Caption() const noexcept { return caption_; }
    void SetCaption(const std::string& caption);
    const TFont& Font() const noexcept { return font_; }
    void SetFont(const TFont& font);
    void SetFontStyle(TFontStyles style);
    void SetFontSize(int points);
    bool Transparent = true;
    bool AutoSize = true;

    void Paint(HDC dc) override;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void AdjustSize();

    std::string caption_;
    TFont font_;
    unique_hfont fontHandle_;
};

class TForm : public TWindowObject {
public:
    TForm();
    virtual ~TForm();

    RECT BoundsRect() const;
    void SetBounds(int left, int top, int width, int height);
    void SetClientSize(int width, int height);
    void SetCaption(const std::string& caption);
    TBorderStyle BorderStyle() const noexcept { return borderStyle_; }
    void SetBorderStyle(TBorderStyle style);

    TFormStyle FormStyle() const noexcept { return formStyle_; }
    void SetFormStyle(TFormStyle style);
    TPosition Position = poDesigned;
    TColor Color = clBtnFace;
    TFont Font;
    int PixelsPerInch = 96;
    std::function<void(TCloseAction&)> OnClose;

    const std::vector<std::unique_ptr<TControl>>& Controls() const noexcept { return controls_; }
    template <typename T>
    T& Add() {
        auto control = std::make_unique<T>(*this);
        T& added = *control;
        controls_.push_back(std::move(control));
        return added;
    }

    // Runs every control's Loaded, in the order they were added: the form is set up.
    void Loaded();

    void Show();
    void Hide();
    // Asks the form to close: the OnClose handler decides through the close action.
    void Close();
    // Shows the form and runs a message loop on the calling thread until it closes.
    void ShowModal();

    // Fills area (in the coordinates of above) with the form's colour and every control that
    // lies beneath above.
    void PaintBackground(HDC dc, const TControl& above);
    void AddHint(const TControl& control);

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    TCloseAction DoClose();

    HWND toolTip_ = nullptr;
    TBorderStyle borderStyle_ = bsDialog;
    TFormStyle formStyle_ = fsNormal;
    bool modal_ = false;
    bool closeAsked_ = false;
    std::vector<std::unique_ptr<TControl>> controls_;
};

// The module that holds this code: its window classes are registered there.
HINSTANCE CodeModule() noexcept;

}  // namespace jex::ulo
