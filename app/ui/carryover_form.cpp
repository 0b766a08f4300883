/*
 * Builds and runs the window that imports version 10 data into the version 12 databases. The
 * constructor looks for the installation and creates controls and engine; FormCreate then reports
 * a failed lookup, or opens the data layer and plugs the importers into engine_->Routines. An
 * Import click goes through RunThenFollowUp to the engine, which reports run changes through
 * OnRunChanged, and ApplyControlStates decides from them what can be clicked. runBegan_ and
 * closeAfterRun_ carry news from inside a run to the code after it. FormDestroy takes the
 * importers and views down before the data layer they borrow.
 */
#include "app/ui/carryover_form.h"

#include <exception>
#include <initializer_list>
#include <utility>

#include "app/import/aavso_importer.h"
#include "app/import/astrometry_importer.h"
#include "app/import/double_star_importer.h"
#include "app/import/equipment_importer.h"
#include "app/import/import_dialogs.h"
#include "app/import/photometry_importer.h"
#include "app/import/profiles_importer.h"
#include "app/ui/astrometry_list.h"
#include "app/ui/export_groups_view.h"
#include "app/ui/loading_form.h"
#include "app/ui/program_edits.h"
#include "app/ui/review_page.h"
#include "app/ui/window_reporter.h"
#include "foundation/db_backup.h"
#include "foundation/global_vars.h"
#include "foundation/message_dialogs.h"
#include "foundation/number_text.h"
#include "foundation/root_dirs.h"
#include "foundation/st_version_info.h"
#include "platform/db/query.h"
#include "platform/os/program_file.h"
#include "platform/os/window_messages.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/text.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/style_manager.h"

