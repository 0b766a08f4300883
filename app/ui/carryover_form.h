#pragma once
// TfrmCarryover: the program's main window.
//
// The " Convert " page holds the base settings (debug, empty, mark and
// skip options, default catalog, the version 10 and version 12 folders)
// and one box per kind of import, each with its Import and Abort buttons,
// meter and status label; the " Review " page (tsReview) holds the Review
// page control (ReviewPage). The bottom strip chooses the style and closes
// the window.
//
// Life cycle:
// - construction: the installation tree and the OpenSSL libraries are
//   looked for before the controls are built (neither needs a font, so on
//   the program's start they run while fontconfig is set up; see
//   TApplication::PrepareFontsInBackground); then the controls;
// - creation (FormCreate): the outcome of that check (a failure: the
//   message, no state restored or saved, the application asked to end,
//   StartupFailed() true); the splash while the
//   data layer opens every database; the default-catalog list; the work
//   database connection; the caption; the default folders; the hints; the
//   idle control states;
// - right after it, the state components restore the stored control values
//   (section "Carryover") and the placement (section "FormState") from
//   "Forms/Carry.ini" in the IniFiles folder; csMainRestoreState applies
//   the style and the stored version 10 folder (special value "V12Exports");
// - FormShow tells a running version 12 program (window class
//   "TfrmVXLCorvane", message 0x101C);
// - FormCloseQuery, during a run, asks whether to close once the run has
//   ended (the window stays open until then); otherwise it offers the
//   backup the profile asks for; the state is
//   saved; FormDestroy writes the style file "Forms/Carryover.ini" and frees
//   the data layer.
//
// Every Import button fills a TImportRequest and hands it to the engine
// (Engine()); the window is the engine's IImportReporter (Reporter()).
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/import/export_groups.h"
#include "app/import/import_request.h"
#include "controls/entry/check_list.h"
#include "controls/entry/flex_edit.h"
#include "controls/entry/ini_file_store.h"
#include "controls/entry/memo_dialogs.h"
#include "controls/entry/meter.h"
#include "controls/entry/state_components.h"
#include "controls/panels/button.h"
#include "controls/panels/page_control.h"
#include "controls/panels/panel.h"
#include "controls/panels/radio_button.h"
#include "data/almighty_vxl.h"
#include "foundation/types_records.h"
#include "platform/db/connection.h"
#include "platform/rtl/date_time.h"
#include "platform/ui/buttons.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/forms.h"
#include "platform/ui/open_dialog.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/tree_view.h"

namespace vxl {

class TAAVSOImporter;
class TAstrometryFilesView;
class TAstrometryImporter;
class TDoubleStarImporter;
class TExportGroupsView;
class TExportSetsImporter;
class TPhotometryImporter;
class TReviewPage;
class TWindowReporter;

// The window class of the version 12 program's main window, and the notice
// it is posted when this window first shows.
inline constexpr std::string_view V12WindowClass = "TfrmVXLCorvane";
inline constexpr std::uint32_t V12StartNotice = 0x101C;  // WM_USER + 3100

class TfrmCarryover : public ui::TForm {
public:
    explicit TfrmCarryover(ui::TComponent* AOwner);
    ~TfrmCarryover() override;

    // --- the window's controls
    TRzPageControl* nbkMain = nullptr;
    TRzTabSheet* tsConvert = nullptr;
    TRzTabSheet* tsReview = nullptr;

    TRzGroupBox* gbxBaseSettings = nullptr;
    ui::TCheckBox* ckbxDebug = nullptr;
    ui::TCheckBox* ckbxEmpty = nullptr;
    ui::TCheckBox* ckbxMarkProcessed = nullptr;
    TRzRadioButton* rbtnSkipProcessed = nullptr;
    TRzRadioButton* rbtnIgnoreProcessed = nullptr;
    ui::TLabel* lblDefCat = nullptr;
    ui::TComboBox* cmbxDefCat = nullptr;
    ui::TLabel* lblV10Path = nullptr;
    TO32FlexEdit* flxV10Path = nullptr;
    ui::TLabel* lblV12Path = nullptr;
    TO32FlexEdit* flxV12Path = nullptr;

    TRzGroupBox* gbxCoreFiles = nullptr;
    TOvcBasicCheckList* cklstCoreFiles = nullptr;
    ui::TLabel* lblCoreFile = nullptr;
    TOvcMeter* mtrCoreFile = nullptr;
    TRzBitBtn* btnProcessCoreFiles = nullptr;
    TRzBitBtn* btnAbortCoreFiles = nullptr;

