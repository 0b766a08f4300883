#pragma once
// The progress window of a running import kind: the modeless message window
// TfrmModlessMsg (foundation/modless_msg.h), owned by the main window, with
// the hourglass cursor while it shows. It is placed horizontally centred and
// one eighth down the screen, its title in a 13-point font, in front.
#include <memory>
#include <string>

#include "data/session_services.h"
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

// The small window the session classes show while a session is built or
// the stars common to two images are matched (data/session_services.h): the
// modeless message window TfrmModlessMsg, owned by the given form and centred
// over it, shown at once; its one line in the window's own bold type until
// SetFontSize changes it. It is freed with this object.
class TSessionWorkingWindow : public ISessionWorkingView {
public:
    explicit TSessionWorkingWindow(ui::TComponent* Owner);
    ~TSessionWorkingWindow() override;
    TSessionWorkingWindow(const TSessionWorkingWindow&) = delete;
    TSessionWorkingWindow& operator=(const TSessionWorkingWindow&) = delete;

    void SetFontSize(int points) override;
    void ShowText(const std::string& text) override;
    void ProcessMessages() override;

    // The window while it exists, else nullptr.
    TfrmModlessMsg* Window() const;

private:
    TfrmModlessMsg* window_ = nullptr;
    std::unique_ptr<ui::TComponentWatch> watch_;
};

// What the running program gives the session classes: the working window
// over the main window (none without a widget application); messages keep
// the default, the error box of ShowMessageDlg.
TSessionServices ProgramSessionServices();

}  // namespace vxl
