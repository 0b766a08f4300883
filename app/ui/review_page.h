#pragma once
// TReviewPage: the content of the main window's " Review " tab. The user
// picks a database, a table of it and a sort index, reads the rows in a
// read-only grid with a navigator and the row count, searches the fields of
// the current index from the top, forward or backward, turns a picked date
// into the day count the tables store, and reads a profile's settings text
// in a memo window. Nothing here writes to a database.
//
// The AAVSO database is shown through the AAVSO module's generic table
// (dsTGeneric), every other database through the main module's generic
// table (dsGeneric) on the connection GetDBConnection gives for its name.
//
// The window creates the page on its tab sheet once the data-layer
// container exists and then calls BindReviewPage, which binds the grid and
// fills the database list and shows "asteroids".
#include <functional>
#include <string>
#include <vector>

#include "controls/entry/memo_dialogs.h"
#include "controls/panels/date_time_picker.h"
#include "controls/panels/radio_group.h"
#include "platform/db/table.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/search_box.h"
#include "platform/ui/std_controls.h"

namespace vxl {

class TdmAlmightyVXL;

class TReviewPage : public ui::TCustomControl {
public:
    // parent: the tab sheet the page fills; TheVXL: the data-layer container
    // (it must outlive the page).
    TReviewPage(ui::TComponent* AOwner, ui::TWinControl* AParent, TdmAlmightyVXL* TheVXL);
    ~TReviewPage() override;

    // --- controls
    ui::TLabel* lblDBs = nullptr;
    ui::TComboBox* cmbxDBs = nullptr;
    ui::TLabel* lblTables = nullptr;
    ui::TComboBox* cmbxTables = nullptr;
    ui::TLabel* lblIndex = nullptr;
    ui::TComboBox* cmbxIndex = nullptr;
    ui::TLabel* lblRecords = nullptr;
    ui::TSearchBox* srchTable = nullptr;
    TRzRadioGroup* rgSearchOption = nullptr;
    TRzDateTimePicker* dtpStart = nullptr;
    ui::TDBNavigator* dbnavGeneric = nullptr;
    ui::TDBGrid* dbgrdGeneric = nullptr;
    TOvcDbMemoDialog* dbmdSettings = nullptr;

    // --- state
    std::string CurrentDB;  // the database shown
    bool DoAA = false;      // the AAVSO database is shown

    // Makes the waiting window shown while a table is (re)opened; the page
    // frees it when the table is open. Unset: only the hourglass shows.
    std::function<ui::TComponent*()> CreateLoadingWindow;

    // The window's creation steps for this page: grid and navigator on the
    // main module's dsGeneric; the database list filled with the AAVSO
    // database's name and the main module's DBList; "asteroids" shown.
    void BindReviewPage();

    // Switches the database (ACombo cmbxDBs), the table (cmbxTables) or the
    // index (cmbxIndex) to NewValue; DoFull reopens a database already shown.
    // A switch is applied only once it has worked: one that fails (the
    // database locked by another program, a table gone) is boxed at once
    // and leaves the page showing what it showed, every list naming that,
    // so that the same pick made again is made anew (see Apply). The
    // database shown picked again opens its table again when it is closed
    // (an import closed it, or opening it again failed), and does nothing
    // else; a sort picked while the table is closed opens it as a table
    // pick does, in that sort. A lock's box names the database.
    void SetViewCombos(const std::string& NewValue, ui::TComboBox* ACombo, bool DoFull);

    // The generic table of the module shown (the container must exist).
    db::TTable& GenericTable() const;

    // An import has ended (any kind, however it ended): the shown table is
    // read again, so the grid and the count show what the database holds
    // now, also when the page was looked at during the run. It opens again
    // at once when the page shows, else when the page next comes into view.
    void ImportEnded();

    // --- event handlers
    void ViewComboChange(ui::TComponent* Sender);
    void cmbxDBsDropDown(ui::TComponent* Sender);
    // The memo dialog on the current row's settings, while a profile table
    // is open (a closed one has no rows to show).
    void dbgrdGenericDblClick(ui::TComponent* Sender);
    void dtpStartChange(ui::TComponent* Sender);
    void srchTableInvokeSearch(ui::TComponent* Sender);

protected:
    // The container going first leaves the page without data: unbound and
    // doing nothing.
    void Notification(ui::TComponent* AComponent, ui::TOperation Operation) override;
    // An import closes the connection the shown table stands on: when the
    // page comes into view again, the shown table is opened again, so the
    // grid and the count show the rows it holds now. A failure's box is
    // shown once the show event has returned.
    void ShowingChanged() override;

private:
    // What the page shows: the database, its table and order (open or not),
    // and the entries its table and index lists offer for them.
    struct TShown {
        std::string database;
        bool aavso = false;
        db::TConnection* connection = nullptr;
        std::string table;
        std::string index;
        bool open = false;
        std::vector<std::string> tables;
        std::vector<std::string> indexes;
    };
    TShown Shown() const;
    // Shows s again after a switch that failed: the lists, their entries
    // and the grid's data source as they were, and the generic table on
    // its table and order again (opened again when it was open, silently:
    // the switch's failure is the one reported).
    void ShowAgain(const TShown& s);

    // How a failed switch is reported: in the error box at once; in the
    // error box from the event loop (inside the page's show event, where no
    // box may open); not at all (the start's database, whose failure the
    // data module has boxed already).
    enum class TReport { Box, PostedBox, None };
    // The database's read lock held by a switch (defined with the page).
    class TReadingScope;
    // The one road by which the page's table changes: every pick, the shown
    // table opened again, the start. Change runs under the read lock it
    // takes on its database (TReadingScope::Begin). When it fails, the page
    // shows what it showed before (ShowAgain, still under that lock), the
    // lock ends, and then the failure is reported as Report says.
    void Apply(const std::function<void(TReadingScope&)>& Change, TReport Report);
    // SetViewCombos with the failure reported as Report says.
    void Switch(const std::string& NewValue, ui::TComboBox* ACombo, bool DoFull, TReport Report);
    // Opens the shown table again when it is closed (through Apply).
    void ReopenShownTable(TReport Report);
    static void ReportFailure(const std::string& text, TReport Report);

    void CreateControls();
    // Shows the error box with text (OK button, centred).
    static void ShowError(const std::string& text);
    // Closes the generic table, points it at TableName, binds the memo
    // window for profile tables, opens it in the order of its first usable
    // index and shows the row count.
    void OpenGenericTable(const std::string& TableName);
    // Fills cmbxIndex with the usable indexes of the generic table.
    void FillIndexList();

    TdmAlmightyVXL* FVXL;

    // Keeps lblRecords in step with the shown table: its row count while it
    // is open (after a refresh too), no number while it is closed.
    class TRecordsLink : public db::TDataLink {
    public:
        explicit TRecordsLink(TReviewPage& page) : page_(page) {}
        void DataSetChanged() override;

    private:
        TReviewPage& page_;
    };
    TRecordsLink FRecordsLink{*this};
    void ShowRecordCount();
};

}  // namespace vxl