    TRzGroupBox* gbxProfiles = nullptr;
    ui::TLabel* lblRegistry = nullptr;
    TRzBitBtn* btnProcessProfiles = nullptr;
    TRzBitBtn* btnAbortProfiles = nullptr;

    TRzGroupBox* gbxCameras = nullptr;
    TRzBitBtn* btnProcessCameras = nullptr;
    TRzBitBtn* btnAbortCameras = nullptr;

    TRzGroupBox* gbxTelescopes = nullptr;
    TRzBitBtn* btnProcessTelescopes = nullptr;
    TRzBitBtn* btnAbortTelescopes = nullptr;

    TRzPageControl* pgcImportFiles = nullptr;
    TRzTabSheet* tsCorvaneExports = nullptr;
    ui::TTreeView* tvCorvaneExports = nullptr;
    TRzBitBtn* btnAddExports = nullptr;
    TRzBitBtn* btnDeleteExports = nullptr;
    TRzBitBtn* btnClearExports = nullptr;
    TRzRadioButton* rbtnPrimary = nullptr;
    TRzRadioButton* rbtnUser = nullptr;
    TOvcMeter* mtrCorvaneExports = nullptr;
    TRzBitBtn* btnProcessExports = nullptr;
    TRzBitBtn* btnAbortExports = nullptr;
    TRzTabSheet* tsAstrometry = nullptr;
    TRzBitBtn* btnSetHeader = nullptr;
    ui::TLabel* lblAstHeaderName = nullptr;
    TOvcBasicCheckList* cklstAstrometry = nullptr;
    TRzBitBtn* btnAddAstrometry = nullptr;
    TRzBitBtn* btnDeleteAstrometry = nullptr;
    TRzBitBtn* btnSelectAstrometry = nullptr;
    TRzBitBtn* btnClearAstrometry = nullptr;
    TOvcMeter* mtrAstrometry = nullptr;
    TRzBitBtn* btnProcessAstrometry = nullptr;
    TRzBitBtn* btnAbortAstrometry = nullptr;

    TRzPanel* pnlGraphic = nullptr;
    ui::TLabel* lblGraphic = nullptr;

    TRzPanel* pnlMain = nullptr;
    ui::TLabel* lblStyle = nullptr;
    ui::TComboBox* cmbxStyle = nullptr;
    TRzBitBtn* btnClose = nullptr;

    // --- components without a place on the window
    ui::TOpenDialog* odlgEquipment = nullptr;
    ui::TOpenDialog* odlgPhotometry = nullptr;
    ui::TOpenDialog* odlgIniFiles = nullptr;
    ui::TOpenDialog* odlgAdditional = nullptr;
    ui::TOpenDialog* odlgAstrometry = nullptr;
    TOvcIniFileStore* ifsMain = nullptr;
    TOvcComponentState* csMain = nullptr;
    TOvcFormState* fsMain = nullptr;
    TOvcMemoDialog* mdlgErrors = nullptr;
    // The work database of the export sets ("tmpphotometry.sdb" in the
    // database folder; opened by those who use it).
    db::TConnection fdcnxUserExports;

    // --- fields
    bool Abort() const;
    bool Debug = false;
    rtl::TDateTime Elapsed = 0;
    bool Loading = false;
    bool MarkProcessed = true;
    bool SkipProcessed = true;
    TProfileData* PD = nullptr;
    bool Processing() const;
    TdmAlmightyVXL* TheVXL = nullptr;
    TdmAAVSO* DMA = nullptr;
    TdmVXLSQLite* DMM = nullptr;
    // The content of tsReview (made once the data layer exists); the
    // database it shows is ReviewPage->CurrentDB, ReviewPage->DoAA.
    TReviewPage* ReviewPage = nullptr;
    // The export groups of the CorvaneExports page, shown in
    // tvCorvaneExports.
    TExportGroups ExportGroups;

    // --- the import engine and the window's side of it
    TImportEngine& Engine() { return *engine_; }
    TWindowReporter& Reporter() { return *reporter_; }
    // The features built as classes of their own, made in FormCreate once
    // the data layer exists and freed at the start of FormDestroy.
    std::unique_ptr<TExportGroupsView> exportsView;
    std::unique_ptr<TExportSetsImporter> exportSets;
    // The importer first: the view fills its seams and goes before it.
    std::unique_ptr<TAstrometryImporter> astImporter;
    std::unique_ptr<TAstrometryFilesView> astView;
    // The version 10 folders of the last pick (or of the start-up default).
    const TV10Paths& V10() const;

