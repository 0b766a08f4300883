#pragma once
// TMeasuringRun: the state of one photometry measuring run (the observer
// profile it works for, the images, the session's comparison-star set, the
// stars measured on the first and second image, equipment and band settings,
// the previous session and the queries through which it reaches the
// databases).
//
// TAsteroidRun turns the measurement of an asteroid target into a row of the
// session table "phsess" with its comparison stars, after testing for a
// probable duplicate, and owns the session notes: the INI text kept in each
// session's "Notes" column, with the sections "ORBITAL_ELEMENTS", "MIRSTATS"
// and "SBGSTARS".
//
// Notes are edited as INI text in memory; no file is made. Floats in the
// notes are rounded to a fixed number of decimals per key (halves to even)
// and written in the shortest form with '.'; a rewritten section is placed
// after all other sections, which keep their order and content.
//
// Messages and the small working window go through SessionServices()
// (data/session_services.h).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/session_comps.h"
#include "foundation/types_chart.h"
#include "foundation/types_enums.h"
#include "foundation/types_records.h"
#include "foundation/types_session.h"
#include "platform/rtl/string_list.h"

namespace vxl {

class TProfileData;

namespace db {
class TQuery;
class TTable;
}  // namespace db

class TMeasuringRun {
public:
    // An empty run: no images, an empty comparison-star set, no previous
    // session, SessionMode smNew.
    TMeasuringRun();
    virtual ~TMeasuringRun();
    TMeasuringRun(const TMeasuringRun&) = delete;
    TMeasuringRun& operator=(const TMeasuringRun&) = delete;

    // The observer profile (not owned; may be unset).
    TProfileData* CPD() const { return FCPData; }
    void SetCPD(TProfileData* value) { FCPData = value; }

    // The run's images.
    std::vector<TImageListItem>& ImageListItems() { return FImageListItems; }
    const std::vector<TImageListItem>& ImageListItems() const { return FImageListItems; }
    void SetImageListItems(std::vector<TImageListItem> value) { FImageListItems = std::move(value); }
    // One image; outside 0 .. count - 1 an empty item whose Status holds
    // only msNoItem. Writing outside that range is ignored.
    TImageListItem ImgListItem(std::int32_t Idx) const;
    void SetImgListItem(std::int32_t Idx, const TImageListItem& Value);

    std::string Bias;
    std::string Camera;
    std::string Catalog;
    TProcessedCatalogs ChartCatalogs;
    std::string ChartID;
    std::string CIBand;
    std::vector<TCorvaneCompStar> CommonStars;
    TApertureDefinition CompApertures;
    std::int32_t CompsCount = 0;
    TCorvaneSessionComps Comps;
    std::string Dark;
    bool DoPreview = false;
    std::uint16_t Exposure = 0;
    std::string Filter;
    std::string Flat;
    double FocalLen = 0;
    std::string Image1;
    std::string Image2;
    double Image1Rotation = 0;
    double Image2Rotation = 0;
    std::vector<TCorvaneCompStar> Img1Stars;
    std::vector<TCorvaneCompStar> Img2Stars;
    std::int32_t ImagesCount = 0;
    std::string ImagesPath;
    std::string MagBand;
    double MaxSaturationPC = 0;
    double MidDateTime = 0;  // date-time
    std::int32_t MinCompCount = 0;
    double MinMag = 0;
    std::int32_t MinSNR = 0;
    std::string MPCProfile;
    bool MultiTargets = false;
    std::uint16_t ObsHdrSize = 0;
    bool OverrideAM = false;
    TPreviousSession PreviousSession;
    bool PromptCreate = false;
    rtl::TStringList SelectedImgs;
    // Set by the owner of the run; not owned.
    db::TQuery* QAAVSO = nullptr;
    db::TQuery* QPhotometry = nullptr;
    db::TQuery* QSettings = nullptr;
    std::string SelImgsPath;
    bool SessionsCreated = false;
    TSessionMode SessionMode = TSessionMode::smNew;
    std::string Telescope;
    std::int32_t Temp = 0;
    bool UseImg2List = false;

    // Empties the images, the comparison-star set, the three star arrays and
    // SelectedImgs; MinCompCount becomes 3.
    void ClearBlocks();

    // The next free session identifier of table TN (MAX(ID) + 1 through
    // QPhotometry; 1 for an empty table). 0 when the query fails or is unset.
    std::int64_t GetObsSessionNumber(std::string_view TN);

    // Appends to CommonStars (not emptied first) each star of Img1Stars with
    // SNR of at least MinSNR that matches a star of Img2Stars: both inside
    // the image less a tenth of its size on every side, both named, both
    // with InstMag > -30, less than 3 arcseconds apart. Stars flagged 999 are
    // never added. With fewer than 3 stars on either image it shows
    // "Insufficent number of stars in Image1 and/or Image2" and returns 0;
    // otherwise the number of common stars.
    std::int32_t GetImg1CommonStars(std::int32_t H, std::int32_t W);

