/*
 * Builds the options window and asks the user to accept a run's options before it starts.
 * ConfirmRunOptions describes the question as a message request and passes it to AskUserForm with
 * a callback that creates, fills and shows the real window. Both routes end in one modal result,
 * which is reduced to accepted or not.
 */
#include "app/ui/confirm_options_form.h"

#include <QPlainTextEdit>
#include <QTextCursor>

#include "platform/ui/dialogs.h"

namespace vxl {

TfrmConfirmOptions::TfrmConfirmOptions(ui::TComponent* AOwner) : ui::TForm(AOwner)
{
    using ui::TAnchorKind;
    SetName("frmConfirmOptions");
    SetCaption("frmConfirmOptions");
    SetBorderStyle(ui::TFormBorderStyle::bsSizeable);
    SetClientWidth(464);
    SetClientHeight(261);
    SetConstraints({480, 0, 480, 800});
    SetPosition(ui::TPosition::poScreenCenter);
    Font().SetName("Segoe UI");
    Font().SetHeight(-12);

    lblConfirm = new ui::TLabel(this);
    lblConfirm->SetName("lblConfirm");
    lblConfirm->SetParent(this);
    lblConfirm->Font().SetName("Segoe UI");
    lblConfirm->Font().SetHeight(-19);
    lblConfirm->Font().SetStyle({ui::TFontStyle::fsBold});
    lblConfirm->SetBounds(16, 8, 150, 25);
    lblConfirm->SetCaption("Confirm Options");

    Memo1 = new ui::TMemo(this);
    Memo1->SetName("Memo1");
    Memo1->SetParent(this);
    Memo1->SetBounds(16, 40, 432, 176);
    // Anchored to all four sides, the memo takes up any change in size, while the buttons keep
    // their distance from the bottom right corner. Both end at x = 448 (16 + 432 and 356 + 92), 16
    // short of the client width.
    Memo1->SetAnchors({TAnchorKind::akLeft, TAnchorKind::akTop, TAnchorKind::akRight, TAnchorKind::akBottom});
    Memo1->SetReadOnly(true);
    Memo1->SetWordWrap(true);
    Memo1->SetScrollBars(ui::TScrollStyle::ssVertical);
    Memo1->SetMargins(10, 10);
    Memo1->Font().SetName("Lucida Console");
    Memo1->Font().SetHeight(-13);

    const ui::TAnchors bottomRight{TAnchorKind::akRight, TAnchorKind::akBottom};
    btnAccept = new TRzBitBtn(this);
    btnAccept->SetName("btnAccept");
    btnAccept->SetParent(this);
    btnAccept->SetKind(TBitBtnKind::bkOK);
    btnAccept->SetCaption("Accept All");
    btnAccept->SetBounds(248, 226, 100, 27);
    btnAccept->SetAnchors(bottomRight);

    btnChange = new TRzBitBtn(this);
    btnChange->SetName("btnChange");
    btnChange->SetParent(this);
    btnChange->SetKind(TBitBtnKind::bkCancel);
    btnChange->SetCaption("Change");
    btnChange->SetBounds(356, 226, 92, 27);
    btnChange->SetAnchors(bottomRight);
}

bool ConfirmRunOptions(ui::TComponent* Owner, const std::vector<std::string>& Lines)
{
    ui::TMessageRequest request;
    request.Kind = ui::TDialogKind::dkForm;
    request.Title = "frmConfirmOptions";
    // The separator goes before every line but the first, so "A" and "B" give "A\rB" and an empty
    // list gives an empty message.
    for (std::size_t i = 0; i < Lines.size(); ++i) request.Msg += (i ? "\r" : "") + Lines[i];
    request.Buttons = {ui::TMsgDlgBtn::mbOK, ui::TMsgDlgBtn::mbCancel};
    request.DefaultButton = ui::TMsgDlgBtn::mbOK;
    // Captions follow the order of Buttons and repeat those set on the form's buttons, so change
    // them together.
    request.Captions = {"Accept All", "Change"};
    // The callback captures locals by reference, so it must not be kept beyond this call.
    const ui::TMessageReply reply = ui::AskUserForm(request, [&] {
        ui::TOwned<TfrmConfirmOptions> form(ui::Construct<TfrmConfirmOptions>(Owner));
        form->Memo1->Lines().Clear();
        for (const std::string& line : Lines) form->Memo1->Lines().Add(line);
        // Puts the cursor back at the top, so that a long list opens at its first option.
        form->Memo1->Editor()->moveCursor(QTextCursor::Start);
        return form->ShowModal();
    });
    return reply.Result != ui::mrCancel && reply.Result != ui::mrNone;
}

}  // namespace vxl
