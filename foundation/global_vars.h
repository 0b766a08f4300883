#pragma once
// Program-wide settings that exist before any window: the fixed number and
// date culture, the text encoding of saved lists, the start time and the
// Julian-date offset, a few switches, the constant tables, and the
// installation directories (one global per key of "ROOTDIRS.INI"; the
// routines that fill them are in foundation/root_dirs.h).
//
// Call InitializeProgramSettings once at program start, before any window.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/types_records.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/format_settings.h"

namespace vxl {

// --- culture, encoding, time

// The program's own format record: '.' decimal, ',' thousands, '-' date and
// ':' time separators, short date "yyyy-MM-dd", short time "HH:mm", long time
// "HH:mm:ss". Passed explicitly by the number and angle routines. The
// run-time library's global record (rtl::FormatSettings) is set once at
// start-up with the same separators but "yyyy-mm-dd" and "hh:mm:ss" as short
// date and short time, and serves every other conversion.
extern rtl::TFormatSettings ProgramFormatSettings;

// How text lists saved to disk are encoded: UTF-8 without byte-order mark.
struct TTextEncoding {
    std::string_view Name;
    bool WriteBOM;
};
inline constexpr TTextEncoding ProgramEncoding{"UTF-8", false};

// Date-time of program start.
extern rtl::TDateTime StartTime;
// Julian date minus date-time value: 2415018.5.
extern double JDOffset;

// --- switches
// While on, the session classes cancel new rows instead of posting them.
// Off, and never switched on by this program.
extern bool DryRunMode;
// Chart star limit of the catalog readers and the chart builder.
extern bool ChartStarLimitOn;
extern double ChartStarLimitMag;
extern int ChartStarLimitMax;
extern int ChartStarCount;

// --- installation directories
// Each ends in '/' except VXLProgramsExtractFile, which names a file. Only
// the routines of foundation/root_dirs.h write them.
extern std::string VXLRootDir;
extern std::string VXLAAVSODir;
extern std::string VXLALCDEFDir;
extern std::string VXLAnalysisDir;
extern std::string VXLCorvaneDir;
extern std::string VXLChartsDir;
extern std::string VXLCommonDir;
extern std::string VXLConxDir;
extern std::string VXLDatabaseDir;
extern std::string VXLDataDir;
extern std::string VXLDocsDir;
extern std::string VXLDownloadsDir;
extern std::string VXLCorvaneExamplesDir;
extern std::string VXLImagesDir;
extern std::string VXLIniFilesDir;
extern std::string VXLLogsDir;
extern std::string VXLVXLDir;
extern std::string VXLGlintrexDir;
extern std::string VXLPlotsDir;
extern std::string VXLProgramsDir;
extern std::string VXLProgramsALCDEFDir;
extern std::string VXLProgramsCorvaneDir;
extern std::string VXLProgramsOuttakeDir;
extern std::string VXLProgramsExtractDir;
extern std::string VXLProgramsExtractFile;
extern std::string VXLProgramsIntakeDir;
extern std::string VXLProgramsInstallerDir;
extern std::string VXLProgramsCurvliftDir;
extern std::string VXLProgramsVXLATLASDLDir;
extern std::string VXLProgramsGlintrexDir;
extern std::string VXLProgramsScripterDir;
extern std::string VXLProgramsUtilitiesDir;
extern std::string VXLScopePosDir;
extern std::string VXLScriptsDir;
extern std::string VXLUDataDir;
extern std::string VXLExportsDir;
extern std::string VXLUpdatesDir;

// --- constant tables

// The databases of the database folder that the main window backs up at close.
inline constexpr std::array<std::string_view, 6> FullBackupDatabases{
    "aavso.sdb", "alcdef.sdb", "astrometry.sdb", "doublestars.sdb", "photometry.sdb", "settings.sdb"};

// The messages of the star extractor's result codes, indexed by the code.
extern const std::array<TExtractError, 11> ExtractErrors;

// --- routines

// Refills ProgramFormatSettings (see there). The culture is fixed: with
// useEnglishUS false the result is the same, since the program never takes
// separators or pictures from the user's locale.
void SetProgramFormatSettings(bool useEnglishUS);

// Start-up, once, before any window: sets the run-time library's global
// format settings and ProgramFormatSettings, StartTime and JDOffset, and
// creates the first-instance marker (the named mutex "PREVINST:" followed
// by applicationTitle, held until exit; whether it already existed is
// recorded, see foundation/st_first.h, and not acted on). Later calls do
// nothing.
void InitializeProgramSettings(const std::string& applicationTitle);

}  // namespace vxl
