#include "app/ui/loading_form.h"

#include "platform/ui/region.h"

namespace vxl {

TfrmLoading::TfrmLoading(ui::TComponent* AOwner) : ui::TForm(AOwner)
{
    SetName("frmLoading");
    SetBorderStyle(ui::TFormBorderStyle::bsNone);
    SetBorderIcons({});
    SetClientWidth(353);
    SetClientHeight(117);
    SetPosition(ui::TPosition::poScreenCenter);
    Font().SetName("Tahoma");
    Font().SetHeight(-11);

    RzBackground1 = new TRzBackground(this);
    RzBackground1->SetName("RzBackground1");
    RzBackground1->SetParent(this);
    RzBackground1->SetAlign(ui::TAlign::alClient);
    RzBackground1->SetActive(true);
    RzBackground1->SetImageStyle(TImageStyle::isCenter);
    RzBackground1->SetShowGradient(true);
    RzBackground1->SetShowImage(false);
    RzBackground1->SetShowTexture(false);

    Label1 = new ui::TLabel(this);
    Label1->SetName("Label1");
    Label1->SetParent(this);
    Label1->SetTransparent(true);
    // The face standing in for Segoe UI is wider than it: at the Windows
    // heights (-27 and -19) the start-up header would run past both edges
    // and the wait line would need a third line below its label, so both
    // texts are a little smaller, the header -23 and the wait line -16.
    Label1->Font().SetName("Segoe UI Black");
    Label1->Font().SetHeight(-23);
    Label1->Font().SetStyle({ui::TFontStyle::fsBold});
    Label1->SetBounds(35, 8, 278, 37);
    Label1->SetCaption("Opening databases...");

    Label2 = new ui::TLabel(this);
    Label2->SetName("Label2");
    Label2->SetParent(this);
    Label2->SetTransparent(true);
    Label2->SetAutoSize(false);
    Label2->SetAlignment(ui::TAlignment::taCenter);
    Label2->SetWordWrap(true);
    Label2->Font().SetName("Segoe UI");
    Label2->Font().SetHeight(-16);
    Label2->Font().SetStyle({ui::TFontStyle::fsBold});
    Label2->SetBounds(64, 49, 213, 50);
    Label2->SetCaption("This will take a moment Please wait");

    OnCreate = [this](ui::TComponent* Sender) { FormCreate(Sender); };
    SetVisible(true);
}

void TfrmLoading::FormCreate(ui::TComponent*)
{
    SetWindowRgn(ui::CreateRoundRectRgn(0, 0, Width(), Height(), 10, 10), true);
}

void TfrmLoading::CenterHeader()
{
    Label1->SetLeft((Width() - Label1->Width()) / 2);
}

}  // namespace vxl
