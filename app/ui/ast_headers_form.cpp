/*
 * Lets the user pick, edit, add and delete the report headers kept in a database table, and hands
 * the chosen values back to the caller. FMPCData is the record in the middle: ReadHeaderFields
 * fills it from the table's current row and LoadMPCData shows it, while GetMPCData fills it from
 * the controls and SaveHeader writes it back. Several methods move the cursor of the one shared
 * table, so each lookup by name first selects the "HeaderName" index. RunAstHeadersEditor supplies
 * the table, queries and connection, and has to do so before the lists are loaded.
 */
#include "app/ui/ast_headers_form.h"

#include <exception>
#include <vector>

#include "app/import/astrometry_importer.h"
#include "app/ui/header_editor_glyphs.h"
#include "app/ui/program_edits.h"
#include "controls/entry/flex_edit.h"
#include "controls/entry/memo_dialogs.h"
#include "controls/panels/button.h"
#include "data/dm_vxl_sqlite.h"
#include "foundation/global_vars.h"
#include "foundation/list_helpers.h"
#include "foundation/message_dialogs.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/text.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/toggle_switch.h"

namespace vxl {

namespace {

using ui::TMsgDlgBtn;
using ui::TMsgDlgType;

void ErrorBox(const std::string& Msg)
{
    ShowMessageDlg(Msg, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK, TMsgDlgType::mtError, 0, -1, -1);
}

// Built on the first call and shared afterwards, so the number fields are formatted with the same
// settings each time. Those texts are compared later in CheckNumberFields.
const rtl::TFormatSettings& Culture()
{
    static const rtl::TFormatSettings culture;
    return culture;
}

// The band of a band-list entry: its first three characters, trimmed.
std::string BandOf(std::string_view Entry) { return rtl::Trim(Entry.substr(0, 3)); }

// Compares without regard to case and returns the first match. The -1 for no match goes straight
// to SetItemIndex, where it means no selection.
int IndexOfText(const ui::TComboBox& Box, std::string_view Text)
{
    for (int i = 0; i < Box.Items().Count(); ++i)
        if (rtl::SameText(Box.Items()[i], Text)) return i;
    return -1;
}

// Layout of the window: a column of labels, the fields beside them.
constexpr int kLabelLeft = 12;
constexpr int kFieldLeft = 112;
constexpr int kFieldWidth = 396;
constexpr int kRowTop = 12;
constexpr int kRowStep = 30;
// 112 + 396 + 12 = 520: the field column with a right margin as wide as the one left of the
// labels.
constexpr int kClientWidth = kFieldLeft + kFieldWidth + 12;

}  // namespace

// The controls must exist before the close handler and FormCreate are set to work. No data is
// loaded here, since the table and queries are assigned only after construction, by
// RunAstHeadersEditor.
TfrmAstHeaders::TfrmAstHeaders(ui::TComponent* AOwner) : ui::TForm(AOwner)
{
    SetName("frmAstHeaders");
    SetCaption("Astrometry Headers Editor");
    SetBorderStyle(ui::TFormBorderStyle::bsDialog);
    SetPosition(ui::TPosition::poOwnerFormCenter);
    BuildControls();
    OnCloseQuery = [this](ui::TComponent* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
    FormCreate();
}

// Makes the controls row by row through small local builders. The row counter is advanced inside
// the call that makes a row's first label, so the controls made after it land on the same row; a
// new row inserted between two others moves everything below it, buttons and window height
// included.
void TfrmAstHeaders::BuildControls()
{
    int row = 0;
    // Row 0 starts at 12, row 1 at 42, row 2 at 72.
    const auto top = [&](int r) { return kRowTop + r * kRowStep; };
    const auto label = [&](const char* caption, int left, int r) {
        auto* l = new ui::TLabel(this);
        l->SetParent(this);
        l->SetCaption(caption);
        l->SetLeft(left);
        l->SetTop(top(r) + 4);
        return l;
    };
    const auto combo = [&](const char* name, int left, int r, int width, ui::TComboBoxStyle style) {
        auto* c = new ui::TComboBox(this);
        c->SetName(name);
        c->SetParent(this);
        c->SetStyle(style);
        c->SetBounds(left, top(r), width, 24);
        return c;
    };
    // Every field validates on each change, beeps on an error, refuses it
    // and may stay empty.
    const auto field = [&](const char* name, int left, int r, int width, int maxLength, const char* mask,
                           bool number, const char* lo, const char* hi, bool longText, const char* hint) {
        auto* f = ui::Construct<TO32FlexEdit>(this);
        f->SetName(name);
        f->SetParent(this);
        f->SetBounds(left, top(r), width, 24);
        f->SetText("");
        f->SetMaxLength(maxLength);
        ProgramEditSettings(*f);
        TFlexEditValidatorOptions& v = f->Validation();
        v.SetValidatorType("TO32OrMaskValidator");
        v.SetValidationType(TValidationType::vtValidator);
        v.SetSimpleType(number ? TO32FlexEditSimpleType::stFloat : TO32FlexEditSimpleType::stString);
        v.SetMask(mask);
        // The limits are stored as text. CheckNumberFields reads them back from here for its test
        // and its message, so a changed range needs changing only in the call that makes the
        // field.
        v.SetRangeLo(lo);
        v.SetRangeHi(hi);
        v.SetValidationEvent(TValidationEvent::veOnChange);
        v.SetBeepOnError(true);
        v.SetSoftValidation(false);
        v.SetInputRequired(false);
        if (longText) {
            f->SetShowButton(true);
            // The cast holds because the handler is attached here, to an object just made as a
            // TO32FlexEdit.
            f->OnButtonClick = [this](TO32CustomFlexEdit* Sender, ui::TPoint) {
                EditLongText(static_cast<TO32FlexEdit*>(Sender));
            };
        }
        if (*hint) {
            f->SetHint(hint);
            f->SetShowHint(true);
        }
        return f;
    };

    label("Header", kLabelLeft, row);
    // The one combo box that accepts typed text: a name not yet in the list is how a new header is
    // created.
    cmbxHeaderName = combo("cmbxHeaderName", kFieldLeft, row, 220, ui::TComboBoxStyle::csDropDown);
    cmbxHeaderName->SetHint("Select atrometry header");
    cmbxHeaderName->SetShowHint(true);
    cmbxHeaderName->OnSelect = [this](ui::TComponent* Sender) { cmbxHeaderNameSelect(Sender); };
    tglsMPCADES = new ui::TToggleSwitch(this);
    tglsMPCADES->SetName("tglsMPCADES");
    tglsMPCADES->SetParent(this);
    tglsMPCADES->SetCaptionOn(" ADES 1-line PIPE");
    tglsMPCADES->SetCaptionOff(" MPC 80-col");
    tglsMPCADES->SetBounds(kFieldLeft + 232, top(row), kFieldWidth - 232, 24);

    label("Report type", kLabelLeft, ++row);
    cmbxMPCType = combo("cmbxMPCType", kFieldLeft, row, 160, ui::TComboBoxStyle::csDropDownList);
    // The position in this list is the stored report type: GetMPCData casts the item index to the
    // enumeration and LoadMPCData casts it back, so the order of kMPCReportTypes must match the
    // enumeration.
    for (const char* t : kMPCReportTypes) cmbxMPCType->Items().Add(t);
    label("MPC code", kFieldLeft + 184, row);
    flxMPCCode = field("flxMPCCode", kFieldLeft + 256, row, kFieldWidth - 256, 10, "XXXXXXXXXX", false, "", "",
                       false, "");

    label("Observatory", kLabelLeft, ++row);
    flxMPCObservatory = field("flxMPCObservatory", kFieldLeft, row, kFieldWidth, 80, "", false, "", "", true, "");
    label("Submitter", kLabelLeft, ++row);
    flxMPCSubmitter = field("flxMPCSubmitter", kFieldLeft, row, kFieldWidth, 80, "", false, "", "", true, "");
    label("Observers", kLabelLeft, ++row);
    flxMPCObservers = field("flxMPCObservers", kFieldLeft, row, kFieldWidth, 255, "", false, "", "", true,
                            "Use semicolon to separate names");
    label("Measurers", kLabelLeft, ++row);
    flxMPCMeasurers = field("flxMPCMeasurers", kFieldLeft, row, kFieldWidth, 255, "", false, "", "", true,
                            "Use semicolon to separate names");

    label("Aperture (m)", kLabelLeft, ++row);
    flxMPCAperture = field("flxMPCAperture", kFieldLeft, row, 80, 6, "######", true, "0.025", "30.000", false,
                           "focal length in METERS");
    label("Focal ratio", kFieldLeft + 184, row);
    flxMPCFRatio = field("flxMPCFRatio", kFieldLeft + 256, row, 80, 5, "#####", true, "0.1", "50.00", false,
                         "Nubmers ONLY");
    label("Telescope", kLabelLeft, ++row);
    flxMPCDesign = field("flxMPCDesign", kFieldLeft, row, kFieldWidth, 20, "", false, "", "", false,
                         "e.g., reflector, Schmidt-Casegrain, Ritchey-Chretien ");
    label("Detector", kLabelLeft, ++row);
    flxMPCDetector = field("flxMPCDetector", kFieldLeft, row, kFieldWidth, 25, "", false, "", "", false,
                           "e.g., CCD (no brand names/models)");

    label("Catalog", kLabelLeft, ++row);
    cmbxMPCCatalog = combo("cmbxMPCCatalog", kFieldLeft, row, 160, ui::TComboBoxStyle::csDropDownList);
    // Lies hidden on the same spot as the visible catalog box and follows its selection.
    // GetMPCData takes both catalogs from the visible box, not from this one.
    cmbxAstCat = combo("cmbxAstCat", kFieldLeft, row, 160, ui::TComboBoxStyle::csDropDownList);
    for (const char* c : kAstCatalogs) {
        cmbxMPCCatalog->Items().Add(c);
        cmbxAstCat->Items().Add(c);
    }
    cmbxAstCat->SetVisible(false);
    cmbxAstCat->SetEnabled(false);
    cmbxMPCCatalog->OnSelect = [this](ui::TComponent* Sender) { cmbxMPCCatalogSelect(Sender); };
    label("Mag. band", kFieldLeft + 184, row);
    cmbxMPCMagBand = combo("cmbxMPCMagBand", kFieldLeft + 256, row, kFieldWidth - 256, ui::TComboBoxStyle::csDropDownList);
    // Each entry is the band padded to three characters, two blanks and the
    // band's name: only a face of one width puts the names under each other.
    cmbxMPCMagBand->Font().SetName("Lucida Console");
    cmbxMPCMagBand->Font().SetHeight(-12);

    label("Comments", kLabelLeft, ++row);
    flxMPCComments = field("flxMPCComments", kFieldLeft, row, kFieldWidth, 255, "", false, "", "", true,
                           "Universal, not for specific observations");
    label("MPC e-mail", kLabelLeft, ++row);
    flxMPCEmail = field("flxMPCEmail", kFieldLeft, row, kFieldWidth, 80, "", false, "", "", false, "");
    label("Your e-mail", kLabelLeft, ++row);
    flxUserEmail = field("flxUserEmail", kFieldLeft, row, kFieldWidth, 128, "", false, "", "", false, "");

    // The buttons form row 13, so they start at 12 + 13 * 30 + 8 = 410, and the window's client
    // height below comes to 410 + 27 + 12 = 449.
    const int buttonTop = top(++row) + 8;
    const auto button = [&](const char* name, const char* caption, int left, int width, const char* hint) {
        auto* b = ui::Construct<TRzBitBtn>(this);
        b->SetName(name);
        b->SetParent(this);
        b->SetBounds(left, buttonTop, width, 27);
        b->SetCaption(caption);
        b->SetHint(hint);
        b->SetShowHint(true);
        return b;
    };
    // The picture and its greyed copy, drawn for the button's face.
    const auto picture = [](TRzBitBtn* b, THeaderEditorPicture which) {
        ui::TBitmap strip;
        DrawHeaderEditorGlyph(which, b->ScaleValue(18), b->Color(), strip);
        b->SetGlyph(strip);
    };
    // Delete shows its picture alone, in a button just wide enough for it.
    btnDelete = button("btnDelete", "", kLabelLeft, 32, "Delete selected header");
    picture(btnDelete, THeaderEditorPicture::hepDelete);
    btnDelete->OnClick = [this](ui::TComponent* Sender) { btnDeleteClick(Sender); };
    // The three buttons on the right are 90 wide at a pitch of 96, which leaves gaps of 6. Their
    // left edges are 226, 322 and 418, so Cancel ends at 508, flush with the right edge of the
    // fields.
    btnUpdate = button("btnUpdate", "Update", kClientWidth - 3 * 96 - 12 + 6, 90,
                       "Append or Update headers table (does not close)");
    picture(btnUpdate, THeaderEditorPicture::hepUpdate);
    btnUpdate->OnClick = [this](ui::TComponent* Sender) { btnUpdateClick(Sender); };
    // OK closes only once the values were taken (btnOKClick), so it has no
    // modal result of its own.
    btnOK = button("btnOK", "  OK", kClientWidth - 2 * 96 - 12 + 6, 90, "Close and transfer current values");
    picture(btnOK, THeaderEditorPicture::hepOK);
    btnOK->SetDefault(true);
    btnOK->SetAlignment(ui::TAlignment::taLeftJustify);
    btnOK->OnClick = [this](ui::TComponent* Sender) { btnOKClick(Sender); };
    btnCancel = button("btnCancel", "", kClientWidth - 96 - 12 + 6, 90, "Close without transferring data");
    btnCancel->SetKind(TBitBtnKind::bkCancel);
    // Set after the kind, so that this caption is the one that stays; the leading blanks keep the
    // text clear of the picture.
    btnCancel->SetCaption("     Cancel");

    mdlgEdit = new TOvcMemoDialog(this);
    mdlgEdit->SetName("mdlgEdit");
    mdlgEdit->SetOptions({TOvcDialogOption::doSizeable});

    SetClientWidth(kClientWidth);
    SetClientHeight(buttonTop + 27 + 12);
    SetActiveControl(cmbxHeaderName);
}

// Gives the settings a defined start; RunAstHeadersEditor overwrites them before the window is
// shown.
void TfrmAstHeaders::FormCreate()
{
    FDebug = false;
    FV10Path.clear();
    FV12Path.clear();
}

// Fills the band list from the lookups database through a query and a connection that are borrowed
// and serve other work as well. Whatever happens, both are left closed and the query without SQL.
// After a failure the user is told and no band is selected.
void TfrmAstHeaders::LoadMagBandCombo()
{
    if (!FGLU || !FCLU) return;
    rtl::TStringList items;
    int found = -1;
    try {
        // Query and connection are closed before they are re-pointed, since the connection may
        // still be open on another database.
        FGLU->Close();
        FGLU->SetConnection(FCLU);
        FCLU->Close();
        // A handler left by an earlier user of the shared connection would otherwise run when the
        // lookup database opens.
        FCLU->AfterConnect = nullptr;
        FCLU->SetDatabase(VXLDatabaseDir + "lookups.sdb");
        FCLU->Open();
        FGLU->SQL().Clear();
        FGLU->SQL().Add("select * from magband_lookup order by SortOrder");
        // Builds entries with the flag padded to three characters and two blanks before the
        // description, the layout BandOf relies on, and returns the position of the band now in
        // FMPCData.
        found = FillListFromQuery(*FGLU, "Flag", "Descrip", 3, 2, FMPCData.MagBand, items, true);
    } catch (const std::exception& e) {
        ErrorBox(std::string("Error getting list\r") + e.what());
    }
    FGLU->Close();
    FGLU->SQL().Clear();
    FCLU->Close();
    cmbxMPCMagBand->Items().Assign(items);
    cmbxMPCMagBand->SetItemIndex(found);
}

// Refills the name list in name order. The table's cursor ends up past the last row, so a caller
// that needs a certain row must find it again. With Reposition, the header named in FMPCData is
// selected and loaded, or the first one if that name is gone.
void TfrmAstHeaders::LoadHeaders(bool Reposition)
{
    cmbxHeaderName->Items().Clear();
    if (!FTbl) return;
    FTbl->SetIndexName("HeaderName");
    // Rows may have changed since the table last read them.
    if (FTbl->Active())
        FTbl->Refresh();
    else
        FTbl->Open();
    FTbl->Last();
    FTbl->First();
    cmbxHeaderName->Items().BeginUpdate();
    for (; !FTbl->Eof(); FTbl->Next()) cmbxHeaderName->Items().Add(FTbl->FieldByName("Name").AsString());
    cmbxHeaderName->Items().EndUpdate();
    if (!Reposition || cmbxHeaderName->Items().Count() == 0) return;
    const int i = IndexOfText(*cmbxHeaderName, FMPCData.HeaderName);
    cmbxHeaderName->SetItemIndex(i >= 0 ? i : 0);
    // The null sender marks a call by the program: it loads the row even though its name may equal
    // the one already in FMPCData.
    cmbxHeaderNameSelect(nullptr);
}

// Moves the table to the chosen header, reads its row into FMPCData and shows it. A name that is
// not in the table changes nothing.
void TfrmAstHeaders::cmbxHeaderNameSelect(ui::TComponent* Sender)
{
    const std::string name = cmbxHeaderName->Text();
    // Picking the header already loaded again must not reread it, as that would overwrite what the
    // user has typed into the fields.
    if (Sender && rtl::SameText(name, FMPCData.HeaderName)) return;
    if (!FTbl) return;
    FTbl->SetIndexName("HeaderName");
    if (!FTbl->FindKey({name})) return;
    ReadHeaderFields();
    LoadMPCData();
}

// Sets FIDNew to the highest identifier plus one and FHID to the identifier of the current row.
// Finding the highest means leaving that row, so index and position are saved first and restored
// on exit. With identifiers 1, 2 and 7, and the cursor on 2, FIDNew becomes 8 and FHID 2.
void TfrmAstHeaders::GetIDs()
{
    if (!FTbl || FTbl->IsEmpty()) return;
    const std::string index = FTbl->IndexName();
    const db::TBookmark here = FTbl->GetBookmark();
    // Does its work in the destructor, so the caller gets its index and row back even when the
    // search below throws. The index is set before the bookmark is used. Exceptions are swallowed
    // because one leaving a destructor while another is in flight would end the program.
    struct TRestore {
        TfrmAstHeaders& f;
        const std::string& index;
        db::TBookmark here;
        ~TRestore()
        {
            try {
                f.FTbl->SetIndexName(index);
                if (f.FTbl->BookmarkValid(here)) {
                    f.FTbl->GotoBookmark(here);
                    f.FHID = f.FTbl->FieldByName("HeaderID").AsInteger();
                }
            } catch (const std::exception&) {
            }
        }
    } restore{*this, index, here};
    // Ordered by identifier, the last row holds the highest one.
    FTbl->SetIndexName("HeaderID");
    FTbl->Last();
    FIDNew = FTbl->FieldByName("HeaderID").AsInteger() + 1;
}

// Copies the table's current row into FMPCData; the caller must already have placed the cursor.
// GetIDs also records that row's identifier in FHID, the one btnDeleteClick uses.
void TfrmAstHeaders::ReadHeaderFields()
{
    GetIDs();
    const auto text = [this](const char* column) { return FTbl->FieldByName(column).AsString(); };
    const auto number = [this](const char* column) { return FTbl->FieldByName(column).AsFloat(); };
    FMPCData.HeaderName = text("Name");
    FMPCData.UseADES = FTbl->FieldByName("UseADES").AsInteger() != 0;
    FMPCData.ADESFormat = FTbl->FieldByName("ADESFormat").AsInteger() == 0 ? TADESFormat::fmtXML : TADESFormat::fmtPipe;
    // The number is taken over without a range check; LoadMPCData shows no selection for a value
    // beyond the list.
    FMPCData.ReportType = static_cast<TMPCReportType>(std::uint8_t(FTbl->FieldByName("ReportType").AsInteger()));
    FMPCData.MPCCode = text("MPCCode");
    FMPCData.Observatory = text("Observatory");
    FMPCData.Submitter = text("Submitter");
    FMPCData.Observers = text("Observers");
    FMPCData.Measurers = text("Measurers");
    FMPCData.Aperture = rtl::RoundTo(number("TelAperture"), -3);
    FMPCData.ScopeDesign = text("TelDesign");
    FMPCData.FRatio = rtl::RoundTo(number("FRatio"), -3);
    FMPCData.Detector = text("TelDetector");
    // A header has one catalog.
    FMPCData.PhotoCat = text("PhotoCat");
    FMPCData.AstCat = FMPCData.PhotoCat;
    FMPCData.MagBand = text("MagBand");
    FMPCData.Comments = text("Comments");
    FMPCData.MPCEMail = text("MPCEmail");
    FMPCData.UserEMail = text("UserEmail");
}

// Copies the controls into FMPCData without judging them, and returns true in each case. The
// number fields have to pass CheckNumberFields first, as both callers see to.
bool TfrmAstHeaders::GetMPCData()
{
    const auto text = [](const TO32FlexEdit* f) { return rtl::Trim(f->Text()); };
    FMPCData.HeaderName = rtl::Trim(cmbxHeaderName->Text());
    FMPCData.UseADES = tglsMPCADES->IsOn();
    FMPCData.ADESFormat = TADESFormat::fmtPipe;
    const int type = cmbxMPCType->ItemIndex();
    // No selection is index -1, which is stored as kNoReportType instead of being squeezed into a
    // byte.
    FMPCData.ReportType = static_cast<TMPCReportType>(type < 0 ? kNoReportType : std::uint8_t(type));
    FMPCData.MPCCode = text(flxMPCCode);
    FMPCData.Observatory = text(flxMPCObservatory);
    FMPCData.Submitter = text(flxMPCSubmitter);
    FMPCData.Observers = text(flxMPCObservers);
    FMPCData.Measurers = text(flxMPCMeasurers);
    FMPCData.Aperture = rtl::RoundTo(flxMPCAperture->AsFloat(), -3);
    FMPCData.ScopeDesign = text(flxMPCDesign);
    FMPCData.FRatio = rtl::RoundTo(flxMPCFRatio->AsFloat(), -3);
    FMPCData.Detector = text(flxMPCDetector);
    FMPCData.PhotoCat = cmbxMPCCatalog->Text();
    FMPCData.AstCat = cmbxMPCCatalog->Text();
    // Only the band itself is kept: "V", two padding blanks, two more blanks and a description
    // give "V". With nothing selected the text is empty, and so is the band.
    FMPCData.MagBand = BandOf(cmbxMPCMagBand->Text());
    FMPCData.Comments = text(flxMPCComments);
    FMPCData.MPCEMail = text(flxMPCEmail);
    FMPCData.UserEMail = text(flxUserEmail);
    return true;
}

// Shows FMPCData in the controls. Texts from the record that match no list entry leave their box
// without a selection rather than on the previous header's choice.
void TfrmAstHeaders::LoadMPCData()
{
    cmbxHeaderName->SetText(FMPCData.HeaderName);
    tglsMPCADES->SetState(FMPCData.UseADES ? ui::TToggleSwitchState::tssOn : ui::TToggleSwitchState::tssOff);
    const int type = int(FMPCData.ReportType);
    cmbxMPCType->SetItemIndex(type < cmbxMPCType->Items().Count() ? type : -1);
    flxMPCCode->SetText(FMPCData.MPCCode);
    flxMPCObservatory->SetText(FMPCData.Observatory);
    flxMPCSubmitter->SetText(FMPCData.Submitter);
    flxMPCObservers->SetText(FMPCData.Observers);
    flxMPCMeasurers->SetText(FMPCData.Measurers);
    // The text as shown is remembered, so that CheckNumberFields can tell an untouched field from
    // an edited one. An aperture of 0.35 is shown as "0.350", a focal ratio of 6.3 as "6.30".
    FShownAperture = rtl::FormatFloat("#0.000", FMPCData.Aperture, Culture());
    flxMPCAperture->SetText(FShownAperture);
    flxMPCDesign->SetText(FMPCData.ScopeDesign);
    FShownFRatio = rtl::FormatFloat("#0.00", FMPCData.FRatio, Culture());
    flxMPCFRatio->SetText(FShownFRatio);
    flxMPCDetector->SetText(FMPCData.Detector);
    cmbxMPCCatalog->SetItemIndex(IndexOfText(*cmbxMPCCatalog, FMPCData.PhotoCat));
    cmbxAstCat->SetItemIndex(IndexOfText(*cmbxAstCat, FMPCData.AstCat));
    int band = -1;
    // Entries are compared by their band part alone and without regard to case; the loop ends at
    // the first match.
    for (int i = 0; i < cmbxMPCMagBand->Items().Count() && band < 0; ++i)
        if (rtl::SameText(BandOf(cmbxMPCMagBand->Items()[i]), FMPCData.MagBand)) band = i;
    cmbxMPCMagBand->SetItemIndex(band);
    flxMPCComments->SetText(FMPCData.Comments);
    flxMPCEmail->SetText(FMPCData.MPCEMail);
    flxUserEmail->SetText(FMPCData.UserEMail);
}

// Tests both number fields before their values are taken. At the first bad one it names the
// permitted range, moves the focus there and returns false, so the user deals with one error at a
// time.
bool TfrmAstHeaders::CheckNumberFields()
{
    struct TRange {
        TO32FlexEdit* Field;
        const char* What;
        const std::string& Shown;
    };
    for (const TRange& r : {TRange{flxMPCAperture, "The aperture (metres)", FShownAperture},
                            TRange{flxMPCFRatio, "The focal ratio", FShownFRatio}}) {
        const std::string text = rtl::Trim(r.Field->Text());
        // An empty field is allowed, and so is a text the user has not changed. A stored aperture
        // of 0 shows as "0.000", below the limit of 0.025, yet must not block saving a change made
        // elsewhere in the header.
        if (text.empty() || text == r.Shown) continue;
        const TFlexEditValidatorOptions& v = r.Field->Validation();
        const double value = r.Field->AsFloat();
        double lo = 0, hi = 0;
        rtl::IniTextToFloat(v.RangeLo(), lo);
        rtl::IniTextToFloat(v.RangeHi(), hi);
        // Both limits are included: for the aperture 0.025 and 30 pass, 0.02 does not. A text that
        // yields no number fails whatever AsFloat returned.
        if (r.Field->HasFloatValue() && value >= lo && value <= hi) continue;
        ErrorBox(std::string(r.What) + " must be a number from " + v.RangeLo() + " to " + v.RangeHi() +
                 ", or left empty.\r\"" + text + "\" is not.");
        if (r.Field->CanFocus()) r.Field->SetFocus();
        return false;
    }
    return true;
}

// Writes FMPCData to the table, as a change to the row with the entered name or as a new row if
// there is none. It expects a table that is set, a name that is not empty, and FMPCData freshly
// taken from the controls; btnUpdateClick arranges all three.
void TfrmAstHeaders::SaveHeader()
{
    // Comes before the search by name, because it supplies the identifier for a new row.
    GetIDs();
    FTbl->SetIndexName("HeaderName");
    const std::string name = rtl::Trim(cmbxHeaderName->Text());
    try {
        std::int64_t id = FIDNew;
        if (FTbl->FindKey({name})) {
            // The row found keeps its own identifier.
            id = FTbl->FieldByName("HeaderID").AsInteger();
            FTbl->Edit();
        } else {
            FTbl->Append();
        }
        const auto set = [this](const char* column, db::TValue value) { FTbl->FieldByName(column).SetValue(value); };
        set("HeaderID", id);
        set("Name", FMPCData.HeaderName);
        set("UseADES", db::TValue::Boolean(FMPCData.UseADES));
        set("ADESFormat", std::int64_t(FMPCData.ADESFormat));
        set("ReportType", std::int64_t(FMPCData.ReportType));
        set("MPCCode", FMPCData.MPCCode);
        set("Observatory", FMPCData.Observatory);
        set("Submitter", FMPCData.Submitter);
        set("Observers", FMPCData.Observers);
        set("Measurers", FMPCData.Measurers);
        set("TelAperture", rtl::RoundTo(FMPCData.Aperture, -3));
        set("TelDesign", FMPCData.ScopeDesign);
        set("FRatio", rtl::RoundTo(FMPCData.FRatio, -3));
        set("TelDetector", FMPCData.Detector);
        set("PhotoCat", FMPCData.PhotoCat);
        set("AstCat", FMPCData.PhotoCat);
        set("MagBand", FMPCData.MagBand);
        set("Comments", FMPCData.Comments);
        set("MPCEmail", FMPCData.MPCEMail);
        set("UserEmail", FMPCData.UserEMail);
        FTbl->Post();
        FHID = id;
        LoadHeaders(false);
        // LoadHeaders has run the cursor through the whole table, so the saved row is looked up
        // again to be the current one.
        FTbl->FindKey({FMPCData.HeaderName});
        LoadMPCData();
        Repaint();
    } catch (const std::exception& e) {
        // Drops the unfinished edit or append, so the table does not stay in edit state.
        FTbl->Cancel();
        ErrorBox(std::string("Error updating table\r") + e.what());
    }
}

// Saves without closing the window. The order matters: name and numbers are checked first, then
// the controls are read into FMPCData, and SaveHeader writes from there.
void TfrmAstHeaders::btnUpdateClick(ui::TComponent*)
{
    const std::string name = rtl::Trim(cmbxHeaderName->Text());
    if (name.empty()) {
        ErrorBox("Please specifiy a header name");
        return;
    }
    if (!FTbl || !CheckNumberFields()) return;
    FTbl->SetIndexName("HeaderName");
    GetMPCData();
    SaveHeader();
    // Saving has refilled the list, so the selection has to be set again. If the name is not in
    // it, for instance because a new header could not be saved, the typed name is put back for
    // another try.
    cmbxHeaderName->SetItemIndex(cmbxHeaderName->Items().IndexOf(name));
    if (cmbxHeaderName->ItemIndex() < 0) cmbxHeaderName->SetText(name);
}

// Deletes the header whose identifier is in FHID, along with the observations and submissions that
// refer to it. The user confirms once in general and a second time if such rows exist. If the
// search for them fails, nothing is deleted, because the second question could not be asked.
void TfrmAstHeaders::btnDeleteClick(ui::TComponent*)
{
    if (ShowMessageDlg("Delete the selected header?", {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, TMsgDlgBtn::mbNo,
                       TMsgDlgType::mtConfirmation, 0, -1, -1) == mrNo)
        return;
    if (!FTbl || !FOSQ || !FTbl->Active() || FTbl->IsEmpty()) return;
    db::TConnection* cn = FOSQ->Connection();
    bool linked = false;
    try {
        FOSQ->Close();
        FOSQ->SQL().Clear();
        // Asks only whether a linked row exists: limit 1 applies to the combined result, so one
        // hit in either table suffices. The named parameter appears in both halves and is set
        // once.
        FOSQ->SQL().Add("select HeaderID from observations where (HeaderID = :HeaderID)");
        FOSQ->SQL().Add("union all select HeaderID from submissions where (HeaderID = :HeaderID) limit 1");
        FOSQ->ParamByName("HeaderID").SetAsInteger(FHID);
        FOSQ->Open();
        linked = !FOSQ->IsEmpty();
        FOSQ->Close();
        FOSQ->SQL().Clear();
    } catch (const std::exception&) {
        FOSQ->Close();
        FOSQ->SQL().Clear();
        ErrorBox("Error looking for related observations. Header will not be deleted");
        return;
    }
    if (linked &&
        ShowCaptionDlg("There are observations and/or submissions tied to this header\r\rIf you continue, those data "
                       "will be deleted.",
                       {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}, TMsgDlgBtn::mbCancel, {"Continue", "Cancel"},
                       0) == mrCancel)
        return;
    // The header goes with its observations and submissions, or nothing goes.
    try {
        cn->StartTransaction();
        // The dependent rows go before the header they refer to, all within one transaction; a
        // failure at any of the three statements rolls back those before it.
        cn->ExecSQL("delete from observations where (HeaderID = ?)", {FHID});
        cn->ExecSQL("delete from submissions where (HeaderID = ?)", {FHID});
        cn->ExecSQL("delete from headers where (HeaderID = ?)", {FHID});
        cn->Commit();
    } catch (const std::exception&) {
        cn->Rollback();
        ErrorBox("Error deleting observations and/or submissions\r\rThe header will not be deleted\rDo not save any "
                 "other changes\rExit the program and restore the latest backup");
        return;
    }
    // Called without repositioning, since the header that was selected no longer exists. The first
    // remaining one is loaded below instead.
    LoadHeaders(false);
    FTbl->First();
    if (FTbl->IsEmpty()) {
        cmbxHeaderName->SetText("");
        return;
    }
    cmbxHeaderName->SetItemIndex(0);
    cmbxHeaderNameSelect(nullptr);
}

// Hands the values over without writing them to the table; that is the Update button's work. When
// a number is refused, the modal result is not set and the window stays open.
void TfrmAstHeaders::btnOKClick(ui::TComponent*)
{
    if (!CheckNumberFields()) return;
    GetMPCData();
    SetModalResult(ui::mrOk);
}

// Opens a text with ';' between its parts as a list with one part per line, and joins the lines
// again when the dialog is accepted. "A;B" is edited as the two lines A and B and returns as
// "A;B". Cancelling leaves the field untouched.
void TfrmAstHeaders::EditLongText(TO32FlexEdit* Sender)
{
    if (!Sender) return;
    mdlgEdit->Lines().Clear();
    mdlgEdit->ShowSaveButton = false;
    const std::string text = rtl::Trim(Sender->Text());
    std::size_t start = 0;
    mdlgEdit->Lines().BeginUpdate();
    // The part after the last ';' is added before the loop ends, so a text without a ';' gives one
    // line, and an empty text one empty line.
    for (;;) {
        const std::size_t semi = text.find(';', start);
        mdlgEdit->Lines().Add(text.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    mdlgEdit->Lines().EndUpdate();
    if (!mdlgEdit->Execute()) return;
    // Trimming first removes the line break after the last line, which would otherwise turn into a
    // trailing ';'.
    std::string joined = rtl::Trim(mdlgEdit->Lines().Text());
    // The pair is replaced before its single characters; the other way round, each CR LF would
    // give two semicolons.
    joined = rtl::StringReplace(joined, "\r\n", ";", true);
    joined = rtl::StringReplace(joined, "\r", ";", true);
    joined = rtl::StringReplace(joined, "\n", ";", true);
    Sender->SetText(joined);
}

void TfrmAstHeaders::cmbxMPCCatalogSelect(ui::TComponent*)
{
    cmbxAstCat->SetItemIndex(IndexOfText(*cmbxAstCat, cmbxMPCCatalog->Text()));
}

void TfrmAstHeaders::FormCloseQuery(ui::TComponent*, bool& CanClose)
{
    if (!FIsDirty) return;
    CanClose = ShowMessageDlg("Changes not saved. Close anyway?\r\r", {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
                              TMsgDlgBtn::mbNo, TMsgDlgType::mtConfirmation, 0, -1, -1) == mrYes;
}

// Sets up the editor, shows it as a modal window and returns true only after OK. On any other
// ending Chosen keeps its previous value, though headers saved with Update meanwhile stay in the
// table.
bool RunAstHeadersEditor(ui::TComponent* Owner, TdmVXLSQLite& DM, const TAstHeaderEditorSetup& Setup,
                         TMPCData& Chosen)
{
    auto editor = ui::MakeOwned<TfrmAstHeaders>(Owner);
    editor->FDebug = Setup.Debug;
    editor->FV10Path = Setup.V10Path;
    editor->FV12Path = Setup.V12Path;
    // The editor opened here offers adding and updating, not deleting.
    editor->btnDelete->SetVisible(false);
    editor->btnUpdate->SetVisible(true);
    // Set before the lists are loaded, because both loaders look in FMPCData for the band and the
    // header name to select.
    editor->FMPCData = Setup.MPCData;
    editor->FTblS = &DM.fdtSetPro;
    editor->FTbl = &DM.fdtAstHead;
    editor->FOSQ = &DM.fdqAstrometry;
    editor->FCLU = &DM.fdcnxGeneric;
    editor->FGLU = &DM.fdqGeneric;
    // The bands come first: loading the headers shows one of them, and LoadMPCData can select its
    // band only if the list is already filled.
    editor->LoadMagBandCombo();
    editor->LoadHeaders(true);
    // The editor opens on the first header in name order.
    if (editor->cmbxHeaderName->Items().Count() > 0) {
        editor->cmbxHeaderName->SetItemIndex(0);
        editor->cmbxHeaderNameSelect(nullptr);
    }
    if (editor->ShowModal() != ui::mrOk) return false;
    Chosen = editor->FMPCData;
    return true;
}

}  // namespace vxl
