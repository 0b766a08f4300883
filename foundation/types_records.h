#pragma once
// Shared records: orbits, ephemeris requests, positions, astrometry, image data,
// star extraction, display scaling and the planetary position file.
//
// Records without text or dynamic arrays are packed blocks of bytes, their size
// checked below. Records with text (std::string) or dynamic arrays
// (std::vector) are in-memory values only and are never written byte for byte;
// they are ordinary structs. Every field starts zeroed, texts empty.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/short_string.h"
#include "foundation/types_enums.h"

namespace vxl {

#pragma pack(push, 1)

// Osculating orbital elements of one minor planet. Angles in degrees, dates
// Julian dates.
struct TOrbitalElements {
    std::int32_t Number = 0;
    S30 Name;
    S20 Desig;
    double H = 0;
    double G = 0;
    double MeanAnom = 0;
    double ArgPer = 0;
    double AscNode = 0;
    double OrbInc = 0;
    double OrbEc = 0;
    double SMAxis = 0;
    double OscDate = 0;
    double PerihelionJD = 0;
    bool IsNEA = false;

    friend bool operator==(const TOrbitalElements&, const TOrbitalElements&) = default;
};
static_assert(sizeof(TOrbitalElements) == 137);

// An ephemeris request: start day number and seconds of day, number of
// positions, orbit method, interval (days when EphDays, else hours), magnitude
// switch and constant.
struct TEphData {
    std::int32_t EphDate = 0;
    std::int32_t EphUT = 0;
    std::int16_t EphPos = 0;
    std::int16_t EphIndex = 0;
    double EphInt = 0;
    bool EphDays = false;
    bool EphAMag = false;
    double EphConst = 0;

    friend bool operator==(const TEphData&, const TEphData&) = default;
};
static_assert(sizeof(TEphData) == 30);

// One computed position of a minor planet; every angle in degrees, distances
// and rectangular coordinates in AU.
struct TPositionRec {
    double JD = 0;
    double RA20 = 0;
    double DC20 = 0;
    double RA50 = 0;
    double DC50 = 0;
    double RAOD = 0;
    double DCOD = 0;
    double EDist = 0;
    double SDist = 0;
    double Mag = 0;
    double PA = 0;
    double Elong = 0;
    double Alt = 0;
    double Az = 0;
    double HLong = 0;
    double HLat = 0;
    double EthLong = 0;
    double EthLat = 0;
    double PABLong = 0;
    double PABLat = 0;
    double MoonElong = 0;
    double MoonPhase = 0;
    double GalLong = 0;
    double GalLat = 0;
    double X = 0;
    double Y = 0;
    double Z = 0;

    friend bool operator==(const TPositionRec&, const TPositionRec&) = default;
};
static_assert(sizeof(TPositionRec) == 27 * 8);

// One of the four initial positions of a short-arc orbit.
struct TPositionData {
    double JD = 0;  // date-time
    double RA = 0;
    double DC = 0;
    double RAR = 0;
    double DCR = 0;
    std::int16_t Equinox = 0;
    bool InitData = false;
    bool Used = false;

    friend bool operator==(const TPositionData&, const TPositionData&) = default;
};
static_assert(sizeof(TPositionData) == 44);

// The right ascension and declination search box of a short-arc orbit.
struct TVaisalaBox {
    double LoRA = 0;
    double HiRA = 0;
    double LoDC = 0;
    double HiDC = 0;
    double PLoRA = 0;
    double PHiRA = 0;
    double PLoDC = 0;
    double PHiDC = 0;

    friend bool operator==(const TVaisalaBox&, const TVaisalaBox&) = default;
};
static_assert(sizeof(TVaisalaBox) == 64);

// One predicted position of a short-arc orbit.
struct TVaisalaPos {
    double RA = 0;
    double DC = 0;
    double JD = 0;

    friend bool operator==(const TVaisalaPos&, const TVaisalaPos&) = default;
};
static_assert(sizeof(TVaisalaPos) == 24);

// The report fields of one astrometric observation of a minor planet.
struct TAstrometryObservation {
    std::int64_t HeaderID = 0;
    std::int64_t ObsID = 0;
    std::int64_t SubmitID = 0;
    std::int32_t AstNumber = 0;
    S20 AstName;
    S15 AstDesig;
    double ObsDate = 0;  // date-time, UT
    double XPos = 0;
    double YPos = 0;
    std::int32_t MeasuredFL = 0;
    double ImageCenterRA = 0;
    double ImageCenterDC = 0;
    double ComputedRA = 0;
    double ComputedDC = 0;
    double MeasuredRA = 0;
    double MeasuredDC = 0;
    double RMSRA = 0;
    double RMSDC = 0;
    double MCRA = 0;
    double MCDC = 0;
    S15 AstCat;
    S15 PhotoCat;
    double Mag = 0;
    double IMag = 0;
    S5 MagBand;
    double logSNR = 0;
    std::uint16_t NumStars = 0;
    S30 AMTable;
    S5 MPCNotes;
    S100 Comments;
    S255 Image;

