// The observer profile and its INI text: every key of a full profile read and
// written back, the defaults, the round trip of the record, the edge values of
// single keys (names, old section names, forced and cleaned values, roundings,
// cuts), the file behaviour and failures, and Clear / Assign / CopyRecords.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/profile_data.h"
#include "foundation/global_vars.h"
#include "foundation/message_dialogs.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/text_file.h"

namespace vxl {
namespace {

std::string FixtureText(const std::string& name)
{
    return rtl::ReadTextFile(std::string(VXL_FIXTURES_DIR) + "/profile/" + name);
}

// A path in the private temporary folder that does not exist yet; the file
// is removed with the object.
class TempPath {
public:
    // The file is deleted at once because the name alone is wanted: MissingFileGetsOnlyTheName and
    // the failure test need a path where nothing exists.
    TempPath() : path_(rtl::UniqueTempFileName("profile", ".ini")) { rtl::DeleteFile(path_); }
    ~TempPath() { rtl::DeleteFile(path_); }
    TempPath(const TempPath&) = delete;
    TempPath& operator=(const TempPath&) = delete;
    const std::string& str() const { return path_; }

private:
    std::string path_;
};

// Loads the profile from an INI text held in memory; returns the INI text
// afterwards (with the keys the load wrote).
std::string LoadText(TProfileData& p, const std::string& text)
{
    auto ini = rtl::TMemIniFile::FromText(text);
    // EXPECT and not ASSERT, since a function that returns a value cannot use the macros that
    // return early. A failed load is reported and the text is still handed back for the caller's
    // own comparison.
    EXPECT_TRUE(p.LoadFromText(*ini));
    return ini->Text();
}

// The profile written into an empty INI text.
std::string WrittenText(TProfileData& p)
{
    // Starting from an empty text makes the result hold just what writing puts there, in the order
    // it is put, so it can be compared with a fixture as one string.
    rtl::TMemIniFile ini;
    EXPECT_TRUE(p.WriteToText(ini));
    return ini.Text();
}

// The installation folders some defaults come from, set for one test.
class InstallationDirs {
public:
    // Initialiser order and indices belong together: the destructor restores saved_[0] to
    // saved_[3] in the same order, analysis, plots, charts, exports. Adding a folder means
    // extending both lists and the array size.
    InstallationDirs()
        : saved_{VXLAnalysisDir, VXLPlotsDir, VXLChartsDir, VXLExportsDir}
    {
        VXLAnalysisDir = "/vxl/AnalysisData/";
        VXLPlotsDir = "/vxl/Plots/";
        VXLChartsDir = "/vxl/Charts/";
        VXLExportsDir = "/vxl/Exports/";
    }
    ~InstallationDirs()
    {
        VXLAnalysisDir = saved_[0];
        VXLPlotsDir = saved_[1];
        VXLChartsDir = saved_[2];
        VXLExportsDir = saved_[3];
    }

private:
    std::string saved_[4];
};

// --- every field the INI text holds, by field name, for comparing records

std::string Show(const std::string& v) { return v; }
std::string Show(const S30& v) { return v.str(); }
// Without this overload a bool would match the integral template below and show as 1 or 0; a plain
// function is preferred to a template that fits equally well.
std::string Show(bool v) { return v ? "true" : "false"; }
std::string Show(double v)
{
    char buf[40];
    // Seventeen significant digits tell two different doubles apart, so equal text means equal
    // values. The longest results, such as -1.7976931348623157e+308, have 24 characters and fit
    // the buffer.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}
template <typename T>
    requires std::is_integral_v<T>
std::string Show(T v)
{
    return std::to_string(v);
}
template <typename E>
    requires std::is_enum_v<E>
std::string Show(E v)
{
    return "#" + std::to_string(Ord(v));
}

// Turns the profile into "name=value" strings, which makes records comparable and names the field
// in a failing test. The order here is also the order of the *_fields.txt fixtures, so a field
// added, moved or removed needs the same change there. Members that the INI text does not hold,
// such as Photometry.ClearProcessFrame and Plotting.SeriesCustom, are absent and get checks of
// their own.
std::vector<std::string> Fields(const TProfileData& p)
{
    std::vector<std::string> out;
    // Values are copied before they are shown: some records are packed.
#define FIELD(x)                                                   \
    do {                                                           \
        const auto value = (p.x);                                  \
        out.push_back(std::string(#x) + "=" + Show(value));        \
    } while (0)
    FIELD(ProfName);
    FIELD(LastProfile);
    FIELD(Observer.Longitude);
    FIELD(Observer.Latitude);
    FIELD(Observer.Elevation);
    FIELD(Observer.UTOffDays);
    FIELD(Observer.UTOffSec);
    FIELD(Observer.BehindUT);
    FIELD(Observer.Telescope);
    FIELD(Observer.FocalLen);
    FIELD(Observer.FLUnits);
    FIELD(Observer.FixedFL);
    FIELD(Observer.Camera);
    FIELD(Observer.PixCols);
    FIELD(Observer.PixSizeX);
    FIELD(Observer.PixRows);
    FIELD(Observer.PixSizeY);
    FIELD(Observer.PixSizeMicrons);
    FIELD(Observer.HeaderTime);
    FIELD(Observer.Slash);
    FIELD(Observer.FITSEquinox);
    FIELD(Observer.IgnoreOBJKW);
    FIELD(Observer.IgnorePixSz);
    FIELD(ObsMisc.HighPrecision);
    FIELD(ObsMisc.DblStarPrecess);
    FIELD(ObsMisc.PeriodInHours);
    FIELD(ObsMisc.UseUSRegionals);
    FIELD(ObsMisc.LTCEarthDist);
    FIELD(ObsMisc.DefImgScaling);
    FIELD(ObsMisc.AutoBackup);
    FIELD(ObsMisc.AutoBackupPath);
    FIELD(ObsMisc.AutoBackupPrompt);
    FIELD(MPCData.HeaderName);
    FIELD(MPCData.UseADES);
    FIELD(MPCData.ADESFormat);
    FIELD(MPCData.ReportType);
    FIELD(MPCData.MPCCode);
    FIELD(MPCData.Observatory);
    FIELD(MPCData.Submitter);
    FIELD(MPCData.Observers);
    FIELD(MPCData.Measurers);
    FIELD(MPCData.Aperture);
    FIELD(MPCData.ScopeDesign);
    FIELD(MPCData.FRatio);
    FIELD(MPCData.Detector);
    FIELD(MPCData.PhotoCat);
    FIELD(MPCData.AstCat);
    FIELD(MPCData.MagBand);
    FIELD(MPCData.Comments);
    FIELD(MPCData.MPCEMail);
    FIELD(MPCData.UserEMail);
#define CATALOG(c)                 \
    FIELD(Catalogs.c.Use);         \
    FIELD(Catalogs.c.Priority);    \
    FIELD(Catalogs.c.Path);        \
    FIELD(Catalogs.c.MinMag);      \
    FIELD(Catalogs.c.MaxMag);      \
    FIELD(Catalogs.c.Color)
    // Gives six entries, from "Catalogs.VXLSC.Use" to "Catalogs.VXLSC.Color": the macro parameter
    // is replaced in the path before FIELD turns it into text.
    CATALOG(VXLSC);
    CATALOG(CMC15);
    CATALOG(ATLAS2);
    CATALOG(UCAC4);
    CATALOG(APASS);
#undef CATALOG
    FIELD(Charting.DrawDates);
    FIELD(Charting.DrawMessier);
    FIELD(Charting.DrawDSO);
    FIELD(Charting.DrawDSOLabel);
    FIELD(Charting.BinMags);
    FIELD(Charting.FillStars);
    FIELD(Charting.RevEW);
    FIELD(Charting.RevNS);
    FIELD(Charting.LONEOSPlot);
    FIELD(Charting.LONEOSAstr);
    FIELD(Charting.LONEOSLabels);
    FIELD(Charting.LONEOSColor);
    FIELD(Charting.UserStarsPlot);
    FIELD(Charting.UserStarsAstr);
    FIELD(Charting.UserStarsLabels);
    FIELD(Charting.UserStarsColor);
    FIELD(Charting.MaxScaleDif);
    FIELD(Charting.AutoMatchTbl);
    FIELD(Charting.Rotation);
    FIELD(Charting.MatchStars);
    FIELD(Charting.MatchAngle);
    FIELD(Photometry.DefFilter);
    FIELD(Photometry.DefAAVSOFilter);
    FIELD(Photometry.DefAAVSOOther);
    FIELD(Photometry.DefAAVSOObsCode);
    FIELD(Photometry.DefMagBand);
    FIELD(Photometry.DefCIBand);
    FIELD(Photometry.DefDark);
    FIELD(Photometry.DefFlat);
    FIELD(Photometry.DefBias);
    FIELD(Photometry.EADU);
    FIELD(Photometry.PhotoMethod);
    FIELD(Photometry.Saturation);
    FIELD(Photometry.IgnoreSat);
    FIELD(Photometry.MaxMIRSD);
    FIELD(Photometry.MinCompSNR);
    FIELD(Photometry.Clipping);
#define APERTURE(a)                      \
    FIELD(Photometry.a.Visible);         \
    FIELD(Photometry.a.Circular);        \
    FIELD(Photometry.a.Color);           \
    FIELD(Photometry.a.InnerH);          \
    FIELD(Photometry.a.InnerW);          \
    FIELD(Photometry.a.DeadZone);        \
    FIELD(Photometry.a.Sky);             \
    FIELD(Photometry.a.RotAngle)
    APERTURE(TargetAp);
    APERTURE(CompAp);
    APERTURE(AstrometryAp);
#undef APERTURE
    FIELD(Plotting.DotsOnly);
    FIELD(Plotting.Monochrome);
    FIELD(Plotting.MonoColor);
    FIELD(Plotting.ShowFooter);
    FIELD(Plotting.ShowHeader);
    FIELD(Plotting.ShowTRight);
    FIELD(Plotting.SymbolSize);
    FIELD(Plotting.ShowNormal);
    FIELD(Plotting.ShowGantt);
    FIELD(Plotting.ShowPhaseAngle);
    FIELD(Plotting.MPBPlots);
    FIELD(Plotting.PlotCycles);
    FIELD(Plotting.LCPlotSize);
    FIELD(Plotting.LCCustomWidth);
    FIELD(Plotting.LCCustomHeight);
    FIELD(Plotting.PSPlotSize);
    FIELD(Plotting.PSCustomWidth);
    FIELD(Plotting.PSCustomHeight);
    FIELD(Plotting.ZeroPhase);
    FIELD(Plotting.ZeroPhaseMethod);
    FIELD(Plotting.PlotAbsolute);
    FIELD(Plotting.DiffZPMethod);
    FIELD(Plotting.DiffFixedZP);
    FIELD(AutoSave.AutoSaveData);
    FIELD(AutoSave.BMaker);
    FIELD(AutoSave.PhasedData);
    FIELD(AutoSave.LCPlot);
    FIELD(AutoSave.PSpectrum);
    FIELD(AutoSave.Fourier);
    FIELD(AutoSave.Normalized);
    FIELD(AutoSave.AutoSaveDir);
    FIELD(ExportDirs.Plots);
    FIELD(ExportDirs.Charts);
    FIELD(ExportDirs.ExSess);
#undef FIELD
    return out;
}

// ---------------------------------------------------------------------------
// Whole profiles

TEST(ProfileText, FullProfileIsWrittenBackKeyForKey)
{
    // Every key, in the order written; values other than the defaults where the
    // key has more than two, Booleans alternating so that neighbours differ.
    const std::string text = FixtureText("full_profile.ini");
    // Loading must return the text unchanged, which covers key order and spelling as well as
    // values. Writing then starts from an empty text, so a key that writing leaves out cannot be
    // hidden by the entry already present in the loaded text.
    TProfileData p;
    EXPECT_EQ(LoadText(p, text), text);  // a named profile is not touched by loading
    EXPECT_EQ(WrittenText(p), text);
}

// The fields of a profile, one "name=value" line each, as the fixtures
// *_fields.txt hold them.
std::string FieldLines(const TProfileData& p)
{
    std::string out;
    for (const std::string& f : Fields(p)) out += f + "\n";
    return out;
}

TEST(ProfileText, FullProfileFillsEveryField)
{
    // Each field checked on its own, so that a key read into the wrong field
    // and written back from it cannot pass unseen.
    TProfileData p;
    LoadText(p, FixtureText("full_profile.ini"));
    EXPECT_EQ(FieldLines(p), FixtureText("full_profile_fields.txt"));
}

TEST(ProfileText, MissingKeysGiveTheDefaults)
{
    // Has to be set before the load, since the folder defaults are taken from these globals while
    // the missing keys are filled in.
    InstallationDirs dirs;
    TProfileData p;
    LoadText(p, "");
    EXPECT_EQ(WrittenText(p), FixtureText("default_profile.ini"));
    EXPECT_EQ(FieldLines(p), FixtureText("default_profile_fields.txt"));
    EXPECT_EQ(p.Observer.FixedFL, 3050.0);
    EXPECT_EQ(p.MPCData.ADESFormat, TADESFormat::fmtPipe);
}

TEST(ProfileText, FieldsTakeTheirStoredFormOnWriting)
{
    // Every field whose written form differs from the value held: roundings
    // (half to even), the unit's decimals of the focal length, fields written
    // from another one or as a fixed value, paths, colours above 0x7FFFFFFF,
    // texts cut to 30 characters; and values that reading would change but
    // writing keeps (a saturation above 100, black colours).
    TProfileData p;
    LoadText(p, FixtureText("full_profile.ini"));
    p.LastProfile = "Not written";
    p.Observer.Longitude = -111.12345678;
    p.Observer.Latitude = 33.0000004;
    // This offset and the one below disagree: 3600 seconds are 3600 / 86400 = 0.041667 days, not
    // 0.12345678. The fixture thereby settles which of them the written days come from.
    p.Observer.UTOffSec = 3600;
    p.Observer.UTOffDays = 0.12345678;
    // The number of decimals written depends on the unit: none for millimetres, so 2032.46 becomes
    // 2032, against two for inches and three for metres, as the focal length rows of EdgeCases
    // show.
    p.Observer.FocalLen = 2032.46;
    p.Observer.FixedFL = 1000;
    p.Observer.FLUnits = TFLUnits::flumm;
    p.Observer.Telescope = "A telescope name of more than thirty characters";
    p.Observer.PixSizeX = 6.80049;
    p.Observer.PixSizeY = 9.0006;
    p.MPCData.ADESFormat = TADESFormat::fmtXML;
    p.MPCData.Aperture = 0.25449;
    // 8.125 has an exact binary form, so at two decimals it is a true half and goes to the even
    // neighbour, 8.12.
    p.MPCData.FRatio = 8.125;
    p.MPCData.PhotoCat = "atlas";
    p.Catalogs.VXLSC.Path = "C:\\VXLSC3";
    p.Catalogs.CMC15.Path = "/cat/cmc15";
    p.Catalogs.ATLAS2.Path = "";
    p.Catalogs.UCAC4.Color = 0;
    p.Charting.LONEOSColor = 0;
    p.Charting.UserStarsColor = 0x80FF00FF;
    p.Charting.MaxScaleDif = 3.14159;
    p.Charting.MatchStars = 65535;
    p.Photometry.Clipping = 1.23456;
    p.Photometry.Saturation = 150.5;
    p.Photometry.MaxMIRSD = 0.0456;
    p.Photometry.EADU = 2.3456;
    p.Photometry.CompAp.Color = 0xFFFFFFFF;
    p.Plotting.DiffFixedZP = -1.23456;
    p.Plotting.PlotCycles = 2.0004;
    p.Plotting.MonoColor = 0;
    EXPECT_EQ(WrittenText(p), FixtureText("written_profile.ini"));
}

TEST(ProfileText, WrittenRecordReadsBackTheSame)
{
    TProfileData written;
    LoadText(written, FixtureText("full_profile.ini"));
    // Values that need no rounding at the decimals of their keys.
    written.Observer.FocalLen = 2032;
    // Equal to the focal length because loading fills both from one key: with FocalLength=80.6 the
    // edge case further down gives 80.6 in both fields, so a different FixedFL would not come
    // back.
    written.Observer.FixedFL = 2032;
    written.Observer.FLUnits = TFLUnits::flumeters;
    written.Observer.Telescope = "Thirty characters, not one cut";

    TempPath file;
    ASSERT_TRUE(written.WriteToText(file.str()));
    TProfileData read;
    ASSERT_TRUE(read.LoadFromText(file.str()));
    EXPECT_EQ(Fields(read), Fields(written));

    // The file and the in-memory road write the same text.
    EXPECT_EQ(rtl::ReadTextFile(file.str()), WrittenText(written));
}

TEST(ProfileText, LoadingKeepsFieldsTheTextDoesNotHold)
{
    TProfileData p;
    // The members set here have no key in the INI text. Each gets a value that can be recognised
    // later, so a load that first reset the record, or replaced a whole section with a new one,
    // would be found out.
    p.Plotting.SeriesCustom = {{7, 0xFF, true, 4, TTChartSymbols::tcsCircle}};
    p.Plotting.YAxisFlip = true;
    p.Photometry.ClearProcessFrame = true;
    p.Photometry.TargetAp.X = 12;
    // Not the AutoBackup that has a key: that one is ObsMisc.AutoBackup, while this is a member of
    // the same name inside Observer.MiscData and has to survive the load.
    p.Observer.MiscData.AutoBackup = true;
    p.ObsMisc.AutoBackupFull = true;
    LoadText(p, FixtureText("full_profile.ini"));
    EXPECT_EQ(p.Plotting.SeriesCustom.size(), 1u);
    EXPECT_TRUE(p.Plotting.YAxisFlip);
    EXPECT_TRUE(p.Photometry.ClearProcessFrame);
    EXPECT_EQ(std::int32_t{p.Photometry.TargetAp.X}, 12);
    EXPECT_TRUE(p.Observer.MiscData.AutoBackup);
    EXPECT_TRUE(p.ObsMisc.AutoBackupFull);
    const std::string text = WrittenText(p);
    EXPECT_EQ(text.find("AutoBackupFull"), std::string::npos);
    EXPECT_EQ(text.find("ClearProcessFrame"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Single keys: what a text gives, and what writing the profile back into the
// same text leaves there.

struct KeyValue {
    const char* Section;
    const char* Key;
    const char* Value;
};

// One text with what it must give. Check looks at the loaded profile; Written and GoneSections
// look at the same text after the profile has been written back into it, so they also show what is
// replaced, moved to a new section or removed. An empty list means that nothing is checked at that
// step.
struct EdgeCase {
    const char* Name;
    const char* Text;
    std::function<void(const TProfileData&)> Check;
    std::vector<KeyValue> Written;          // after writing back into the text
    std::vector<const char*> GoneSections;  // after writing back into the text
};

const std::vector<EdgeCase>& EdgeCases()
{
    static const std::vector<EdgeCase> cases = {
        {"no name: Default, also for the report header",
         "[OBSERVER]\nElevation=5\n",
         [](const TProfileData& p) {
             EXPECT_EQ(p.ProfName, "Default");
             EXPECT_EQ(p.LastProfile, "Default");
             EXPECT_EQ(p.MPCData.HeaderName, "Default");
         },
         {{"PROFILE", "ProfileName", "Default"}, {"PROFILE", "LastProfile", "Default"}},
         {}},
        {"blank name: Default",
         "[PROFILE]\nProfileName=   \n",
         [](const TProfileData& p) { EXPECT_EQ(p.ProfName, "Default"); },
         {{"PROFILE", "ProfileName", "Default"}},
         {}},
        {"name: also the last profile and the header name",
         "[PROFILE]\nProfileName=Backyard\nLastProfile=Other\n",
         [](const TProfileData& p) {
             EXPECT_EQ(p.LastProfile, "Backyard");
             EXPECT_EQ(p.MPCData.HeaderName, "Backyard");
         },
         {{"PROFILE", "LastProfile", "Backyard"}},
         {}},
        {"version 10 sections MPC-AES and CATALOGS-ATLAS, catalog names in lower case",
         "[PROFILE]\nProfileName=Old\n[MPC-AES]\nObsCode=G12\nPhotoCat=Atlas\nAstCat=atlas\n"
         "[CATALOGS-ATLAS]\nPath=C:\\ATLAS\nMinMag=3\nPlotColor=255\n",
         [](const TProfileData& p) {
             // Without the new sections the old ones are read, and writing moves their keys:
             // ObsCode turns up under MPC-ADES and the MPC-AES section is gone. Both spellings,
             // Atlas and atlas, become ATLAS2, and the path gains its closing backslash.
             EXPECT_EQ(p.MPCData.MPCCode, "G12");
             EXPECT_EQ(p.MPCData.PhotoCat, "ATLAS2");
             EXPECT_EQ(p.MPCData.AstCat, "ATLAS2");
             EXPECT_EQ(p.Catalogs.ATLAS2.Path, "C:\\ATLAS\\");
             EXPECT_EQ(p.Catalogs.ATLAS2.MinMag, 3);
             EXPECT_EQ(p.Catalogs.ATLAS2.Color, 255u);
         },
         {{"MPC-ADES", "ObsCode", "G12"}, {"MPC-ADES", "AstCat", "ATLAS2"},
          {"CATALOGS-ATLAS2", "Path", "C:\\ATLAS\\"}, {"CATALOGS-ATLAS2", "MinMag", "3"}},
         {"MPC-AES", "CATALOGS-ATLAS"}},
        {"new sections win over old ones",
         "[MPC-ADES]\nObsCode=H01\n[MPC-AES]\nObsCode=G12\n"
         "[CATALOGS-ATLAS2]\nMinMag=4\n[CATALOGS-ATLAS]\nMinMag=3\n",
         [](const TProfileData& p) {
             EXPECT_EQ(p.MPCData.MPCCode, "H01");
             EXPECT_EQ(p.Catalogs.ATLAS2.MinMag, 4);
         },
         {{"MPC-ADES", "ObsCode", "H01"}},
         {"MPC-AES", "CATALOGS-ATLAS"}},
        {"a new section without keys does not count",
         "[MPC-ADES]\n; nothing yet\n[MPC-AES]\nObsCode=G12\n",
         [](const TProfileData& p) { EXPECT_EQ(p.MPCData.MPCCode, "G12"); },
         {{"MPC-ADES", "ObsCode", "G12"}},
         {"MPC-AES"}},
        {"a catalog name that only starts with ATLAS stays",
         "[MPC-ADES]\nPhotoCat=ATLAS-X\n",
         [](const TProfileData& p) { EXPECT_EQ(p.MPCData.PhotoCat, "ATLAS-X"); },
         {},
         {}},
        {"ADESFormat is always the pipe format",
         "[MPC-ADES]\nADESFormat=0\n",
         [](const TProfileData& p) { EXPECT_EQ(p.MPCData.ADESFormat, TADESFormat::fmtPipe); },
         {{"MPC-ADES", "ADESFormat", "1"}},
         {}},
        {"colour 0: white catalogs, yellow LONEOS and user stars; apertures keep it",
         "[CATALOGS-VXLSC]\nPlotColor=0\n[CHARTING]\nLONEOSPlotColor=0\nUserStarsPlotColor=0\n"
         "[PHOTOMETRY]\nTargetColor=0\n[PLOTTING]\nPlotMonoColor=0\n",
         [](const TProfileData& p) {
             // 0 counts as no colour for the catalogs and the charted stars and is replaced by
             // 0xFFFFFF or 0x00FFFF; for apertures and the monochrome plot it is a valid black and
             // stays. The replacement is also what gets written, 0xFFFFFF as 16777215.
             EXPECT_EQ(p.Catalogs.VXLSC.Color, 0xFFFFFFu);
             EXPECT_EQ(p.Charting.LONEOSColor, 0x00FFFFu);
             EXPECT_EQ(p.Charting.UserStarsColor, 0x00FFFFu);
             EXPECT_EQ(std::uint32_t{p.Photometry.TargetAp.Color}, 0u);
             EXPECT_EQ(p.Plotting.MonoColor, 0u);
         },
         {{"CATALOGS-VXLSC", "PlotColor", "16777215"}, {"PHOTOMETRY", "TargetColor", "0"}},
         {}},
        {"colours in hexadecimal",
         "[CHARTING]\nLONEOSPlotColor=$FF00\n[PLOTTING]\nPlotMonoColor=0x0000FF\n",
         [](const TProfileData& p) {
             EXPECT_EQ(p.Charting.LONEOSColor, 0xFF00u);
             EXPECT_EQ(p.Plotting.MonoColor, 0xFFu);
         },
         {{"CHARTING", "LONEOSPlotColor", "65280"}},
         {}},
        {"saturation above 100 is 90",
         "[PHOTOMETRY]\nSaturationValue=150\n",
         [](const TProfileData& p) { EXPECT_EQ(p.Photometry.Saturation, 90.0); },
         {{"PHOTOMETRY", "SaturationValue", "90"}},
         {}},
        {"saturation is rounded before it is compared",
         "[PHOTOMETRY]\nSaturationValue=100.4\n",
         [](const TProfileData& p) { EXPECT_EQ(p.Photometry.Saturation, 100.0); },
         {{"PHOTOMETRY", "SaturationValue", "100"}},
         {}},
        {"saturation: a half rounds to the even neighbour",
         "[PHOTOMETRY]\nSaturationValue=100.5\n",
         [](const TProfileData& p) { EXPECT_EQ(p.Photometry.Saturation, 100.0); },
         {},
         {}},
        {"saturation 100.6 rounds to 101, above 100",
         "[PHOTOMETRY]\nSaturationValue=100.6\n",
         [](const TProfileData& p) { EXPECT_EQ(p.Photometry.Saturation, 90.0); },
         {},
         {}},
        {"UT offset in days, rounded to 6 decimals",
         "[OBSERVER]\nUTOffset=-25200\nUTOffsetDays=5\n",
         [](const TProfileData& p) {
             // The days are worked out from the seconds: -25200 / 86400 = -0.2916667, rounded to
             // -0.291667. The 5 under UTOffsetDays plays no part and is overwritten.
             EXPECT_EQ(p.Observer.UTOffSec, -25200);
             EXPECT_EQ(p.Observer.UTOffDays, -0.291667);
         },
         {{"OBSERVER", "UTOffset", "-25200"}, {"OBSERVER", "UTOffsetDays", "-0.291667"}},
         {}},
        {"telescope and camera keep their first 30 characters",
         "[OBSERVER]\nTelescope=0123456789012345678901234567890123456789\n"
         "Camera=abcdefghijklmnopqrstuvwxyzABCDEFGHIJ\n",
         [](const TProfileData& p) {
             EXPECT_EQ(p.Observer.Telescope.str(), "012345678901234567890123456789");
             EXPECT_EQ(p.Observer.Camera.str(), "abcdefghijklmnopqrstuvwxyzABCD");
         },
         {{"OBSERVER", "Telescope", "012345678901234567890123456789"}},
         {}},
        {"focal length read as it is, written as a whole number",
         "[OBSERVER]\nFocalLength=80.6\n",
         [](const TProfileData& p) {
             // Loading keeps the fraction in both focal length fields. The rounding to 81 happens
             // on writing, as the missing unit defaults to millimetres, which are written without
             // decimals.
             EXPECT_EQ(p.Observer.FocalLen, 80.6);
             EXPECT_EQ(p.Observer.FixedFL, 80.6);
             EXPECT_EQ(p.Observer.FLUnits, TFLUnits::flumm);
         },
         {{"OBSERVER", "FocalLength", "81"}, {"OBSERVER", "FocalLengthUnits", "1"}},
         {}},
        {"an 80-inch focal length stays in inches",
         "[OBSERVER]\nFocalLength=80\nFocalLengthUnits=0\n",
         [](const TProfileData& p) { EXPECT_EQ(p.Observer.FLUnits, TFLUnits::fluInches); },
         {{"OBSERVER", "FocalLength", "80"}, {"OBSERVER", "FocalLengthUnits", "0"}},
         {}},
        {"a focal length in inches keeps its hundredths",
         "[OBSERVER]\nFocalLength=11.024\nFocalLengthUnits=0\n",
         [](const TProfileData& p) { EXPECT_EQ(p.Observer.FocalLen, 11.024); },
         {{"OBSERVER", "FocalLength", "11.02"}, {"OBSERVER", "FocalLengthUnits", "0"}},
         {}},
        {"a focal length in metres keeps its millimetres",
         "[OBSERVER]\nFocalLength=2.5404\nFocalLengthUnits=2\n",
         [](const TProfileData& p) { EXPECT_EQ(p.Observer.FLUnits, TFLUnits::flumeters); },
         {{"OBSERVER", "FocalLength", "2.54"}, {"OBSERVER", "FocalLengthUnits", "2"}},
         {}},
        {"aperture height and width stay apart",
         "[PHOTOMETRY]\nTargetHeight=15\nTargetWidth=9\n",
         [](const TProfileData& p) {
             EXPECT_EQ(std::int32_t{p.Photometry.TargetAp.InnerH}, 15);
             EXPECT_EQ(std::int32_t{p.Photometry.TargetAp.InnerW}, 9);
         },
         {{"PHOTOMETRY", "TargetHeight", "15"}, {"PHOTOMETRY", "TargetWidth", "9"}},
         {}},
        {"catalog paths end in a delimiter of their own kind",
         "[CATALOGS-VXLSC]\nPath=C:\\VXLSC3\n[CATALOGS-CMC15]\nPath=/srv/cmc15\n"
         "[CATALOGS-UCAC4]\nPath=\n",
         [](const TProfileData& p) {
             // The delimiter follows the path's own style, not the system the test runs on. An
             // empty path stays empty, since a lone slash would point at the root folder.
             EXPECT_EQ(p.Catalogs.VXLSC.Path, "C:\\VXLSC3\\");
             EXPECT_EQ(p.Catalogs.CMC15.Path, "/srv/cmc15/");
             EXPECT_EQ(p.Catalogs.UCAC4.Path, "");
         },
         {{"CATALOGS-VXLSC", "Path", "C:\\VXLSC3\\"}, {"CATALOGS-CMC15", "Path", "/srv/cmc15/"}},
         {}},
        {"roundings on reading",
         "[OBSERVER]\nPixSizeX=6.8049\nPixSizeY=9.0004\n[MPC-ADES]\nAperture=0.2546\nFRatio=8.126\n"
         "[PHOTOMETRY]\nClipping=1.234\nMaxMIRStdDev=0.056\nEADU=2.3449\n"
         "[PLOTTING]\nDiffFixedZP=0.12345\nPlotCycles=1.23456\n",
         [](const TProfileData& p) {
             EXPECT_EQ(p.Observer.PixSizeX, 6.805);
             EXPECT_EQ(p.Observer.PixSizeY, 9.0);
             EXPECT_EQ(p.MPCData.Aperture, 0.255);
             EXPECT_EQ(p.MPCData.FRatio, 8.13);
             EXPECT_EQ(p.Photometry.Clipping, 1.23);
             EXPECT_EQ(p.Photometry.MaxMIRSD, 0.06);
             EXPECT_EQ(p.Photometry.EADU, 2.34);
             EXPECT_EQ(p.Plotting.DiffFixedZP, 0.123);
             EXPECT_EQ(p.Plotting.PlotCycles, 1.235);
         },
         {{"OBSERVER", "PixSizeX", "6.805"}, {"PHOTOMETRY", "MaxMIRStdDev", "0.06"}},
         {}},
        {"numbers rounded on writing only",
         "[OBSERVER]\nLongitude=-111.12345678\nLatitude=33.0000004\n[CHARTING]\nMaxScaleDiff=3.14159\n",
         [](const TProfileData& p) {
             // The record keeps full precision; the text gets six decimals for the position and
             // three for the scale difference. Closing zeros are dropped: 33.0000004 rounds to
             // 33.000000 and is written as 33.
             EXPECT_EQ(p.Observer.Longitude, -111.12345678);
             EXPECT_EQ(p.Observer.Latitude, 33.0000004);
             EXPECT_EQ(p.Charting.MaxScaleDif, 3.14159);
         },
         {{"OBSERVER", "Longitude", "-111.123457"},
          {"OBSERVER", "Latitude", "33"},
          {"CHARTING", "MaxScaleDiff", "3.142"}},
         {}},
        {"values that do not convert give the defaults",
         "[OBSERVER]\nLatitude=51,5\nElevation=12.5\nImageSizeX=\n[PHOTOMETRY]\nEADU=abc\n",
         [](const TProfileData& p) {
             // Each text fails in its own way: a decimal comma, a fraction where a whole number is
             // needed, nothing after the equals sign, and letters. The expected result is the
             // default and not a partly converted number.
             EXPECT_EQ(p.Observer.Latitude, kDefaultSiteLatitude);
             EXPECT_EQ(p.Observer.Elevation, kDefaultSiteElevation);
             EXPECT_EQ(p.Observer.PixCols, 1024);
             EXPECT_EQ(p.Photometry.EADU, 2.3);
         },
         {},
         {}},
        {"booleans: any integer other than 0 is true",
         "[OBSERVER]\nBehindUT=0\nIgnoreObjectKW=-1\nIgnoreFLPixSize=yes\n",
         [](const TProfileData& p) {
             // -1 counts as true but is not kept as it is: writing turns it into 1. The word yes
             // is no number, so the key is treated as if it were missing.
             EXPECT_FALSE(p.Observer.BehindUT);
             EXPECT_TRUE(p.Observer.IgnoreOBJKW);
             EXPECT_FALSE(p.Observer.IgnorePixSz);  // not an integer: the default
         },
         {{"OBSERVER", "IgnoreObjectKW", "1"}},
         {}},
        {"ordinals outside their enumeration give the defaults",
         "[OBSERVER]\nFocalLengthUnits=3\nSlash=-1\n[MPC-ADES]\nReportType=99\n[PLOTTING]\nLCSize=6\n",
         [](const TProfileData& p) {
             // An ordinal without a matching enumerator must not reach the record. Units run from
             // 0 for inches to 2 for metres, so 3 is the first one outside, and -1 lies below the
             // start; writing replaces the bad ReportType in the text by 1.
             EXPECT_EQ(p.Observer.FLUnits, TFLUnits::flumm);
             EXPECT_EQ(p.Observer.Slash, TCommentSlashPos::cspLast);
             EXPECT_EQ(p.MPCData.ReportType, TMPCReportType::rtNEO);
             EXPECT_EQ(p.Plotting.LCPlotSize, TPlotSize::ps1024x768);
         },
         {{"MPC-ADES", "ReportType", "1"}},
         {}},
        {"16-bit counts outside their range give the defaults",
         "[PHOTOMETRY]\nMinCompStarSNR=-1\n[PLOTTING]\nSymbolSize=70000\nPSCustomWidth=65535\n",
         [](const TProfileData& p) {
             // These counts go from 0 to 65535. Neither -1 nor 70000 may wrap around, which would
             // give 65535 and 4464; both fall back to the default, while 65535, the last valid
             // count, is accepted.
             EXPECT_EQ(p.Photometry.MinCompSNR, 10);
             EXPECT_EQ(p.Plotting.SymbolSize, 5);
             EXPECT_EQ(p.Plotting.PSCustomWidth, 65535);
         },
         {},
         {}},
    };
    return cases;
}

TEST(ProfileText, EdgeValues)
{
    for (const EdgeCase& c : EdgeCases()) {
        SCOPED_TRACE(c.Name);
        // Load and write use one and the same text object, so that what the write replaces or
        // removes in an existing text can be checked, which WrittenText with its empty text cannot
        // show.
        auto ini = rtl::TMemIniFile::FromText(c.Text);
        TProfileData p;
        ASSERT_TRUE(p.LoadFromText(*ini));
        c.Check(p);
        ASSERT_TRUE(p.WriteToText(*ini));
        for (const KeyValue& kv : c.Written)
            EXPECT_EQ(ini->ReadString(kv.Section, kv.Key, "<missing>"), kv.Value) << kv.Section << "/" << kv.Key;
        // The closing bracket matters: without it a search for CATALOGS-ATLAS would also hit the
        // new section [CATALOGS-ATLAS2].
        for (const char* s : c.GoneSections)
            EXPECT_EQ(ini->Text().find(std::string("[") + s + "]"), std::string::npos) << s;
    }
}

// ---------------------------------------------------------------------------
// Files

TEST(ProfileFile, MissingFileGetsOnlyTheName)
{
    TempPath file;
    TProfileData p;
    ASSERT_TRUE(p.LoadFromText(file.str()));
    EXPECT_EQ(p.ProfName, "Default");
    EXPECT_EQ(p.Observer.FocalLen, 3050.0);
    // Just the name entries are written: the focal length default of 3050 is in the record but not
    // in the file.
    EXPECT_EQ(rtl::ReadTextFile(file.str()), "[PROFILE]\nProfileName=Default\nLastProfile=Default\n");
}

TEST(ProfileFile, NamedProfileFileIsNotRewrittenByLoading)
{
    TempPath file;
    // A text with Windows line ends and a name but no LastProfile entry. Loading sets LastProfile
    // in the record and must not store it here; comparing raw bytes afterwards would also catch
    // changed line ends.
    const std::string bytes = "[PROFILE]\r\nProfileName=Backyard\r\n[OBSERVER]\r\nElevation=300\r\n";
    rtl::WriteFileAtomic(file.str(), bytes);
    TProfileData p;
    ASSERT_TRUE(p.LoadFromText(file.str()));
    EXPECT_EQ(p.Observer.Elevation, 300);
    EXPECT_EQ(rtl::ReadFileBytes(file.str()), bytes);
}

TEST(ProfileFile, WritingKeepsWhatItDoesNotWrite)
{
    TempPath file;
    // Three things the profile has no field for: a comment at the top, a section named OTHER and
    // an extra key inside OBSERVER. Elevation is a known key in that same section, so known and
    // unknown entries have to live side by side.
    rtl::WriteFileAtomic(file.str(), "; version 10 profile\n[OTHER]\nx=1\n[OBSERVER]\nCustom=5\nElevation=1\n");
    TProfileData p;
    ASSERT_TRUE(p.LoadFromText(file.str()));
    ASSERT_TRUE(p.WriteToText(file.str()));
    rtl::TMemIniFile ini(file.str());
    EXPECT_EQ(ini.ReadString("OTHER", "x", ""), "1");
    EXPECT_EQ(ini.ReadString("OBSERVER", "Custom", ""), "5");
    EXPECT_EQ(ini.ReadString("OBSERVER", "Elevation", ""), "1");
    EXPECT_EQ(ini.Text().rfind("; version 10 profile\n", 0), 0u);
}

TEST(ProfileFile, Failures)
{
    TempPath file;
    // The file would lie in a folder that does not exist, because TempPath gives a fresh name and
    // nothing here creates the ".d" folder, so storing the profile there has to fail.
    const std::string unreachable = file.str() + ".d/profile.ini";

    // Writing shows the failure once, as an error with an OK button, and says so.
    std::vector<TMessageRequest> shown;
    // Takes the place of the message dialog while it is in scope: it records the request and
    // answers OK, so no window waits for a user. It is declared after the list it fills and is
    // therefore destroyed first.
    TScopedMessageDlgHandler answer([&](const TMessageRequest& r) {
        shown.push_back(r);
        return TMessageReply(mrOk);
    });
    TProfileData p;
    LoadText(p, "");
    EXPECT_FALSE(p.WriteToText(unreachable));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Msg, "Exception writing data to temporary file");
    EXPECT_EQ(shown[0].DlgType, TMsgDlgType::mtError);
    EXPECT_EQ(shown[0].Buttons, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    EXPECT_FALSE(rtl::FileExists(unreachable));

    // Loading a profile without a name must write it; that failure reaches the caller.
    TProfileData q;
    // The two directions report failure differently: writing returns false after its message,
    // while this load, which has to store the name Default, lets the EInOutError through.
    EXPECT_THROW(q.LoadFromText(unreachable), rtl::EInOutError);
}

// ---------------------------------------------------------------------------
// Clear, Assign, CopyRecords

TEST(ProfileRecords, ClearKeepsOnlyPlotting)
{
    TProfileData p;
    LoadText(p, FixtureText("full_profile.ini"));
    // This list and the two flags below are not among the entries of Fields, so the checks at the
    // end look at them directly: the series list is to stay, the flags are to go.
    p.Plotting.SeriesCustom = {{1, 2, true, 3, TTChartSymbols::tcsCircle}};
    p.Photometry.ClearProcessFrame = true;
    p.Observer.MiscData.HighPrecision = true;
    p.Clear();

    TProfileData expected;
    expected.Plotting = p.Plotting;
    EXPECT_EQ(Fields(p), Fields(expected));
    // 7 comes from the fixture; the default would be 5, as the row on 16-bit counts shows, so the
    // plotting section was kept and not filled with defaults again.
    EXPECT_EQ(p.Plotting.SymbolSize, 7);
    EXPECT_EQ(p.Plotting.SeriesCustom.size(), 1u);
    EXPECT_FALSE(p.Photometry.ClearProcessFrame);
    EXPECT_FALSE(p.Observer.MiscData.HighPrecision);
}

TEST(ProfileRecords, AssignAndCopyRecordsCopyEverySection)
{
    TProfileData source;
    LoadText(source, FixtureText("full_profile.ini"));
    source.Plotting.SeriesCustom = {{1, 2, true, 3, TTChartSymbols::tcsCircle}};

    TProfileData assigned;
    // The two calls run in opposite directions: Assign copies into the object it is called on,
    // CopyRecords copies out of it into its argument.
    assigned.Assign(source);
    TProfileData copied;
    source.CopyRecords(copied);

    // Both targets get the same checks. The size is changed in the target and then read in the
    // source, where 3 must remain; a list shared between the two profiles would show 9 there.
    for (TProfileData* target : {&assigned, &copied}) {
        EXPECT_EQ(Fields(*target), Fields(source));
        ASSERT_EQ(target->Plotting.SeriesCustom.size(), 1u);
        // Each profile holds its own series list.
        target->Plotting.SeriesCustom[0].Size = 9;
        EXPECT_EQ(std::uint16_t{source.Plotting.SeriesCustom[0].Size}, 3);
    }
}

}  // namespace
}  // namespace vxl
