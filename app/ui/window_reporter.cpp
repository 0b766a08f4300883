/*
 * Carries what an import run shows and asks to the main window, the progress and loading windows
 * and the message boxes. Progress and status go straight to the form's controls, while each
 * question returns as a bool that is true only for the accepting button. The loading window and
 * the busy cursor each save the one screen cursor and put it back later, so overlapping uses must
 * end in the reverse order of their start. The form is held by reference and has to outlive the
 * reporter.
 */
#include "app/ui/window_reporter.h"

#include "app/ui/carryover_form.h"
#include "app/ui/confirm_options_form.h"
#include "app/ui/loading_form.h"
#include "foundation/message_dialogs.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"

namespace vxl {

TWindowReporter::TWindowReporter(TfrmCarryover& Form) : form_(Form), progress_(&Form) {}

void TWindowReporter::SetProgress(TImportMeter meter, int percent)
{
    // A meter without a matching control is ignored, so a caller may report on any of them. Only
    // CoreFiles has both a meter here and a label in SetStatus.
    switch (meter) {
    case TImportMeter::CoreFiles: form_.mtrCoreFile->SetPercent(percent); break;
    case TImportMeter::Exports: form_.mtrCorvaneExports->SetPercent(percent); break;
    case TImportMeter::Astrometry: form_.mtrAstrometry->SetPercent(percent); break;
    case TImportMeter::Profiles: break;  // the profiles box has no meter
    }
}

void TWindowReporter::SetStatus(TImportMeter meter, const std::string& text)
{
    switch (meter) {
    case TImportMeter::CoreFiles: form_.lblCoreFile->SetCaption(text); break;
    case TImportMeter::Profiles: form_.lblRegistry->SetCaption(text); break;
    case TImportMeter::Exports:
    case TImportMeter::Astrometry: break;  // their pages have no status label
    }
}

void TWindowReporter::ShowProgressWindow() { progress_.Show(); }

void TWindowReporter::SetProgressTitle(const std::string& title) { progress_.SetTitle(title); }

void TWindowReporter::CloseProgressWindow() { progress_.Close(); }

TfrmLoading* TWindowReporter::LoadingWindow() const
{
    // The form is given as the window's owner, so the window can go away without
    // CloseLoadingWindow. The raw pointer is used only while the watch reports it alive.
    return loadingWatch_ && loadingWatch_->Alive() ? loading_ : nullptr;
}

void TWindowReporter::ShowLoadingWindow()
{
    // A second call while the window is up must not go on: it would save the hourglass as the
    // cursor to restore.
    if (LoadingWindow()) return;
    loadingCursor_ = ui::Screen().Cursor();
    loading_ = ui::Construct<TfrmLoading>(&form_);  // visible once made
    loadingWatch_ = std::make_unique<ui::TComponentWatch>(loading_);
    ui::Screen().SetCursor(ui::crHourGlass);
    // Once through the queue, so that the window is on screen while the
    // caller works.
    ui::Application().ProcessMessages();
}

void TWindowReporter::CloseLoadingWindow()
{
    TfrmLoading* w = LoadingWindow();
    // Tests the watch and not the window, so the cursor comes back even if the window is already
    // gone. Without an earlier ShowLoadingWindow the cursor is left alone.
    const bool shown = loadingWatch_ != nullptr;
    // The members are cleared before the window is freed, so LoadingWindow returns nullptr during
    // its destruction.
    loadingWatch_.reset();
    loading_ = nullptr;
    if (w) ui::TComponent::Free(w);
    if (shown) ui::Screen().SetCursor(loadingCursor_);
}

void TWindowReporter::SetBusyCursor(bool busy)
{
    // A flag, not a count: after true, true, false the cursor is restored at once, and a further
    // false does nothing.
    if (busy == busy_) return;
    busy_ = busy;
    if (busy) {
        busyCursor_ = ui::Screen().Cursor();
        ui::Screen().SetCursor(ui::crHourGlass);
    } else {
        ui::Screen().SetCursor(busyCursor_);
    }
}

void TWindowReporter::ProcessMessages() { ui::Application().ProcessMessages(); }

void TWindowReporter::ShowMessage(const std::string& text)
{
    ShowMessageDlg(text, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK, TMsgDlgType::mtError, 0, -1, -1);
}

void TWindowReporter::ShowInformation(const std::string& text)
{
    ShowMessageDlg(text, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK, TMsgDlgType::mtInformation, 0, -1, -1);
}

void TWindowReporter::ShowPlainMessage(const std::string& text)
{
    ShowMessageDlg(text, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK, TMsgDlgType::mtCustom, 0, -1, -1);
}

bool TWindowReporter::AskYesNo(const std::string& question)
{
    // No is the default: a Return pressed during a long run leaves it going.
    return ShowMessageDlg(question, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, TMsgDlgBtn::mbNo,
                          TMsgDlgType::mtConfirmation, 0, -1, -1) == mrYes;
}

bool TWindowReporter::AskOkCancel(const std::string& question, const std::string& Ok, const std::string& Cancel)
{
    // The captions follow the order of the buttons, Ok first. Any result but mrOk counts as a
    // refusal.
    return ShowCaptionDlg(question, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}, TMsgDlgBtn::mbOK, {Ok, Cancel}, 0) ==
           mrOk;
}

bool TWindowReporter::ConfirmOptions(const std::vector<std::string>& lines)
{
    return ConfirmRunOptions(&form_, lines);
}

void TWindowReporter::ShowFailureLog(const std::vector<std::string>& lines)
{
    TOvcMemoDialog& memo = *form_.mdlgErrors;
    memo.ShowSaveButton = false;
    // The memo belongs to the form and is reused, so lines of an earlier run must go first.
    memo.Lines().Clear();
    ui::TMessageRequest request;
    request.Kind = ui::TDialogKind::dkForm;
    request.Title = memo.Caption();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        memo.Lines().Add(lines[i]);
        // The separator goes before each line but the first: "a" and "b" give "a\rb".
        request.Msg += (i ? "\r" : "") + lines[i];
    }
    request.Buttons = {ui::TMsgDlgBtn::mbOK};
    request.DefaultButton = ui::TMsgDlgBtn::mbOK;
    ui::AskUserForm(request, [&] { return memo.Execute() ? ui::mrOk : ui::mrCancel; });
}

void TWindowReporter::SetProcessing(bool processing)
{
    form_.SetControlStates(processing ? form_.btnProcessCoreFiles : nullptr);
}

}  // namespace vxl
