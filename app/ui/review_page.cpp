#include "app/ui/review_page.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include "data/almighty_vxl.h"
#include "foundation/message_dialogs.h"
#include "foundation/locked_database.h"
#include "foundation/number_text.h"
#include "platform/db/connection.h"
#include "platform/rtl/conversions.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/text.h"
#include "platform/ui/application.h"

namespace vxl {

namespace {

// Shows the waiting window and the hourglass while a table opens; frees
// the window and restores the cursor however the step ends.
class TLoadingScope {
public:
    explicit TLoadingScope(const std::function<ui::TComponent*()>& create)
        : cursor_(ui::Screen().Cursor()), window_(create ? create() : nullptr)
    {
        ui::Screen().SetCursor(ui::crHourGlass);
    }
    ~TLoadingScope()
    {
        ui::Screen().SetCursor(cursor_);
        if (window_) ui::TComponent::Free(window_);
    }
    TLoadingScope(const TLoadingScope&) = delete;
    TLoadingScope& operator=(const TLoadingScope&) = delete;

private:
    ui::TCursor cursor_;
    ui::TComponent* window_;
};

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The box of a pick that met another program's lock on File.
std::string LockedText(const std::string& File)
{
    return LockedDatabaseText(File) + "\rClose the program that uses it, then pick the table again.";
}

// Offers entries in combo, the entry chosen naming chosen. A list that
// offers them already is left as it is.
void Offer(ui::TComboBox* combo, const std::vector<std::string>& entries, const std::string& chosen)
{
    if (!std::equal(entries.begin(), entries.end(), combo->Items().begin(), combo->Items().end())) {
        combo->Clear();
        for (const std::string& e : entries) combo->Items().Add(e);
    }
    combo->SetItemIndex(combo->Items().IndexOf(chosen));
}

// The value an exact-match search binds for the typed text: a number when
// the text is one and the field is not a text field, else the text itself
// (which a number field, by SQLite's affinity, never equals).
db::TValue KeyValue(const std::string& typed, const db::TField& field)
{
    const bool textField = field.DataType() == db::TFieldType::ftString || field.DataType() == db::TFieldType::ftBlob;
    if (!textField && IsNumericText(typed, false)) {
        const std::string t = rtl::Trim(typed);
        std::int64_t i = 0;
        if (rtl::TryStrToInt64(t, i)) return db::TValue(i);
        double d = 0;
        if (rtl::TryStrToFloat(t, d)) return db::TValue(d);
    }
    return db::TValue(typed);
}

}  // namespace

// Holds the database's read lock from a first read of the file on until it
// ends, so that a switch whose first read passed meets no lock that another
// program takes meanwhile: it opens whole or fails for another reason. A
// database locked already fails that first read, before anything has
// changed. Nothing is written inside the scope. Not begun (no connection):
// nothing held.
class TReviewPage::TReadingScope {
public:
    TReadingScope() = default;
    ~TReadingScope() { End(); }
    TReadingScope(const TReadingScope&) = delete;
    TReadingScope& operator=(const TReadingScope&) = delete;

    void Begin(db::TConnection* cn)
    {
        if (!cn) return;
        tried_ = cn;
        cn->Open();
        cn->Savepoint(kName);
        cn_ = cn;
        try {
            cn_->ExecSQLScalar("SELECT count(*) FROM sqlite_master");
        } catch (...) {
            End();
            throw;
        }
    }
    void End() noexcept
    {
        db::TConnection* cn = std::exchange(cn_, nullptr);
        if (!cn) return;
        try {
            cn->ReleaseSavepoint(kName);
        } catch (...) {
            // Never left holding the read lock.
            try {
                cn->RollbackToSavepoint(kName);
            } catch (...) {
            }
        }
    }

