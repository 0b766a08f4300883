#pragma once
// The progress window of a running import kind: the modeless message window
// TfrmModlessMsg (foundation/modless_msg.h), owned by the main window, with
// the hourglass cursor while it shows. It is placed horizontally centred and
// one eighth down the screen, its title in a 13-point font, in front.
#include <memory>
#include <string>

#include "foundation/modless_msg.h"
#include "platform/ui/component_watch.h"

namespace vxl {

class TModlessProgress {
public:
    explicit TModlessProgress(ui::TComponent* Owner) : owner_(Owner) {}
    ~TModlessProgress() { Close(); }
    TModlessProgress(const TModlessProgress&) = delete;
    TModlessProgress& operator=(const TModlessProgress&) = delete;

    // Makes and shows the window (a second call keeps the one showing).
    void Show();
    // New title; lines broken by '\r'. Nothing happens while none shows.
    void SetTitle(const std::string& Title);
    // Frees the window and restores the default cursor. Harmless when none shows.
    void Close();

    // The window while it shows, else nullptr.
    TfrmModlessMsg* Window() const;

    // Where the window goes on a screen of that size: left (W - w) div 2,
    // top (H - h) div 8.
    static ui::TPoint Placement(int ScreenWidth, int ScreenHeight, int Width, int Height);

private:
    ui::TComponent* owner_;
    TfrmModlessMsg* window_ = nullptr;
    std::unique_ptr<ui::TComponentWatch> watch_;
};

}  // namespace vxl
