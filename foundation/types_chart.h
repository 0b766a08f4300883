#pragma once
// Shared records: chart objects, catalog magnitudes, deep-sky and PPM stars,
// and the sections of the observer profile.
//
// TChartObj is also the record of the chart backup file (278 bytes each, no
// header), so its layout is a file format; WriteChartObj and ReadChartObj give
// it explicitly. The profile sections hold texts and are in-memory values
// only; the profile travels as INI text.
//
// Colours are 32-bit values 0x00BBGGRR (red in the low byte).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/short_string.h"
#include "foundation/types_enums.h"

namespace vxl {

#pragma pack(push, 1)

// All magnitudes and colour indices of a catalog star; 99.9 stands for a
// missing value.
struct TCatalogMagsF {
    double B = 0;
    double V = 0;
    double R = 0;
    double I = 0;
    double SG = 0;
    double SR = 0;
    double SI = 0;
    double SZ = 0;
    double BV = 0;
    double VR = 0;
    double VI = 0;
    double SGR = 0;
    double SRI = 0;
    double SIZ = 0;

    friend bool operator==(const TCatalogMagsF&, const TCatalogMagsF&) = default;
};
static_assert(sizeof(TCatalogMagsF) == 112);

// The same as scaled 16-bit integers (the scale is the caller's).
struct TCatalogMagsI {
    std::int16_t B = 0;
    std::int16_t V = 0;
    std::int16_t R = 0;
    std::int16_t I = 0;
    std::int16_t SG = 0;
    std::int16_t SR = 0;
    std::int16_t SI = 0;
    std::int16_t SZ = 0;
    std::int16_t BV = 0;
    std::int16_t VR = 0;
    std::int16_t VI = 0;
    std::int16_t SGR = 0;
    std::int16_t SRI = 0;
    std::int16_t SIZ = 0;

    friend bool operator==(const TCatalogMagsI&, const TCatalogMagsI&) = default;
};
static_assert(sizeof(TCatalogMagsI) == 28);

// The extended magnitudes of a chart object and the catalog that filled them.
struct TChartObjExtended {
    TCOExtendedType Cat = TCOExtendedType::coetNone;
    TCatalogMagsF Mags;

    friend bool operator==(const TChartObjExtended&, const TChartObjExtended&) = default;
};
static_assert(sizeof(TChartObjExtended) == 113);

// One object of a star chart: a star, deep-sky object, planet, Sun, Moon or
// asteroid. Byte offsets of the file layout in the comments.
struct TChartObj {
    TCatalogs Catalog = TCatalogs::tcVXLSC3;  //   0
    std::int32_t Priority = 0;                //   1
    TMagBand MagBand = TMagBand::mbB;         //   5
    S30 Name1;                                //   6
    S30 Name2;                                //  37
    S4 Messier;                               //  68
    S10 DSOType;                              //  73
    S10 Con;                                  //  84
    double RA = 0;                            //  95 degrees
    double DC = 0;                            // 103 degrees
    double Mag = 0;                           // 111
    double ColorIdx = 0;                      // 119
    TCIBand CIBand = TCIBand::cibNone;        // 127
    double MajAxis = 0;                       // 128 arc minutes
    double MinAxis = 0;                       // 136 arc minutes
    std::int16_t PosAng = 0;                  // 144 degrees
    bool LandoltStd = false;                  // 146
    bool SloanStd = false;                    // 147
    std::int32_t X = 0;                       // 148 chart pixels
    std::int32_t Y = 0;                       // 152
    double JD = 0;                            // 156 Julian date
    std::uint8_t CatFlags = 0;                // 164
    TChartObjExtended ExtMag;                 // 165

    friend bool operator==(const TChartObj&, const TChartObj&) = default;
};
static_assert(sizeof(TChartObj) == 278);

// One photometry aperture: a measuring box or circle, a dead zone and a sky
// ring. Sizes in pixels, angle in degrees.
struct TApertureDefinition {
    bool Visible = false;
    bool Circular = false;
    std::uint32_t Color = 0;
    std::int32_t InnerH = 0;
    std::int32_t InnerW = 0;
    std::int32_t DeadZone = 0;
    std::int32_t Sky = 0;
    std::int32_t RotAngle = 0;
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t CObjX = 0;
    std::int32_t CObjY = 0;