    // True when the installation check failed at creation: nothing was
    // created behind it and the application was asked to end.
    bool StartupFailed() const { return startupFailed_; }

    // --- life cycle handlers
    void FormCreate(ui::TComponent* Sender);
    void FormShow(ui::TComponent* Sender);
    void FormCloseQuery(ui::TComponent* Sender, bool& CanClose);
    void FormDestroy(ui::TComponent* Sender);
    void csMainRestoreState(ui::TComponent* Sender);
    void csMainSaveState(ui::TComponent* Sender);
    void cmbxStyleSelect(ui::TComponent* Sender);

    // --- the import request
    // Click handler of the four Import buttons that pass the options
    // confirmation: fills a TImportRequest and calls the engine.
    void HandleProcessRequest(ui::TComponent* Sender);
    // The request the Import button Sender would make now.
    TImportRequest MakeRequest(ui::TComponent* Sender) const;
    // Click handler of every Abort button.
    void DoAbort(ui::TComponent* Sender);
    // Edit-button handler of flxV10Path and flxV12Path: the folder picker.
    void SeekDirectory(ui::TComponent* Sender);
    // Derives the version 10 folders from Root and shows Root in
    // flxV10Path; false (and a message) when Root does not exist.
    bool SetV10Paths(const std::string& Root);
    // Sets the initial folder of the five open dialogs to flxV10Path's text.
    void flxV10PathChange(ui::TComponent* Sender);
    // Enables the boxes and buttons for the run under way (the engine's
    // RunKind), or for no run by the enabling table. While a run goes on
    // only its own box stays enabled, and in it only its Abort button where
    // the run has one (core files, astrometry); everything else that changes
    // what a run reads or starts another run is disabled: the base settings
    // and folders, the lists, the export groups, the other Import buttons.
    // Sender (the button clicked) does not change the result. Then the
    // message queue runs once.
    void SetControlStates(ui::TComponent* Sender);
    // Click handler of ckbxMarkProcessed, rbtnSkipProcessed and
    // rbtnIgnoreProcessed.
    void HandleProcessed(ui::TComponent* Sender);
    // Click handler of rbtnPrimary and rbtnUser.
    void DBSelected(ui::TComponent* Sender);

    // Cameras and telescopes Import buttons: a run of its own, refused while
    // another goes on.
    void HandleProcessEquipment(ui::TComponent* Sender);
    // Add, Delete and Clear of the export groups.
    void HandleAddSelectClear(ui::TComponent* Sender);

    // The style file written at close: "LastStyle=" and the chosen style.
    std::string StyleFilePath() const;

protected:
    // Ends the application after a failed start (tests keep theirs running).
    virtual void TerminateApplication();

private:
    // Steps 1-3 of the start: the installation tree, then the OpenSSL
    // libraries; what failed (or what was raised) is kept for FormCreate.
    void FindInstallation();
    void BuildControls();
    void BuildConvertPage();
    // The states of SetControlStates, without the turn of the queue.
    void ApplyControlStates();
    // Runs Start (an Import button's request, or a camera or telescope
    // run), reporting an error it raises as any handler's, and then,
    // however it ended: the Review page is told when a run began, and the
    // window closes when Close was asked for during the run.
    void RunThenFollowUp(ui::TComponent* Sender, const std::function<void()>& Start);
    void FillDefaultCatalogs();
    std::string MakeCaption() const;

    std::unique_ptr<TWindowReporter> reporter_;
    std::unique_ptr<TImportEngine> engine_;
    std::unique_ptr<TPhotometryImporter> photometry_;
    std::unique_ptr<TAAVSOImporter> aavso_;
    std::unique_ptr<TDoubleStarImporter> doubles_;
    bool startupFailed_ = false;
    // Close was asked for during a run and answered Yes.
    bool closeAfterRun_ = false;
    // A run began since the Import button was pressed.
    bool runBegan_ = false;
    enum class TInstallationCheck { Found, NoTree, NoSSL };
    TInstallationCheck installation_ = TInstallationCheck::Found;
    std::exception_ptr installationError_;
};

}  // namespace vxl
