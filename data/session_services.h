#pragma once
// What the session classes (comparison-star set, measuring run) show to the
// user, behind one seam so that no session code touches a widget:
// - ShowMessage: a plain message (the error dialog with an OK button,
//   centred). Unset, the text goes to ShowMessageDlg.
// - CreateWorkingView: the small modeless window shown while a session is
//   built or stars are matched (none: nothing is shown).
// The program fills SessionServices() at start-up; tests install their own
// with TScopedSessionServices.
#include <functional>
#include <memory>
#include <string>

namespace vxl {

// The small modeless window with one centred bold line.
class ISessionWorkingView {
public:
    virtual ~ISessionWorkingView() = default;
    // Point size of the line's font.
    virtual void SetFontSize(int points) = 0;
    // New text (lines broken by '\r'), painted at once.
    virtual void ShowText(const std::string& text) = 0;
    // Lets the message queue run once.
    virtual void ProcessMessages() = 0;
};

struct TSessionServices {
    std::function<void(const std::string& text)> ShowMessage;
    std::function<std::unique_ptr<ISessionWorkingView>()> CreateWorkingView;
};

TSessionServices& SessionServices();

// Shows text through SessionServices().ShowMessage, or through ShowMessageDlg
// when none is set.
void ShowSessionMessage(const std::string& text);
// A new working view, or nullptr when none is set.
std::unique_ptr<ISessionWorkingView> NewSessionWorkingView();

// Installs services for the life of the object, then puts the earlier ones back.
class TScopedSessionServices {
public:
    explicit TScopedSessionServices(TSessionServices services) : previous_(SessionServices()) {
        SessionServices() = std::move(services);
    }
    ~TScopedSessionServices() { SessionServices() = std::move(previous_); }
    TScopedSessionServices(const TScopedSessionServices&) = delete;
    TScopedSessionServices& operator=(const TScopedSessionServices&) = delete;

private:
    TSessionServices previous_;
};

}  // namespace vxl