    // The connection Begin was last given (its database is the one read).
    const db::TConnection* Tried() const { return tried_; }

private:
    static constexpr const char* kName = "ReviewPageReading";
    db::TConnection* cn_ = nullptr;
    const db::TConnection* tried_ = nullptr;
};

TReviewPage::TReviewPage(ui::TComponent* AOwner, ui::TWinControl* AParent, TdmAlmightyVXL* TheVXL)
    : ui::TCustomControl(AOwner), FVXL(TheVXL)
{
    SetParent(AParent);
    CreateControls();
    if (FVXL) FreeNotification(FVXL);
}

TReviewPage::~TReviewPage() = default;

void TReviewPage::CreateControls()
{
    // Laid out for the tab sheet of the fixed-size main window; the grid
    // takes what the sheet gives beyond that.
    SetBounds(0, 0, 734, 552);

    auto label = [this](const char* caption, int left, int top) {
        auto* l = new ui::TLabel(this);
        l->SetParent(this);
        l->SetBounds(left, top, 0, 0);
        l->SetAutoSize(true);
        l->SetCaption(caption);
        return l;
    };
    auto combo = [this](int left, int top, int width) {
        auto* c = new ui::TComboBox(this);
        c->SetParent(this);
        c->SetStyle(ui::TComboBoxStyle::csDropDownList);
        c->SetSorted(true);
        c->SetDropDownCount(16);
        c->SetBounds(left, top, width, 23);
        c->OnSelect = [this](ui::TComponent* s) { ViewComboChange(s); };
        return c;
    };

    lblDBs = label("Database", 8, 13);
    cmbxDBs = combo(74, 9, 114);
    cmbxDBs->OnDropDown = [this](ui::TComponent* s) { cmbxDBsDropDown(s); };
    lblTables = label("Table", 200, 13);
    cmbxTables = combo(240, 9, 166);
    lblIndex = label("Sort", 422, 13);
    cmbxIndex = combo(456, 9, 146);
    lblRecords = label("Records: ", 618, 13);

    srchTable = new ui::TSearchBox(this);
    srchTable->SetParent(this);
    srchTable->SetBounds(8, 50, 250, 23);
    srchTable->SetHint(
        "Names: case-insensitive, partial match\rNumbers: Exact match\rDates: >=; Use picker to convert to a "
        "numeric value (not a JD) ");
    srchTable->SetShowHint(true);
    srchTable->OnInvokeSearch = [this](ui::TComponent* s) { srchTableInvokeSearch(s); };

    rgSearchOption = new TRzRadioGroup(this);
    rgSearchOption->SetParent(this);
    rgSearchOption->SetBounds(270, 38, 244, 42);
    rgSearchOption->SetCaption(" Start from ");
    // Three columns of equal width from x = 20, so each glyph sits at the
    // start of its own column, well clear of the caption before it.
    rgSearchOption->SetColumns(3);
    rgSearchOption->SetSpaceEvenly(true);
    rgSearchOption->SetStartXPos(20);
    rgSearchOption->SetStartYPos(0);
    rgSearchOption->SetItemHeight(14);
    rgSearchOption->Items().Add(" Top");
    rgSearchOption->Items().Add(" Here");
    rgSearchOption->Items().Add(" Back");
    rgSearchOption->SetItemIndex(0);

    dtpStart = new TRzDateTimePicker(this);
    dtpStart->SetParent(this);
    dtpStart->SetBounds(522, 49, 112, 25);
    dtpStart->SetFormat("yyyy-MM-dd");
    dtpStart->SetDateTime(rtl::Date());
    dtpStart->OnChange = [this](ui::TComponent* s) { dtpStartChange(s); };

    dbnavGeneric = new ui::TDBNavigator(this);
    dbnavGeneric->SetParent(this);
    dbnavGeneric->SetBounds(8, 88, 250, 25);

    dbgrdGeneric = new ui::TDBGrid(this);
    dbgrdGeneric->SetParent(this);
    dbgrdGeneric->SetBounds(8, 120, Width() - 16, Height() - 128);
    dbgrdGeneric->SetAnchors({ui::TAnchorKind::akLeft, ui::TAnchorKind::akTop, ui::TAnchorKind::akRight,
                              ui::TAnchorKind::akBottom});
    dbgrdGeneric->OnDblClick = [this](ui::TComponent* s) { dbgrdGenericDblClick(s); };

    dbmdSettings = new TOvcDbMemoDialog(this);
    dbmdSettings->SetReadOnly(true);
    dbmdSettings->SetWordWrap(false);
    dbmdSettings->Placement().Height = 640;
    dbmdSettings->Placement().Width = 480;
}

void TReviewPage::Notification(ui::TComponent* AComponent, ui::TOperation Operation)
{
    ui::TCustomControl::Notification(AComponent, Operation);
    if (Operation != ui::TOperation::opRemove || AComponent != FVXL) return;
    FVXL = nullptr;
    if (FRecordsLink.Source()) FRecordsLink.Source()->RemoveLink(&FRecordsLink);
    dbgrdGeneric->SetDataSource(nullptr);
    dbnavGeneric->SetDataSource(nullptr);
    dbmdSettings->SetDataSource(nullptr);
}

void TReviewPage::TRecordsLink::DataSetChanged() { page_.ShowRecordCount(); }

void TReviewPage::ShowRecordCount()
{
    const db::TDataSet* shown = FRecordsLink.Source() ? FRecordsLink.Source()->DataSet() : nullptr;
    if (shown && shown->Active())
        lblRecords->SetCaption("Records: " + std::to_string(shown->RecordCount()));
    else
        lblRecords->SetCaption("Records: ");
}

void TReviewPage::ShowingChanged()
{
    ui::TCustomControl::ShowingChanged();
    if (Showing()) ReopenShownTable(TReport::PostedBox);
}

void TReviewPage::ImportEnded()
{
    if (!FVXL || CurrentDB.empty()) return;
    GenericTable().Close();
    if (Showing()) ReopenShownTable(TReport::Box);
}

void TReviewPage::ReopenShownTable(TReport Report)
{
    if (!FVXL || CurrentDB.empty()) return;
    db::TTable& table = GenericTable();
    const std::string name = table.TableName();
    if (name.empty() || table.Active()) return;
    Apply(
        [&](TReadingScope& reading) {
            reading.Begin(table.Connection());
            TLoadingScope loading(CreateLoadingWindow);
            OpenGenericTable(name);
        },
        Report);
}

void TReviewPage::Apply(const std::function<void(TReadingScope&)>& Change, TReport Report)
{
    const TShown before = Shown();
    std::string failure;
    {
        TReadingScope reading;
        try {
            Change(reading);
            return;
        } catch (const db::EDatabaseError& e) {
            failure = e.IsLocked() && reading.Tried() ? LockedText(reading.Tried()->Database()) : e.what();
        } catch (const std::exception& e) {
            failure = e.what();
        }
        // A database or table that cannot be read (missing, damaged, locked):
        // the page shows what it showed, its reads still under the lock.
        ShowAgain(before);
    }
    ReportFailure(failure, Report);
}

void TReviewPage::ReportFailure(const std::string& text, TReport Report)
{
    switch (Report) {
        case TReport::Box:
            ShowError(text);
            break;
        case TReport::PostedBox:
            // Bound to no component: the box shows even when the page has
            // gone by then.
            ui::PostCall([text] { ShowError(text); });
            break;
        case TReport::None:
            break;
    }
}

void TReviewPage::ShowError(const std::string& text)
{
    ShowMessageDlg(text, {ui::TMsgDlgBtn::mbOK}, ui::TMsgDlgBtn::mbOK, ui::TMsgDlgType::mtError, 0, 0, 0);
}

db::TTable& TReviewPage::GenericTable() const
{
    return DoAA ? FVXL->dmAAVSO()->fdtGeneric : FVXL->dmSQL()->fdtblGeneric;
}

void TReviewPage::BindReviewPage()
{
    if (!FVXL) return;
    dbgrdGeneric->SetDataSource(&FVXL->dmSQL()->dsGeneric);
    dbnavGeneric->SetDataSource(&FVXL->dmSQL()->dsGeneric);
    FVXL->dmSQL()->dsGeneric.AddLink(&FRecordsLink);
    cmbxDBs->Clear();
    const std::string aavso =
        rtl::Trim(rtl::ChangeFileExt(rtl::ExtractFileName(FVXL->dmAAVSO()->fdcnxAAVSO.Database()), ""));
    if (!aavso.empty()) cmbxDBs->Items().Add(aavso);
    for (int i = 0; i < FVXL->dmSQL()->DBList->Count(); ++i) cmbxDBs->Items().Add((*FVXL->dmSQL()->DBList)[i]);
    // A database that could not be opened as the program started (another
    // program's lock) has had its box then: the page tries it once more
    // (the lock may have gone) without a second box for the same start.
    const db::TConnection* first = FVXL->dmSQL()->GetDBConnection("asteroids");
    Switch("asteroids", cmbxDBs, true, first && !first->Connected() ? TReport::None : TReport::Box);
}

void TReviewPage::FillIndexList()
{
    db::TTable& table = GenericTable();
    cmbxIndex->Clear();
    const db::TConnection* cn = table.Connection();
    for (const db::TIndexInfo& index : cn->GetIndexes(table.TableName())) {
        // Automatic indexes ("sqlite_autoindex_...") are not offered, nor
        // indexes on expressions, which cannot order the table's rows.
        const bool onColumns = std::none_of(index.columns.begin(), index.columns.end(),
                                            [](const std::string& c) { return c.empty(); });
        if (!Contains(rtl::UpperCase(index.name), "SQL") && onColumns) cmbxIndex->Items().Add(index.name);
    }
}

void TReviewPage::OpenGenericTable(const std::string& TableName)
{
    db::TTable& table = GenericTable();
    table.Close();
    table.SetTableName(TableName);
    if (!DoAA && Contains(TableName, "profile")) {
        dbmdSettings->SetDataSource(&FVXL->dmSQL()->dsGeneric);
        dbmdSettings->SetDataField("settings");
    } else {
        dbmdSettings->SetDataSource(nullptr);
    }
    lblRecords->SetCaption("Records: 0");
    if (rtl::Trim(TableName).empty()) return;  // a database without tables
    // The first usable index orders the rows from the start, so that they
    // are read once, in that order.
    FillIndexList();
    if (cmbxIndex->Items().Count() > 0) cmbxIndex->SetItemIndex(0);
    table.SetIndexName(cmbxIndex->Items().Count() > 0 ? cmbxIndex->Items()[0] : std::string());
    table.Open();
    lblRecords->SetCaption("Records: " + std::to_string(table.RecordCount()));
    table.First();
}

TReviewPage::TShown TReviewPage::Shown() const
{
    TShown s;
    s.database = CurrentDB;
    s.aavso = DoAA;
    const db::TTable& table = GenericTable();
    s.connection = table.Connection();
    s.table = table.TableName();
    s.index = table.IndexName();
    s.open = table.Active();
    s.tables.assign(cmbxTables->Items().begin(), cmbxTables->Items().end());
    s.indexes.assign(cmbxIndex->Items().begin(), cmbxIndex->Items().end());
    return s;
}

void TReviewPage::ShowAgain(const TShown& s)
{
    CurrentDB = s.database;
    DoAA = s.aavso;
    db::TDataSource* source = DoAA ? &FVXL->dmAAVSO()->dsTGeneric : &FVXL->dmSQL()->dsGeneric;
    dbgrdGeneric->SetDataSource(source);
    dbnavGeneric->SetDataSource(source);
    source->AddLink(&FRecordsLink);
    cmbxDBs->SetItemIndex(cmbxDBs->Items().IndexOf(s.database));
    Offer(cmbxTables, s.tables, s.table);
    Offer(cmbxIndex, s.indexes, s.index);
    db::TTable& table = GenericTable();
    try {
        if (table.Active() && table.Connection() == s.connection && table.TableName() == s.table) {
            if (table.IndexName() != s.index) table.SetIndexName(s.index);
        } else {
            table.Close();
            table.SetConnection(s.connection);
            table.SetTableName(s.table);
            table.SetIndexName(s.index);
            if (s.open) table.Open();
        }
    } catch (const std::exception&) {
        // Left closed: opened again as the page opens its shown table.
    }
    ShowRecordCount();
}

void TReviewPage::SetViewCombos(const std::string& NewValue, ui::TComboBox* ACombo, bool DoFull)
{
    Switch(NewValue, ACombo, DoFull, TReport::Box);
}

void TReviewPage::Switch(const std::string& NewValue, ui::TComboBox* ACombo, bool DoFull, TReport Report)
{
    dbmdSettings->SetDataSource(nullptr);
    if (!FVXL) return;
    if (ACombo == cmbxIndex && cmbxIndex->Items().Count() == 0) return;
    if (ACombo == cmbxDBs && rtl::SameText(NewValue, CurrentDB) && !DoFull) {
        // The database shown: its table, when closed, is opened again.
        ReopenShownTable(Report);
        return;
    }
    Apply(
        [&](TReadingScope& reading) {
            if (ACombo == cmbxDBs) {
                const bool aavso = rtl::SameText(NewValue, "aavso");
                db::TConnection* cn = nullptr;
                db::TDataSource* source = nullptr;
                if (aavso) {
                    cn = &FVXL->dmAAVSO()->fdcnxAAVSO;
                    source = &FVXL->dmAAVSO()->dsTGeneric;
                } else {
                    cn = FVXL->dmSQL()->GetDBConnection(NewValue);
                    source = &FVXL->dmSQL()->dsGeneric;
                }
                if (!cn) throw std::runtime_error(NewValue + " is not a recognized database");
                reading.Begin(cn);
                const std::vector<std::string> names = cn->GetTableNames();
                cmbxTables->Clear();
                cmbxIndex->Clear();
                DoAA = aavso;
                dbgrdGeneric->SetDataSource(source);
                dbnavGeneric->SetDataSource(source);
                source->AddLink(&FRecordsLink);
                CurrentDB = NewValue;
                for (const std::string& name : names) cmbxTables->Items().Add(name);
                cmbxDBs->SetItemIndex(cmbxDBs->Items().IndexOf(NewValue));
                if (cmbxTables->Items().Count() > 0) cmbxTables->SetItemIndex(0);
                TLoadingScope loading(CreateLoadingWindow);
                db::TTable& table = GenericTable();
                table.Close();
                table.SetConnection(cn);
                OpenGenericTable(cmbxTables->Items().Count() > 0 ? cmbxTables->Items()[0] : std::string());
            } else if (ACombo == cmbxTables) {
                reading.Begin(GenericTable().Connection());
                TLoadingScope loading(CreateLoadingWindow);
                OpenGenericTable(cmbxTables->Text());
            } else if (ACombo == cmbxIndex) {
                db::TTable& table = GenericTable();
                reading.Begin(table.Connection());
                if (!table.Active()) {
                    // Left closed (an import, a reopening that failed): it
                    // opens as a table pick opens it, then takes the sort
                    // picked when that is still one of its sorts.
                    TLoadingScope loading(CreateLoadingWindow);
                    OpenGenericTable(table.TableName());
                    if (cmbxIndex->Items().IndexOf(NewValue) < 0) return;
                    cmbxIndex->SetItemIndex(cmbxIndex->Items().IndexOf(NewValue));
                }
                table.SetIndexName(NewValue);
                table.First();
            }
        },
        Report);
}

void TReviewPage::ViewComboChange(ui::TComponent* Sender)
{
    auto* combo = dynamic_cast<ui::TComboBox*>(Sender);
    if (!combo) return;
    SetViewCombos(combo->Text(), combo, false);
}

void TReviewPage::cmbxDBsDropDown(ui::TComponent*) { CurrentDB = cmbxDBs->Text(); }

void TReviewPage::dbgrdGenericDblClick(ui::TComponent*)
{
    // Only on the rows of an open table: one an import or a failed reopening
    // closed has no field to show.
    const db::TDataSource* source = dbmdSettings->DataSource();
    if (source && source->DataSet() && source->DataSet()->Active()) dbmdSettings->Execute();
}

void TReviewPage::dtpStartChange(ui::TComponent*)
{
    srchTable->SetText(rtl::FloatToStr(rtl::RoundTo(dtpStart->DateTime(), -5)));
}

void TReviewPage::srchTableInvokeSearch(ui::TComponent*)
{
    if (!FVXL) return;
    db::TTable& table = GenericTable();
    if (!table.Active()) return;
    db::TLocateFrom from = db::TLocateFrom::lfTop;
    if (rgSearchOption->ItemIndex() == 1) from = db::TLocateFrom::lfForward;
    if (rgSearchOption->ItemIndex() == 2) from = db::TLocateFrom::lfBackward;
    const std::string typed = srchTable->Text();
    // The fields of the current index, in index order; the first that
    // gives a row ends the search. Every value is bound, so what the user
    // typed can only match or not match.
    for (const std::string& name : table.IndexFields()) {
        const db::TField& field = table.FieldByName(name);
        const std::string upper = rtl::UpperCase(name);
        db::TLocateCondition condition{name, db::TLocateOperator::loContains, db::TValue(typed), true};
        if (Contains(upper, "DATE")) {
            double day = 0;
            if (!IsNumericText(typed, false) || !rtl::TryStrToFloat(rtl::Trim(typed), day)) continue;
            condition.Operator = db::TLocateOperator::loGreaterOrEqual;
            condition.Value = db::TValue(day);
        } else if (Contains(upper, "NUMBER") || upper.ends_with("ID")) {
            condition.Operator = db::TLocateOperator::loEqual;
            condition.Value = KeyValue(typed, field);
        }
        if (table.Locate(condition, from)) return;
    }
}

}  // namespace vxl
