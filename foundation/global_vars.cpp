/*
 * Defines the program-wide settings, error texts and folder names, and sets up those that depend
 * on start-up. InitializeProgramSettings does its work once: it fills the run-time library's
 * format record, takes the start time, derives JDOffset and creates the first-instance marker. The
 * variables are plain mutable globals without locking, so start-up should finish before other
 * threads use them.
 */
#include "foundation/global_vars.h"

#include <cmath>

#include "foundation/st_date.h"
#include "foundation/st_first.h"

namespace vxl {

namespace {

// The program culture with the given pictures.
rtl::TFormatSettings programCulture(const char* shortDate, const char* shortTime, const char* longTime)
{
    rtl::TFormatSettings fs;  // English (United States) names
    fs.DecimalSeparator = '.';
    fs.ThousandSeparator = ',';
    fs.TimeSeparator = ':';
    fs.DateSeparator = '-';
    fs.ShortDateFormat = shortDate;
    fs.ShortTimeFormat = shortTime;
    // A null picture keeps the long time format that TFormatSettings starts with.
    if (longTime) fs.LongTimeFormat = longTime;
    return fs;
}

bool initialized = false;

}  // namespace

// Filled during static initialisation, so the formats are there before InitializeProgramSettings
// runs.
rtl::TFormatSettings ProgramFormatSettings = programCulture("yyyy-MM-dd", "HH:mm", "HH:mm:ss");
rtl::TDateTime StartTime = 0;
// Added to a date-time value it gives the Julian date: 36526 (2000-01-01) + 2415018.5 = 2451544.5.
// InitializeProgramSettings computes it again from the date routines.
double JDOffset = 2415018.5;
bool DryRunMode = false;
bool ChartStarLimitOn = false;
double ChartStarLimitMag = 17.0;
int ChartStarLimitMax = 1000;
int ChartStarCount = 0;

// Each code equals its index, so a new entry goes at the end and the array size grows with it.
const std::array<TExtractError, 11> ExtractErrors{{
    {0, "Success"},
    {1, "Batch Error: Could not load CCD image"},
    {2, "Batch Error: Could not copy STAR.DAT file"},
    {3, "Batch Error: No CCD image specified or loaded"},
    {4, "Batch Error: EXTRACT.EXE program not found"},
    {5, "Batch Error: SBIG to FITS format conversion failed"},
    {6, "Batch Error: Unknown CCD image format"},
    {7, "Batch Error: STAR.DAT file does not exist"},
    {8, "Batch Error: No stars in STAR.DAT file"},
    {9, "Batch Error: Timout while extracting stars from image"},
    {10, "Batch Error: User aborted"},
}};

std::string VXLRootDir;
std::string VXLAAVSODir;
std::string VXLALCDEFDir;
std::string VXLAnalysisDir;
std::string VXLCorvaneDir;
std::string VXLChartsDir;
std::string VXLCommonDir;
std::string VXLConxDir;
// BackupDatabases reads this at each call when its services name no folder, so a change takes
// effect with the next backup.
std::string VXLDatabaseDir;
std::string VXLDataDir;
std::string VXLDocsDir;
std::string VXLDownloadsDir;
std::string VXLCorvaneExamplesDir;
std::string VXLImagesDir;
std::string VXLIniFilesDir;
std::string VXLLogsDir;
std::string VXLVXLDir;
std::string VXLGlintrexDir;
std::string VXLPlotsDir;
std::string VXLProgramsDir;
std::string VXLProgramsALCDEFDir;
std::string VXLProgramsCorvaneDir;
std::string VXLProgramsOuttakeDir;
std::string VXLProgramsExtractDir;
std::string VXLProgramsExtractFile;
std::string VXLProgramsIntakeDir;
std::string VXLProgramsInstallerDir;
std::string VXLProgramsCurvliftDir;
std::string VXLProgramsVXLATLASDLDir;
std::string VXLProgramsGlintrexDir;
std::string VXLProgramsScripterDir;
std::string VXLProgramsUtilitiesDir;
std::string VXLScopePosDir;
std::string VXLScriptsDir;
std::string VXLUDataDir;
std::string VXLExportsDir;
std::string VXLUpdatesDir;

void SetProgramFormatSettings(bool /*useEnglishUS*/)
{
    // Replaces the whole record, so changes made to single fields are lost.
    ProgramFormatSettings = programCulture("yyyy-MM-dd", "HH:mm", "HH:mm:ss");
}

void InitializeProgramSettings(const std::string& applicationTitle)
{
    if (initialized) return;
    // Set before the work starts, so a further call returns at once and its title is ignored.
    initialized = true;

    // The global record first: short date and time as the run-time library
    // knows them; every conversion without an explicit record uses it.
    rtl::FormatSettings = programCulture("yyyy-mm-dd", "hh:mm:ss", nullptr);

    StartTime = rtl::Now();
    // The Julian date of 1600-01-01 less the date-time value of that day,
    // cut to seven decimals.
    JDOffset = std::trunc((DateToAJD(1600, 1, 1, 0) - rtl::EncodeDate(1600, 1, 1)) * 1e7) / 1e7;
    SetProgramFormatSettings(true);

    CreateFirstInstanceMarker(applicationTitle);
}

}  // namespace vxl
