#pragma once
// TfrmAstHeaders: the modal "Astrometry Headers Editor". It shows, edits,
// stores and deletes the astrometry report headers (rows of "headers" in
// "astrometry.sdb") and hands the chosen header back as a TMPCData.
//
// The header list is editable: a name typed there that no header has yet
// becomes a new header on Update (the first one of an empty table gets
// HeaderID 1). Headers are found by their exact name through bound values,
// so a name equal to a column's name, or holding quotes, is only ever its
// own. The aperture and focal-ratio fields take numbers of their ranges;
// Update and OK refuse a value outside them. Deleting a header deletes the
// observations and submissions filed under it, after a question, all in one
// transaction.
//
// The caller hands over the tables, query and connections (see
// RunAstHeadersEditor); every question goes through the dialog seam.
#include <cstdint>
#include <string>

#include "foundation/types_records.h"
#include "platform/ui/forms.h"

namespace vxl {

namespace db {
class TConnection;
class TQuery;
class TTable;
}  // namespace db
namespace ui {
class TComboBox;
class TLabel;
class TToggleSwitch;
}  // namespace ui

class TO32FlexEdit;
class TOvcMemoDialog;
class TRzBitBtn;
class TdmVXLSQLite;
struct TAstHeaderEditorSetup;

// The report types, in the order of TMPCReportType.
inline constexpr const char* kMPCReportTypes[] = {"NEOCP", "NEO", "MBA", "UNIDENTIFIED", "TNO", "COMET"};
// The catalogs a header may name.
inline constexpr const char* kAstCatalogs[] = {"ATLAS2", "APASS", "CMC15", "GAIA",
                                               "LONEOS", "VXLSC3", "UCAC4", "USERSTARS"};
// The report type stored when none is chosen.
inline constexpr std::uint8_t kNoReportType = 255;

class TfrmAstHeaders : public ui::TForm {
public:
    explicit TfrmAstHeaders(ui::TComponent* AOwner);

    // --- what the caller sets
    TMPCData FMPCData;                // the header shown; the result on OK
    db::TTable* FTbl = nullptr;       // "headers"
    db::TTable* FTblS = nullptr;      // the settings profiles (handed over, not used here)
    db::TQuery* FOSQ = nullptr;       // a query on the astrometry database
    db::TConnection* FCLU = nullptr;  // the connection and query for the lookups database
    db::TQuery* FGLU = nullptr;
    bool FDebug = false;
    std::string FV10Path;
    std::string FV12Path;
    // Asked about when the window closes; nothing here sets it.
    bool FIsDirty = false;

    // The HeaderID of the table's current row, and the one for a new header.
    std::int64_t FHID = 0;
    std::int64_t FIDNew = 1;

    // --- controls
    ui::TComboBox* cmbxHeaderName = nullptr;
    ui::TToggleSwitch* tglsMPCADES = nullptr;
    ui::TComboBox* cmbxMPCType = nullptr;
    TO32FlexEdit* flxMPCCode = nullptr;
    TO32FlexEdit* flxMPCObservatory = nullptr;
    TO32FlexEdit* flxMPCSubmitter = nullptr;
    TO32FlexEdit* flxMPCObservers = nullptr;
    TO32FlexEdit* flxMPCMeasurers = nullptr;
    TO32FlexEdit* flxMPCAperture = nullptr;
    TO32FlexEdit* flxMPCDesign = nullptr;
    TO32FlexEdit* flxMPCFRatio = nullptr;
    TO32FlexEdit* flxMPCDetector = nullptr;
    ui::TComboBox* cmbxMPCCatalog = nullptr;
    ui::TComboBox* cmbxAstCat = nullptr;  // hidden and disabled: follows cmbxMPCCatalog
    ui::TComboBox* cmbxMPCMagBand = nullptr;
    TO32FlexEdit* flxMPCComments = nullptr;
    TO32FlexEdit* flxMPCEmail = nullptr;
    TO32FlexEdit* flxUserEmail = nullptr;
    TRzBitBtn* btnUpdate = nullptr;
    TRzBitBtn* btnOK = nullptr;
    TRzBitBtn* btnCancel = nullptr;
    TRzBitBtn* btnDelete = nullptr;
    TOvcMemoDialog* mdlgEdit = nullptr;

    // --- operations, in the order a caller uses them
    void FormCreate();
    // Fills the band list from "magband_lookup" of the installation's
    // lookups database and chooses FMPCData.MagBand.
    void LoadMagBandCombo();
    // Fills the header list in name order; with Reposition the entry of
    // FMPCData.HeaderName (else the first) becomes current and is shown.
    void LoadHeaders(bool Reposition);
    // Shows the header the list names. A pick of the header already shown
    // (Sender given) keeps the edits in the controls.
    void cmbxHeaderNameSelect(ui::TComponent* Sender);
    void GetIDs();
    bool GetMPCData();
    void LoadMPCData();
    void ReadHeaderFields();
    void SaveHeader();
    void btnUpdateClick(ui::TComponent* Sender);
    void btnDeleteClick(ui::TComponent* Sender);
    void btnOKClick(ui::TComponent* Sender);
    void EditLongText(TO32FlexEdit* Sender);
    void cmbxMPCCatalogSelect(ui::TComponent* Sender);
    void FormCloseQuery(ui::TComponent* Sender, bool& CanClose);

    // Update and OK: false, with a message, when a number field holds a
    // value outside its range that the user entered (an empty field stands
    // for "unknown"; a stored value is shown and kept as it is).
    bool CheckNumberFields();

private:
    void BuildControls();

    // The number texts as LoadMPCData showed them: a stored value outside
    // its range (-1 for unknown) stays as it is.
    std::string FShownAperture;
    std::string FShownFRatio;
};

// Prepares the editor on DM's tables (headers, settings profiles, the
// astrometry query, the generic connection and query for the lookups),
// fills its lists, opens it on the first header in name order and runs it
// modally. True, with Chosen, when it closed with OK.
bool RunAstHeadersEditor(ui::TComponent* Owner, TdmVXLSQLite& DM, const TAstHeaderEditorSetup& Setup,
                         TMPCData& Chosen);

}  // namespace vxl
