#pragma once
// The database backup's progress window: the small borderless window in the
// centre of the screen that shows which database is being copied and how
// many pages remain, and ends with "Backup: SUCCESS".
//
// The backup routine (foundation/db_backup.h) touches no widget; the program
// calls InstallBackupProgressWindow once at start-up so that every later
// backup shows this window and reports its failures in the error message box.
#include <memory>
#include <string>

#include "foundation/db_backup.h"
#include "foundation/modless_msg.h"
#include "platform/ui/component.h"

namespace vxl {

// The message window of the backup: the callback window's layout (360 x 79,
// rounded outline, one centred bold title line, caption "Backup Progress").
class TCBForm : public TfrmCallbackMsg {
public:
    explicit TCBForm(ui::TComponent* AOwner);

    // The title's text (lines broken by '\r'), painted at once.
    void SetTitle(const std::string& text);
};

// One progress window for the duration of one backup: made visible when
// constructed, freed with the object.
class TBackupProgressWindow : public IBackupProgressView {
public:
    TBackupProgressWindow();
    ~TBackupProgressWindow() override;

    TCBForm* Form() const { return form_.get(); }

    void SetFontSize(int points) override;
    void ShowText(const std::string& text) override;
    void ProcessMessages() override;
    void SetBusyCursor(bool busy) override;
    // Keeps the window on the screen, painting and answering, for ms
    // milliseconds of real time.
    void Linger(int ms) override;

private:
    ui::TOwned<TCBForm> form_;
};

// Fills DefaultBackupServices(): the progress window above (none when the
// program has no widget application) and the error message box with the OK
// button, centred, for the backup's messages.
void InstallBackupProgressWindow();

}  // namespace vxl