    friend bool operator==(const TAstrometryObservation&, const TAstrometryObservation&) = default;
};
static_assert(sizeof(TAstrometryObservation) == 631);

// A six-constant plate solution.
struct TPlateConsts {
    bool Found = false;
    double Const1 = 0;
    double Const2 = 0;
    double Const3 = 0;
    double Const4 = 0;
    double Const5 = 0;
    double Const6 = 0;

    friend bool operator==(const TPlateConsts&, const TPlateConsts&) = default;
};
static_assert(sizeof(TPlateConsts) == 49);

// One star found by the external star extractor.
struct TStarData {
    double X = 0;
    double Y = 0;
    double Mag = 0;
    double RA = 0;
    double DC = 0;
    std::int32_t Flag = 0;

    friend bool operator==(const TStarData&, const TStarData&) = default;
};
static_assert(sizeof(TStarData) == 44);

// One star followed over an image set.
struct TDataStar {
    double CurrentImageX = 0;
    double CurrentImageY = 0;
    double Image1X = 0;
    double Image1Y = 0;
    double ImageDateTime = 0;
    std::int32_t Flag = 0;
    double DiffMag = 0;
    double InstMag = 0;
    double CompAvg = 0;
    S255 ImageName;

    friend bool operator==(const TDataStar&, const TDataStar&) = default;
};
static_assert(sizeof(TDataStar) == 324);

// The brightest pixel of an image area.
struct TAbsMaxPixel {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    double Value = 0;

    friend bool operator==(const TAbsMaxPixel&, const TAbsMaxPixel&) = default;
};
static_assert(sizeof(TAbsMaxPixel) == 16);

// An image position.
struct TCompPos {
    double X = 0;
    double Y = 0;

    friend bool operator==(const TCompPos&, const TCompPos&) = default;
};
static_assert(sizeof(TCompPos) == 16);

// A comparison star as image position and magnitude.
struct TCompStar {
    TCompPos Position;
    double Mag = 0;

    friend bool operator==(const TCompStar&, const TCompStar&) = default;
};
static_assert(sizeof(TCompStar) == 24);

// The display scaling of an image.
struct TScalingData {
    bool Invert = false;
    bool CalcOnLoad = false;
    TScalingMode Mode = TScalingMode::smNada;
    TStdDevMode SDMode = TStdDevMode::sdmNormal;
    double BlackLevel = 0;
    double WhiteLevel = 0;
    double Gamma = 0;
    double Slope = 0;
    double ContrastK = 0;
    double BrightK = 0;
    double Range = 0;
    double MeanValue = 0;
    double StdDevMean = 0;
    double PlusSigmaN = 0;
    double MinusSigmaN = 0;
    double PlusSigmaC = 0;
    double MinusSigmaC = 0;

    friend bool operator==(const TScalingData&, const TScalingData&) = default;
};
static_assert(sizeof(TScalingData) == 108);

// One record of the planetary position file "PJ2000.DAT": the Julian date and
// the heliocentric rectangular positions (equator and equinox J2000) of
// Mercury, Venus, the Earth-Moon barycentre, Mars, Jupiter, Saturn, Uranus and
// Neptune, in units of 1e-7 AU. Records follow each other a quarter day apart.
struct TPJ2000 {
    double Date = 0;
    std::int32_t X1 = 0, Y1 = 0, Z1 = 0;
    std::int32_t X2 = 0, Y2 = 0, Z2 = 0;
    std::int32_t X3 = 0, Y3 = 0, Z3 = 0;
    std::int32_t X4 = 0, Y4 = 0, Z4 = 0;
    std::int32_t X5 = 0, Y5 = 0, Z5 = 0;
    std::int32_t X6 = 0, Y6 = 0, Z6 = 0;
    std::int32_t X7 = 0, Y7 = 0, Z7 = 0;
    std::int32_t X8 = 0, Y8 = 0, Z8 = 0;