namespace vxl {

namespace {

using ui::TAnchorKind;

void ShowError(const std::string& text)
{
    ShowMessageDlg(text, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK, TMsgDlgType::mtError, 0, -1, -1);
}

// The local form of the default version 10 export root (~/VXL/V12Exports/).
std::string DefaultV10Folder()
{
    return rtl::IncludeTrailingPathDelimiter(LocalFolderPath(DefaultV10Root));
}

// The owner frees the control and the parent shows it, so callers keep the returned pointer
// without deleting it. T needs a constructor that takes the owner alone.
template <class T>
T* Place(ui::TComponent* owner, ui::TWinControl* parent, const char* name, int left, int top, int width, int height)
{
    T* c = new T(owner);
    c->SetName(name);
    c->SetParent(parent);
    c->SetBounds(left, top, width, height);
    return c;
}

ui::TLabel* PlaceLabel(ui::TComponent* owner, ui::TWinControl* parent, const char* name, const char* caption,
                       int left, int top)
{
    // Not made through Place, which would force a width and height: a label placed here gets only
    // its corner and takes its size from its caption.
    auto* l = new ui::TLabel(owner);
    l->SetName(name);
    l->SetParent(parent);
    l->SetLeft(left);
    l->SetTop(top);
    l->SetCaption(caption);
    return l;
}

TRzBitBtn* PlaceButton(ui::TComponent* owner, ui::TWinControl* parent, const char* name, const char* caption,
                       int left, int top, int width = 75)
{
    auto* b = Place<TRzBitBtn>(owner, parent, name, left, top, width, 25);
    b->SetCaption(caption);
    return b;
}

TRzGroupBox* PlaceGroup(ui::TComponent* owner, ui::TWinControl* parent, const char* name, const char* caption,
                        int left, int top, int width, int height)
{
    auto* g = Place<TRzGroupBox>(owner, parent, name, left, top, width, height);
    g->SetCaption(caption);
    g->CaptionFont().SetName("Segoe UI");
    // A negative height measures the characters alone, without the leading above them: 13 pixels
    // at 96 dpi are 13 * 72 / 96 = 9.75, so about 10 points.
    g->CaptionFont().SetHeight(-13);
    g->CaptionFont().SetStyle({ui::TFontStyle::fsBold});
    return g;
}

TOvcMeter* PlaceMeter(ui::TComponent* owner, ui::TWinControl* parent, const char* name, int left, int top, int width)
{
    auto* m = Place<TOvcMeter>(owner, parent, name, left, top, width, 24);
    m->SetUsedColor(ui::clYellow);
    m->SetUnusedColor(ui::clAqua);
    m->SetShowPercent(true);
    // Plain black text over yellow and aqua: inverted, it would read blue on
    // yellow and red on aqua.
    m->SetInvertPercent(false);
    m->Font().SetName("Lucida Console");
    m->Font().SetHeight(-13);
    m->Font().SetStyle({ui::TFontStyle::fsBold});
    m->SetPercent(0);
    return m;
}

TRzTabSheet* AddPage(ui::TComponent* owner, TRzPageControl* pages, const char* name, const char* caption)
{
    auto* page = new TRzTabSheet(owner);
    page->SetName(name);
    // A page joins through its page control rather than through SetParent, and the order of the
    // AddPage calls gives the order of the tabs.
    page->SetPageControl(pages);
    page->SetCaption(caption);
    return page;
}

}  // namespace

// --- construction -------------------------------------------------------------

TfrmCarryover::TfrmCarryover(ui::TComponent* AOwner) : ui::TForm(AOwner), fdcnxUserExports("fdcnxUserExports")
{
    SetName("frmCarryover");
    SetBorderStyle(ui::TFormBorderStyle::bsSingle);
    SetBorderIcons({ui::TBorderIcon::biSystemMenu});
    SetClientWidth(738);
    SetClientHeight(612);
    // Both pairs hold the same size, which pins the window at 750 by 650 outside, somewhat more
    // than the 738 by 612 client area that the control positions are worked out for.
    SetConstraints({750, 650, 750, 650});
    SetPosition(ui::TPosition::poScreenCenter);
    Font().SetName("Segoe UI");
    Font().SetHeight(-13);
    SetShowHint(true);

    // Only looks and records the result. The messages and the end of the program wait for
    // FormCreate, which runs as an event handler once the constructor has hooked it up.
    FindInstallation();
    // The first font is looked up below (see RunProgram).
    ui::Application().WaitForFonts();
    // The handlers set in here capture this and reach engine_ only when they are called, so the
    // controls can be built before the engine exists. Nothing in BuildControls may use engine_
    // directly.
    BuildControls();

    reporter_ = std::make_unique<TWindowReporter>(*this);
    // The engine keeps working through the reporter it is given here, so reporter_ has to be
    // created first.
    engine_ = std::make_unique<TImportEngine>(*reporter_);
    // Without a turn of the event queue: an Abort pressed then would be
    // cleared by the run's start.
    engine_->OnRunChanged = [this] {
        // Records that a run really started, not merely that one was asked for. RunThenFollowUp
        // clears the flag before a request and reads it afterwards to decide whether the Review
        // page has to hear of an import.
        if (engine_->Running) runBegan_ = true;
        ApplyControlStates();
    };

    OnCreate = [this](ui::TComponent* s) { FormCreate(s); };
    OnShow = [this](ui::TComponent* s) { FormShow(s); };
    OnCloseQuery = [this](ui::TComponent* s, bool& CanClose) { FormCloseQuery(s, CanClose); };
    OnDestroy = [this](ui::TComponent* s) { FormDestroy(s); };
}

TfrmCarryover::~TfrmCarryover() = default;

void TfrmCarryover::BuildControls()
{
    // The bottom strip first, so that the page control fills what is left.
    pnlMain = Place<TRzPanel>(this, this, "pnlMain", 0, 574, 738, 38);
    // The strip's top of 574 plus its height of 38 gives the client height of 612, so aligning it
    // to the bottom does not move it, and the page control gets the 574 above.
    pnlMain->SetAlign(ui::TAlign::alBottom);
    pnlMain->SetBorderOuter(TFrameStyleEx::fsNone);
    lblStyle = PlaceLabel(this, pnlMain, "lblStyle", "Style", 12, 11);
    cmbxStyle = Place<ui::TComboBox>(this, pnlMain, "cmbxStyle", 48, 7, 160, 24);
    cmbxStyle->SetStyle(ui::TComboBoxStyle::csDropDownList);
    cmbxStyle->SetSorted(true);
    cmbxStyle->OnSelect = [this](ui::TComponent* s) { cmbxStyleSelect(s); };
    btnClose = Place<TRzBitBtn>(this, pnlMain, "btnClose", 648, 6, 80, 26);
    btnClose->SetKind(TBitBtnKind::bkClose);
    btnClose->OnClick = [this](ui::TComponent*) { Close(); };

    nbkMain = Place<TRzPageControl>(this, this, "nbkMain", 0, 0, 738, 574);
    nbkMain->SetAlign(ui::TAlign::alClient);
    nbkMain->SetBoldCurrentTab(true);
    nbkMain->SetDblClickUndocks(false);
    tsConvert = AddPage(this, nbkMain, "tsConvert", " Convert ");
    tsReview = AddPage(this, nbkMain, "tsReview", " Review ");
    nbkMain->SetActivePage(tsConvert);
    nbkMain->SetActivePageDefault(tsConvert);

    BuildConvertPage();

    // Each dialog is owned by the form. A filter is a chain of description and mask pairs parted
    // by a bar, with several masks inside one pair parted by semicolons.
    auto openDialog = [this](const char* name, const char* filter) {
        auto* d = new ui::TOpenDialog(this);
        d->SetName(name);
        d->SetFilter(filter);
        d->SetOptions({ui::TOpenOption::ofAllowMultiSelect, ui::TOpenOption::ofHideReadOnly,
                       ui::TOpenOption::ofEnableSizing});
        return d;
    };
    odlgEquipment = openDialog("odlgEquipment", "Cameras (Camera*.csv)|Camera*.csv");
    odlgPhotometry = openDialog("odlgPhotometry", "Session files (*_SESS*.csv)|*_SESS*.csv");
    odlgIniFiles = openDialog("odlgIniFiles", "Ini files (*.ini)|*.ini");
    odlgAdditional = openDialog("odlgAdditional", "Corvane Exports (*_SESS*.ini)|*_SESS.ini;*_SESS_P.ini");
    odlgAstrometry = openDialog("odlgAstrometry",
                                "Astrometry v12 (*_AST.ini)|*_AST.ini|All files (*.txt, *.ini)|*.txt;*.ini");

    ifsMain = new TOvcIniFileStore(this);
    ifsMain->SetName("ifsMain");
    csMain = new TOvcComponentState(this);
    csMain->SetName("csMain");
    csMain->SetSection("Carryover");
    csMain->SetStorage(ifsMain);
    // Each entry is a component name and a property name joined by a dot. The names are plain text
    // that the compiler cannot check, so renaming a control through SetName means changing its
    // entry here too.
    for (const char* p : {"cmbxDefCat.ItemIndex", "cmbxStyle.ItemIndex", "ckbxMarkProcessed.Checked",
                          "flxV10Path.Text", "flxV12Path.Text", "odlgAdditional.InitialDir",
                          "odlgAstrometry.InitialDir", "odlgEquipment.InitialDir", "odlgIniFiles.InitialDir",
                          "odlgPhotometry.InitialDir", "rbtnIgnoreProcessed.Checked", "rbtnSkipProcessed.Checked"})
        csMain->StoredProperties().Add(p);
    csMain->OnRestoreState = [this](ui::TComponent* s) { csMainRestoreState(s); };
    csMain->OnSaveState = [this](ui::TComponent* s) { csMainSaveState(s); };
    fsMain = new TOvcFormState(this);
    fsMain->SetName("fsMain");
    fsMain->SetSection("FormState");
    fsMain->SetStorage(ifsMain);
    fsMain->SetOptions({TOvcFormStateOption::fsState, TOvcFormStateOption::fsPosition});

    mdlgErrors = new TOvcMemoDialog(this);
    mdlgErrors->SetName("mdlgErrors");
    mdlgErrors->SetCaption("Astrometry Import Errors");
    mdlgErrors->SetOptions({TOvcDialogOption::doSizeable});
    mdlgErrors->Placement().Position = TOvcDialogPosition::mpCenterTop;
    mdlgErrors->Placement().Width = 640;
    mdlgErrors->Placement().Height = 480;
    mdlgErrors->SetReadOnly(true);
    mdlgErrors->SetWordWrap(false);
    mdlgErrors->MemoFont().SetName("Lucida Console");
    mdlgErrors->MemoFont().SetHeight(-15);
}

void TfrmCarryover::BuildConvertPage()
{
    // The columns leave gaps of 8: the left one runs from 8 to 248, the middle one from 256 to 556
    // and the picture from 564 to 726, which is also where the base settings box ends (8 + 718).
    ui::TWinControl* page = tsConvert;

    // Base settings across the top.
    gbxBaseSettings = PlaceGroup(this, page, "gbxBaseSettings", " Base Settings ", 8, 6, 718, 116);
    gbxBaseSettings->SetColor(ui::MakeColor(0xF3F3F3));
    ui::TWinControl* base = gbxBaseSettings;
    ckbxDebug = Place<ui::TCheckBox>(this, base, "ckbxDebug", 12, 24, 64, 20);
    ckbxDebug->SetCaption("Debug");
    ckbxDebug->SetHint("Process files but do no commit to databases. This checks if the files are valid.");
    ckbxEmpty = Place<ui::TCheckBox>(this, base, "ckbxEmpty", 80, 24, 64, 20);
    ckbxEmpty->SetCaption("Empty");
    ckbxEmpty->SetHint("Empties tables in the selected databases.\rCheck this box if the incoming data are, or may "
                       "be, already in the tables. ");
    ckbxMarkProcessed = Place<ui::TCheckBox>(this, base, "ckbxMarkProcessed", 150, 24, 130, 20);
    ckbxMarkProcessed->SetCaption("Mark Processed");
    ckbxMarkProcessed->SetChecked(true);
    ckbxMarkProcessed->SetHint("Appends \"P\" to base file name");
    // Attached after SetChecked, so that giving the box its first value cannot call
    // HandleProcessed. The Skip button below keeps the same order.
    ckbxMarkProcessed->OnClick = [this](ui::TComponent* s) { HandleProcessed(s); };
    // The two run options at the widths their captions auto-size to: an option
    // placed wider keeps its right edge and leaves a strip before its word
    // that answers no click.
    rbtnSkipProcessed = Place<TRzRadioButton>(this, base, "rbtnSkipProcessed", 286, 25, 47, 18);
    rbtnSkipProcessed->SetAlignment(ui::TAlignment::taLeftJustify);
    rbtnSkipProcessed->SetCaption("Skip");
    rbtnSkipProcessed->SetChecked(true);
    rbtnSkipProcessed->SetHint("Skip files with \"P\" flag");
    rbtnSkipProcessed->OnClick = [this](ui::TComponent* s) { HandleProcessed(s); };
    rbtnIgnoreProcessed = Place<TRzRadioButton>(this, base, "rbtnIgnoreProcessed", 337, 25, 69, 18);
    rbtnIgnoreProcessed->SetAlignment(ui::TAlignment::taLeftJustify);
    rbtnIgnoreProcessed->SetCaption("Process");
    rbtnIgnoreProcessed->SetHint("Ignore \"P\" flag and process files");
    rbtnIgnoreProcessed->OnClick = [this](ui::TComponent* s) { HandleProcessed(s); };
    lblDefCat = PlaceLabel(this, base, "lblDefCat", "Default Catalog", 438, 26);
    cmbxDefCat = Place<ui::TComboBox>(this, base, "cmbxDefCat", 546, 22, 160, 24);
    cmbxDefCat->SetStyle(ui::TComboBoxStyle::csDropDownList);

    // Captures by reference because it is used only inside this function. The button handler it
    // installs outlives the function and therefore captures nothing but this.
    auto pathEdit = [&](const char* name, int top, const char* hint) {
        auto* e = Place<TO32FlexEdit>(this, base, name, 72, top, 634, 24);
        e->SetMaxLength(125);
        ProgramEditSettings(*e);
        e->SetShowButton(true);
        e->SetHint(hint);
        e->OnButtonClick = [this](TO32CustomFlexEdit* Sender, ui::TPoint) { SeekDirectory(Sender); };
        return e;
    };
    lblV10Path = PlaceLabel(this, base, "lblV10Path", "v10 Path", 12, 58);
    flxV10Path = pathEdit("flxV10Path", 54, "Path to root of v10 V12Exports directory");
    lblV12Path = PlaceLabel(this, base, "lblV12Path", "v12 Path", 12, 88);
    flxV12Path = pathEdit("flxV12Path", 84,
                          "Path to V12 installation Databases directory\rFor Core and Equpment tables only");

    // Left column: the core files, profiles, cameras and telescopes.
    gbxCoreFiles = PlaceGroup(this, page, "gbxCoreFiles", " Core Files ", 8, 128, 240, 196);
    cklstCoreFiles = Place<TOvcBasicCheckList>(this, gbxCoreFiles, "cklstCoreFiles", 10, 22, 220, 80);
    cklstCoreFiles->Font().SetName("Segoe UI");
    cklstCoreFiles->Font().SetHeight(-12);
    cklstCoreFiles->SetItemHeight(18);
    cklstCoreFiles->SetBoxMargin(3);
    cklstCoreFiles->SetBoldX(true);
    cklstCoreFiles->SetCheckXColor(ui::clRed);
    cklstCoreFiles->SetIntegralHeight(true);
    cklstCoreFiles->SetMultiSelect(true);
    // The position of an item is its meaning: MakeRequest copies the tick of item i into
    // CoreFiles[i]. The list must stay in the order of CoreFileItems and must not be sorted.
    for (std::string_view item : CoreFileItems) cklstCoreFiles->Items().Add(std::string(item));
    lblCoreFile = PlaceLabel(this, gbxCoreFiles, "lblCoreFile", "Waiting", 10, 108);
    lblCoreFile->Font().SetName("Lucida Console");
    lblCoreFile->Font().SetHeight(-11);
    mtrCoreFile = PlaceMeter(this, gbxCoreFiles, "mtrCoreFile", 10, 126, 220);
    btnProcessCoreFiles = PlaceButton(this, gbxCoreFiles, "btnProcessCoreFiles", "Import", 10, 158);
    btnAbortCoreFiles = PlaceButton(this, gbxCoreFiles, "btnAbortCoreFiles", "Abort", 155, 158);

    gbxProfiles = PlaceGroup(this, page, "gbxProfiles", " Import Profiles ", 8, 330, 240, 74);
    lblRegistry = PlaceLabel(this, gbxProfiles, "lblRegistry", "Waiting", 10, 20);
    btnProcessProfiles = PlaceButton(this, gbxProfiles, "btnProcessProfiles", "Import", 10, 40);
    btnAbortProfiles = PlaceButton(this, gbxProfiles, "btnAbortProfiles", "Abort", 155, 40);

    gbxCameras = PlaceGroup(this, page, "gbxCameras", " Import Cameras ", 8, 408, 240, 62);
    btnProcessCameras = PlaceButton(this, gbxCameras, "btnProcessCameras", "Import", 10, 28);
    btnAbortCameras = PlaceButton(this, gbxCameras, "btnAbortCameras", "Abort", 155, 28);

    gbxTelescopes = PlaceGroup(this, page, "gbxTelescopes", " Import Telescopes", 8, 476, 240, 62);
    btnProcessTelescopes = PlaceButton(this, gbxTelescopes, "btnProcessTelescopes", "Import", 10, 28);
    btnAbortTelescopes = PlaceButton(this, gbxTelescopes, "btnAbortTelescopes", "Abort", 155, 28);

    // Middle: export groups and astrometry files.
    pgcImportFiles = Place<TRzPageControl>(this, page, "pgcImportFiles", 256, 128, 300, 408);
    pgcImportFiles->SetTabStyle(TRzTabStyle::tsRoundCorners);
    pgcImportFiles->SetBoldCurrentTab(true);
    tsCorvaneExports = AddPage(this, pgcImportFiles, "tsCorvaneExports", "CorvaneExports");
    tsAstrometry = AddPage(this, pgcImportFiles, "tsAstrometry", "Astrometry");
    pgcImportFiles->SetActivePage(tsCorvaneExports);
    pgcImportFiles->SetActivePageDefault(tsCorvaneExports);

    ui::TWinControl* ex = tsCorvaneExports;
    tvCorvaneExports = Place<ui::TTreeView>(this, ex, "tvCorvaneExports", 8, 8, 200, 262);
    btnAddExports = PlaceButton(this, ex, "btnAddExports", "Add", 214, 8);
    btnDeleteExports = PlaceButton(this, ex, "btnDeleteExports", "Delete", 214, 40);
    btnClearExports = PlaceButton(this, ex, "btnClearExports", "Clear", 214, 72);
    rbtnPrimary = Place<TRzRadioButton>(this, ex, "rbtnPrimary", 8, 280, 80, 18);
    rbtnPrimary->SetCaption("Primary");
    rbtnUser = Place<TRzRadioButton>(this, ex, "rbtnUser", 100, 280, 80, 18);
    rbtnUser->SetCaption("New DB");
    mtrCorvaneExports = PlaceMeter(this, ex, "mtrCorvaneExports", 8, 306, 280);
    btnProcessExports = PlaceButton(this, ex, "btnProcessExports", "Import", 8, 338);
    btnAbortExports = PlaceButton(this, ex, "btnAbortExports", "Abort", 213, 338);

    ui::TWinControl* as = tsAstrometry;
    btnSetHeader = PlaceButton(this, as, "btnSetHeader", "Header", 8, 8);
    btnSetHeader->SetHint("Set the Astrometry Header (MPC Data)");
    lblAstHeaderName = PlaceLabel(this, as, "lblAstHeaderName", "Header: <NONE>", 90, 13);
    cklstAstrometry = Place<TOvcBasicCheckList>(this, as, "cklstAstrometry", 8, 40, 200, 230);
    cklstAstrometry->SetMultiSelect(true);
    btnAddAstrometry = PlaceButton(this, as, "btnAddAstrometry", "Load", 214, 40);
    btnDeleteAstrometry = PlaceButton(this, as, "btnDeleteAstrometry", "Delete", 214, 72);
    btnSelectAstrometry = PlaceButton(this, as, "btnSelectAstrometry", "Set", 214, 104);
    btnClearAstrometry = PlaceButton(this, as, "btnClearAstrometry", "Clear", 214, 136);
    btnAddAstrometry->SetHint("Add on or more AST files");
    btnDeleteAstrometry->SetHint("Delete selected items");
    btnSelectAstrometry->SetHint("Select all or none");
    btnClearAstrometry->SetHint("Clear list");
    mtrAstrometry = PlaceMeter(this, as, "mtrAstrometry", 8, 306, 280);
    btnProcessAstrometry = PlaceButton(this, as, "btnProcessAstrometry", "Import", 8, 338);
    btnAbortAstrometry = PlaceButton(this, as, "btnAbortAstrometry", "Abort", 213, 338);

    // Right: the picture.
    pnlGraphic = Place<TRzPanel>(this, page, "pnlGraphic", 564, 134, 162, 402);
    pnlGraphic->SetBorderOuter(TFrameStyleEx::fsLowered);
    pnlGraphic->SetGradientColorStyle(TRzGradientColorStyle::gcsCustom);
    pnlGraphic->SetGradientColorStart(ui::clWhite);
    pnlGraphic->SetGradientColorStop(ui::MakeColor(0xF0CAA6));
    pnlGraphic->SetVisualStyle(TRzVisualStyle::vsGradient);
    // Placed with a fixed size and with AutoSize off, unlike the other labels, so that the caption
    // wraps and centres within 146 pixels instead of stretching the label to one long line.
    lblGraphic = Place<ui::TLabel>(this, pnlGraphic, "lblGraphic", 8, 170, 146, 60);
    lblGraphic->SetAutoSize(false);
    lblGraphic->SetTransparent(true);
    lblGraphic->SetWordWrap(true);
    lblGraphic->SetAlignment(ui::TAlignment::taCenter);
    lblGraphic->Font().SetHeight(-19);
    lblGraphic->Font().SetStyle({ui::TFontStyle::fsBold});
    lblGraphic->SetCaption("Import v10 to v12");

    // Click handlers.
    for (TRzBitBtn* b : {btnProcessCoreFiles, btnProcessExports, btnProcessAstrometry, btnProcessProfiles})
        b->OnClick = [this](ui::TComponent* s) { HandleProcessRequest(s); };
    for (TRzBitBtn* b : {btnAbortCoreFiles, btnAbortProfiles, btnAbortExports, btnAbortAstrometry, btnAbortTelescopes})
        b->OnClick = [this](ui::TComponent* s) { DoAbort(s); };
    // Both equipment buttons share one handler, which tells them apart by comparing Sender with
    // btnProcessTelescopes.
    for (TRzBitBtn* b : {btnProcessCameras, btnProcessTelescopes})
        b->OnClick = [this](ui::TComponent* s) { HandleProcessEquipment(s); };
    for (TRzBitBtn* b : {btnAddExports, btnDeleteExports, btnClearExports})
        b->OnClick = [this](ui::TComponent* s) { HandleAddSelectClear(s); };
    // Header, Load, Delete, Set and Clear of the astrometry box get their
    // handlers from the astrometry list view (FormCreate).
    for (TRzRadioButton* r : {rbtnPrimary, rbtnUser})
        r->OnClick = [this](ui::TComponent* s) { DBSelected(s); };
    // A starting state only, since neither the engine nor the lists can be asked yet. The
    // SetControlStates call at the end of FormCreate replaces it with one worked out from them.
    for (TRzBitBtn* b : {btnAbortCoreFiles, btnAbortProfiles, btnAbortCameras, btnAbortTelescopes, btnDeleteExports,
                         btnClearExports, btnAbortExports, btnDeleteAstrometry, btnSelectAstrometry,
                         btnClearAstrometry, btnAbortAstrometry})
        b->SetEnabled(false);
}

// --- fields read through the engine ---------------------------------------------

bool TfrmCarryover::Abort() const { return engine_->Book.Abort; }
bool TfrmCarryover::Processing() const { return engine_->Processing; }
const TV10Paths& TfrmCarryover::V10() const { return engine_->V10; }

// --- creation -------------------------------------------------------------------

void TfrmCarryover::TerminateApplication() { ui::Application().Terminate(); }

void TfrmCarryover::FindInstallation()
{
    // Whatever these raise reaches the creation handler, as it did when they
    // ran there.
    try {
        // The SSL libraries are tried only once the directory tree has been found, so a missing
        // tree is the one problem reported even if both are absent. When both calls succeed,
        // installation_ keeps its initial value.
        if (!LoadRootDirs("", true)) installation_ = TInstallationCheck::NoTree;
        else if (!LoadSSLLibraries()) installation_ = TInstallationCheck::NoSSL;
    } catch (...) {
        // Kept as an exception_ptr so that FormCreate can rethrow the very same exception later,
        // with its type and text intact.
        installationError_ = std::current_exception();
    }
}

// Runs once, after the constructor. The order of the steps matters: the data layer needs the
// installation, the importers need the data layer, the views need the importers, and the control
// states need the views. An exception stored by FindInstallation is rethrown first and then
// forgotten, so it is raised once.
void TfrmCarryover::FormCreate(ui::TComponent*)
{
    // 1-3: the installation tree and the OpenSSL libraries (looked for at
    // construction).
    if (installationError_) std::rethrow_exception(std::exchange(installationError_, nullptr));
    const bool ok = installation_ == TInstallationCheck::Found;
    if (installation_ == TInstallationCheck::NoTree)
        ShowError("A valid V12 directory tree could not found or created\rThe application will terminate");
    else if (installation_ == TInstallationCheck::NoSSL)
        ShowError("Could not load SSL libaries\rThe application will terminate");
    if (!ok) {
        // Tells FormDestroy to write no style file. The two state components are switched off as
        // well, so that a window that was never set up does not overwrite the saved settings.
        startupFailed_ = true;
        csMain->SetActive(false);
        fsMain->SetActive(false);
        TerminateApplication();
        // Leaves TheVXL, PD and the importers unset. FormCloseQuery and FormDestroy can still run
        // after this, which is why they test TheVXL before using it.
        return;
    }

    // 4-5: the splash while the databases open.
    Loading = true;
    // Held by a TOwned, so the splash also goes away if opening the databases raises an exception.
    // On the normal path it is released by hand further down, before the remaining settings are
    // made.
    ui::TOwned<TfrmLoading> splash(ui::Construct<TfrmLoading>(this));
    splash->Label1->SetCaption("Initializing Databases...");
    splash->CenterHeader();
    // A fifth of the way down the screen: on one 1080 pixels high the splash starts at 216.
    splash->SetTop(ui::Screen().Height() / 5);
    // Lets the splash paint before the data layer is constructed, because that call keeps the
    // event loop waiting.
    ui::Application().ProcessMessages();

    // 6-7: the failure list belongs to the engine; the styles.
    cmbxStyle->Items().Clear();
    for (const std::string& name : ui::TStyleManager::StyleNames()) cmbxStyle->Items().Add(name);
    // The lookup has to follow the filling of the list. The combo box is sorted, so the index
    // comes from the list as it stands and not from the order of StyleNames.
    cmbxStyle->SetItemIndex(cmbxStyle->Items().IndexOf(ui::TStyleManager::ActiveStyleName()));

    // 8: the data layer.
    TheVXL = ui::Construct<TdmAlmightyVXL>(this, VXLDatabaseDir, [](const std::string& m) { ShowError(m); });
    // PD, DMM and DMA are borrowed from TheVXL and live only as long as it does. FormDestroy sets
    // them to null together with it.
    PD = TheVXL->ProfileData();
    DMM = TheVXL->dmSQL();
    DMA = TheVXL->dmAAVSO();

    // 9: the default catalogs.
    FillDefaultCatalogs();

    // 10: the work database of the export sets (opened by its users).
    fdcnxUserExports.Close();
    // The connection parameters are set while the connection is closed. Only the file name is
    // given here, and nothing in this function opens it.
    fdcnxUserExports.Params().SetValues("SharedCache", "False");
    fdcnxUserExports.Params().SetValues("LockingMode", "Normal");
    fdcnxUserExports.SetDatabase(VXLDatabaseDir + "tmpphotometry.sdb");

    // The importers behind the engine.
    photometry_ = std::make_unique<TPhotometryImporter>(engine_->Book, *DMM, *TheVXL->dmVXL()->EphComp,
                                                        fdcnxUserExports);
    // The importers work on the same engine_->Book, the object whose Abort flag this form's
    // Abort() reads, so they share one record of the run with the engine.
    aavso_ = std::make_unique<TAAVSOImporter>(engine_->Book, *DMA);
    doubles_ = std::make_unique<TDoubleStarImporter>(engine_->Book, *DMM);
    engine_->Routines.PhSessObs = [this](TImportEngine& e, TImportMeter meter) {
        // Read at the start of the routine rather than at creation, so the import uses the catalog
        // selected at that moment. The export sets routine does the same, because it works through
        // the same photometry importer.
        photometry_->DefaultCatalog = rtl::Trim(cmbxDefCat->Text());
        return photometry_->DoPHSessObsImport(e.V12Path, e.V10.V10Photometry, meter);
    };
    engine_->Routines.AAVSO = [this](TImportEngine& e, TImportMeter meter) {
        return aavso_->DoAAVSO(e.V12Path, e.V10.V10AAVSO, meter);
    };
    engine_->Routines.DoubleStars = [this](TImportEngine& e, TImportMeter meter) {
        return doubles_->DoDoubleStars(e.V12Path, e.V10.V10DoubleStars, meter);
    };
    // The dialogs are put together once, here, and kept by value inside the routine.
    // HandleProcessEquipment instead builds its set anew for every request.
    engine_->Routines.Profiles = [d = ImportDialogsWith(*odlgIniFiles)](TImportEngine& e) {
        return ProcessProfiles(e, d);
    };

    // The export groups.
    exportsView = std::make_unique<TExportGroupsView>(tvCorvaneExports, ExportGroups, this);
    // Adding or removing groups can change whether Import, Delete and Clear make sense, so the
    // view has the states worked out again.
    exportsView->OnChanged = [this] { SetControlStates(nullptr); };
    exportSets = std::make_unique<TExportSetsImporter>(engine_->Book, *photometry_, *DMM, fdcnxUserExports);
    exportSets->OnRunEnded = [this] {
        // Clears the target after a run. Since the Import button needs one of the two checked, the
        // next import of export sets calls for a fresh choice of database.
        rbtnPrimary->SetChecked(false);
        rbtnUser->SetChecked(false);
        SetControlStates(nullptr);
    };
    engine_->Routines.ExportSets = [this](TImportEngine& e) {
        photometry_->DefaultCatalog = rtl::Trim(cmbxDefCat->Text());
        // Primary is tested first and would win if both were checked. With neither checked the
        // importer is given None, a case the disabled Import button normally keeps from arising.
        const TExportTarget target = rbtnPrimary->Checked() ? TExportTarget::Primary
                                     : rbtnUser->Checked()  ? TExportTarget::NewDatabase
                                                            : TExportTarget::None;
        return exportSets->ProcessExportSets(e.V12Path, ExportGroups, target);
    };

    // The astrometry box (the importer plugs itself into the engine).
    astImporter = std::make_unique<TAstrometryImporter>(*engine_, *DMM, *PD);
    // The members are filled by position, so this list has to follow the order in which
    // TAstrometryBox declares them; two buttons swapped here would still compile.
    const TAstrometryBox box{cklstAstrometry,     lblAstHeaderName,     btnSetHeader,
                             btnAddAstrometry,    btnDeleteAstrometry,  btnSelectAstrometry,
                             btnClearAstrometry,  btnProcessAstrometry, btnAbortAstrometry,
                             odlgAstrometry};
    astView = std::make_unique<TAstrometryFilesView>(box, *astImporter, *DMM, this);
    // A function rather than stored values: the view gets the paths and the Debug tick as they are
    // when it asks, including edits made after creation.
    astView->Folders = [this] {
        return TAstrometryFolders{flxV10Path->Text(), flxV12Path->Text(), ckbxDebug->Checked()};
    };
    // The box follows the window's run state: the importer's own hook marks
    // only its file loop, and the box must stay disabled, but for Abort,
    // from the run's start to its end. (The box's buttons and list refresh
    // it themselves only when they can be clicked, that is when no run goes
    // on.)
    astImporter->OnRunning = [this](bool) { ApplyControlStates(); };

    // 11-12: the Review page.
    ReviewPage = ui::Construct<TReviewPage>(this, tsReview, TheVXL);
    ReviewPage->SetAlign(ui::TAlign::alClient);
    // Owned by the page alone: the start-up splash of the same name may
    // still be up when the page first opens a table.
    ReviewPage->CreateLoadingWindow = []() -> ui::TComponent* { return ui::Construct<TfrmLoading>(nullptr); };
    // Comes after CreateLoadingWindow has been set, so a table opened from here on already finds
    // its loading window factory.
    ReviewPage->BindReviewPage();

    // 13: the state file ("FORMS" finds the tree's "Forms" folder).
    ifsMain->SetIniFileName(VXLIniFilesDir + "FORMS\\Carry.ini");

    // 14-15.
    SetCaption(MakeCaption());
    splash.reset();
    // From here on HandleProcessed reacts to clicks on the processed options; until now it ignored
    // them.
    Loading = false;

    // 16-17: the default folders.
    flxV10Path->SetText(DefaultV10Folder());
    engine_->V10.V10Root = DefaultV10Folder();
    // Root refers to V10Root itself in this call, so a change made to that member while the paths
    // are set shows through Root too. When the folder is accepted, the edit is rewritten from the
    // stored root.
    SetV10Paths(engine_->V10.V10Root);
    flxV12Path->SetText(VXLDatabaseDir);

    // 18-19.
    rbtnUser->SetHint("Create a v12 database (SQLite *.sdb) file in \r\n" + VXLExportsDir + "V12DB");
    rbtnPrimary->SetHint("Import data into " + VXLDatabaseDir + "photometry.sdb");
    // Comes last because the states depend on the export view, the astrometry view and the engine
    // all being there. It also handles the events that have piled up during creation.
    SetControlStates(nullptr);
}

// Fills the combo box from the starcatalogs table. A failure is shown and not passed on, so the
// start continues with whatever entries had been read, possibly none.
void TfrmCarryover::FillDefaultCatalogs()
{
    cmbxDefCat->Clear();
    // A query shared through the lookups module, so it may still hold another user's statement. It
    // is closed and emptied before use and again at the end.
    db::TQuery& q = TheVXL->dmLookups()->fdqGeneric;
    try {
        q.Close();
        q.SQL().Clear();
        q.SQL().Add("select * from starcatalogs order by SortOrder");
        q.Open();
        // The box is not sorted, so the items keep the SortOrder of the table.
        for (q.First(); !q.Eof(); q.Next()) cmbxDefCat->Items().Add(q.FieldByName("Catalog").AsString());
        // If ATLAS2 is not among the catalogs, IndexOf gives -1 and nothing is selected; the
        // import routines then receive an empty default catalog.
        if (cmbxDefCat->Items().Count() > 0) cmbxDefCat->SetItemIndex(cmbxDefCat->Items().IndexOf("ATLAS2"));
    } catch (const std::exception& e) {
        ShowError(std::string("Error getting catalogs list. Close program and try again\r") + e.what());
    }
    // Placed after the catch, so the shared query is left closed and empty whether the reading
    // worked or failed.
    q.Close();
    q.SQL().Clear();
}

std::string TfrmCarryover::MakeCaption() const
{
    const std::string program = os::ProgramFileName();
    double fileDate = 0;
    rtl::FileAge(program, fileDate);
    TStVersionInfo info;
    std::string version;
    try {
        info.SetFileName(program);
        version = info.FileVersion();
    } catch (const std::exception&) {
        // A program file without version information keeps an empty number.
    }
    // In this format mmm is the short month name and nn the minutes, because mm would mean the
    // month again.
    return "VXL Corvane; Import V10 Data  v" + version + "   " + rtl::FormatDateTime("yyyy mmm dd  hh:nn", fileDate) +
           "     " + "V12 Root: " + VXLRootDir + "   " + "Databases: " + VXLDatabaseDir;
}

// --- state restore and save -------------------------------------------------------

void TfrmCarryover::csMainRestoreState(ui::TComponent*)
{
    // Restoring the stored ItemIndex only selects an entry; this call applies the style that
    // belongs to it. The null Sender is harmless because the handler does not look at it.
    cmbxStyleSelect(nullptr);
    std::string folder;
    try {
        // An exception while reading or converting the stored folder counts as having none, so a
        // damaged state file cannot stop the window from opening.
        folder = LocalFolderPath(csMain->GetSpecialValue("V12Exports"));
    } catch (const std::exception&) {
        folder.clear();
    }
    // A stored folder that has since been moved or deleted gives way to the default. Only the edit
    // is set here; a run takes its path from the edit through MakeRequest.
    if (folder.empty() || !rtl::DirectoryExists(folder)) folder = DefaultV10Folder();
    flxV10Path->SetText(folder);
}

void TfrmCarryover::csMainSaveState(ui::TComponent*)
{
    csMain->SetSpecialValue("V12Exports", rtl::Trim(flxV10Path->Text()));
}

void TfrmCarryover::cmbxStyleSelect(ui::TComponent*)
{
    const std::string name = rtl::Trim(cmbxStyle->Text());
    // An empty name is not looked up at all but goes straight to the fallback, as does a name that
    // is not in the list.
    const int index = name.empty() ? -1 : cmbxStyle->Items().IndexOf(name);
    if (index < 0) {
        // Without this test the fallback would read item 0 of an empty list. With items present,
        // an unknown style becomes the first one in the sorted list, and the box is moved to show
        // it.
        if (cmbxStyle->Items().Count() == 0) return;
        ui::TStyleManager::TrySetStyle(cmbxStyle->Items()[0]);
        cmbxStyle->SetItemIndex(0);
        return;
    }
    ui::TStyleManager::TrySetStyle(cmbxStyle->Items()[index]);
    cmbxStyle->SetItemIndex(index);
}

// --- showing, closing, destruction ---------------------------------------------------

void TfrmCarryover::FormShow(ui::TComponent*)
{
    // The notice is posted, not sent, so the window does not wait for the other program to handle
    // it. If no window of that class is found, nothing happens.
    if (const auto window = os::FindWindowByClass(V12WindowClass))
        os::PostWindowMessage(*window, V12StartNotice, 0, 1);
}

void TfrmCarryover::FormCloseQuery(ui::TComponent*, bool& CanClose)
{
    // Closing under a run would end the program's event loop while the run
    // still writes: the window closes once the run has ended, if the user
    // wants it to (asked once per run).
    if (engine_->Running) {
        CanClose = false;
        // A Yes is remembered and later attempts ask nothing more; after a No, the next attempt
        // asks again. RunThenFollowUp takes the answer when the run ends and then closes the
        // window itself.
        if (!closeAfterRun_)
            closeAfterRun_ = ShowMessageDlg("An import is running.\rClose the window when it has ended?",
                                            {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, TMsgDlgBtn::mbNo,
                                            TMsgDlgType::mtConfirmation, 0, -1, -1) == mrYes;
        return;
    }
    CanClose = true;
    // TheVXL is null after a failed start, and then there are no settings to consult. CanClose is
    // already true at this point, so leaving here closes the window without a backup.
    if (!TheVXL || !PD || !PD->ObsMisc.AutoBackup) return;
    // Starts as Yes so that an automatic backup without a prompt takes the same path as a
    // confirmed one.
    int answer = mrYes;
    if (PD->ObsMisc.AutoBackupPrompt)
        answer = ShowMessageDlg("Make a full backup of databases?",
                                {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel}, TMsgDlgBtn::mbYes,
                                TMsgDlgType::mtConfirmation, 0, -1, -1);
    // Cancel keeps the window open, while No closes it without a backup. Both have to be sorted
    // out before the cursor changes.
    if (answer == mrCancel) {
        CanClose = false;
        return;
    }
    if (answer != mrYes) return;
    ui::Screen().SetCursor(ui::crHourGlass);
    try {
        const std::vector<std::string> databases(FullBackupDatabases.begin(), FullBackupDatabases.end());
        BackupDatabases(rtl::IncludeTrailingPathDelimiter(LocalFolderPath(PD->ObsMisc.AutoBackupPath)), databases,
                        13);
    } catch (...) {
        // The cursor belongs to the whole screen and not to this form, so it has to be put back on
        // the failing path too before the exception travels on.
        ui::Screen().SetCursor(ui::crDefault);
        throw;
    }
    ui::Screen().SetCursor(ui::crDefault);
}

std::string TfrmCarryover::StyleFilePath() const
{
    // This file holds just the last style, as written by FormDestroy. The state components store
    // their values in Carry.ini, so the two must keep different names.
    return rtl::ResolvePathCase(VXLIniFilesDir + "Forms/Carryover.ini");
}

void TfrmCarryover::FormDestroy(ui::TComponent*)
{
    // After a failed start the installation is unknown: nothing is written.
    if (!startupFailed_ && !VXLIniFilesDir.empty()) {
        auto list = NewStringList();
        const int index = cmbxStyle->ItemIndex();
        list->SetLineBreak("\r\n");
        // With nothing selected, CopperDark is written in place of a style name. A selected item
        // gives, for example, LastStyle=Windows.
        list->Add("LastStyle=" + (index >= 0 ? cmbxStyle->Items()[index] : std::string("CopperDark")));
        const std::string path = StyleFilePath();
        // The folder must exist before SaveToFile, which writes a file but makes no directory.
        rtl::ForceDirectories(rtl::ExtractFilePath(path));
        list->SaveToFile(path);
    }
    // The features that hold controls or modules of the data layer go
    // before the controls and the data layer.
    astView.reset();
    // Goes after astView, which was built on a reference to this importer, and before TheVXL,
    // whose DMM and PD the importer was given.
    astImporter.reset();
    exportSets.reset();
    exportsView.reset();
    if (ReviewPage) {
        // The member is cleared before the page is freed, so code that runs during the freeing and
        // tests ReviewPage finds null instead of a page half taken down.
        TReviewPage* page = ReviewPage;
        ReviewPage = nullptr;
        ui::TComponent::Free(page);
    }
    // Released after exportSets, which works through this importer. The functions in
    // engine_->Routines still refer to these three objects, so no run may start once this point is
    // reached.
    photometry_.reset();
    aavso_.reset();
    doubles_.reset();
    // The connection was lent to the photometry and export set importers, so it is closed once
    // both are gone.
    fdcnxUserExports.Close();
    if (TheVXL) {
        // As with the page, the member and the pointers borrowed from it are cleared first and the
        // data layer is freed last.
        TdmAlmightyVXL* vxl = TheVXL;
        TheVXL = nullptr;
        PD = nullptr;
        DMM = nullptr;
        DMA = nullptr;
        ui::TComponent::Free(vxl);
    }
}

// --- the import request ----------------------------------------------------------------

TImportRequest TfrmCarryover::MakeRequest(ui::TComponent* Sender) const
{
    // Takes a snapshot of the controls, so the run works from these values. A Sender that is none
    // of the three buttons named below counts as the core files button.
    TImportRequest r;
    if (Sender == btnProcessExports) r.Button = TImportButton::Exports;
    else if (Sender == btnProcessAstrometry) r.Button = TImportButton::Astrometry;
    else if (Sender == btnProcessProfiles) r.Button = TImportButton::Profiles;
    else r.Button = TImportButton::CoreFiles;
    r.V10Path = flxV10Path->Text();
    r.V12Path = flxV12Path->Text();
    r.Options.EmptyTables = ckbxEmpty->Checked();
    r.Options.SkipProcessed = rbtnSkipProcessed->Checked();
    r.Options.MarkProcessed = ckbxMarkProcessed->Checked();
    r.Options.Debug = ckbxDebug->Checked();
    // Bounded by both lengths, so neither the array nor the list is read past its end. With 5
    // flags and 4 items, i would stop after 3 and the last flag would keep its initial value.
    for (int i = 0; i < static_cast<int>(r.CoreFiles.size()) && i < cklstCoreFiles->Items().Count(); ++i)
        r.CoreFiles[static_cast<std::size_t>(i)] = cklstCoreFiles->Selected(i);
    r.HasExportGroups = exportsView && exportsView->HasGroups();
    return r;
}

void TfrmCarryover::HandleProcessRequest(ui::TComponent* Sender)
{
    // The flags are read again here because HandleProcessed ignores changes made while Loading is
    // set, and Debug has no click handler to keep it current.
    MarkProcessed = ckbxMarkProcessed->Checked();
    SkipProcessed = rbtnSkipProcessed->Checked();
    Debug = ckbxDebug->Checked();
    // The request is put together inside the guarded call, so an error while reading the controls
    // is reported like one from the import itself.
    RunThenFollowUp(Sender, [&] { engine_->HandleProcessRequest(MakeRequest(Sender)); });
}

// Wraps the start of a run with what has to happen after it. It can be entered again while a run
// is under way, because events handled during the run may bring another click; only the outermost
// call does the follow-up.
void TfrmCarryover::RunThenFollowUp(ui::TComponent* Sender, const std::function<void()>& Start)
{
    // A request refused inside a run leaves the follow-up to that run's end.
    const bool outer = !engine_->Running;
    // Only the outer call clears the flag. If a refused inner request cleared it, the running
    // import would end without the Review page being told.
    if (outer) runBegan_ = false;
    // An error that ends the run is reported here, before the window may
    // close, and does not skip what follows.
    ui::Guarded(Sender, Start);
    if (!outer) return;
    // Both flags are taken and reset before anything else happens, so a wish to close cannot leak
    // into the next run even if ImportEnded raises an exception.
    const bool close = std::exchange(closeAfterRun_, false);
    // A request turned down before it started leaves runBegan_ false, and the page is then not
    // told of an import that never took place.
    if (std::exchange(runBegan_, false) && ReviewPage) ReviewPage->ImportEnded();
    // Last on purpose: closing may take the window down, so no member is used afterwards.
    // FormCloseQuery now finds no run and goes on to the question of a backup.
    if (close) Close();
}

void TfrmCarryover::DoAbort(ui::TComponent*) { engine_->DoAbort(); }

bool TfrmCarryover::SetV10Paths(const std::string& Root)
{
    // The vxl:: prefix picks the free function; without it the name would find this method. When
    // it refuses the folder, the edit is left alone and the caller gets false.
    if (!vxl::SetV10Paths(Root, engine_->V10, *reporter_)) return false;
    flxV10Path->SetText(engine_->V10.V10Root);
    return true;
}

void TfrmCarryover::SeekDirectory(ui::TComponent* Sender)
{
    // The cast gives null for a Sender of another type, which matches neither edit, so the next
    // line returns.
    auto* edit = dynamic_cast<TO32FlexEdit*>(Sender);
    if (edit != flxV10Path && edit != flxV12Path) return;
    // Serves as the starting folder for the dialog and receives the folder picked. It is a local
    // copy, so cancelling leaves the edit untouched.
    std::string folder = LocalFolderPath(edit->Text());
    if (!ui::SelectDirectory(folder,
                             {ui::TSelectDirOpt::sdAllowCreate, ui::TSelectDirOpt::sdPerformCreate,
                              ui::TSelectDirOpt::sdPrompt},
                             0))
        return;
    // The delimiter has to be there before the lambda below appends a subfolder name to it.
    folder = rtl::IncludeTrailingPathDelimiter(folder);
    // A refused pick keeps what the edit held; the message names the folder
    // picked and the one the edit needs (the subfolder of that name when the
    // pick holds one).
    const auto needed = [&folder](const char* name, const std::string& example) {
        const std::string inside = rtl::ResolvePathCase(folder + name);
        return rtl::DirectoryExists(inside) ? rtl::IncludeTrailingPathDelimiter(inside)
                                            : std::string("a folder named ") + name + ", such as " + example;
    };
    if (edit == flxV10Path) {
        if (folder.find("V12Exports") != std::string::npos)
            SetV10Paths(folder);
        else
            ShowError("The path must point to the V12Exports folder of the version 10 exports\r\rPicked: " + folder +
                      "\rNeeded: " + needed("V12Exports", DefaultV10Folder()));
        return;
    }
    if (rtl::UpperCase(folder).find("DATABASES") != std::string::npos)
        flxV12Path->SetText(rtl::IncludeTrailingPathDelimiter(rtl::Trim(folder)));
    else
        ShowError("The path does not contain the Databases directory\r\rPicked: " + folder + "\rNeeded: " +
                  needed("Databases", rtl::IncludeTrailingPathDelimiter(LocalFolderPath("C:\\VXLv12\\Databases\\"))));
}

void TfrmCarryover::flxV10PathChange(ui::TComponent*)
{
    const std::string folder = rtl::Trim(flxV10Path->Text());
    for (ui::TOpenDialog* d : {odlgEquipment, odlgAstrometry, odlgAdditional, odlgIniFiles, odlgPhotometry})
        d->SetInitialDir(folder);
}

void TfrmCarryover::SetControlStates(ui::TComponent*)
{
    ApplyControlStates();
    // Handles waiting events, so a click may be processed before this returns. Callers that cannot
    // allow that, such as the engine's OnRunChanged, call ApplyControlStates directly.
    ui::Application().ProcessMessages();
}

// Works out every state afresh from the run kind, the export groups and the chosen target, without
// relying on the previous state, so it can be called at any time once the engine exists.
void TfrmCarryover::ApplyControlStates()
{
    // While a run goes on nothing that changes what it reads, or starts
    // another run, can be used: only the box of the run stays enabled, and
    // in it only its Abort button, where the run has one. Each control is
    // disabled itself, not only its box, so that it also draws as disabled.
    const TRunKind run = engine_->RunKind;
    const bool idle = run == TRunKind::None;

    gbxBaseSettings->SetEnabled(idle);
    // The list type is spelled out because the pointers are of different control classes, and a
    // bare braced list would give the compiler no single type to deduce.
    for (ui::TControl* c : std::initializer_list<ui::TControl*>{
             ckbxDebug, ckbxEmpty, ckbxMarkProcessed, rbtnSkipProcessed, rbtnIgnoreProcessed, lblDefCat, cmbxDefCat,
             lblV10Path, flxV10Path, lblV12Path, flxV12Path})
        c->SetEnabled(idle);

    // During a core files run idle is false but the box stays enabled, its list and Import button
    // are off and Abort is on. During any other run the whole box is off.
    gbxCoreFiles->SetEnabled(idle || run == TRunKind::CoreFiles);
    cklstCoreFiles->SetEnabled(idle);
    btnProcessCoreFiles->SetEnabled(idle);
    btnAbortCoreFiles->SetEnabled(run == TRunKind::CoreFiles);

    // The profiles, camera and telescope runs have no Abort.
    const auto plainBox = [&](ui::TControl* box, ui::TControl* import, ui::TControl* abort, TRunKind kind) {
        box->SetEnabled(idle || run == kind);
        import->SetEnabled(idle);
        abort->SetEnabled(false);
    };
    plainBox(gbxProfiles, btnProcessProfiles, btnAbortProfiles, TRunKind::Profiles);
    plainBox(gbxCameras, btnProcessCameras, btnAbortCameras, TRunKind::Cameras);
    plainBox(gbxTelescopes, btnProcessTelescopes, btnAbortTelescopes, TRunKind::Telescopes);

    // The export groups and the astrometry files: the page control stays
    // enabled for a run of either (its meters, and the astrometry Abort).
    pgcImportFiles->SetEnabled(idle || run == TRunKind::Exports || run == TRunKind::Astrometry);
    // The view does not exist until FormCreate has made it, and having no view counts as having no
    // groups.
    const bool groups = exportsView && exportsView->HasGroups();
    tvCorvaneExports->SetEnabled(idle);
    rbtnPrimary->SetEnabled(idle);
    rbtnUser->SetEnabled(idle);
    btnAddExports->SetEnabled(idle);
    btnDeleteExports->SetEnabled(idle && groups);
    btnClearExports->SetEnabled(idle && groups);
    // Three conditions have to hold: no run, at least one group and a chosen target. With groups
    // loaded but neither Primary nor New DB checked, the button stays disabled.
    btnProcessExports->SetEnabled(idle && groups && (rbtnPrimary->Checked() || rbtnUser->Checked()));
    btnAbortExports->SetEnabled(false);
    // The view decides only when idle or during an astrometry run. In another run, or before the
    // view exists, the branch below turns off the whole box, Abort included.
    if (astView && (idle || run == TRunKind::Astrometry)) {
        // Idle: by the list; during its own run: everything but Abort.
        astView->SetControlStates(!idle);
    } else {
        for (ui::TControl* c : std::initializer_list<ui::TControl*>{
                 btnSetHeader, cklstAstrometry, btnAddAstrometry, btnDeleteAstrometry, btnSelectAstrometry,
                 btnClearAstrometry, btnProcessAstrometry, btnAbortAstrometry})
            c->SetEnabled(false);
    }
}

void TfrmCarryover::HandleProcessed(ui::TComponent*)
{
    // Changes made while the form is being set up are not the user's, so they are passed over;
    // HandleProcessRequest reads the controls again before a run anyway.
    if (Loading) return;
    MarkProcessed = ckbxMarkProcessed->Checked();
    SkipProcessed = rbtnSkipProcessed->Checked();
}

void TfrmCarryover::DBSelected(ui::TComponent* Sender) { SetControlStates(Sender); }

// --- features built as classes of their own -------------------------------------------

void TfrmCarryover::HandleProcessEquipment(ui::TComponent* Sender)
{
    // Any Sender other than the telescopes button is taken as cameras, so a third kind of
    // equipment would need a test of its own here.
    const bool telescopes = Sender == btnProcessTelescopes;
    const TEquipmentKind kind = telescopes ? TEquipmentKind::Telescopes : TEquipmentKind::Cameras;
    // Read before the run starts and filled by position: the version 10 path, the version 12 path,
    // then Debug.
    const TEquipmentRequest request{flxV10Path->Text(), flxV12Path->Text(), ckbxDebug->Checked()};
    RunThenFollowUp(Sender, [&] {
        // Going through RunAlone gives the engine a run kind for this work, which is what lets
        // ApplyControlStates keep the other boxes disabled although no engine routine is involved.
        engine_->RunAlone(telescopes ? TRunKind::Telescopes : TRunKind::Cameras, [&] {
            vxl::HandleProcessEquipment(kind, request, *reporter_, ImportDialogsWith(*odlgEquipment));
        });
    });
}

void TfrmCarryover::HandleAddSelectClear(ui::TComponent* Sender)
{
    // The view is missing until FormCreate has made it and again after FormDestroy has released
    // it; a click at such a time does nothing.
    if (!exportsView) return;
    if (Sender == btnAddExports) exportsView->Add();
    else if (Sender == btnDeleteExports) exportsView->Delete();
    else if (Sender == btnClearExports) exportsView->Clear();
}

}  // namespace vxl
