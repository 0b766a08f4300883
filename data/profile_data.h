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

#include "foundation/types_chart.h"
#include "foundation/types_records.h"

namespace vxl {

namespace db {
class TQuery;
class TTable;
}  // namespace db

namespace rtl {
class TCustomIniFile;
}  // namespace rtl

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

private:
    // Reads every section; true when the name keys were written into Ini.
    bool readSections(rtl::TCustomIniFile& Ini);
    void writeSections(rtl::TCustomIniFile& Ini) const;
};

}  // namespace vxl