    friend bool operator==(const TPJ2000&, const TPJ2000&) = default;
};
static_assert(sizeof(TPJ2000) == 104);

#pragma pack(pop)

using TInitPosArray = std::array<TPositionData, 4>;
using TVaisalaPositionsArray = std::array<TVaisalaPos, 10>;
using TVaisalaElementsArray = std::array<TOrbitalElements, 10>;
// Four areas; the first is element 0.
using TQuadSpots = std::array<TAbsMaxPixel, 4>;
using TCompPosArray = std::vector<TCompPos>;

// An ephemeris request in text form.
struct TEphList {
    std::int32_t Number = 0;
    std::string Date;
    std::string UT;
    std::int32_t Positions = 0;
    double Interval = 0;
    bool InDays = false;
};

// One asteroid of an ephemeris list with its computed position.
struct TAstEphData {
    std::int32_t AstNum = 0;
    std::string AstName;
    std::int32_t Date = 0;
    std::int32_t UT = 0;
    std::int32_t Posn = 0;
    double Int = 0;
    bool InDays = false;
    double RAC = 0;
    double DCC = 0;
};

// A short position of a numbered asteroid at one time.
struct TShortPositionRec {
    double JD = 0;
    std::int32_t Number = 0;
    std::string Name;
    double RA = 0;
    double DC = 0;
    double Mag = 0;
};

// One reference star of an astrometric reduction. Residuals in arc seconds.
struct TAstrometryStar {
    bool Use = false;
    std::string Name1;
    std::string Name2;
    double RA = 0;
    double RAPM = 0;
    double RAResidual = 0;
    double DC = 0;
    double DCPM = 0;
    double DCResidual = 0;
    double Mag = 0;
    double IMag = 0;
    double X = 0;
    double Y = 0;
};

// The astrometry result of one image. A copy holds its own list of stars.
struct TAstrometryRecord {
    std::vector<TAstrometryStar> Stars;
    TAstrometryObservation Obs;
};

// The header of an astrometry report in MPC or ADES form.
struct TMPCData {
    std::string HeaderName;
    bool UseADES = false;
    TADESFormat ADESFormat = TADESFormat::fmtXML;
    TMPCReportType ReportType = TMPCReportType::rtNEOCP;
    std::string MPCCode;
    std::string Observatory;
    std::string Submitter;
    std::string Observers;
    std::string Measurers;
    double Aperture = 0;
    std::string ScopeDesign;
    double FRatio = 0;
    std::string Detector;
    std::string PhotoCat;
    std::string AstCat;
    std::string MagBand;
    std::string Comments;
    std::string MPCEMail;
    std::string UserEMail;
};

// One reference star of a photometric or astrometric reduction.
struct TRefStarData {
    bool Use = false;
    bool Saturated = false;
    TMagBand MagBand = TMagBand::mbB;
    std::string Name;
    std::string GSC;
    double RA = 0;
    double DC = 0;
    double X = 0;
    double Y = 0;
    double RefPix = 0;
    double InstMag = 0;
    double Mag = 0;
    double SNR = 0;
    double BVMag = 0;
    double MagRes = 0;
};

// The residuals of one reference star as display texts.
struct TResids {
    std::string Name1;
    std::string Name2;
    std::string RARes;
    std::string DCRes;
};

// An object found at an image position.
struct TObjInfoRec {
    double RA = 0;
    double DC = 0;
    std::string Name;
    std::int32_t Res = 0;
};

// One entry of the error table of the star extraction.
struct TExtractError {
    std::int32_t Value = 0;
    std::string ErrStr;
};

// The file pair of one image of a batch star extraction.
struct TExtractBatchFilesRec {
    std::string DATFile;
    std::string IMGFile;
};

// One entry of an image list.
struct TImageListItem {
    S255 DisplayName;
    S255 FullPath;
    double ImgDateTime = 0;
    std::vector<TMeasureStatus> Status;
};

// One entry of a list of time servers.
struct TTimeServerData {
    std::string Name;
    std::string Server;
};

// A list name with the full path of its file, carried by a list entry.
class TListFile {
public:
    virtual ~TListFile() = default;
    std::string ListName;
    std::string FullName;
};

// ---- The planetary position file ------------------------------------------

inline constexpr std::size_t kPJ2000RecordSize = 104;
// Records per day.
inline constexpr int kPJ2000RecordsPerDay = 4;

// Writes a record in the file's layout: Date at 0, then X1, Y1, Z1 .. X8, Y8,
// Z8 as little-endian 32-bit integers from offset 8.
void WritePJ2000(const TPJ2000& rec, std::span<std::uint8_t, kPJ2000RecordSize> out);
TPJ2000 ReadPJ2000(std::span<const std::uint8_t, kPJ2000RecordSize> in);

// Index of the record that covers the Julian date jd in a file of recordCount
// records whose first record is dated baseJD: Floor((jd - baseJD) x 4). A date
// before the first record, at or after the end of the file (baseJD +
// recordCount / 4), or not finite gives -1.
std::int64_t PJ2000RecordIndex(double jd, double baseJD, std::int64_t recordCount);

}  // namespace vxl
