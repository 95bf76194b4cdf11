#pragma once
// The About box: product name, the web site's host name as a link, "HELP" and a close mark
// over a picture that gives the window its shape.
#include "lib/ulo/forms.h"
#include "lib/ulo/ulo_image_form.h"

namespace jex {

class TAboutBoxForm : public ulo::TForm {
public:
    // Builds the box, its picture from shared::ModuleInstance; hidden until shown. Throws
    // ulo::EFormError when a window cannot be made or the picture is missing.
    TAboutBoxForm();

    ulo::TUloImageForm* UloImageForm = nullptr;
    ulo::TLabel* lbProduct = nullptr;
    ulo::TLabel* lbCompany = nullptr;
    ulo::TLabel* lbHelp = nullptr;
    ulo::TLabel* lbClose = nullptr;

    void FormCreate();
    void FormClose(ulo::TCloseAction& action);
    void UloImageFormMouseMove();
    void lbCompanyMouseMove();
    void lbHelpMouseMove();
    void lbCloseMouseMove();
    void lbCompanyClick();
    void lbHelpClick();
    void lbCloseClick();
};

}  // namespace jex