    // Copies the profile's calibration frames, telescope, focal length,
    // camera, name, filter, bands and least comparison SNR into the run
    // (Temp 0). Nothing happens without a profile.
    void PDToClassValues();

protected:
    TProfileData* FCPData = nullptr;
    std::vector<TImageListItem> FImageListItems;
};

class TAsteroidRun : public TMeasuringRun {
public:
    TAsteroidRun();
    ~TAsteroidRun() override;

    std::int64_t ActiveSessionID = 0;
    TAsteroidSessionRecord ActiveSessionRec;
    std::int32_t AsteroidsCount = 0;
    TAsteroidMeasuringData ActiveAsteroid;
    TAsteroidSessionRecord AstSession;
    std::vector<TAsteroidTargetData> Img1Asteroids;
    std::vector<TAsteroidTargetData> Img2Asteroids;
    std::vector<TCorvaneCompStar> SBGStars;
    std::string MIRStatsText;
    TSBGMode SBGMode = TSBGMode::smAvoid;
    std::string SBGIniText;
    rtl::TStringList SearchList;
    bool UseSBG = false;

    // The run's own ClearBlocks, then the targets, the star arrays, the
    // images, both counts, SearchList, the session in work and
    // ActiveAsteroid.
    void ClearBlocks();
    void ClearActiveSession();
    void ClearPreviousSession();

    // Makes SD the session in work.
    void AddSessionRecord(const TAsteroidSessionRecord& SD);
    // Appends Ast to Img2Asteroids when UseImg2List, else to Img1Asteroids.
    void AddAsteroid(const TAsteroidTargetData& Ast);
    // Index in Img1Asteroids of the first target with Ast's number and name
    // (letter case ignored); -1 when none.
    std::int32_t FindAsteroid(const TAsteroidTargetData& Ast) const;
    // Removes entry I of Img1Asteroids when 1 <= I <= count - 1 (the first
    // entry stays); AsteroidsCount follows the list in every case.
    void DeleteAsteroid(std::int32_t I);

    // Identifier of a session of TblName whose name contains the target's
    // name, observed within 15 minutes of the target's mid-time, with the
    // same filter and band; 0 when there is none or the query fails.
    std::int64_t CheckForDuplicateSession(std::string_view TblName, const TAsteroidTargetData& TD);

    // Prepares the session in work from ActiveAsteroid: 1 on success; -1
    // when no session identifier could be made, -2 for a probable duplicate
    // (new sessions only), each with its message in EM.
    std::int16_t FillAstSession(std::string& EM);

    // Writes the session in work to TblS and, when it has comparison stars,
    // the set's stars to TblSC (TblO and TblOC are only opened). 1 on
    // success; -1 when this run already created its session; -3 after a
    // database error, which is shown as "Error: " and its message. While
    // DryRunMode is on nothing is stored.
    std::int16_t CreateSession(db::TTable& TblS, db::TTable& TblSC, db::TTable& TblO, db::TTable& TblOC);

    // The session of TblS's current row with its comparison stars from TblSC.
    // On an error the fields read so far stay and SessName is emptied.
    TAsteroidSessionRecord GetAsteroidSessionRecord(db::TTable& TblS, db::TTable& TblSC, bool IsActive);

    // Reads TblSess's current row and its comparison stars into
    // PreviousSession. True when it was read.
    bool GetPreviousSession(db::TTable& TblSess, db::TTable& TblComps);

    TAsteroidSessionRecord MeasuringDataToSessionRecord(const TAsteroidMeasuringData& MD);

    // A "MIRSTATS" section: Session_Image, Count, Offset (4 decimals),
    // StdDev and Slope (3 decimals).
    std::string MIRStatsToIniFile(const std::string& Image, std::int32_t Count, double RefZero,
                                  double RefCorr, double RefSlope) const;
    // The elements of the notes' "ORBITAL_ELEMENTS" section (all zero when
    // it is missing). IsNEA, when not stored, is a(1 - e) <= 1.3 AU.
    TOrbitalElements OrbElemsFromIniFile(const std::string& S) const;

    // Current with its "ORBITAL_ELEMENTS" section rewritten from OrbElems
    // (NotesType is not consulted). IsNEA is always a(1 - e) <= 1.3 AU.
    std::string SaveSessionNotes(TSessionNotesType NotesType, const std::string& Current,
                                 const TOrbitalElements& OrbElems) const;
    // Current with the "SBGSTARS" (sntSBG) or "MIRSTATS" (sntMIR) section
    // removed and NewData (normally that section's text, header included)
    // added after everything else. Other notes types give "".
    std::string SaveSessionNotes(TSessionNotesType NotesType, const std::string& Current,
                                 const std::string& NewData) const;

    // Kept for the shared library; they do nothing.
    bool ReadSetup(const std::string& FN);
    bool WriteSetup(const std::string& FN);
    std::string SBGStarsToIniFile(bool UseSBG, TSBGMode SBGMode);
    void UpdateTargetCentroid(PAsteroidTargetData PA);
};

}  // namespace vxl
