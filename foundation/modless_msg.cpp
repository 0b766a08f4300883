/*
 * Builds two small borderless message windows from one shared layout and gives each its rounded
 * outline. The constructor lays out frame and title and ties FormCreate to the OnCreate event,
 * which then cuts the outline from the finished window size. CenterHeader can be called afterwards
 * to place the title again.
 */
#include "foundation/modless_msg.h"

#include "platform/ui/frames.h"
#include "platform/ui/region.h"

namespace vxl {

namespace {

using namespace vxl::ui;

// The frame around the title: two flat rings in the lightened shadow colour
// and a sunken border inside them, drawn with the frame routines the border
// control uses, with that control's default colours. It paints no interior.
class TMessageFrame : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;

protected:
    void Paint() override
    {
        TInnerOuterBorder b;
        b.Outer = TFrameStyleEx::fsFlatBold;
        b.Inner = TFrameStyleEx::fsLowered;
        b.ControlColor = clYellow;
        // The frame may be painted without a parent; the standard button-face colour then stands
        // in for the parent's.
        b.ParentColor = Parent() ? Parent()->Color() : clBtnFace;
        DrawInnerOuterBorders(Canvas(), Rect(0, 0, Width(), Height()), b);
    }
};

// The layout both windows share.
template <class Form>
void BuildMessageWindow(Form* form, int titleTop)
{
    // A template because each window class declares its own RzBorder1 and lblTitle; the two have
    // no common base that holds them.
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetClientWidth(360);
    form->SetClientHeight(79);
    form->SetColor(clBtnFace);
    form->Font().SetName("Tahoma");
    form->Font().SetHeight(-11);

    form->RzBorder1 = new TMessageFrame(form);
    form->RzBorder1->SetName("RzBorder1");
    form->RzBorder1->SetParent(form);
    form->RzBorder1->SetBounds(4, 5, 353, 69);

    form->lblTitle = new TLabel(form);
    form->lblTitle->SetName("lblTitle");
    form->lblTitle->SetParent(form);
    // With automatic sizing off, a new caption leaves the label at 320 x 52, and longer text wraps
    // inside that box.
    form->lblTitle->SetAutoSize(false);
    form->lblTitle->SetBounds(20, titleTop, 320, 52);
    form->lblTitle->SetAlignment(TAlignment::taCenter);
    form->lblTitle->SetWordWrap(true);
    form->lblTitle->SetCaption("Title");
    form->lblTitle->Font().SetName("Segoe UI");
    form->lblTitle->Font().SetHeight(-21);
    form->lblTitle->Font().SetStyle({TFontStyle::fsBold});

    form->OnCreate = [form](TComponent* sender) { form->FormCreate(sender); };
    form->SetVisible(true);
}

void ApplyRoundedOutline(TForm* form)
{
    // The region is a fixed shape taken from the present size, so a window resized later needs
    // this call again to match its outline.
    const TRegion region = CreateRoundRectRgn(0, 0, form->Width(), form->Height(), 10, 10);
    form->SetWindowRgn(region, true);
}

}  // namespace

TfrmModlessMsg::TfrmModlessMsg(ui::TComponent* AOwner) : ui::TForm(AOwner)
{
    BuildMessageWindow(this, 13);
    SetPosition(ui::TPosition::poOwnerFormCenter);
}

void TfrmModlessMsg::FormCreate(ui::TComponent*)
{
    ApplyRoundedOutline(this);
}

void TfrmModlessMsg::CenterHeader()
{
    // With a window 360 wide and a label 320 wide this gives 20, the left edge the layout already
    // uses.
    lblTitle->SetLeft((Width() - lblTitle->Width()) / 2);
}

TfrmCallbackMsg::TfrmCallbackMsg(ui::TComponent* AOwner) : ui::TForm(AOwner)
{
    BuildMessageWindow(this, 14);
    SetCaption("Backup Progress");
    SetPosition(ui::TPosition::poScreenCenter);
}

void TfrmCallbackMsg::FormCreate(ui::TComponent*)
{
    ApplyRoundedOutline(this);
}

void TfrmCallbackMsg::CenterHeader()
{
    lblTitle->SetLeft((Width() - lblTitle->Width()) / 2);
    // Painted here rather than at the next turn of the event loop, which a long operation may hold
    // up.
    lblTitle->Repaint();
}

}  // namespace vxl
