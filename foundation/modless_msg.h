#pragma once
// The two small borderless message windows shown during long operations: a
// 360 x 79 window with a rounded outline, a sunken frame and one centred bold
// title line. TfrmModlessMsg sits over its owner form; TfrmCallbackMsg (the
// base of the backup progress window) in the centre of the screen.
//
// Make them with ui::Construct (they show at once), set lblTitle's caption,
// let the event loop run so that they paint, and free them when done.
#include "platform/ui/forms.h"
#include "platform/ui/std_controls.h"

namespace vxl {

class TfrmModlessMsg : public ui::TForm {
public:
    explicit TfrmModlessMsg(ui::TComponent* AOwner);

    ui::TGraphicControl* RzBorder1;
    ui::TLabel* lblTitle;

    // Gives the window its rounded outline.
    void FormCreate(ui::TComponent* Sender);
    // Centres the title horizontally.
    void CenterHeader();
};

class TfrmCallbackMsg : public ui::TForm {
public:
    explicit TfrmCallbackMsg(ui::TComponent* AOwner);

    ui::TGraphicControl* RzBorder1;
    ui::TLabel* lblTitle;

    void FormCreate(ui::TComponent* Sender);
    // Centres the title horizontally and repaints it at once.
    void CenterHeader();
};

}  // namespace vxl
