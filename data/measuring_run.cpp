/*
 * Takes a measured asteroid target from image lists to a stored photometry session row and reads
 * stored sessions back into records. FillAstSession draws a session number, looks for a duplicate
 * and turns ActiveAsteroid into ActiveSessionRec; CreateSession then writes that record to the
 * tables, so it has to run second. The base run holds the image items, star lists, comparison
 * stars and profile defaults that the asteroid run builds on. The number lookup and the duplicate
 * check share the one query QPhotometry and leave it closed and empty. Orbital elements and fit
 * statistics travel as INI sections inside the session's Notes text.
 */
#include "data/measuring_run.h"

#include <exception>
#include <utility>

#include "data/profile_data.h"
#include "data/session_services.h"
#include "foundation/angles.h"
#include "foundation/astro_naming.h"
#include "foundation/global_vars.h"
#include "foundation/number_text.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/sql_text.h"
#include "platform/db/table.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/text.h"

namespace vxl {

namespace {

// These section names are part of the stored notes: SaveSessionNotes writes them and
// OrbElemsFromIniFile looks for ORBITAL_ELEMENTS, so a renamed section would no longer be found in
// sessions already saved.
constexpr const char* kOrbitalElements = "ORBITAL_ELEMENTS";
constexpr const char* kMIRStats = "MIRSTATS";
constexpr const char* kSBGStars = "SBGSTARS";
constexpr const char* kCommonStarsTitle = "Finding common comps stars in Imgs 1/2";
// In this picture "nn" stands for minutes, because "mm" already means the month.
constexpr const char* kSessionDatePicture = "yyyy-mm-dd hh:nn:ss";

// RoundTo takes a power of ten, so the sign is turned: 3 decimals become -3, and 12.3456 gives
// 12.346.
double Rounded(double x, int decimals) { return rtl::RoundTo(x, -decimals); }

// The perihelion distance is a * (1 - e). An axis of 2.0 with eccentricity 0.4 gives 1.2 and
// passes; 2.5 with 0.4 gives 1.5 and does not. The limit itself counts as within.
bool PerihelionWithinNEALimit(double smAxis, double orbEc) { return smAxis * (1.0 - orbEc) <= 1.3; }

// The INI text as the notes keep it: every line followed by a line break.
std::string NotesText(const rtl::TStringList& lines) { return lines.Text(); }

// Closes a query and clears its text, whatever happened before.
void ResetQuery(db::TQuery& q) {
    try {
        q.Close();
        q.SQL().Clear();
    } catch (const std::exception&) {
        // The query is left as the failure left it; the caller's result
        // already says that nothing was read.
    }
}

// The target's name for a LIKE pattern with '\' as escape character:
// '\', '!', '|' and the wildcards '%' and '_' stand for themselves.
std::string LikeName(std::string_view name) {
    // Each special character gets a backslash in front, so "A_1" becomes "A\_1" and no longer
    // matches "AB1". The statement that uses the result has to name the backslash in its ESCAPE
    // clause.
    std::string out;
    for (char c : name) {
        if (c == '\\' || c == '!' || c == '|' || c == '%' || c == '_') out += '\\';
        out += c;
    }
    return out;
}

bool TrimmedBlank(std::string_view s) { return rtl::Trim(s).empty(); }

// Called while another error is being handled; a second failure here must not keep that first
// error from being reported.
void CancelQuietly(db::TDataSet& ds) {
    try {
        ds.Cancel();
    } catch (const std::exception&) {
    }
}

// A closed table is left closed, and a failed refresh is swallowed because the session's error has
// yet to be shown.
void RefreshQuietly(db::TDataSet& ds) {
    try {
        if (ds.Active()) ds.Refresh();
    } catch (const std::exception&) {
    }
}

// One unit of work on a connection: a transaction of its own, or a
// savepoint inside the caller's. Without a connection it does nothing.
class TSessionUnit {
public:
    // Nothing starts here; the work is covered only from Begin on. The connection is borrowed and
    // has to outlive the unit.
    explicit TSessionUnit(db::TConnection* cn) : cn_(cn) {}
    // A unit that goes out of scope without a successful Commit is rolled back.
    ~TSessionUnit() { Undo(); }
    TSessionUnit(const TSessionUnit&) = delete;
    TSessionUnit& operator=(const TSessionUnit&) = delete;

