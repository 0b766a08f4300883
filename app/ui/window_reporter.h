#pragma once
// The main window's side of the import engine: what a run shows and asks
// goes to the window's meters and status labels, the modeless progress
// window, message boxes, the options window and the failure memo mdlgErrors.
// Every modal question passes the dialog seam (platform/ui/dialogs.h).
#include <memory>
#include <string>
#include <vector>

#include "app/import/import_engine.h"
#include "app/ui/modless_msg_form.h"

namespace vxl {

class TfrmCarryover;
class TfrmLoading;

class TWindowReporter : public IImportReporter {
public:
    explicit TWindowReporter(TfrmCarryover& Form);

    void SetProgress(TImportMeter meter, int percent) override;
    void SetStatus(TImportMeter meter, const std::string& text) override;
    void ShowProgressWindow() override;
    void SetProgressTitle(const std::string& title) override;
    void CloseProgressWindow() override;
    void ShowLoadingWindow() override;
    void CloseLoadingWindow() override;
    void SetBusyCursor(bool busy) override;
    void ProcessMessages() override;
    void ShowMessage(const std::string& text) override;
    void ShowInformation(const std::string& text) override;
    void ShowPlainMessage(const std::string& text) override;
    bool AskYesNo(const std::string& question) override;
    bool AskOkCancel(const std::string& question, const std::string& Ok, const std::string& Cancel) override;
    bool ConfirmOptions(const std::vector<std::string>& lines) override;
    // The memo window, through the seam as a dkForm request titled with
    // mdlgErrors' caption whose Msg is the lines joined by '\r'.
    void ShowFailureLog(const std::vector<std::string>& lines) override;
    void SetProcessing(bool processing) override;

    TModlessProgress& Progress() { return progress_; }
    // The loading window while it shows, else nullptr.
    TfrmLoading* LoadingWindow() const;

private:
    TfrmCarryover& form_;
    TModlessProgress progress_;
    TfrmLoading* loading_ = nullptr;
    std::unique_ptr<ui::TComponentWatch> loadingWatch_;
    ui::TCursor loadingCursor_ = ui::crDefault;
    bool busy_ = false;
    ui::TCursor busyCursor_ = ui::crDefault;
};

}  // namespace vxl
