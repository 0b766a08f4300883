#pragma once
// TProfileData: the observer profile (site and equipment, program switches,
// astrometry report header, the five area catalogs, charting, photometry,
// plotting, automatic saving and export folders) and its INI text.
//
// The INI text has the sections "PROFILE", "OBSERVER", "OBSERVER-MISC",
// "MPC-ADES", "CATALOGS-VXLSC", "CATALOGS-CMC15", "CATALOGS-ATLAS2",
// "CATALOGS-UCAC4", "CATALOGS-APASS", "CHARTING", "PHOTOMETRY", "PLOTTING"
// and "EXPORTDIRS", written and read in that order. Profiles written by
// version 10 may carry "MPC-AES" and "CATALOGS-ATLAS" instead of "MPC-ADES"
// and "CATALOGS-ATLAS2": the old sections are read when the new ones hold no
// key, and erased whenever the profile is written.
//
// Reading: a missing key, or a value that does not convert, gives the key's
// default; so does an enumeration ordinal outside its enumeration and an
// integer outside the range of a 16-bit field. Some numbers are rounded to a
// fixed number of decimals (half to even) on reading, on writing or both.
// Colours are 0x00BBGGRR, written as signed 32-bit integers as version 10 did.
//
// Texts with a file go through the INI file FN directly (read, then replaced
// atomically when something was written); the overloads taking an INI object
// work on that object instead, so an INI text kept in a database column can be
// loaded and written through a TMemIniFile without any file on disk.
#include <string>
#include <vector>

#include "foundation/types_chart.h"
#include "foundation/types_records.h"
#include "platform/ui/component.h"

namespace vxl {

namespace db {
class TQuery;
class TTable;
}  // namespace db

namespace rtl {
class TCustomIniFile;
class TStringList;
}  // namespace rtl

namespace ui {
class TComboBox;
}  // namespace ui

// The default site of a profile without "OBSERVER" keys: the Royal
// Observatory, Greenwich (longitude and latitude in degrees, elevation in
// metres).
inline constexpr double kDefaultSiteLongitude = 0.0;
inline constexpr double kDefaultSiteLatitude = 51.4769;
inline constexpr int kDefaultSiteElevation = 46;

// Where MPC astrometry reports are sent unless a profile says otherwise.
inline constexpr const char* kDefaultMPCEMail = "obs@minorplanetcenter.net";

// The message WriteToText shows when the text cannot be written.
inline constexpr const char* kProfileWriteFailedMsg = "Exception writing data to temporary file";

// A profile that cannot configure a component it was given: the text says
// which component and what the profile lacks.
class EProfileComponentsError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

class TProfileData {
public:
    // Every field empty, zero or false (the defaults of the INI text are not
    // applied).
    TProfileData();
    ~TProfileData();
    TProfileData(const TProfileData&) = delete;
    TProfileData& operator=(const TProfileData&) = delete;

    std::string ProfName;
    std::string LastProfile;
    TObserverData Observer;      // MiscData is not part of the INI text
    TObserverMiscData ObsMisc;
    TMPCData MPCData;
    TCatalogDefs Catalogs;
    TChartingData Charting;
    TPhotometryData Photometry;
    TPlottingData Plotting;
    TAutoSave AutoSave;
    TExportDirs ExportDirs;
    // Handed over by the container; not owned, and nothing here reads them.
    db::TQuery* QCatalogs = nullptr;
    db::TQuery* QLookups = nullptr;
    // The "profiles" table through which a loaded profile is stored back;
    // not owned.
    db::TTable* TSettings = nullptr;

    bool Debugging = false;

    // Empties both names and resets every section to zero, empty and false,
    // except Plotting, which keeps its values.
    void Clear();
    // Copies every section and both names from CPD into this profile.
    void Assign(const TProfileData& CPD);
    // Copies every section and both names from this profile into PD. The
    // custom series list is copied, not shared.
    void CopyRecords(TProfileData& PD) const;

    // Fills the profile from the INI file FN (a missing file reads as empty)
    // and returns true. When the file names no profile ("PROFILE" /
    // "ProfileName" missing or blank) the name becomes "Default" and is
    // written into FN (created when missing); a failure of that write raises
    // the file error to the caller. Fields the text does not hold keep their
    // values.
    bool LoadFromText(const std::string& FN);
    // The same on an INI object; the "Default" name keys go into Ini.
    bool LoadFromText(rtl::TCustomIniFile& Ini);

