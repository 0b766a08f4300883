/*
 * Shows text in a modal memo window, either from a list of lines or from a database field, and
 * takes the edited text back. Both dialogs build a fresh TOvcfrmMemoDlg, let PrepareDialogForm
 * apply the caption, font, border and placement, then load the memo and reset its modified flag.
 * That flag decides afterwards whether cancelling asks first and whether anything is written back.
 * The list dialog copies the lines into its own list, while the database dialog edits and posts
 * the record.
 */
#include "controls/entry/memo_dialogs.h"

#include <vector>

#include "controls/entry/library_messages.h"
#include "platform/ui/bool_property.h"
#include "platform/rtl/string_list.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"

namespace vxl {

namespace {

// These two numbers have no named constant in library_messages.h. They give the question asked on
// cancelling and the caption of the close button.
constexpr std::uint16_t SCCancelQuery = 30332;
constexpr std::uint16_t SCClose = 30375;

std::string BytesText(const db::TBytes& bytes)
{
    // The bytes are copied one for one without any conversion, zero bytes included.
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// --- window

TOvcfrmMemoDlg::TOvcfrmMemoDlg(ui::TComponent* AOwner, bool WithSave) : TForm(AOwner)
{
    using ui::TAnchorKind;
    // WithSave picks between two layouts: the one with a Save button for TOvcMemoDialog and the
    // one without for TOvcDbMemoDialog. In the second, btnSave is not created here. The caption is
    // a default that PrepareDialogForm replaces.
    SetCaption(WithSave ? "Memo Dialog" : "DB Memo Dialog");
    const int w = WithSave ? 344 : 384;
    const int h = WithSave ? 274 : 211;
    SetClientWidth(w);
    SetClientHeight(h);
    if (WithSave) SetConstraints({360, 0, 0, 0});
    const ui::TAnchors bottomLeft{TAnchorKind::akLeft, TAnchorKind::akBottom};
    const ui::TAnchors bottomRight{TAnchorKind::akRight, TAnchorKind::akBottom};

    Memo = new ui::TMemo(this);
    Memo->SetName("Memo");
    Memo->SetParent(this);
    // The lowest 31 pixels are kept for the buttons, which are 25 high and start at h - 28,
    // leaving 3 pixels above and below them.
    Memo->SetBounds(0, 0, w, h - 31);
    // Anchoring on all four sides lets the memo take up the change when PrepareDialogForm gives
    // the form its real size; the buttons keep their distance from the bottom.
    Memo->SetAnchors({TAnchorKind::akLeft, TAnchorKind::akTop, TAnchorKind::akRight, TAnchorKind::akBottom});
    Memo->SetWantTabs(true);
    Memo->SetScrollBars(ui::TScrollStyle::ssVertical);

    auto button = [&](const char* name, const char* caption, int left, int width, ui::TAnchors anchors) {
        auto* b = new ui::TButton(this);
        b->SetName(name);
        b->SetParent(this);
        b->SetCaption(caption);
        b->SetBounds(left, h - 28, width, 25);
        b->SetAnchors(anchors);
        return b;
    };
    int x = 4;
    if (WithSave) {
        btnSave = button("btnSave", "Save", x, 65, bottomLeft);
        btnSave->OnClick = [this](ui::TComponent*) { btnSaveClick(); };
        // The 65 pixel button and a gap of 4. Help therefore starts at 73 beside Save and at 4
        // without it, and the read-only label follows 73 pixels further on.
        x += 69;
    }
    btnHelp = button("btnHelp", "Help", x, 65, bottomLeft);
    lblReadOnly = new ui::TLabel(this);
    lblReadOnly->SetName("lblReadOnly");
    lblReadOnly->SetParent(this);
    lblReadOnly->SetCaption("Read only");
    lblReadOnly->Font().SetColor(ui::clInactiveCaption);
    lblReadOnly->SetLeft(x + 73);
    lblReadOnly->SetTop(h - 23);
    lblReadOnly->SetAnchors(bottomLeft);
    // With Save the width is 344, so OK covers 216 to 276 and Cancel 280 to 340, leaving 4 pixels
    // between them and at the right edge.
    const int bw = WithSave ? 60 : 75;
    btnOK = button("btnOK", "OK", w - 2 * bw - 8, bw, bottomRight);
    btnOK->SetDefault(true);
    btnOK->SetModalResult(ui::mrOk);
    btnCancel = button("btnCancel", "Cancel", w - bw - 4, bw, bottomRight);
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(ui::mrCancel);
    sdlgMemo = new ui::TSaveDialog(this);
    sdlgMemo->SetOptions(
        {ui::TOpenOption::ofOverwritePrompt, ui::TOpenOption::ofHideReadOnly, ui::TOpenOption::ofEnableSizing});
    SetActiveControl(Memo);

    OnCloseQuery = [this](ui::TComponent*, bool& CanClose) {
        // The question is asked only when changed text would be dropped by cancelling. Closing
        // with OK, an untouched memo or FIgnoreModified leaves CanClose as it came in.
        if (!Memo->Modified() || ModalResult() != ui::mrCancel || FIgnoreModified) return;
        CanClose = ui::MessageDlgPosHelp(GetLibraryMessage(SCCancelQuery), ui::TMsgDlgType::mtConfirmation,
                                         {ui::TMsgDlgBtn::mbYes, ui::TMsgDlgBtn::mbNo}, 0, -1, -1, "",
                                         ui::TMsgDlgBtn::mbYes) == ui::mrYes;
    };
}

void TOvcfrmMemoDlg::btnSaveClick()
{
    // Leaving the file dialog without a choice keeps the modified flag, so cancelling the form
    // still asks.
    if (!sdlgMemo->Execute()) return;
    // A text list the system saves: lines end with CR LF.
    rtl::TStringList lines = Memo->Lines().List();
    // The line break is set on a copy of the lines and does not reach the memo.
    lines.SetLineBreak("\r\n");
    lines.SaveToFile(sdlgMemo->FileName());
    // The text now on disk counts as saved, so cancelling no longer asks. If SaveToFile throws,
    // this line is not reached and the flag stays.
    Memo->SetModified(false);
}

void TOvcfrmMemoDlg::ShowReadOnly()
{
    // With OK hidden, the Cancel button serves as the close button and keeps its mrCancel result,
    // so closing with it makes Execute return false. Call this after PrepareDialogForm, which
    // hides the label again.
    btnOK->Hide();
    btnCancel->SetCaption(GetLibraryMessage(SCClose));
    lblReadOnly->Show();
}

// --- dialogs

namespace {

// An integer or enumeration field of the placement as a property.
template <class T>
ui::TPropInfo PlacementField(std::string Name, T TOvcDialogPlacement::*Field, ui::TTypeKind Kind,
                             std::vector<std::string> ValueNames = {})
{
    ui::TPropInfo p;
    p.Name = std::move(Name);
    p.Kind = Kind;
    p.ValueNames = std::move(ValueNames);
    p.Get = [Field](const ui::TPersistent& o) -> ui::TPropValue {
        // The casts to TOvcDialogPlacement hold because only its own PublishProperties uses these
        // fields. Values travel as 64-bit integers, enumerations included, and Set casts them back
        // to the type of the field.
        return static_cast<std::int64_t>(static_cast<const TOvcDialogPlacement&>(o).*Field);
    };
    p.Set = [Field](ui::TPersistent& o, const ui::TPropValue& v) {
        static_cast<TOvcDialogPlacement&>(o).*Field = static_cast<T>(ui::detail::OrdinalValue(v));
    };
    return p;
}

}  // namespace

void TOvcDialogPlacement::PublishProperties(ui::TPropList& list) const
{
    TPersistent::PublishProperties(list);
    using P = TOvcDialogPlacement;
    // Top and Left count only for mpCustom, as the other positions compute both. They are
    // therefore stored in that case alone.
    const auto custom = [](const ui::TPersistent& o) {
        return static_cast<const P&>(o).Position == TOvcDialogPosition::mpCustom;
    };
    list.push_back(PlacementField("Position", &P::Position, ui::TTypeKind::tkEnumeration,
                                  {"mpCenter", "mpCenterTop", "mpCustom"}));
    list.push_back(PlacementField("Top", &P::Top, ui::TTypeKind::tkInteger));
    // This refers to the entry just added, so it has to stay directly behind its push_back.
    list.back().Stored = custom;
    list.push_back(PlacementField("Left", &P::Left, ui::TTypeKind::tkInteger));
    list.back().Stored = custom;
    list.push_back(PlacementField("Height", &P::Height, ui::TTypeKind::tkInteger));
    list.push_back(PlacementField("Width", &P::Width, ui::TTypeKind::tkInteger));
}

TOvcBaseDialog::TOvcBaseDialog(ui::TComponent* AOwner) : TOvcComponent(AOwner) {}

void TOvcBaseDialog::PublishProperties(ui::TPropList& list) const
{
    TOvcComponent::PublishProperties(list);
    using C = TOvcBaseDialog;
    list.push_back(ui::StrProperty<C>("Caption", &C::Caption, &C::SetCaption));
    list.push_back(ui::ObjectProperty<C, ui::TFont>("Font", static_cast<const ui::TFont& (C::*)() const>(&C::Font)));
    list.push_back(ui::OrdProperty<C, TOvcDialogOptions>("Options", ui::TTypeKind::tkSet, &C::Options, &C::SetOptions,
                                                         {"doShowHelp", "doSizeable"}));
    list.push_back(ui::ObjectProperty<C, TOvcDialogPlacement>(
        "Placement", static_cast<const TOvcDialogPlacement& (C::*)() const>(&C::Placement)));
}

// Common preparation for both dialogs, to be run before they fill the memo and before
// ShowReadOnly.
void TOvcBaseDialog::PrepareDialogForm(TOvcfrmMemoDlg& Form)
{
    Form.SetCaption(FCaption);
    Form.Font().Assign(FFont);
    Form.SetBorderStyle(FOptions.contains(TOvcDialogOption::doSizeable) ? ui::TFormBorderStyle::bsSizeable
                                                                          : ui::TFormBorderStyle::bsDialog);
    // An ordinary window would open behind an active form that stays on top, so the dialog takes
    // over that style.
    if (ui::TCustomForm* active = ui::Screen().ActiveForm(); active && active->FormStyle() == ui::TFormStyle::fsStayOnTop)
        Form.SetFormStyle(ui::TFormStyle::fsStayOnTop);
    const int height = FPlacement.Height;
    const int width = FPlacement.Width;
    int top = FPlacement.Top;
    int left = FPlacement.Left;
    switch (FPlacement.Position) {
    case TOvcDialogPosition::mpCenter:
        // On a screen 1080 high, a dialog of height 300 gets top 390 here and 260 with
        // mpCenterTop, which puts a third of the free height above it.
        top = (ui::Screen().Height() - height) / 2;
        left = (ui::Screen().Width() - width) / 2;
        break;
    case TOvcDialogPosition::mpCenterTop:
        top = (ui::Screen().Height() - height) / 3;
        left = (ui::Screen().Width() - width) / 2;
        break;
    case TOvcDialogPosition::mpCustom: break;
    }
    // The form must not choose a position of its own, or the one computed above would be lost when
    // it is shown.
    Form.SetPosition(ui::TPosition::poDesigned);
    Form.SetBounds(left, top, width, height);
    Form.btnHelp->SetVisible(FOptions.contains(TOvcDialogOption::doShowHelp));
    Form.btnHelp->OnClick = OnHelpClick;
    // Hidden by default; ShowReadOnly brings it back.
    Form.lblReadOnly->Hide();
}

TOvcMemoDialog::TOvcMemoDialog(ui::TComponent* AOwner) : TOvcBaseDialog(AOwner), SavePath("c:\\") {}

void TOvcMemoDialog::PublishProperties(ui::TPropList& list) const
{
    TOvcBaseDialog::PublishProperties(list);
    using C = TOvcMemoDialog;
    list.push_back(
        ui::ObjectProperty<C, ui::TStrings>("Lines", static_cast<const ui::TStrings& (C::*)() const>(&C::Lines)));
    list.push_back(
        ui::ObjectProperty<C, ui::TFont>("MemoFont", static_cast<const ui::TFont& (C::*)() const>(&C::MemoFont)));
    list.push_back(ui::BoolProperty<C>("ReadOnly", &C::ReadOnly, &C::SetReadOnly));
    list.push_back(ui::BoolProperty<C>("WordWrap", &C::WordWrap, &C::SetWordWrap));
}

bool TOvcMemoDialog::Execute()
{
    auto form = ui::MakeOwned<TOvcfrmMemoDlg>(nullptr, true);
    PrepareDialogForm(*form);
    form->Memo->Lines().Assign(FLines);
    // Loading the text is not an edit by the user. Without this reset, cancelling an untouched
    // memo could ask for confirmation.
    form->Memo->SetModified(false);
    form->Memo->Font().Assign(FMemoFont);
    form->Memo->SetWordWrap(FWordWrap);
    form->Memo->SetReadOnly(FReadOnly);
    if (FReadOnly) form->ShowReadOnly();
    form->btnSave->SetVisible(ShowSaveButton);
    form->sdlgMemo->SetInitialDir(SavePath);
    form->sdlgMemo->SetFileName(FileName);
    // Wrapped lines never run past the right edge, so the horizontal bar is offered only without
    // word wrap.
    form->Memo->SetScrollBars(FWordWrap ? ui::TScrollStyle::ssVertical : ui::TScrollStyle::ssBoth);
    form->FIgnoreModified = IgnoreModified;
    const bool ok = form->ShowModal() == ui::mrOk;
    // FLines is replaced only after OK and only if the memo still counts as modified. The return
    // value reports OK either way.
    if (ok && form->Memo->Modified()) FLines.Assign(form->Memo->Lines());
    return ok;
}

void TFieldDataLink::SetDataSource(db::TDataSource* Value)
{
    if (Value == Source()) return;
    // The link leaves its old source before it joins the new one, so it is not registered with
    // two. Null just detaches it.
    if (Source()) Source()->RemoveLink(this);
    if (Value) Value->AddLink(this);
}

TOvcDbMemoDialog::TOvcDbMemoDialog(ui::TComponent* AOwner) : TOvcBaseDialog(AOwner) {}

void TOvcDbMemoDialog::PublishProperties(ui::TPropList& list) const
{
    TOvcBaseDialog::PublishProperties(list);
    using C = TOvcDbMemoDialog;
    list.push_back(ui::StrProperty<C>("DataField", &C::DataField, &C::SetDataField));
    list.push_back(
        ui::ObjectProperty<C, ui::TFont>("MemoFont", static_cast<const ui::TFont& (C::*)() const>(&C::MemoFont)));
    list.push_back(ui::BoolProperty<C>("ReadOnly", &C::ReadOnly, &C::SetReadOnly));
    list.push_back(ui::BoolProperty<C>("WordWrap", &C::WordWrap, &C::SetWordWrap));
}

TOvcDbMemoDialog::~TOvcDbMemoDialog()
{
    // Takes the link off its data source, which would otherwise keep a pointer to a destroyed
    // link.
    FDataLink.SetDataSource(nullptr);
}

bool TOvcDbMemoDialog::Execute()
{
    auto form = ui::MakeOwned<TOvcfrmMemoDlg>(nullptr, false);
    PrepareDialogForm(*form);
    db::TDataSet* dataSet = FDataLink.DataSet();
    db::TField* field = nullptr;
    // Without a data set or a field name, field stays null and the dialog opens empty and read
    // only.
    if (dataSet && !DataField().empty()) {
        field = &dataSet->FieldByName(DataField());
        if (field->DataType() == db::TFieldType::ftBlob)
            form->Memo->Lines().SetText(BytesText(field->AsBlob()));
        else
            form->Memo->Lines().SetText(field->AsString());
    }
    form->Memo->SetModified(false);
    form->Memo->Font().Assign(FMemoFont);
    form->Memo->SetWordWrap(FWordWrap);
    // Fields of other types are shown through AsString but cannot be edited here.
    const bool textual =
        field && (field->DataType() == db::TFieldType::ftBlob || field->DataType() == db::TFieldType::ftString);
    // The test of field comes before the use of dataSet, because a field is found only when there
    // is a data set.
    const bool editable = !FReadOnly && field && dataSet->CanModify() && textual;
    form->Memo->SetReadOnly(!editable);
    if (!editable) form->ShowReadOnly();
    if (form->ShowModal() != ui::mrOk) return false;
    // OK on an unchanged or read-only memo succeeds without putting the data set into edit mode.
    if (!editable || !form->Memo->Modified()) return true;
    // The memo's text as the system keeps it: lines ended by CR LF, the last
    // one too in a blob (a whole text list), not in a field's edit text.
    rtl::TStringList lines = form->Memo->Lines().List();
    lines.SetLineBreak("\r\n");
    // The lines "a" and "b" become "a", CR LF, "b", CR LF in a blob, but "a", CR LF, "b" in a
    // string field.
    lines.SetTrailingLineBreak(field->DataType() == db::TFieldType::ftBlob);
    const std::string text = lines.Text();
    try {
        // The record must be in edit mode before the field is set, and Post completes the change.
        // A standard exception from any of these steps ends in the handler, where Cancel is called
        // only if the data set is not in browse state.
        dataSet->Edit();
        if (field->DataType() == db::TFieldType::ftBlob)
            field->SetAsBlob(std::string_view(text));
        else
            field->SetAsString(text);
        dataSet->Post();
    } catch (const std::exception& e) {
        // Nothing is left half done: the edit is reported and cancelled.
        if (dataSet->State() != db::TDataSetState::dsBrowse) dataSet->Cancel();
        ui::MessageDlgPosHelp(e.what(), ui::TMsgDlgType::mtError, {ui::TMsgDlgBtn::mbOK}, 0, -1, -1, "",
                              ui::TMsgDlgBtn::mbOK);
        // The result is false although the user chose OK, because the text was not stored. The
        // form has closed by now.
        return false;
    }
    return true;
}

}  // namespace vxl
