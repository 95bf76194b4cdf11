#include "about/about_box_form.h"

#include <shellapi.h>

#include <string>

#include "about/about_box.h"
#include "module/shared_state.h"
#include "platform/file_attributes.h"
#include "platform/wide_text.h"

namespace jex {
namespace {

constexpr char HelpPage[] = "Tour\\index.html";
constexpr int ClosePoints = 14;
constexpr int CloseHoverPoints = 16;
constexpr int CloseLeft = 246;
constexpr int CloseHoverLeft = 244;

// The labels, in the order they are made (a later one paints over an earlier one), each sized
// to its text in its own font: black, of the ANSI character set.
struct TLabelSetting {
    ulo::TLabel* TAboutBoxForm::*Field;
    int Left, Top;
    const char* Caption;  // the web site's is set by FormCreate
    const char* FontName;
    int FontHeight;
    ulo::TFontStyles FontStyle;
    ulo::TCursor Cursor;
    const char* Hint;  // shown, when there is one
};

constexpr TLabelSetting LabelSettings[] = {
    {&TAboutBoxForm::lbProduct, 111, 64, "Jex v" JEX_PRODUCT_VERSION, "Tahoma", -11, 0, ulo::crDefault, nullptr},
    {&TAboutBoxForm::lbCompany, 170, 75, nullptr, "Tahoma", -11, 0, ulo::crHandPoint, nullptr},
    {&TAboutBoxForm::lbHelp, 219, 160, "HELP", "Verdana", -11, ulo::fsBold, ulo::crHandPoint, nullptr},
    {&TAboutBoxForm::lbClose, CloseLeft, 21, "X", "Comic Sans MS", -19, ulo::fsBold, ulo::crDefault, " Close "},
};

}  // namespace

TAboutBoxForm::TAboutBoxForm() {
    SetCaption("About");
    SetClientSize(266, 289);
    SetFormStyle(ulo::fsStayOnTop);
    Position = ulo::poScreenCenter;

    UloImageForm = &Add<ulo::TUloImageForm>();
    UloImageForm->SetBounds(0, 0, 266, 289);
    UloImageForm->AutoSize = true;
    if (!UloImageForm->Picture.LoadBitmapResource(shared::ModuleInstance, "ABOUTPICTURE"))
        throw ulo::EFormError("the About picture is missing");
    UloImageForm->TransparentColor = ulo::clYellow;
    UloImageForm->Tolerance = 0;
    UloImageForm->MoveForm = false;
    UloImageForm->SolidControls = false;
    UloImageForm->AutoRender = ulo::arColor;

    for (const TLabelSetting& setting : LabelSettings) {
        ulo::TLabel& label = Add<ulo::TLabel>();
        this->*setting.Field = &label;
        label.SetBounds(setting.Left, setting.Top, label.Width(), label.Height());
        label.Cursor = setting.Cursor;
        if (setting.Hint) {
            label.Hint = setting.Hint;
            label.ShowHint = true;
        }
        if (setting.Caption) label.SetCaption(setting.Caption);
        ulo::TFont font = label.Font();
        font.Name = setting.FontName;
        font.Height = setting.FontHeight;
        font.Style = setting.FontStyle;
        label.SetFont(font);
    }
    // The picture control shapes the form here; the close mark gets its hint.
    Loaded();

    OnClose = [this](ulo::TCloseAction& action) { FormClose(action); };
    // One kind of handler for all seven events.
    const auto handler = [this](void (TAboutBoxForm::*method)()) { return [this, method] { (this->*method)(); }; };
    UloImageForm->OnMouseMove = handler(&TAboutBoxForm::UloImageFormMouseMove);
    lbCompany->OnMouseMove = handler(&TAboutBoxForm::lbCompanyMouseMove);
    lbHelp->OnMouseMove = handler(&TAboutBoxForm::lbHelpMouseMove);
    lbClose->OnMouseMove = handler(&TAboutBoxForm::lbCloseMouseMove);
    lbCompany->OnClick = handler(&TAboutBoxForm::lbCompanyClick);
    lbHelp->OnClick = handler(&TAboutBoxForm::lbHelpClick);
    lbClose->OnClick = handler(&TAboutBoxForm::lbCloseClick);
    FormCreate();
}

void TAboutBoxForm::FormCreate() {
    about::CloseRequested = false;
    const LONG exStyle = GetWindowLongA(Handle(), GWL_EXSTYLE);
    SetWindowLongA(Handle(), GWL_EXSTYLE, exStyle | WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    // The host name: what follows the seven-character scheme prefix, at most 15 characters.
    const std::string address = WebAddress;
    lbCompany->SetCaption(address.size() > 7 ? address.substr(7, 15) : std::string());
}

void TAboutBoxForm::FormClose(ulo::TCloseAction& action) {
    action = about::CloseRequested ? ulo::caFree : ulo::caNone;
}

void TAboutBoxForm::UloImageFormMouseMove() {
    lbCompany->SetFontStyle(0);
    lbHelp->SetFontStyle(ulo::fsBold);
    lbClose->SetFontSize(ClosePoints);
    lbClose->SetLeft(CloseLeft);
}

void TAboutBoxForm::lbCompanyMouseMove() { lbCompany->SetFontStyle(ulo::fsUnderline); }

void TAboutBoxForm::lbHelpMouseMove() { lbHelp->SetFontStyle(ulo::fsBold | ulo::fsUnderline); }

void TAboutBoxForm::lbCloseMouseMove() {
    lbClose->SetFontSize(CloseHoverPoints);
    lbClose->SetLeft(CloseHoverLeft);
}

void TAboutBoxForm::lbCloseClick() {
    about::CloseRequested = true;
    Close();
}

void TAboutBoxForm::lbCompanyClick() {
    Hide();
    about::CloseRequested = true;
    about::ShellExecuteCall(nullptr, "open", WebAddress, nullptr, nullptr, SW_SHOWMAXIMIZED);
    Close();
}

void TAboutBoxForm::lbHelpClick() {
    Hide();
    about::CloseRequested = true;
    // The shell's ANSI entry is what the label hands on; a folder the code page cannot hold
    // gets the web site instead.
    std::string folder;
    const bool named = NarrowToAnsiExactly(shared::InstallFolder, folder);
    if (named && FileExists(shared::InstallFolder + WidenAnsi(HelpPage)))
        about::ShellExecuteCall(nullptr, "open", HelpPage, nullptr, folder.empty() ? nullptr : folder.c_str(),
                                SW_SHOWMAXIMIZED);
    else
        about::ShellExecuteCall(nullptr, "open", WebAddress, nullptr, nullptr, SW_SHOWMAXIMIZED);
    Close();
}

}  // namespace jex