    // Writes the profile into the INI file FN (created when missing; keys
    // and sections it does not write stay). On failure shows
    // kProfileWriteFailedMsg (ShowMessageDlg, error, OK) and returns false;
    // the file is then unchanged.
    bool WriteToText(const std::string& FN);
    // The same on an INI object.
    bool WriteToText(rtl::TCustomIniFile& Ini);

    // --- storage in the settings database (data/profile_storage.cpp)
    //
    // The profile's INI text is kept in the "Settings" column of the tables
    // "profiles" (one row per profile, index "Profile") and "lastprofile"
    // (the profile used last, index "MRProfile"). The text is loaded and
    // written in memory; no temporary file is made. Failures are shown
    // through ShowMessageDlg (error, OK) with the texts given below.

    // Loads the first row of "lastprofile", else the first row of
    // "profiles" (then saying "No records in lastprofile\rFirst record in
    // profiles used"). With neither: "No records in lastprofile or profiles
    // tables", false, the profile unchanged. When TSettings is set and holds
    // a row of the loaded profile's name, that row gets the text as loaded.
    // Q is closed and emptied afterwards. Without NoticeFallback the first
    // profile is taken without a word (a start after a profiles import, which
    // stores profiles but no last one).
    bool GetLastProfile(db::TQuery& Q, bool NoticeFallback = true);
    // Every ProfileName of "profiles", sorted; an error ends the list
    // silently.
    void GetProfileNames(db::TQuery& Q, rtl::TStringList& Names);
    // Loads the profile named ProfName (the last used one when ProfName is
    // blank, taking its name) and records it in "lastprofile" through T. T
    // ends closed, on "profiles" with index "Profile".
    bool ReadSettings(db::TQuery& Q, db::TTable& T);
    // Stores the profile's text (a blank line before each section) in
    // "profiles" under ProfName and in "lastprofile", together or not at
    // all; with SaveToDB false only checks that the text can be made. With
    // Debugging nothing is written. T is left open on "lastprofile".
    bool WriteSettings(db::TTable& T, bool SaveToDB);
    // Refills CBX with the stored profile names and selects ProfName (none
    // when it is not listed) without firing its selection event; then
    // CBX's OnSelect becomes SelFunc.
    void UpdateProfileSelection(db::TQuery& Q, ui::TComboBox& CBX, ui::TNotifyEvent SelFunc);

    // --- configuration of the analysis components
    // (data/profile_components.cpp)
    //
    // Pushes the profile's values into each element of CA by its class: CCD
    // image, ephemeris, star extraction, chart builder (redrawing off while
    // it is set; a builder whose name ends in "2" gets a fixed 2000-pixel,
    // 1-degree chart) and astrometry (its star extraction and, when it has
    // one, its ephemeris too). Other classes and null entries are left
    // alone. The focal length becomes millimetres and the pixel size
    // microns (from arc-seconds per pixel when PixSizeMicrons is false,
    // rounded to 3 decimals).
    //
    // Raises EProfileComponentsError, before any component is changed, when
    // an astrometry component has no star extraction attached, or when the
    // profile lacks what a component's geometry needs: a focal length above
    // 0 (chart builders not named "...2" and astrometry), pixel sizes above
    // 0 and a camera size in pixels (chart builders not named "...2").
    void SetVXLComponentsFromProfileData(const std::vector<ui::TComponent*>& CA) const;

private:
    // Clear, then loads the Settings text of Q's current row.
    bool LoadFromSettingsField(db::TQuery& Q);
    // Loads the Settings text of Q's current row (GetLastProfile's step).
    bool loadLastProfileRow(db::TQuery& Q);

    // Read and write every section by the one table of keys in
    // profile_data.cpp (each key's field, default, roundings and the rules
    // where reading and writing differ). readSections is true when the name
    // keys were written into Ini.
    bool readSections(rtl::TCustomIniFile& Ini);
    void writeSections(rtl::TCustomIniFile& Ini) const;
};

}  // namespace vxl
