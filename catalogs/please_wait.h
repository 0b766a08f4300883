#pragma once
// TfrmPleaseWait: a small window that stays on top while a long operation
// runs, with two lines of explanation and a third that counts seconds, up
// as elapsed time (CountUp) or down from 240 as a time-out. Its user may
// replace the title and the three texts before showing it. Closing the
// window frees it and clears frmPleaseWait.
#include <cstdint>

#include "platform/ui/forms.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/timers.h"

namespace vxl {

class TfrmPleaseWait : public ui::TForm {
public:
    explicit TfrmPleaseWait(ui::TComponent* AOwner);
    ~TfrmPleaseWait() override;

    ui::TLabel* Label1;
    ui::TLabel* Label2;
    ui::TLabel* Label3;
    ui::TTimer* Timer1;

    std::int32_t FTime = 0;  // the seconds shown
    bool CountUp = false;    // true: elapsed time; false: a time-out

    void FormCreate(ui::TComponent* Sender);
    void FormClose(ui::TComponent* Sender, ui::TCloseAction& Action);
    // One second: the count moves on and Label3 shows it; a count-down
    // stops its timer at 0.
    void Timer1Timer(ui::TComponent* Sender);
    // Restarts the count and the timer, shows the window in front, its
    // labels fitted to their texts first.
    void ActivatePleaseWait();
    // Restarts the count, stops the timer, hides the window.
    void DeactivatePleaseWait();

private:
    // Makes each label as tall as its text wrapped at the label's width
    // needs (one line at least), keeps the gaps between the labels and fits
    // the window's height to them, so that no text loses its last words.
    void FitTexts();
};

// The current please-wait window, or nullptr.
extern TfrmPleaseWait* frmPleaseWait;

}  // namespace vxl