    // state_ is set only after the connection has accepted the call, so if StartTransaction or
    // Savepoint throws, Undo finds nothing to take back. With a missing or closed connection the
    // state stays None, and Commit and Undo then do nothing.
    void Begin() {
        if (cn_ == nullptr || !cn_->Connected()) return;
        if (cn_->InTransaction()) {
            cn_->Savepoint(kSavepoint);
            state_ = State::Savepoint;
        } else {
            cn_->StartTransaction();
            state_ = State::Transaction;
        }
    }
    // A commit that fails leaves the unit to be taken back.
    void Commit() {
        if (state_ == State::Transaction) cn_->Commit();
        if (state_ == State::Savepoint) cn_->ReleaseSavepoint(kSavepoint);
        // Cleared last: when the commit above throws, this line is not reached and Undo still
        // knows what to roll back.
        state_ = State::None;
    }
    // Takes back what the unit did; true when there was something to take back.
    bool Undo() noexcept {
        // The state is cleared before the rollback is tried, so the destructor does not roll back
        // again after an explicit Undo.
        const State s = std::exchange(state_, State::None);
        try {
            if (s == State::Transaction) cn_->Rollback();
            // Only the work since Begin is undone; what the caller did earlier in its own
            // transaction remains, and that transaction is still the caller's to end.
            if (s == State::Savepoint) cn_->RollbackToSavepoint(kSavepoint);
        } catch (const std::exception&) {
        }
        return s != State::None;
    }

private:
    enum class State { None, Transaction, Savepoint };
    static constexpr const char* kSavepoint = "create_session";
    db::TConnection* cn_;
    State state_ = State::None;
};

}  // namespace

// ============================================================ TMeasuringRun

TMeasuringRun::TMeasuringRun() { SelectedImgs.SetWriteBOM(false); }

TMeasuringRun::~TMeasuringRun() {
    // The qualified name fixes the call to the base cleanup; when a derived object is destroyed,
    // its own members are already gone at this point.
    TMeasuringRun::ClearBlocks();
    Img1Stars.clear();
    CommonStars.clear();
    Img2Stars.clear();
}

// Returns a copy, so a change reaches the list only through SetImgListItem. An index outside the
// list is no error: the caller gets a blank item whose status is msNoItem and should test for
// that.
TImageListItem TMeasuringRun::ImgListItem(std::int32_t Idx) const {
    if (Idx < 0 || static_cast<std::size_t>(Idx) >= FImageListItems.size()) {
        TImageListItem empty;
        empty.Status = {TMeasureStatus::msNoItem};
        return empty;
    }
    return FImageListItems[static_cast<std::size_t>(Idx)];
}

// Replaces an existing item only. An index outside the list is ignored without notice, and the
// list never grows here.
void TMeasuringRun::SetImgListItem(std::int32_t Idx, const TImageListItem& Value) {
    if (Idx < 0 || static_cast<std::size_t>(Idx) >= FImageListItems.size()) return;
    FImageListItems[static_cast<std::size_t>(Idx)] = Value;
}

void TMeasuringRun::ClearBlocks() {
    FImageListItems.clear();
    Comps.Clear();
    Img1Stars.clear();
    CommonStars.clear();
    Img2Stars.clear();
    SelectedImgs.Clear();
    MinCompCount = 3;
}

// Proposes the next free session number as the highest ID plus one. Nothing is reserved: until the
// session row is posted, a second call returns the same number. A result of 0 means that there is
// no query or that it failed.
std::int64_t TMeasuringRun::GetObsSessionNumber(std::string_view TN) {
    if (QPhotometry == nullptr) return 0;
    db::TQuery& q = *QPhotometry;
    std::int64_t result = 0;
    try {
        q.Close();
        q.SQL().Clear();
        q.SQL().Add("select MAX(ID) as MOS from " + db::QuotedSQLName(TN));
        q.Open();
        const db::TField& mos = q.FieldByName("MOS");
        // MAX over an empty table is NULL, which makes the first number 1; a highest ID of 41
        // gives 42. The sum is done in 64 bits, so 2147483647 plus one does not overflow.
        result = mos.IsNull() ? 1 : static_cast<std::int64_t>(static_cast<std::int32_t>(mos.AsInteger())) + 1;
    } catch (const std::exception&) {
        result = 0;  // no identifier: the caller refuses to build the session
    }
    ResetQuery(q);
    return result;
}

// Collects the stars of image 1 that also appear in image 2, comparing each candidate with the
// second list until the first match. Both lists need at least 3 stars, otherwise a message is
// shown and 0 returned. Matches are appended to CommonStars, and the result is the size of that
// whole list, while "added" counts this call's finds for the progress text.
std::int32_t TMeasuringRun::GetImg1CommonStars(std::int32_t H, std::int32_t W) {
    // A tenth of the frame is left out along every edge: with W = 1500 and H = 1000, X must lie in
    // 150 to 1350 and Y in 100 to 900, bounds included. The same frame size is applied to both
    // images.
    const double marginX = 0.1 * W;
    const double marginY = 0.1 * H;
    if (Img1Stars.size() < 3 || Img2Stars.size() < 3) {
        ShowSessionMessage("Insufficent number of stars in Image1 and/or Image2");
        return 0;
    }

    auto view = NewSessionWorkingView();
    if (view) {
        view->SetFontSize(13);
        view->ShowText(kCommonStarsTitle);
    }
    auto inside = [&](const TCorvaneCompStar& s) {
        return marginX <= s.X && s.X <= W - marginX && marginY <= s.Y && s.Y <= H - marginY;
    };
    // A star takes part only with a name that is not blank and an instrumental magnitude above
    // -30; a value of exactly -30 is rejected.
    auto usable = [&](const TCorvaneCompStar& s) {
        return inside(s) && !TrimmedBlank(s.Name.str()) && s.InstMag > -30.0;
    };

    std::int32_t added = 0;
    for (std::size_t i = 0; i < Img1Stars.size(); ++i) {
        const TCorvaneCompStar& s1 = Img1Stars[i];
        // Refreshes the progress text at indexes 1, 101, 201 and so on, rather than for every
        // star. The view may be null, in which case the search runs without display.
        if (i % 100 == 1 && view) {
            view->ShowText(std::string(kCommonStarsTitle) + "\rFound: " + std::to_string(added));
        }
        // The signal-to-noise limit is applied to the star of image 1 only; its partner in image 2
        // just has to be usable.
        if (s1.SNR < MinSNR) continue;
        if (!usable(s1)) continue;
        for (const TCorvaneCompStar& s2 : Img2Stars) {
            if (!usable(s2)) continue;
            // The factor 3600 turns degrees into arcseconds, so stars less than 3 arcseconds apart
            // are taken as the same one: 0.0005 degrees is 1.8 and matches, 0.001 is 3.6 and does
            // not.
            if (AngularSeparation(s1.RA, s1.DC, s2.RA, s2.DC) * 3600.0 < 3.0) {
                // A star flagged 999 is matched but not collected. The break below applies to it
                // as well, so a star of image 1 is added once at most, even with several
                // neighbours in image 2.
                if (s1.Flag != 999) {
                    CommonStars.push_back(s1);
                    ++added;
                }
                break;
            }
        }
    }
    view.reset();
    return static_cast<std::int32_t>(CommonStars.size());
}

// Copies the profile's defaults into the run, overwriting what was set there. Without a profile
// the run keeps its present values.
void TMeasuringRun::PDToClassValues() {
    if (FCPData == nullptr) return;
    const TProfileData& pd = *FCPData;
    Dark = pd.Photometry.DefDark;
    Bias = pd.Photometry.DefBias;
    Flat = pd.Photometry.DefFlat;
    Telescope = pd.Observer.Telescope.str();
    FocalLen = pd.Observer.FocalLen;
    Camera = pd.Observer.Camera.str();
    // Temp is the one value here that does not come from the profile; it restarts at 0.
    Temp = 0;
    MPCProfile = pd.ProfName;
    Filter = pd.Photometry.DefFilter;
    MagBand = pd.Photometry.DefMagBand;
    CIBand = pd.Photometry.DefCIBand;
    // This becomes the threshold that GetImg1CommonStars applies, so load the profile before
    // searching for common stars.
    MinSNR = pd.Photometry.MinCompSNR;
}

// ============================================================= TAsteroidRun

TAsteroidRun::TAsteroidRun() {
    Img1Stars.clear();
    CommonStars.clear();
    Img2Stars.clear();
    Img1Asteroids.clear();
    Img2Asteroids.clear();
    AsteroidsCount = 0;
    CompsCount = 0;
    SearchList.SetWriteBOM(false);
}

TAsteroidRun::~TAsteroidRun() = default;

// Resets the run for a new measurement, including the active session and target. PreviousSession
// is kept; ClearPreviousSession empties it separately.
void TAsteroidRun::ClearBlocks() {
    TMeasuringRun::ClearBlocks();
    Img1Asteroids.clear();
    Img2Asteroids.clear();
    Img1Stars.clear();
    CommonStars.clear();
    Img2Stars.clear();
    FImageListItems.clear();
    CompsCount = 0;
    AsteroidsCount = 0;
    SearchList.Clear();
    ClearActiveSession();
    ActiveAsteroid = TAsteroidMeasuringData{};
}

void TAsteroidRun::ClearActiveSession() {
    ActiveSessionRec = TAsteroidSessionRecord{};
    ActiveSessionID = 0;
}

void TAsteroidRun::ClearPreviousSession() { PreviousSession = TPreviousSession{}; }

// There is a single active record: a new one replaces the old, and ActiveSessionID follows its
// number.
void TAsteroidRun::AddSessionRecord(const TAsteroidSessionRecord& SD) {
    ActiveSessionRec = SD;
    ActiveSessionID = SD.ObsSession;
}

// UseImg2List decides which image's list receives the target, so it has to be set before the call.
void TAsteroidRun::AddAsteroid(const TAsteroidTargetData& Ast) {
    if (UseImg2List)
        Img2Asteroids.push_back(Ast);
    else
        Img1Asteroids.push_back(Ast);
}

// Number and name must both agree, the name without regard to case. Only the list of image 1 is
// searched; the result is a zero-based index, or -1 when there is no match.
std::int32_t TAsteroidRun::FindAsteroid(const TAsteroidTargetData& Ast) const {
    for (std::size_t i = 0; i < Img1Asteroids.size(); ++i) {
        const TAsteroidTargetData& a = Img1Asteroids[i];
        if (a.Number == Ast.Number && rtl::SameText(a.Name, Ast.Name)) return static_cast<std::int32_t>(i);
    }
    return -1;
}

// Removes entries from index 1 up to the last; index 0 and indexes outside the list are left
// alone. With three entries, 1 and 2 can be removed. AsteroidsCount is brought in line with the
// list in either case.
void TAsteroidRun::DeleteAsteroid(std::int32_t I) {
    const auto n = static_cast<std::int64_t>(Img1Asteroids.size());
    if (I >= 1 && I <= n - 1) Img1Asteroids.erase(Img1Asteroids.begin() + I);
    AsteroidsCount = static_cast<std::int32_t>(Img1Asteroids.size());
}

// Returns the ID of the first stored session that matches the target in name, time, filter and
// magnitude band, or 0 when there is none. Since a failed query also gives 0, that result does not
// prove that the session is new.
std::int64_t TAsteroidRun::CheckForDuplicateSession(std::string_view TblName, const TAsteroidTargetData& TD) {
    if (QPhotometry == nullptr) return 0;
    db::TQuery& q = *QPhotometry;
    std::int64_t result = 0;
    try {
        const std::string midTime =
            rtl::FloatToStr(db::RequireFinite(TD.MidDateTime, "MidDateTime"), ProgramFormatSettings);
        q.Close();
        q.SQL().Clear();
        q.SQL().Add("select ID from " + db::QuotedSQLName(TblName) + " ");
        // The name may stand anywhere in SessName, so a stored name that also carries a number is
        // found.
        q.SQL().Add("Where (SessName LIKE " + db::QuotedSQLStr("%" + LikeName(TD.Name) + "%") +
                    " ESCAPE '\\') ");
        // Dates are in days and 1440 is the minutes in a day: a difference of 0.01 days is 14.4
        // minutes and counts as a duplicate, 0.011 days is 15.84 and does not.
        q.SQL().Add("and ((abs(SessDate - " + midTime + ") * 1440) < 15.0) ");
        q.SQL().Add("and (Filter = " + db::QuotedSQLStr(TD.Filter) + ") ");
        q.SQL().Add("and (MagBand = " + db::QuotedSQLStr(TD.MagBand) + ")");
        q.Open();
        if (!q.IsEmpty()) {
            q.First();
            const db::TField& id = q.FieldByName("ID");
            if (!id.IsNull()) result = static_cast<std::int32_t>(id.AsInteger());
        }
    } catch (const std::exception&) {
        result = 0;  // a failed test finds no duplicate
    }
    ResetQuery(q);
    return result;
}

// Prepares the record that CreateSession stores. It returns 1 when the record is ready, -1 when no
// session number could be had and -2 for a probable duplicate, with the reason in EM. Clearing
// SessionsCreated here is what allows CreateSession to store again.
std::int16_t TAsteroidRun::FillAstSession(std::string& EM) {
    ActiveSessionID = 0;
    SessionsCreated = false;
    CompsCount = 0;
    EM.clear();
    // A working copy: only the editing branch writes it back to ActiveAsteroid. For a new session
    // the number reaches ActiveSessionRec but not ActiveAsteroid.
    TAsteroidMeasuringData MD = ActiveAsteroid;

    // Editing draws no new number and skips the duplicate check, which would find the very session
    // being edited. ActiveAsteroid takes its number and name from PreviousSession, so
    // GetPreviousSession has to have run before.
    if (SessionMode == TSessionMode::smEditing) {
        AddSessionRecord(MeasuringDataToSessionRecord(MD));
        MD.ObsSession = static_cast<std::uint32_t>(PreviousSession.SR.ObsSession);
        MD.SessName = PreviousSession.SR.SessName;
        ActiveAsteroid = MD;
        return 1;
    }

    std::int16_t result = 0;
    const std::int64_t n = GetObsSessionNumber("phsess");
    if (n <= 0) {
        result = -1;
        EM = "A unique session number could not be created \rfor one or more targets";
        MD.ObsSession = 0;
    } else {
        result = 1;
        MD.ObsSession = static_cast<std::uint32_t>(n);
    }

    const std::int64_t dup = CheckForDuplicateSession("phsess", MD.TargetData);
    // Only the modes smNew and smUseComps refuse a duplicate. The return comes before
    // AddSessionRecord, so ActiveSessionID stays 0, and -2 also replaces an earlier -1.
    if (dup != 0 && (SessionMode == TSessionMode::smNew || SessionMode == TSessionMode::smUseComps)) {
        EM = "Probable duplicate session";
        return -2;
    }
    AddSessionRecord(MeasuringDataToSessionRecord(MD));
    return result;
}

// Writes ActiveSessionRec as a new row with its comparison stars. It returns 1 on success, -1 when
// this run's session was already created and -3 after an error, which is shown to the user.
// ActiveSessionID is 0 unless the call succeeds.
std::int16_t TAsteroidRun::CreateSession(db::TTable& TblS, db::TTable& TblSC, db::TTable& TblO,
                                         db::TTable& TblOC) {
    std::int16_t result = 0;
    ActiveSessionID = 0;
    // A dry run can be repeated because it resets the flag first. Otherwise a second call is
    // refused until FillAstSession clears the flag, which prevents the same session from being
    // stored twice.
    if (DryRunMode)
        SessionsCreated = false;
    else if (SessionsCreated)
        return -1;

    // The tables are opened outside the try block, so a failure to open one goes to the caller as
    // an exception and not as -3.
    TblS.Open();
    TblSC.Open();
    TblO.Open();
    TblOC.Open();
    auto view = NewSessionWorkingView();
    if (view) {
        view->ShowText("Working...");
        view->ProcessMessages();
    }

    const TAsteroidSessionRecord SR = ActiveSessionRec;
    // The session row and its comparison stars are stored together or not
    // at all: an error after the row was posted takes it back.
    TSessionUnit unit(DryRunMode ? nullptr : TblS.Connection());
    try {
        // Begin is inside the try block so that a transaction that cannot start is reported like
        // any other storage error.
        unit.Begin();
        TblS.Append();
        auto text = [&](const char* name, const std::string& v) { TblS.FieldByName(name).SetAsString(v); };
        auto num = [&](const char* name, double v, int decimals) {
            TblS.FieldByName(name).SetAsFloat(Rounded(v, decimals));
        };
        TblS.FieldByName("ID").SetAsInteger(SR.ObsSession);
        text("SessName", SR.SessName);
        TblS.FieldByName("SessDate").SetAsFloat(SR.SessionDate);
        text("SessDateStr", SR.SessionDateStr);
        text("Filter", SR.Filter);
        text("MagBand", SR.MagBand);
        text("CIBand", SR.CIBand);
        num("ObjCI", SR.ObjCI, 3);
        num("DeltaComp", SR.DeltaComp, 3);
        num("EstMag", SR.EstMag, 3);
        num("DeltaMagPlus", SR.DeltaMagPlus, 4);
        num("DeltaMagMinus", SR.DeltaMagMinus, 4);
        num("G", SR.OrbElems.G, 3);
        TblS.FieldByName("G1").SetAsFloat(1.0);
        TblS.FieldByName("G2").SetAsFloat(1.0);
        num("Phase", SR.Phase, 2);
        num("PABL", SR.PABL, 2);
        num("PABB", SR.PABB, 2);
        num("EarthDist", SR.EarthDist, 5);
        num("SunDist", SR.SunDist, 5);
        text("RA", SR.RA);
        text("DC", SR.DC);
        text("Telescope", SR.Telescope);
        num("FocalLen", SR.FocalLen, 0);
        text("Camera", SR.Camera);
        TblS.FieldByName("Temp").SetAsInteger(SR.Temp);
        TblS.FieldByName("Exposure").SetAsInteger(SR.Exposure);
        text("MPCProfile", SR.MPCProfile);
        text("Notes", SR.Notes);
        // The session row is stored (or dropped in a dry run) before its
        // comparison stars, which are written only for a stored session.
        if (DryRunMode)
            TblS.Cancel();
        else
            TblS.Post();
        if (SR.CompsCount > 0) Comps.CompsToTable(SR.ObsSession, "phsessID", "phsesscompsID", TblS, TblSC);
        // The result and ActiveSessionID are set only after the commit; if it throws, the handler
        // below still takes the unit back.
        unit.Commit();
        result = 1;
        ActiveSessionID = SR.ObsSession;
    } catch (const std::exception& e) {
        // The row being filled is dropped before the rollback and the refresh, so that no
        // half-finished edit is left in the table.
        CancelQuietly(TblS);
        // True only when a transaction or savepoint was open. In a dry run there is none, and the
        // tables are not refreshed.
        if (unit.Undo()) {
            // The tables show what the database holds again.
            RefreshQuietly(TblS);
            RefreshQuietly(TblSC);
        }
        ShowSessionMessage(std::string("Error: ") + e.what());
        result = -3;
    }

    if (view) view->ProcessMessages();
    view.reset();
    SessionsCreated = result > 0;
    return result;
}

// Reads the table's current row, so the caller has to position TblS first. Catalog and MPCProfile
// come from the run, not from the row. After a failure the record may be partly filled; an empty
// SessName is the sign to discard it.
TAsteroidSessionRecord TAsteroidRun::GetAsteroidSessionRecord(db::TTable& TblS, db::TTable& TblSC,
                                                              bool IsActive) {
    TAsteroidSessionRecord r;
    try {
        auto text = [&](const char* name) { return TblS.FieldByName(name).AsString(); };
        auto num = [&](const char* name) { return TblS.FieldByName(name).AsFloat(); };
        r.ObsSession = static_cast<std::int32_t>(TblS.FieldByName("ID").AsInteger());
        r.IsActive = IsActive;
        r.Catalog = Catalog;
        r.SessName = text("SessName");
        r.SessionDate = num("SessDate");
        r.SessionDateStr = text("SessDateStr");
        r.Filter = text("Filter");
        r.MagBand = text("MagBand");
        r.CIBand = text("CIBand");
        r.ObjCI = num("ObjCI");
        r.DeltaComp = num("DeltaComp");
        r.EstMag = num("EstMag");
        r.DeltaMagPlus = num("DeltaMagPlus");
        r.DeltaMagMinus = num("DeltaMagMinus");
        r.G = num("G");
        r.G1 = num("G1");
        r.G2 = num("G2");
        r.Phase = num("Phase");
        r.PABL = num("PABL");
        r.PABB = num("PABB");
        r.EarthDist = num("EarthDist");
        r.SunDist = num("SunDist");
        r.RA = text("RA");
        r.DC = text("DC");
        r.Telescope = text("Telescope");
        r.FocalLen = Rounded(num("FocalLen"), 0);
        r.Camera = text("Camera");
        r.Temp = static_cast<std::int32_t>(TblS.FieldByName("Temp").AsInteger());
        r.Exposure = static_cast<std::uint16_t>(TblS.FieldByName("Exposure").AsInteger());
        r.Notes = text("Notes");
        r.MPCProfile = MPCProfile;
        r.OrbElems = ReadTempElements(TblS);
        // Number and name are taken from the elements just read, so this has to follow
        // ReadTempElements.
        r.Number = r.OrbElems.Number;
        r.Name = r.OrbElems.Name.str();
        r.Comps = Comps.CompsFromTable(r.ObsSession, TblS, TblSC);
        r.CompsCount = Comps.NumComps();
        // A session without comparison stars gives Comps the run's own catalog, filter and bands.
        if (Comps.NumComps() == 0) {
            Comps.Catalog = Catalog;
            Comps.Filter = Filter;
            Comps.MagBand = MagBand;
            Comps.CIBand = CIBand;
        }
    } catch (const std::exception&) {
        r.SessName.clear();  // tells the caller that the row was not read
    }
    return r;
}

// Loads the current row of TblSess into PreviousSession, which FillAstSession uses when editing.
// The row has to offer Catalog, Number, Name and SessionDate, which are not among the columns
// CreateSession fills. Errors are not caught here, and the result is true whenever the call
// returns.
bool TAsteroidRun::GetPreviousSession(db::TTable& TblSess, db::TTable& TblComps) {
    ClearPreviousSession();
    TAsteroidSessionRecord& sr = PreviousSession.SR;
    auto text = [&](const char* name) { return TblSess.FieldByName(name).AsString(); };
    // Several values are rounded more coarsely here than CreateSession stores them: a PABL of
    // 123.46 is read as 123.5, and EarthDist keeps 4 decimals instead of 5.
    auto num = [&](const char* name, int decimals) { return Rounded(TblSess.FieldByName(name).AsFloat(), decimals); };
    sr.ObsSession = TblSess.FieldByName("ID").AsInteger();
    sr.Catalog = text("Catalog");
    sr.Number = static_cast<std::int32_t>(TblSess.FieldByName("Number").AsInteger());
    sr.Name = text("Name");
    sr.IsActive = SessionMode == TSessionMode::smEditing;
    sr.SessName = NumberedName(sr.Number, sr.Name);
    sr.SessionDate = TblSess.FieldByName("SessionDate").AsFloat();
    sr.SessionDateStr = rtl::FormatDateTime(kSessionDatePicture, sr.SessionDate);
    sr.Filter = text("Filter");
    sr.MagBand = text("MagBand");
    sr.CIBand = text("CIBand");
    sr.ObjCI = num("ObjCI", 3);
    sr.DeltaComp = 0;
    sr.EstMag = num("EstMag", 3);
    sr.DeltaMagPlus = num("DeltaMagPlus", 4);
    sr.DeltaMagMinus = num("DeltaMagMinus", 4);
    sr.G = num("G", 3);
    sr.G1 = num("G1", 3);
    sr.G2 = num("G2", 3);
    sr.Phase = num("Phase", 2);
    sr.PABL = num("PABL", 1);
    sr.PABB = num("PABB", 1);
    sr.EarthDist = num("EarthDist", 4);
    sr.SunDist = num("SunDist", 4);
    sr.RA = text("RA");
    sr.DC = text("DC");
    sr.Telescope = text("Telescope");
    sr.FocalLen = num("FocalLen", 0);
    sr.Camera = text("Camera");
    sr.Temp = static_cast<std::int32_t>(TblSess.FieldByName("Temp").AsInteger());
    sr.Exposure = static_cast<std::uint16_t>(TblSess.FieldByName("Exposure").AsInteger());
    sr.MPCProfile = text("MPCProfile");
    sr.Comps = Comps.CompsFromTable(sr.ObsSession, TblSess, TblComps);
    sr.CompsCount = CompsCount;
    sr.Notes = text("Notes");
    // The elements have no columns of their own here; they are parsed from the notes, which
    // therefore have to be read first.
    sr.OrbElems = OrbElemsFromIniFile(sr.Notes);
    return true;
}

// Flattens the measuring data into a record without touching the database. The comparison stars
// are those held in Comps at the time of the call, so they have to be chosen before.
TAsteroidSessionRecord TAsteroidRun::MeasuringDataToSessionRecord(const TAsteroidMeasuringData& MD) {
    const TAsteroidTargetData& T = MD.TargetData;
    TAsteroidSessionRecord r;
    r.ObsSession = MD.ObsSession;
    r.IsActive = T.IsPrimary;
    r.SessName = rtl::Trim(MD.SessName.str());
    // A session name that is blank after trimming is replaced by one made from the target's number
    // and name.
    if (r.SessName.empty()) r.SessName = NumberedName(T.Number, T.Name);
    r.Number = T.Number;
    r.Name = T.Name;
    r.SessionDate = MidDateTime;
    r.SessionDateStr = rtl::FormatDateTime(kSessionDatePicture, MidDateTime);
    r.Filter = T.Filter;
    r.MagBand = T.MagBand;
    r.CIBand = T.CIBand;
    r.ObjCI = T.ObjCI;
    r.DeltaComp = 0;
    r.EstMag = T.EstMag;
    r.DeltaMagPlus = T.DeltaMagPlus;
    r.DeltaMagMinus = T.DeltaMagMinus;
    r.G = T.OrbElems.G;
    r.G1 = 0;
    r.G2 = 0;
    r.Phase = T.Phase;
    r.PABL = T.PABL;
    r.PABB = T.PABB;
    r.EarthDist = T.EarthDist;
    r.SunDist = T.SunDist;
    r.RA = DegreesToHMSText(T.RA, ":", true, 0, false);
    r.DC = DegreesToDMSText(T.DC, ":", "", true, 0, false);
    r.Telescope = T.Telescope;
    r.FocalLen = Rounded(T.FocalLen, 0);
    r.Camera = T.Camera;
    r.Temp = T.Temp;
    r.Exposure = T.Exposure;
    r.MPCProfile = FCPData != nullptr ? FCPData->ProfName : std::string();
    r.OrbElems = T.OrbElems;
    r.Comps = Comps.Comps;
    r.CompsCount = CompsCount;
    r.Catalog.clear();
    // Notes are built in two passes: the first starts from empty text and holds only the MIR
    // statistics, the second adds the orbital elements to it. The type of the last argument
    // selects the overload. Earlier notes are not carried over.
    const std::string mir = SaveSessionNotes(TSessionNotesType::sntMIR, std::string(), MIRStatsText);
    r.Notes = SaveSessionNotes(TSessionNotesType::sntElements, mir, T.OrbElems);
    return r;
}

// Builds a complete MIRSTATS section, header included, which is the form SaveSessionNotes expects
// as new data. RefZero is written as Offset and RefCorr as StdDev.
std::string TAsteroidRun::MIRStatsToIniFile(const std::string& Image, std::int32_t Count, double RefZero,
                                            double RefCorr, double RefSlope) const {
    rtl::TMemIniFile ini;
    ini.EraseSection(kMIRStats);
    ini.WriteString(kMIRStats, "Session_Image", Image);
    ini.WriteInteger(kMIRStats, "Count", Count);
    ini.WriteFloat(kMIRStats, "Offset", Rounded(RefZero, 4));
    ini.WriteFloat(kMIRStats, "StdDev", Rounded(RefCorr, 3));
    ini.WriteFloat(kMIRStats, "Slope", Rounded(RefSlope, 3));
    auto lines = NewStringList();
    lines->SetText(ini.Text());
    return NotesText(*lines);
}

// Reads back what SaveSessionNotes stored. Notes without the section give default elements, and a
// missing key gives 0 or an empty name.
TOrbitalElements TAsteroidRun::OrbElemsFromIniFile(const std::string& S) const {
    TOrbitalElements e;
    auto ini = rtl::TMemIniFile::FromText(S);
    if (!ini->SectionExists(kOrbitalElements)) return e;
    const char* sec = kOrbitalElements;
    e.Number = ini->ReadInteger(sec, "Number", 0);
    e.Name = ini->ReadString(sec, "Name", "");
    e.H = ini->ReadFloat(sec, "H", 0);
    e.G = ini->ReadFloat(sec, "G", 0);
    e.MeanAnom = ini->ReadFloat(sec, "MeanAnom", 0);
    e.ArgPer = ini->ReadFloat(sec, "ArgPer", 0);
    e.AscNode = ini->ReadFloat(sec, "AscNode", 0);
    e.OrbInc = ini->ReadFloat(sec, "OrbInc", 0);
    e.OrbEc = ini->ReadFloat(sec, "OrbEc", 0);
    e.SMAxis = ini->ReadFloat(sec, "SMAxis", 0);
    e.OscDate = ini->ReadFloat(sec, "OscDate", 0);
    e.PerihelionJD = ini->ReadFloat(sec, "PerJD", 0);
    // Notes that lack the IsNEA key get it worked out from the axis and eccentricity, so both have
    // to be read before this line.
    e.IsNEA = ini->ReadBool(sec, "IsNEA", PerihelionWithinNEALimit(e.SMAxis, e.OrbEc));
    return e;
}

// Replaces only the orbital section; other sections in Current are kept. The values are rounded,
// so reading them back does not restore full precision: an H of 15.347 returns as 15.35.
std::string TAsteroidRun::SaveSessionNotes(TSessionNotesType /*NotesType*/, const std::string& Current,
                                           const TOrbitalElements& OrbElems) const {
    auto ini = rtl::TMemIniFile::FromText(Current);
    const char* sec = kOrbitalElements;
    ini->EraseSection(sec);
    ini->WriteInteger(sec, "Number", OrbElems.Number);
    ini->WriteString(sec, "Name", OrbElems.Name.str());
    ini->WriteFloat(sec, "H", Rounded(OrbElems.H, 2));
    ini->WriteFloat(sec, "G", Rounded(OrbElems.G, 3));
    ini->WriteFloat(sec, "MeanAnom", Rounded(OrbElems.MeanAnom, 6));
    ini->WriteFloat(sec, "ArgPer", Rounded(OrbElems.ArgPer, 6));
    ini->WriteFloat(sec, "AscNode", Rounded(OrbElems.AscNode, 6));
    ini->WriteFloat(sec, "OrbInc", Rounded(OrbElems.OrbInc, 6));
    ini->WriteFloat(sec, "OrbEc", Rounded(OrbElems.OrbEc, 8));
    ini->WriteFloat(sec, "SMAxis", Rounded(OrbElems.SMAxis, 7));
    ini->WriteFloat(sec, "OscDate", Rounded(OrbElems.OscDate, 1));
    ini->WriteFloat(sec, "PerJD", Rounded(OrbElems.PerihelionJD, 6));
    // The flag is derived from the axis and eccentricity given; OrbElems.IsNEA is not consulted.
    ini->WriteBool(sec, "IsNEA", PerihelionWithinNEALimit(OrbElems.SMAxis, OrbElems.OrbEc));
    auto lines = NewStringList();
    lines->SetText(ini->Text());
    return NotesText(*lines);
}

// Replaces one section of Current with ready-made text. NewData has to bring its own section
// header, since it is appended as plain lines: without one, its keys would be read as part of
// whatever section comes last.
std::string TAsteroidRun::SaveSessionNotes(TSessionNotesType NotesType, const std::string& Current,
                                           const std::string& NewData) const {
    const char* sec = nullptr;
    if (NotesType == TSessionNotesType::sntSBG)
        sec = kSBGStars;
    else if (NotesType == TSessionNotesType::sntMIR)
        sec = kMIRStats;
    else
        return {};
    auto ini = rtl::TMemIniFile::FromText(Current);
    ini->EraseSection(sec);
    auto lines = NewStringList();
    lines->SetText(ini->Text());
    lines->Add(NewData);
    // NewData may hold several lines; they become lines of their own.
    lines->SetText(lines->Text());
    return NotesText(*lines);
}

bool TAsteroidRun::ReadSetup(const std::string&) { return false; }
bool TAsteroidRun::WriteSetup(const std::string&) { return false; }
std::string TAsteroidRun::SBGStarsToIniFile(bool, TSBGMode) { return {}; }
void TAsteroidRun::UpdateTargetCentroid(PAsteroidTargetData) {}

}  // namespace vxl
