/*
 * Hooks a progress window and an error box into the shared backup services as two callbacks; each
 * view made is a new object owned by the caller, and its methods act on its own TCBForm or on the
 * application as a whole.
 */
#include "app/ui/backup_progress_form.h"

#include <chrono>
#include <thread>

#include "foundation/message_dialogs.h"
#include "platform/ui/application.h"

namespace vxl {

TCBForm::TCBForm(ui::TComponent* AOwner) : TfrmCallbackMsg(AOwner) {}

void TCBForm::SetTitle(const std::string& text)
{
    lblTitle->SetCaption(text);
    // Repainted here because a busy backup may not get back to the event loop for some time.
    lblTitle->Repaint();
}

TBackupProgressWindow::TBackupProgressWindow() : form_(ui::MakeOwned<TCBForm>(nullptr)) {}

TBackupProgressWindow::~TBackupProgressWindow() = default;

void TBackupProgressWindow::SetFontSize(int points) { form_->lblTitle->Font().SetSize(points); }

void TBackupProgressWindow::ShowText(const std::string& text) { form_->SetTitle(text); }

void TBackupProgressWindow::ProcessMessages() { ui::Application().ProcessMessages(); }

void TBackupProgressWindow::SetBusyCursor(bool busy)
{
    ui::Screen().SetCursor(busy ? ui::crHourGlass : ui::crDefault);
}

void TBackupProgressWindow::Linger(int ms)
{
    using clock = std::chrono::steady_clock;
    const auto until = clock::now() + std::chrono::milliseconds(ms);
    // The steady clock ignores changes of the system time; the 10 ms sleep spares the processor,
    // and an ms of zero or less returns at once.
    while (clock::now() < until) {
        ui::Application().ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void InstallBackupProgressWindow()
{
    TBackupServices& services = DefaultBackupServices();
    services.CreateProgressView = []() -> std::unique_ptr<IBackupProgressView> {
        if (!ui::TApplication::HasGui()) return nullptr;
        return std::make_unique<TBackupProgressWindow>();
    };
    services.ShowMessage = [](const std::string& text) {
        ShowMessageDlg(text, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK, TMsgDlgType::mtError, 0, -1, -1);
    };
}

}  // namespace vxl
