#pragma once
// TfrmConfirmOptions: the window that lists a run's options before it
// starts. "Accept All" closes it with OK, "Change" (or closing it) with
// Cancel.
#include <string>
#include <vector>

#include "controls/panels/button.h"
#include "platform/ui/forms.h"
#include "platform/ui/memo.h"
#include "platform/ui/std_controls.h"

namespace vxl {

class TfrmConfirmOptions : public ui::TForm {
public:
    explicit TfrmConfirmOptions(ui::TComponent* AOwner);

    ui::TLabel* lblConfirm = nullptr;
    ui::TMemo* Memo1 = nullptr;
    TRzBitBtn* btnAccept = nullptr;
    TRzBitBtn* btnChange = nullptr;
};

// Shows the lines in the options window (through the dialog seam: the
// request's Title is "frmConfirmOptions", Msg the lines joined by "\r",
// Captions "Accept All" and "Change"); true when they were accepted.
bool ConfirmRunOptions(ui::TComponent* Owner, const std::vector<std::string>& Lines);

}  // namespace vxl
