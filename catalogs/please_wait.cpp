/*
 * Builds a small stay-on-top window in code and runs its seconds counter. ActivatePleaseWait fits
 * the labels to their texts, resets the count and starts the timer; the ticks rewrite the third
 * label until DeactivatePleaseWait stops them and hides the window for later use. Closing frees
 * the window instead, so frmPleaseWait has to be read again after a close. CountUp must be set
 * before activation, as it picks the start value.
 */
#include "catalogs/please_wait.h"

#include <algorithm>
#include <string>

#include "platform/ui/application.h"
#include "platform/ui/canvas.h"

namespace vxl {

TfrmPleaseWait* frmPleaseWait = nullptr;

namespace {

constexpr std::int32_t kTimeOut = 240;

// The height of one line of a label, and the window's margin below its last.
constexpr int kLineHeight = 18;
constexpr int kBottomMargin = 8;

// The height the label's text takes, wrapped at the label's width.
int TextHeight(const ui::TLabel& label) {
    // An empty caption is measured as one blank, so it still takes a line. DT_CALCRECT draws
    // nothing and only grows the rectangle's height, which is why that starts at 0.
    ui::TCanvas measure;
    measure.Font().Assign(label.Font());
    ui::TRect r = ui::Rect(0, 0, label.Width(), 0);
    measure.DrawText(label.Caption().empty() ? std::string(" ") : label.Caption(), r,
                     ui::DT_CALCRECT | ui::DT_WORDBREAK | ui::DT_CENTER | ui::DT_EXPANDTABS);
    return r.Height();
}

ui::TLabel* MakeLabel(TfrmPleaseWait* form, const char* name, int left, int top, int width, const char* caption) {
    auto* l = new ui::TLabel(form);
    l->SetName(name);
    l->SetParent(form);
    l->SetAutoSize(false);
    l->SetBounds(left, top, width, 18);
    l->SetAlignment(ui::TAlignment::taCenter);
    l->SetWordWrap(true);
    l->Font().SetName("MS Sans Serif");
    l->Font().SetHeight(-13);
    l->Font().SetStyle({ui::TFontStyle::fsBold});
    l->SetCaption(caption);
    return l;
}

}  // namespace

TfrmPleaseWait::TfrmPleaseWait(ui::TComponent* AOwner) : ui::TForm(AOwner) {
    SetName("frmPleaseWait");
    SetCaption("Extracting Star Data");
    SetBorderStyle(ui::TFormBorderStyle::bsDialog);
    SetBorderIcons({});
    SetFormStyle(ui::TFormStyle::fsStayOnTop);
    SetPosition(ui::TPosition::poScreenCenter);
    SetClientWidth(307);
    SetClientHeight(84);
    Font().SetName("MS Sans Serif");
    Font().SetHeight(-11);

    Label1 = MakeLabel(this, "Label1", 16, 13, 275, "Extracting Star Data from Image");
    Label2 = MakeLabel(this, "Label2", 9, 32, 288, "Please wait until cursor returns to normal");
    Label3 = MakeLabel(this, "Label3", 10, 58, 288, "Time out: ");
    FitTexts();

    Timer1 = new ui::TTimer(this);
    Timer1->SetName("Timer1");
    Timer1->OnTimer = [this](ui::TComponent* sender) { Timer1Timer(sender); };

    OnCreate = [this](ui::TComponent* sender) { FormCreate(sender); };
    OnClose = [this](ui::TComponent* sender, ui::TCloseAction& action) { FormClose(sender, action); };
    frmPleaseWait = this;
}

TfrmPleaseWait::~TfrmPleaseWait() {
    // A newer window may have taken the pointer over, so it is cleared only while it still names
    // this one.
    if (frmPleaseWait == this) frmPleaseWait = nullptr;
}

void TfrmPleaseWait::FormCreate(ui::TComponent*) {
    FTime = kTimeOut;
    CountUp = false;
}

void TfrmPleaseWait::FormClose(ui::TComponent*, ui::TCloseAction& Action) {
    Action = ui::TCloseAction::caFree;
    if (frmPleaseWait == this) frmPleaseWait = nullptr;
}

void TfrmPleaseWait::Timer1Timer(ui::TComponent*) {
    if (CountUp) {
        ++FTime;
        Label3->SetCaption("Elapsed Time: " + std::to_string(FTime) + "s");
    } else {
        --FTime;
        Label3->SetCaption("Time out: " + std::to_string(FTime) + "s");
        if (FTime <= 0) Timer1->SetEnabled(false);
    }
    // Lets the new caption be painted at once. Other handlers can run in here, even one that
    // closes this window, so no member is used after it.
    ui::Application().ProcessMessages();
}

void TfrmPleaseWait::FitTexts() {
    ui::TLabel* labels[] = {Label1, Label2, Label3};
    // The gaps between the labels as they were placed.
    const int gaps[] = {0, Label2->Top() - (Label1->Top() + Label1->Height()),
                        Label3->Top() - (Label2->Top() + Label2->Height())};
    // With texts of one line each the tops stay 13, 32 and 58 and the height is 58 + 18 + 8 = 84;
    // a first text 36 high moves them to 13, 50 and 76 and makes the height 102.
    int top = Label1->Top();
    for (int i = 0; i < 3; ++i) {
        top += gaps[i];
        labels[i]->SetBounds(labels[i]->Left(), top, labels[i]->Width(), std::max(kLineHeight, TextHeight(*labels[i])));
        top += labels[i]->Height();
    }
    SetClientHeight(top + kBottomMargin);
}

void TfrmPleaseWait::ActivatePleaseWait() {
    FitTexts();
    // A tick counts before it shows, so the first number seen is 239, or 1 when counting up.
    FTime = CountUp ? 0 : kTimeOut;
    Timer1->SetEnabled(true);
    Show();
    SetVisible(true);
    BringToFront();
}

void TfrmPleaseWait::DeactivatePleaseWait() {
    FTime = CountUp ? 0 : kTimeOut;
    Timer1->SetEnabled(false);
    Hide();
}

}  // namespace vxl
