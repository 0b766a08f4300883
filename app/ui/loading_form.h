#pragma once
// TfrmLoading: the borderless waiting window shown while databases open
// (at start-up by the main window, while TdmAlmightyVXL is created). A
// gradient background, a bold header and a "please wait" line, in a
// rectangle with rounded corners; visible as soon as it is made.
#include "controls/panels/background.h"
#include "platform/ui/forms.h"
#include "platform/ui/std_controls.h"

namespace vxl {

class TfrmLoading : public ui::TForm {
public:
    explicit TfrmLoading(ui::TComponent* AOwner);

    TRzBackground* RzBackground1 = nullptr;
    ui::TLabel* Label1 = nullptr;  // the header
    ui::TLabel* Label2 = nullptr;

    // Gives the window its rounded outline.
    void FormCreate(ui::TComponent* Sender);
    // Centres the header, whose caption the caller may have changed.
    void CenterHeader();
};

}  // namespace vxl
