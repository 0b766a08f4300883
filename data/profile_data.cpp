#include "data/profile_data.h"

#include <cstdint>
#include <exception>
#include <limits>
#include <string_view>

#include "foundation/global_vars.h"
#include "foundation/message_dialogs.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/text.h"

namespace vxl {

namespace {

using rtl::TCustomIniFile;

constexpr std::string_view kProfile = "PROFILE";
constexpr std::string_view kObserver = "OBSERVER";
constexpr std::string_view kObserverMisc = "OBSERVER-MISC";
constexpr std::string_view kMPCADES = "MPC-ADES";
constexpr std::string_view kMPCAES = "MPC-AES";  // version 10 name of "MPC-ADES"
constexpr std::string_view kCharting = "CHARTING";
constexpr std::string_view kPhotometry = "PHOTOMETRY";
constexpr std::string_view kPlotting = "PLOTTING";
constexpr std::string_view kExportDirs = "EXPORTDIRS";
constexpr std::string_view kDefaultName = "Default";

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kYellow = 0x00FFFF;
constexpr std::uint32_t kRed = 0x0000FF;
constexpr std::uint32_t kAqua = 0xFFFF00;

struct CatalogSection {
    std::string_view Section;
    std::string_view OldSection;  // read when Section holds no key; erased on writing
    TCatalogData TCatalogDefs::*Member;
    std::string_view DefaultPath;
    int DefaultMinMag;
};

constexpr CatalogSection kCatalogSections[] = {
    {"CATALOGS-VXLSC", {}, &TCatalogDefs::VXLSC, "C:\\VXLSC3\\", -10},
    {"CATALOGS-CMC15", {}, &TCatalogDefs::CMC15, "C:\\CMC15\\", -10},
    {"CATALOGS-ATLAS2", "CATALOGS-ATLAS", &TCatalogDefs::ATLAS2, "C:\\VXLATLAS2\\", -10},
    {"CATALOGS-UCAC4", {}, &TCatalogDefs::UCAC4, "C:\\UCAC4\\", -10},
    {"CATALOGS-APASS", {}, &TCatalogDefs::APASS, "C:\\APASS\\", 5},
};

struct ApertureKeys {
    std::string_view Prefix;
    TApertureDefinition TPhotometryData::*Member;
    std::uint32_t DefaultColor;
};

constexpr ApertureKeys kApertures[] = {
    {"Target", &TPhotometryData::TargetAp, kYellow},
    {"Comp", &TPhotometryData::CompAp, kRed},
    {"Astrometry", &TPhotometryData::AstrometryAp, kAqua},
};

std::string key(std::string_view prefix, std::string_view name)
{
    std::string k(prefix);
    k += name;
    return k;
}

// --- reading

double readRounded(TCustomIniFile& ini, std::string_view section, std::string_view ident, double def,
                   int decimals)
{
    return rtl::RoundTo(ini.ReadFloat(section, ident, def), -decimals);
}

template <typename E>
E readEnum(TCustomIniFile& ini, std::string_view section, std::string_view ident, E def)
{
    const int v = ini.ReadInteger(section, ident, static_cast<int>(Ord(def)));
    if (v < 0 || static_cast<std::size_t>(v) >= kEnumCount<E>) return def;
    return static_cast<E>(v);
}

std::uint16_t readWord(TCustomIniFile& ini, std::string_view section, std::string_view ident, std::uint16_t def)
{
    const int v = ini.ReadInteger(section, ident, def);
    if (v < 0 || v > std::numeric_limits<std::uint16_t>::max()) return def;
    return static_cast<std::uint16_t>(v);
}

// Colours are stored as the signed 32-bit integers version 10 wrote.
std::uint32_t readColor(TCustomIniFile& ini, std::string_view section, std::string_view ident, std::uint32_t def)
{
    return static_cast<std::uint32_t>(ini.ReadInteger(section, ident, static_cast<std::int32_t>(def)));
}

// A colour stored as 0 (black) means "not chosen" and gives def.
std::uint32_t readColorNotBlack(TCustomIniFile& ini, std::string_view section, std::string_view ident,
                                std::uint32_t def)
{
    const std::uint32_t c = readColor(ini, section, ident, def);
    return c == 0 ? def : c;
}

// "ATLAS" was renamed "ATLAS2".
std::string readCatalogName(TCustomIniFile& ini, std::string_view section, std::string_view ident)
{
    std::string v = ini.ReadString(section, ident, "ATLAS2");
    return rtl::SameText(v, "ATLAS") ? std::string("ATLAS2") : v;
}

// The folder with a trailing delimiter: '\' for a stored Windows path, '/'
// otherwise. An empty text names no folder and stays empty.
std::string withTrailingDelimiter(std::string path)
{
    if (path.empty() || path.back() == '\\' || path.back() == '/') return path;
    path += rtl::IsWindowsPath(path) ? '\\' : '/';
    return path;
}

// --- writing

void writeRounded(TCustomIniFile& ini, std::string_view section, std::string_view ident, double value,
                  int decimals)
{
    ini.WriteFloat(section, ident, rtl::RoundTo(value, -decimals));
}

template <typename E>
void writeEnum(TCustomIniFile& ini, std::string_view section, std::string_view ident, E value)
{
    ini.WriteInteger(section, ident, static_cast<std::int64_t>(Ord(value)));
}

void writeColor(TCustomIniFile& ini, std::string_view section, std::string_view ident, std::uint32_t value)
{
    ini.WriteInteger(section, ident, static_cast<std::int32_t>(value));
}

// Decimals a focal length is written with in its unit.
int focalLengthDecimals(TFLUnits units)
{
    switch (units) {
    case TFLUnits::fluInches: return 2;
    case TFLUnits::flumeters: return 3;
    case TFLUnits::flumm: break;
    }
    return 0;
}

// The failure of WriteToText, shown to the user.
void ReportWriteFailure()
{
    ShowMessageDlg(kProfileWriteFailedMsg, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK, TMsgDlgType::mtError, 0, -1, -1);
}

}  // namespace

TProfileData::TProfileData() = default;

TProfileData::~TProfileData() = default;

void TProfileData::Clear()
{
    ProfName.clear();
    LastProfile.clear();
    Observer = {};
    ObsMisc = {};
    MPCData = {};
    Catalogs = {};
    Charting = {};
    Photometry = {};
    AutoSave = {};
    ExportDirs = {};
}

void TProfileData::Assign(const TProfileData& CPD)
{
    if (&CPD == this) return;
    ProfName = CPD.ProfName;
    LastProfile = CPD.LastProfile;
    Observer = CPD.Observer;
    ObsMisc = CPD.ObsMisc;
    MPCData = CPD.MPCData;
    Catalogs = CPD.Catalogs;
    Charting = CPD.Charting;
    Photometry = CPD.Photometry;
    AutoSave = CPD.AutoSave;
    ExportDirs = CPD.ExportDirs;
    Plotting = CPD.Plotting;
}

void TProfileData::CopyRecords(TProfileData& PD) const
{
    PD.Assign(*this);
}

bool TProfileData::LoadFromText(const std::string& FN)
{
    rtl::TMemIniFile ini(FN);
    if (readSections(ini)) ini.UpdateFile();
    return true;
}

bool TProfileData::LoadFromText(rtl::TCustomIniFile& Ini)
{
    readSections(Ini);
    return true;
}

bool TProfileData::WriteToText(const std::string& FN)
{
    // All keys are written in memory and the file replaced once, so a
    // failure leaves the file as it was.
    try {
        rtl::TMemIniFile ini(FN);
        writeSections(ini);
        ini.UpdateFile();
        return true;
    } catch (const std::exception&) {
        ReportWriteFailure();
        return false;
    }
}

bool TProfileData::WriteToText(rtl::TCustomIniFile& Ini)
{
    try {
        writeSections(Ini);
        return true;
    } catch (const std::exception&) {
        ReportWriteFailure();
        return false;
    }
}

bool TProfileData::readSections(rtl::TCustomIniFile& Ini)
{
    // The name: a profile without one is "Default", and says so from now on.
    bool wroteName = false;
    ProfName = rtl::Trim(Ini.ReadString(kProfile, "ProfileName", ""));
    if (ProfName.empty()) {
        ProfName = kDefaultName;
        Ini.WriteString(kProfile, "ProfileName", ProfName);
        Ini.WriteString(kProfile, "LastProfile", ProfName);
        wroteName = true;
    }
    LastProfile = ProfName;

    // "OBSERVER"
    {
        const auto s = kObserver;
        TObserverData& o = Observer;
        o.Longitude = Ini.ReadFloat(s, "Longitude", kDefaultSiteLongitude);
        o.Latitude = Ini.ReadFloat(s, "Latitude", kDefaultSiteLatitude);
        o.Elevation = Ini.ReadInteger(s, "Elevation", kDefaultSiteElevation);
        o.UTOffSec = Ini.ReadInteger(s, "UTOffset", 0);
        o.UTOffDays = rtl::RoundTo(o.UTOffSec / 86400.0, -6);
        o.BehindUT = Ini.ReadBool(s, "BehindUT", true);
        o.Telescope = Ini.ReadString(s, "Telescope", "");  // S30: first 30 characters
        o.FocalLen = Ini.ReadFloat(s, "FocalLength", 3050);
        o.FixedFL = o.FocalLen;
        o.FLUnits = readEnum(Ini, s, "FocalLengthUnits", TFLUnits::flumm);
        o.Camera = Ini.ReadString(s, "Camera", "");
        o.PixCols = Ini.ReadInteger(s, "ImageSizeX", 1024);
        o.PixSizeX = readRounded(Ini, s, "PixSizeX", 24, 3);
        o.PixRows = Ini.ReadInteger(s, "ImageSizeY", 1024);
        o.PixSizeY = readRounded(Ini, s, "PixSizeY", 24, 3);
        o.PixSizeMicrons = Ini.ReadBool(s, "PixelSizeMicrons", true);
        o.HeaderTime = readEnum(Ini, s, "HeaderExposureStart", TExposureTime::etStart);
        o.FITSEquinox = readEnum(Ini, s, "FITSEquinox", TFITSEquinox::fe2000);
        o.Slash = readEnum(Ini, s, "Slash", TCommentSlashPos::cspLast);
        o.IgnoreOBJKW = Ini.ReadBool(s, "IgnoreObjectKW", false);
        o.IgnorePixSz = Ini.ReadBool(s, "IgnoreFLPixSize", false);
    }

    // "OBSERVER-MISC"
    {
        const auto s = kObserverMisc;
        ObsMisc.UseUSRegionals = Ini.ReadBool(s, "UseUSRegionals", true);
        ObsMisc.HighPrecision = Ini.ReadBool(s, "HighPrecision", false);
        ObsMisc.DblStarPrecess = Ini.ReadBool(s, "DoubleStarPrecession", true);
        ObsMisc.DefImgScaling = readEnum(Ini, s, "StdDevMode", TStdDevMode::sdmNormal);
        ObsMisc.PeriodInHours = Ini.ReadBool(s, "PeriodInHours", true);
        ObsMisc.LTCEarthDist = Ini.ReadBool(s, "LTCEarthDist", true);
        ObsMisc.AutoBackup = Ini.ReadBool(s, "AutoBackup", true);
        ObsMisc.AutoBackupPath = Ini.ReadString(s, "AutoBackupPath", "C:\\");
        ObsMisc.AutoBackupPrompt = Ini.ReadBool(s, "AutoBackupPrompt", true);
        AutoSave.AutoSaveData = Ini.ReadBool(s, "AutoSaveData", false);
        AutoSave.AutoSaveDir = Ini.ReadString(s, "AutoSaveDataDir", VXLAnalysisDir);
        AutoSave.BMaker = Ini.ReadBool(s, "AutoSaveBM3", false);
        AutoSave.PhasedData = Ini.ReadBool(s, "AutoSavePhased", false);
        AutoSave.LCPlot = Ini.ReadBool(s, "AutoSavePlotXY", false);
        AutoSave.PSpectrum = Ini.ReadBool(s, "AutoSaveSpectrumXY", false);
        AutoSave.Fourier = Ini.ReadBool(s, "AutoSaveFourier", false);
        AutoSave.Normalized = Ini.ReadBool(s, "AutoSaveNormalized", false);
    }

    // "MPC-ADES", or the version 10 "MPC-AES"
    {
        const auto s = Ini.SectionExists(kMPCADES) ? kMPCADES : kMPCAES;
        TMPCData& m = MPCData;
        m.HeaderName = Ini.ReadString(s, "HeaderName", ProfName);
        m.UseADES = Ini.ReadBool(s, "UseADES", true);
        m.ADESFormat = TADESFormat::fmtPipe;  // whatever the text says
        m.ReportType = readEnum(Ini, s, "ReportType", TMPCReportType::rtNEO);
        m.MPCCode = Ini.ReadString(s, "ObsCode", "XXX");
        m.Observatory = Ini.ReadString(s, "Observatory", "");
        m.Submitter = Ini.ReadString(s, "Submitter", "");
        m.Observers = Ini.ReadString(s, "Observers", "");
        m.Measurers = Ini.ReadString(s, "Measurers", "");
        m.Aperture = readRounded(Ini, s, "Aperture", 0.3, 3);
        m.ScopeDesign = Ini.ReadString(s, "Design", "Schmidt-Cassegrain");
        m.FRatio = readRounded(Ini, s, "FRatio", 8.1, 2);
        m.Detector = Ini.ReadString(s, "Detector", "CCD");
        m.MagBand = Ini.ReadString(s, "MagBand", "V");
        m.Comments = Ini.ReadString(s, "Comments", "");
        m.MPCEMail = Ini.ReadString(s, "MPCEMail", kDefaultMPCEMail);
        m.UserEMail = Ini.ReadString(s, "UserEMail", "");
        m.PhotoCat = readCatalogName(Ini, s, "PhotoCat");
        m.AstCat = readCatalogName(Ini, s, "AstCat");
    }

    // The five catalogs
    for (const CatalogSection& c : kCatalogSections) {
        const std::string_view s =
            c.OldSection.empty() || Ini.SectionExists(c.Section) ? c.Section : c.OldSection;
        TCatalogData& d = Catalogs.*c.Member;
        d.Use = Ini.ReadBool(s, "Use", true);
        d.Priority = Ini.ReadInteger(s, "Priority", 0);
        d.Path = withTrailingDelimiter(Ini.ReadString(s, "Path", c.DefaultPath));
        d.MinMag = Ini.ReadInteger(s, "MinMag", c.DefaultMinMag);
        d.MaxMag = Ini.ReadInteger(s, "MaxMag", 100);
        d.Color = readColorNotBlack(Ini, s, "PlotColor", kWhite);
    }

    // "CHARTING"
    {
        const auto s = kCharting;
        TChartingData& c = Charting;
        c.DrawDates = Ini.ReadBool(s, "DrawDates", false);
        c.DrawMessier = Ini.ReadBool(s, "DrawMessier", true);
        c.DrawDSO = Ini.ReadBool(s, "DrawDSO", true);
        c.DrawDSOLabel = Ini.ReadBool(s, "DSOLabels", true);
        c.BinMags = Ini.ReadBool(s, "BinMags", true);
        c.FillStars = Ini.ReadBool(s, "FillStars", true);
        c.RevEW = Ini.ReadBool(s, "RevEW", true);
        c.RevNS = Ini.ReadBool(s, "RevNS", true);
        c.LONEOSPlot = Ini.ReadBool(s, "LONEOSPlot", true);
        c.LONEOSAstr = Ini.ReadBool(s, "LONEOSAstrometry", true);
        c.LONEOSLabels = Ini.ReadBool(s, "LONEOSShowLabels", true);
        c.LONEOSColor = readColorNotBlack(Ini, s, "LONEOSPlotColor", kYellow);
        c.UserStarsPlot = Ini.ReadBool(s, "UserStarsPlot", true);
        c.UserStarsAstr = Ini.ReadBool(s, "UserStarsAstrometry", true);
        c.UserStarsLabels = Ini.ReadBool(s, "UserStarsShowLabels", true);
        c.UserStarsColor = readColorNotBlack(Ini, s, "UserStarsPlotColor", kYellow);
        c.MaxScaleDif = Ini.ReadFloat(s, "MaxScaleDiff", 3);
        c.MatchAngle = readWord(Ini, s, "MaxMatchAngleDiff", 0);
        c.Rotation = Ini.ReadInteger(s, "RotationAngle", 0);
        c.MatchStars = readWord(Ini, s, "AutoMatchStarCount", 0);
        c.AutoMatchTbl = Ini.ReadString(s, "AutoMatchAsteroids", "mpcorb");
    }

    // "PHOTOMETRY"
    {
        const auto s = kPhotometry;
        TPhotometryData& p = Photometry;
        p.DefFilter = Ini.ReadString(s, "DefaultFilter", "V");
        p.DefAAVSOFilter = Ini.ReadString(s, "DefaultAAVSOFilter", "CV");
        p.DefAAVSOOther = Ini.ReadString(s, "DefaultAAVSOOther", "");
        p.DefAAVSOObsCode = Ini.ReadString(s, "DefaultAAVSOObsCode", "");
        p.DefMagBand = Ini.ReadString(s, "DefaultMagBand", "V");
        p.DefCIBand = Ini.ReadString(s, "DefaultCIBand", "VR");
        p.DefDark = Ini.ReadString(s, "DefaultDark", "");
        p.DefBias = Ini.ReadString(s, "DefaultBias", "");
        p.DefFlat = Ini.ReadString(s, "DefaultFlat", "");
        p.PhotoMethod = readEnum(Ini, s, "PhotometryMethod", TTransformMethod::tmDerived);
        p.Clipping = readRounded(Ini, s, "Clipping", 0, 2);
        p.Saturation = readRounded(Ini, s, "SaturationValue", 100, 0);
        if (p.Saturation > 100) p.Saturation = 90;
        p.IgnoreSat = Ini.ReadBool(s, "IgnoreSaturation", false);
        p.MaxMIRSD = readRounded(Ini, s, "MaxMIRStdDev", 0.05, 2);
        p.MinCompSNR = readWord(Ini, s, "MinCompStarSNR", 10);
        p.EADU = readRounded(Ini, s, "EADU", 2.3, 2);
        for (const ApertureKeys& a : kApertures) {
            TApertureDefinition& ap = p.*a.Member;
            ap.Visible = Ini.ReadBool(s, key(a.Prefix, "Visible"), true);
            ap.Circular = Ini.ReadBool(s, key(a.Prefix, "Circular"), true);
            ap.InnerW = Ini.ReadInteger(s, key(a.Prefix, "Width"), 11);
            ap.InnerH = Ini.ReadInteger(s, key(a.Prefix, "Height"), 11);
            ap.DeadZone = Ini.ReadInteger(s, key(a.Prefix, "DeadZone"), 5);
            ap.Sky = Ini.ReadInteger(s, key(a.Prefix, "Sky"), 11);
            ap.RotAngle = Ini.ReadInteger(s, key(a.Prefix, "Angle"), 0);
            ap.Color = readColor(Ini, s, key(a.Prefix, "Color"), a.DefaultColor);
        }
    }

    // "PLOTTING"
    {
        const auto s = kPlotting;
        TPlottingData& p = Plotting;
        p.SymbolSize = readWord(Ini, s, "SymbolSize", 5);
        p.PlotAbsolute = Ini.ReadBool(s, "PlotAbsolute", true);
        p.DiffZPMethod = readEnum(Ini, s, "DiffZPMethod", TDiffZPMethod::dzpFixed);
        p.DiffFixedZP = readRounded(Ini, s, "DiffFixedZP", 0, 3);
        p.DotsOnly = Ini.ReadBool(s, "PlotDotsOnly", false);
        p.Monochrome = Ini.ReadBool(s, "PlotMonochrome", false);
        p.MonoColor = readColor(Ini, s, "PlotMonoColor", 0);
        p.ShowHeader = Ini.ReadBool(s, "ShowHeader", true);
        p.ShowFooter = Ini.ReadBool(s, "ShowFooter", true);
        p.ShowTRight = Ini.ReadBool(s, "ShowTopRightAxis", false);
        p.ShowPhaseAngle = Ini.ReadBool(s, "ShowPhaseAngle", true);
        p.ShowNormal = Ini.ReadBool(s, "ShowNormalizedPlot", false);
        p.ShowGantt = Ini.ReadBool(s, "ShowGanttPlot", false);
        p.ZeroPhase = Ini.ReadBool(s, "ZeroPhase", true);
        p.ZeroPhaseMethod = readEnum(Ini, s, "ZeroPhaseMethod", TZeroMethod::tzmMaxRaw);
        p.MPBPlots = Ini.ReadBool(s, "MPBPhasedPlots", true);
        p.PlotCycles = readRounded(Ini, s, "PlotCycles", 1.1, 3);
        p.LCPlotSize = readEnum(Ini, s, "LCSize", TPlotSize::ps1024x768);
        p.LCCustomWidth = readWord(Ini, s, "LCCustomWidth", 1024);
        p.LCCustomHeight = readWord(Ini, s, "LCCustomHeight", 676);
        p.PSPlotSize = readEnum(Ini, s, "PSSize", TPlotSize::psCustom);
        p.PSCustomWidth = readWord(Ini, s, "PSCustomWidth", 1024);
        p.PSCustomHeight = readWord(Ini, s, "PSCustomHeight", 676);
    }

    // "EXPORTDIRS"
    ExportDirs.Plots = Ini.ReadString(kExportDirs, "Plots", VXLPlotsDir);
    ExportDirs.Charts = Ini.ReadString(kExportDirs, "Charts", VXLChartsDir);
    ExportDirs.ExSess = Ini.ReadString(kExportDirs, "Exports", VXLExportsDir);

    return wroteName;
}

void TProfileData::writeSections(rtl::TCustomIniFile& Ini) const
{
    Ini.WriteString(kProfile, "ProfileName", ProfName);
    Ini.WriteString(kProfile, "LastProfile", ProfName);

    {
        const auto s = kObserver;
        const TObserverData& o = Observer;
        writeRounded(Ini, s, "Longitude", o.Longitude, 6);
        writeRounded(Ini, s, "Latitude", o.Latitude, 6);
        Ini.WriteInteger(s, "Elevation", o.Elevation);
        Ini.WriteInteger(s, "UTOffset", o.UTOffSec);
        writeRounded(Ini, s, "UTOffsetDays", o.UTOffDays, 6);
        Ini.WriteBool(s, "BehindUT", o.BehindUT);
        Ini.WriteString(s, "Telescope", o.Telescope.str());
        // The focal length stays in the unit it is held in, rounded to about
        // a millimetre: whole millimetres, hundredths of an inch, thousandths
        // of a metre (a whole number of metres would lose most of it).
        writeRounded(Ini, s, "FocalLength", o.FocalLen, focalLengthDecimals(o.FLUnits));
        writeEnum(Ini, s, "FocalLengthUnits", o.FLUnits);
        Ini.WriteString(s, "Camera", o.Camera.str());
        Ini.WriteInteger(s, "ImageSizeX", o.PixCols);
        writeRounded(Ini, s, "PixSizeX", o.PixSizeX, 3);
        Ini.WriteInteger(s, "ImageSizeY", o.PixRows);
        writeRounded(Ini, s, "PixSizeY", o.PixSizeY, 3);
        Ini.WriteBool(s, "PixelSizeMicrons", o.PixSizeMicrons);
        writeEnum(Ini, s, "HeaderExposureStart", o.HeaderTime);
        writeEnum(Ini, s, "FITSEquinox", o.FITSEquinox);
        writeEnum(Ini, s, "Slash", o.Slash);
        Ini.WriteBool(s, "IgnoreObjectKW", o.IgnoreOBJKW);
        Ini.WriteBool(s, "IgnoreFLPixSize", o.IgnorePixSz);
    }

    {
        const auto s = kObserverMisc;
        Ini.WriteBool(s, "UseUSRegionals", ObsMisc.UseUSRegionals);
        Ini.WriteBool(s, "HighPrecision", ObsMisc.HighPrecision);
        Ini.WriteBool(s, "DoubleStarPrecession", ObsMisc.DblStarPrecess);
        writeEnum(Ini, s, "StdDevMode", ObsMisc.DefImgScaling);
        Ini.WriteBool(s, "LTCEarthDist", ObsMisc.LTCEarthDist);
        Ini.WriteBool(s, "PeriodInHours", ObsMisc.PeriodInHours);
        Ini.WriteBool(s, "AutoBackup", ObsMisc.AutoBackup);
        Ini.WriteString(s, "AutoBackupPath", ObsMisc.AutoBackupPath);
        Ini.WriteBool(s, "AutoBackupPrompt", ObsMisc.AutoBackupPrompt);
        Ini.WriteBool(s, "AutoSaveData", AutoSave.AutoSaveData);
        Ini.WriteString(s, "AutoSaveDataDir", AutoSave.AutoSaveDir);
        Ini.WriteBool(s, "AutoSaveBM3", AutoSave.BMaker);
        Ini.WriteBool(s, "AutoSavePhased", AutoSave.PhasedData);
        Ini.WriteBool(s, "AutoSavePlotXY", AutoSave.LCPlot);
        Ini.WriteBool(s, "AutoSaveSpectrumXY", AutoSave.PSpectrum);
        Ini.WriteBool(s, "AutoSaveFourier", AutoSave.Fourier);
        Ini.WriteBool(s, "AutoSaveNormalized", AutoSave.Normalized);
    }

    {
        const auto s = kMPCADES;
        const TMPCData& m = MPCData;
        Ini.WriteString(s, "HeaderName", m.HeaderName);
        Ini.WriteBool(s, "UseADES", m.UseADES);
        writeEnum(Ini, s, "ADESFormat", TADESFormat::fmtPipe);
        writeEnum(Ini, s, "ReportType", m.ReportType);
        Ini.WriteString(s, "ObsCode", m.MPCCode);
        Ini.WriteString(s, "Observatory", m.Observatory);
        Ini.WriteString(s, "Submitter", m.Submitter);
        Ini.WriteString(s, "Observers", m.Observers);
        Ini.WriteString(s, "Measurers", m.Measurers);
        writeRounded(Ini, s, "Aperture", m.Aperture, 3);
        Ini.WriteString(s, "Design", m.ScopeDesign);
        writeRounded(Ini, s, "FRatio", m.FRatio, 2);
        Ini.WriteString(s, "Detector", m.Detector);
        Ini.WriteString(s, "MagBand", m.MagBand);
        Ini.WriteString(s, "Comments", m.Comments);
        Ini.WriteString(s, "MPCEMail", m.MPCEMail);
        Ini.WriteString(s, "UserEMail", m.UserEMail);
        Ini.WriteString(s, "PhotoCat", m.PhotoCat);
        Ini.WriteString(s, "AstCat", m.AstCat);
        Ini.EraseSection(kMPCAES);
    }

    for (const CatalogSection& c : kCatalogSections) {
        const std::string_view s = c.Section;
        const TCatalogData& d = Catalogs.*c.Member;
        Ini.WriteBool(s, "Use", d.Use);
        Ini.WriteInteger(s, "Priority", d.Priority);
        Ini.WriteString(s, "Path", withTrailingDelimiter(d.Path));
        Ini.WriteInteger(s, "MinMag", d.MinMag);
        Ini.WriteInteger(s, "MaxMag", d.MaxMag);
        writeColor(Ini, s, "PlotColor", d.Color);
        if (!c.OldSection.empty()) Ini.EraseSection(c.OldSection);
    }

    {
        const auto s = kCharting;
        const TChartingData& c = Charting;
        Ini.WriteBool(s, "DrawDates", c.DrawDates);
        Ini.WriteBool(s, "DrawMessier", c.DrawMessier);
        Ini.WriteBool(s, "DrawDSO", c.DrawDSO);
        Ini.WriteBool(s, "DSOLabels", c.DrawDSOLabel);
        Ini.WriteBool(s, "BinMags", c.BinMags);
        Ini.WriteBool(s, "FillStars", c.FillStars);
        Ini.WriteBool(s, "RevEW", c.RevEW);
        Ini.WriteBool(s, "RevNS", c.RevNS);
        Ini.WriteBool(s, "LONEOSPlot", c.LONEOSPlot);
        Ini.WriteBool(s, "LONEOSAstrometry", c.LONEOSAstr);
        Ini.WriteBool(s, "LONEOSShowLabels", c.LONEOSLabels);
        writeColor(Ini, s, "LONEOSPlotColor", c.LONEOSColor);
        Ini.WriteBool(s, "UserStarsPlot", c.UserStarsPlot);
        Ini.WriteBool(s, "UserStarsAstrometry", c.UserStarsAstr);
        Ini.WriteBool(s, "UserStarsShowLabels", c.UserStarsLabels);
        writeColor(Ini, s, "UserStarsPlotColor", c.UserStarsColor);
        writeRounded(Ini, s, "MaxScaleDiff", c.MaxScaleDif, 3);
        Ini.WriteInteger(s, "MaxMatchAngleDiff", c.MatchAngle);
        Ini.WriteInteger(s, "RotationAngle", c.Rotation);
        Ini.WriteInteger(s, "AutoMatchStarCount", c.MatchStars);
        Ini.WriteString(s, "AutoMatchAsteroids", c.AutoMatchTbl);
    }

    {
        const auto s = kPhotometry;
        const TPhotometryData& p = Photometry;
        Ini.WriteString(s, "DefaultFilter", p.DefFilter);
        Ini.WriteString(s, "DefaultAAVSOFilter", p.DefAAVSOFilter);
        Ini.WriteString(s, "DefaultAAVSOOther", p.DefAAVSOOther);
        Ini.WriteString(s, "DefaultAAVSOObsCode", p.DefAAVSOObsCode);
        Ini.WriteString(s, "DefaultMagBand", p.DefMagBand);
        Ini.WriteString(s, "DefaultCIBand", p.DefCIBand);
        Ini.WriteString(s, "DefaultDark", p.DefDark);
        Ini.WriteString(s, "DefaultBias", p.DefBias);
        Ini.WriteString(s, "DefaultFlat", p.DefFlat);
        writeEnum(Ini, s, "PhotometryMethod", p.PhotoMethod);
        writeRounded(Ini, s, "Clipping", p.Clipping, 2);
        writeRounded(Ini, s, "SaturationValue", p.Saturation, 0);
        Ini.WriteBool(s, "IgnoreSaturation", p.IgnoreSat);
        writeRounded(Ini, s, "MaxMIRStdDev", p.MaxMIRSD, 3);
        Ini.WriteInteger(s, "MinCompStarSNR", p.MinCompSNR);
        Ini.WriteFloat(s, "EADU", p.EADU);
        for (const ApertureKeys& a : kApertures) {
            const TApertureDefinition& ap = p.*a.Member;
            Ini.WriteBool(s, key(a.Prefix, "Visible"), ap.Visible);
            Ini.WriteBool(s, key(a.Prefix, "Circular"), ap.Circular);
            Ini.WriteInteger(s, key(a.Prefix, "Height"), std::int32_t{ap.InnerH});
            Ini.WriteInteger(s, key(a.Prefix, "Width"), std::int32_t{ap.InnerW});
            Ini.WriteInteger(s, key(a.Prefix, "DeadZone"), std::int32_t{ap.DeadZone});
            Ini.WriteInteger(s, key(a.Prefix, "Sky"), std::int32_t{ap.Sky});
            Ini.WriteInteger(s, key(a.Prefix, "Angle"), std::int32_t{ap.RotAngle});
            writeColor(Ini, s, key(a.Prefix, "Color"), std::uint32_t{ap.Color});
        }
    }

    {
        const auto s = kPlotting;
        const TPlottingData& p = Plotting;
        Ini.WriteInteger(s, "SymbolSize", p.SymbolSize);
        Ini.WriteBool(s, "PlotAbsolute", p.PlotAbsolute);
        writeEnum(Ini, s, "DiffZPMethod", p.DiffZPMethod);
        writeRounded(Ini, s, "DiffFixedZP", p.DiffFixedZP, 3);
        Ini.WriteBool(s, "PlotDotsOnly", p.DotsOnly);
        Ini.WriteBool(s, "PlotMonochrome", p.Monochrome);
        writeColor(Ini, s, "PlotMonoColor", p.MonoColor);
        Ini.WriteBool(s, "ShowHeader", p.ShowHeader);
        Ini.WriteBool(s, "ShowFooter", p.ShowFooter);
        Ini.WriteBool(s, "ShowTopRightAxis", p.ShowTRight);
        Ini.WriteBool(s, "ShowPhaseAngle", p.ShowPhaseAngle);
        Ini.WriteBool(s, "ShowNormalizedPlot", p.ShowNormal);
        Ini.WriteBool(s, "ShowGanttPlot", p.ShowGantt);
        Ini.WriteBool(s, "ZeroPhase", p.ZeroPhase);
        writeEnum(Ini, s, "ZeroPhaseMethod", p.ZeroPhaseMethod);
        Ini.WriteBool(s, "MPBPhasedPlots", p.MPBPlots);
        writeRounded(Ini, s, "PlotCycles", p.PlotCycles, 3);
        writeEnum(Ini, s, "LCSize", p.LCPlotSize);
        Ini.WriteInteger(s, "LCCustomWidth", p.LCCustomWidth);
        Ini.WriteInteger(s, "LCCustomHeight", p.LCCustomHeight);
        writeEnum(Ini, s, "PSSize", p.PSPlotSize);
        Ini.WriteInteger(s, "PSCustomWidth", p.PSCustomWidth);
        Ini.WriteInteger(s, "PSCustomHeight", p.PSCustomHeight);
    }

    Ini.WriteString(kExportDirs, "Plots", ExportDirs.Plots);
    Ini.WriteString(kExportDirs, "Charts", ExportDirs.Charts);
    Ini.WriteString(kExportDirs, "Exports", ExportDirs.ExSess);
}

}  // namespace vxl