    friend bool operator==(const TApertureDefinition&, const TApertureDefinition&) = default;
};
static_assert(sizeof(TApertureDefinition) == 42);

// The plot style of one session.
struct TCustomSeriesPlotData {
    std::uint32_t Session = 0;
    std::uint32_t Color = 0;
    bool Legend = false;
    std::uint16_t Size = 0;
    TTChartSymbols Symbol = TTChartSymbols::tcsCircle;

    friend bool operator==(const TCustomSeriesPlotData&, const TCustomSeriesPlotData&) = default;
};
static_assert(sizeof(TCustomSeriesPlotData) == 12);

#pragma pack(pop)

// ---- The chart backup file ------------------------------------------------

inline constexpr std::size_t kChartObjRecordSize = 278;

// Writes a chart object in the file layout (little-endian; the bytes of a short
// text after its length are zero).
void WriteChartObj(const TChartObj& obj, std::span<std::uint8_t, kChartObjRecordSize> out);
// Reads a chart object from the file layout. Returns false, leaving obj
// unchanged, when an enumeration byte holds no value of its enumeration (a
// damaged record). A short text's length byte above its capacity is taken as
// the capacity; any non-zero Boolean byte is true.
bool ReadChartObj(std::span<const std::uint8_t, kChartObjRecordSize> in, TChartObj& obj);

// ---- Charts and catalogs --------------------------------------------------

// A saved chart picture with its centre, magnitude limit and date.
struct TChartData {
    std::string BMPFile;
    double RA = 0;
    double DC = 0;
    double Mag = 0;
    double JD = 0;
};

// One deep-sky object.
struct TDeepSky {
    std::string Name;
    std::string MN;
    std::string DSO;
    std::string Con;
    double RA = 0;
    double DC = 0;
    double Mag = 0;
    double MajAxis = 0;
    double MinAxis = 0;
    std::int16_t PosAng = 0;
};

// One star of the PPM catalog with scaled integer position and magnitude.
struct TStar {
    std::int32_t PPM = 0;
    std::string Name;
    std::string Con;
    std::int32_t RA = 0;
    std::int32_t DC = 0;
    std::int32_t Mag = 0;
};

// ---- Observer profile sections --------------------------------------------

// Further switches of the observer profile, with the automatic backup.
struct TObserverMiscData {
    bool HighPrecision = false;
    bool DblStarPrecess = false;
    bool PeriodInHours = false;
    bool UseUSRegionals = false;
    bool LTCEarthDist = false;
    TStdDevMode DefImgScaling = TStdDevMode::sdmNormal;
    bool AutoBackup = false;
    bool AutoBackupFull = false;
    std::string AutoBackupPath;
    bool AutoBackupPrompt = false;
};

// The observing site and equipment.
struct TObserverData {
    double Longitude = 0;
    double Latitude = 0;
    std::int32_t Elevation = 0;
    double UTOffDays = 0;
    std::int32_t UTOffSec = 0;
    bool BehindUT = false;
    S30 Telescope;
    double FocalLen = 0;
    TFLUnits FLUnits = TFLUnits::fluInches;
    double FixedFL = 0;
    S30 Camera;
    std::int32_t PixCols = 0;
    double PixSizeX = 0;
    std::int32_t PixRows = 0;
    double PixSizeY = 0;
    bool PixSizeMicrons = false;
    TExposureTime HeaderTime = TExposureTime::etStart;
    TCommentSlashPos Slash = TCommentSlashPos::cspFirst;
    TFITSEquinox FITSEquinox = TFITSEquinox::fe2000;
    bool IgnoreOBJKW = false;
    bool IgnorePixSz = false;
    TObserverMiscData MiscData;
};

// The settings of one star catalog.
struct TCatalogData {
    bool Use = false;
    std::int32_t Priority = 0;
    std::string Path;
    std::int32_t MinMag = 0;
    std::int32_t MaxMag = 0;
    std::uint32_t Color = 0;
};

// The settings of the five area catalogs, always in this order.
struct TCatalogDefs {
    TCatalogData VXLSC;
    TCatalogData CMC15;
    TCatalogData ATLAS2;
    TCatalogData UCAC4;
    TCatalogData APASS;
};

// The chart settings.
struct TChartingData {
    bool DrawDates = false;
    bool DrawMessier = false;
    bool DrawDSO = false;
    bool DrawDSOLabel = false;
    bool BinMags = false;
    bool FillStars = false;
    bool RevEW = false;
    bool RevNS = false;
    bool LONEOSPlot = false;
    bool LONEOSAstr = false;
    bool LONEOSLabels = false;
    std::uint32_t LONEOSColor = 0;
    bool UserStarsPlot = false;
    bool UserStarsAstr = false;
    bool UserStarsLabels = false;
    std::uint32_t UserStarsColor = 0;
    double MaxScaleDif = 0;
    std::string AutoMatchTbl;
    std::int32_t Rotation = 0;
    std::uint16_t MatchStars = 0;
    std::uint16_t MatchAngle = 0;
};

// The photometry defaults.
struct TPhotometryData {
    std::string DefFilter;
    std::string DefAAVSOFilter;
    std::string DefAAVSOOther;
    std::string DefAAVSOObsCode;
    std::string DefMagBand;
    std::string DefCIBand;
    std::string DefDark;
    std::string DefFlat;
    std::string DefBias;
    bool ClearProcessFrame = false;
    double EADU = 0;
    TTransformMethod PhotoMethod = TTransformMethod::tmDerived;
    double Saturation = 0;
    bool IgnoreSat = false;
    double MaxMIRSD = 0;
    std::uint16_t MinCompSNR = 0;
    double Clipping = 0;
    TApertureDefinition TargetAp;
    TApertureDefinition CompAp;
    TApertureDefinition AstrometryAp;
};

// The lightcurve and period-spectrum plot settings.
struct TPlottingData {
    bool ApplyXforms = false;
    bool AutoRecalc = false;
    bool AutoSave = false;
    bool DotsOnly = false;
    TFilters Filters = TFilters::tfB;
    THarrisMethod HarrisMethod = THarrisMethod::hmRegular;
    bool HGCorrection = false;
    bool Monochrome = false;
    std::uint32_t MonoColor = 0;
    bool PhasedPlot = false;
    double RangeMax = 0;
    TRangeType RangeType = TRangeType::rtFixed;
    bool SeriesDefault = false;
    std::vector<TCustomSeriesPlotData> SeriesCustom;
    bool ShowErrors = false;
    bool ShowFooter = false;
    bool ShowFourier = false;
    bool ShowLegend = false;
    bool ShowHeader = false;
    bool ShowTRight = false;
    bool SplitHalves = false;
    std::uint16_t SymbolSize = 0;
    bool UseUnityMags = false;
    bool YAxisFlip = false;
    bool ShowNormal = false;
    bool ShowGantt = false;
    bool ShowPhaseAngle = false;
    bool MPBPlots = false;
    double PlotCycles = 0;
    TPlotSize LCPlotSize = TPlotSize::ps640x480;
    std::uint16_t LCPlotWidth = 0;
    std::uint16_t LCPlotHeight = 0;
    std::uint16_t LCCustomWidth = 0;
    std::uint16_t LCCustomHeight = 0;
    TPlotSize PSPlotSize = TPlotSize::ps640x480;
    std::uint16_t PSPlotWidth = 0;
    std::uint16_t PSPlotHeight = 0;
    std::uint16_t PSCustomWidth = 0;
    std::uint16_t PSCustomHeight = 0;
    bool ZeroPhase = false;
    TZeroMethod ZeroPhaseMethod = TZeroMethod::tzmMaxRaw;
    bool PlotAbsolute = false;
    TDiffZPMethod DiffZPMethod = TDiffZPMethod::dzpFixed;
    double DiffFixedZP = 0;
};

// What the lightcurve analysis saves automatically, and where.
struct TAutoSave {
    bool AutoSaveData = false;
    bool BMaker = false;
    bool PhasedData = false;
    bool LCPlot = false;
    bool PSpectrum = false;
    bool Fourier = false;
    bool Normalized = false;
    std::string AutoSaveDir;
};

// The export folders.
struct TExportDirs {
    std::string Plots;
    std::string Charts;
    std::string ExSess;
};

}  // namespace vxl
