#pragma once
// Enumerations, sets and event types shared by the records and components.
//
// Every enumeration is stored in one byte as its ordinal, counted from 0 in the
// order declared here; stored data depends on these numbers, so values are only
// ever appended by a deliberate format change, never inserted or reordered.
// Enumerator names are unique across this header, so `using enum X;` may be
// used freely.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/enum_set.h"

namespace vxl {

// Band pair of a colour index.
enum class TCIBand : std::uint8_t {
    cibNone, cibBV, cibVR, cibVI, cibPGR, cibPRI, cibPIZ, cibSGR, cibSRI, cibSIZ
};
template <> inline constexpr std::size_t kEnumCount<TCIBand> = Ord(TCIBand::cibSIZ) + 1;

// Catalog that filled the extended magnitudes of a chart object.
enum class TCOExtendedType : std::uint8_t {
    coetNone, coetAPASS, coetATLAS2, coetLONEOS, coetUserStars, coet2MASS
};
template <> inline constexpr std::size_t kEnumCount<TCOExtendedType> = Ord(TCOExtendedType::coet2MASS) + 1;

// Photometric filter.
enum class TFilters : std::uint8_t {
    tfB, tfV, tfR, tfI, tfPG, tfPR, tfPI, tfPZ, tfPW, tfSG, tfSR, tfSI, tfSZ, tfC, tfUnknown
};
template <> inline constexpr std::size_t kEnumCount<TFilters> = Ord(TFilters::tfUnknown) + 1;

// Magnitude band.
enum class TMagBand : std::uint8_t {
    mbB, mbV, mbR, mbI, mbSG, mbSR, mbSI, mbSZ, mbPG, mbPR, mbPI, mbPZ, mbPW,
    mbGaiaG, mbGaiaB, mbGaiaR, mbUnknown
};
template <> inline constexpr std::size_t kEnumCount<TMagBand> = Ord(TMagBand::mbUnknown) + 1;

// Source of a chart object: star catalogs, the deep-sky and bright-star lists,
// an asteroid and its motion, a marked position, standard-star lists, the Sun,
// the Moon and the planets.
enum class TCatalogs : std::uint8_t {
    tcVXLSC3, tcAPASS, tcUCAC2, tcUCAC2B, tcUCAC3, tcUCAC4, tcATLAS2, tcLoneos,
    tcUserStars, tcGaia, tcDeepSky, tcMag7, tcPPM, tcAsteroid, tcAstMo, tcLandolt,
    tcUSNO, tcCMC15, tcPosition, tcStdLONEOS, tcStdUserStars, tcZero, tcSun, tcMoon,
    tcMercury, tcVenus, tcMars, tcJupiter, tcSaturn, tcUranus, tcNeptune, tcPluto,
    tcUnknown
};
template <> inline constexpr std::size_t kEnumCount<TCatalogs> = Ord(TCatalogs::tcUnknown) + 1;

// How a photometry session is being set up.
enum class TSessionMode : std::uint8_t { smNew, smUseComps, smEditing };
template <> inline constexpr std::size_t kEnumCount<TSessionMode> = Ord(TSessionMode::smEditing) + 1;

// Kind of session-notes content.
enum class TSessionNotesType : std::uint8_t { sntSBG, sntMPC, sntMIR, sntElements };
template <> inline constexpr std::size_t kEnumCount<TSessionNotesType> =
    Ord(TSessionNotesType::sntElements) + 1;

// What a measurement does with the SBG stars of a session.
enum class TSBGMode : std::uint8_t { smAvoid, smSubtract, smIgnore };
template <> inline constexpr std::size_t kEnumCount<TSBGMode> = Ord(TSBGMode::smIgnore) + 1;

// Measuring state of one image of an image list.
enum class TMeasureStatus : std::uint8_t {
    msNotMeasured, msMeasured, msAvoided, msNoOpen, msNoAutomatch, msError,
    msSaturated, msLowSNR, msProcessing, msResettingComp1, msComp1Reset, msNoItem
};
template <> inline constexpr std::size_t kEnumCount<TMeasureStatus> = Ord(TMeasureStatus::msNoItem) + 1;

// Which apertures a colour change applies to.
enum class TSetColorMode : std::uint8_t { scmAstrometry, scmComps, scmTarget, scmCompsTarget };
template <> inline constexpr std::size_t kEnumCount<TSetColorMode> = Ord(TSetColorMode::scmCompsTarget) + 1;

// Which aperture a location change applies to.
enum class TSetLocMode : std::uint8_t { slmComp, slmTarget, slmAstAp };
template <> inline constexpr std::size_t kEnumCount<TSetLocMode> = Ord(TSetLocMode::slmAstAp) + 1;

// Which aperture set a drawing uses.
enum class TApertureMode : std::uint8_t { amAstrometry, amComp, amTarget };
template <> inline constexpr std::size_t kEnumCount<TApertureMode> = Ord(TApertureMode::amTarget) + 1;

// Whether the first or the last "/" of a FITS card starts its comment.
enum class TCommentSlashPos : std::uint8_t { cspFirst, cspLast };
template <> inline constexpr std::size_t kEnumCount<TCommentSlashPos> = Ord(TCommentSlashPos::cspLast) + 1;

// Display colour of an image.
enum class TColorMode : std::uint8_t { cmWhite, cmRed, cmGreen, cmBlue };
template <> inline constexpr std::size_t kEnumCount<TColorMode> = Ord(TColorMode::cmBlue) + 1;

// Zero point of differential lightcurve data.
enum class TDiffZPMethod : std::uint8_t { dzpFixed, dzpMean, dzpMax, dzpMin };
template <> inline constexpr std::size_t kEnumCount<TDiffZPMethod> = Ord(TDiffZPMethod::dzpMin) + 1;

// One element of what the measuring view draws.
enum class TDrawingStates : std::uint8_t {
    dsNone, dsTargetAp, dsCompAps, dsAutoMatch, dsSelector, dsOtherAsteroids
};
template <> inline constexpr std::size_t kEnumCount<TDrawingStates> = Ord(TDrawingStates::dsOtherAsteroids) + 1;

// Which moment of the exposure the FITS time keywords give.
enum class TExposureTime : std::uint8_t { etStart, etMid, etEnd };
template <> inline constexpr std::size_t kEnumCount<TExposureTime> = Ord(TExposureTime::etEnd) + 1;

// Equinox of the coordinates in FITS headers.
enum class TFITSEquinox : std::uint8_t { fe2000, feJNow, fe1950 };
template <> inline constexpr std::size_t kEnumCount<TFITSEquinox> = Ord(TFITSEquinox::fe1950) + 1;

// How instrumental magnitudes are reduced to a standard system.
enum class TTransformMethod : std::uint8_t { tmDerived, tmTransformed, tmTransformedAbsolute };
template <> inline constexpr std::size_t kEnumCount<TTransformMethod> =
    Ord(TTransformMethod::tmTransformedAbsolute) + 1;

// Format of an image file.
enum class TImageFormat : std::uint8_t { ifFITS, ifPNG, ifJPG, ifBMP, ifUnknown, ifNoFile };
template <> inline constexpr std::size_t kEnumCount<TImageFormat> = Ord(TImageFormat::ifNoFile) + 1;

// Kind of object of an astrometry report.
enum class TMPCReportType : std::uint8_t { rtNEOCP, rtNEO, rtMBA, rtUID, rtTNO, rtComet, rtUnknown };
template <> inline constexpr std::size_t kEnumCount<TMPCReportType> = Ord(TMPCReportType::rtUnknown) + 1;

// ADES report form.
enum class TADESFormat : std::uint8_t { fmtXML, fmtPipe };
template <> inline constexpr std::size_t kEnumCount<TADESFormat> = Ord(TADESFormat::fmtPipe) + 1;

// Plot size in pixels, or custom.
enum class TPlotSize : std::uint8_t {
    ps640x480, ps800x600, ps1024x768, ps1200x900, ps2400x1800, psCustom
};
template <> inline constexpr std::size_t kEnumCount<TPlotSize> = Ord(TPlotSize::psCustom) + 1;

// Standard-deviation scaling of the image display.
enum class TStdDevMode : std::uint8_t { sdmNormal, sdmCompressed };
template <> inline constexpr std::size_t kEnumCount<TStdDevMode> = Ord(TStdDevMode::sdmCompressed) + 1;

// Unit of a focal length.
enum class TFLUnits : std::uint8_t { fluInches, flumm, flumeters };
template <> inline constexpr std::size_t kEnumCount<TFLUnits> = Ord(TFLUnits::flumeters) + 1;

// Kind of calibration frame.
enum class TProcImageType : std::uint8_t { tpiDark, tpiFlat, tpiBias, tpiOperator };
template <> inline constexpr std::size_t kEnumCount<TProcImageType> = Ord(TProcImageType::tpiOperator) + 1;

// How the zero phase of a lightcurve is found.
enum class TZeroMethod : std::uint8_t { tzmMaxRaw, tzmMaxFourier, tzmMinRaw, tzmMinFourier };
template <> inline constexpr std::size_t kEnumCount<TZeroMethod> = Ord(TZeroMethod::tzmMinFourier) + 1;

// Method of the Fourier (Harris) fit.
enum class THarrisMethod : std::uint8_t { hmRegular, hmAuto, hmOrders };
template <> inline constexpr std::size_t kEnumCount<THarrisMethod> = Ord(THarrisMethod::hmOrders) + 1;

// Symbol shape of a plot series.
enum class TTChartSymbols : std::uint8_t {
    tcsCircle, tcsDiamond, tcsDonut, tcsDownTriangle, tcsHexagon, tcsLeftTriangle,
    tcsRightTriangle, tcsSquare, tcsTriangle
};
template <> inline constexpr std::size_t kEnumCount<TTChartSymbols> = Ord(TTChartSymbols::tcsTriangle) + 1;

// Fixed or floating plot range.
enum class TRangeType : std::uint8_t { rtFixed, rtFloat };
template <> inline constexpr std::size_t kEnumCount<TRangeType> = Ord(TRangeType::rtFloat) + 1;

// How an image is saved.
enum class TSaveFormat : std::uint8_t { sfFITSDirect, sfAsFITS, sfAsBMP, sfAsJPEG, sfAsPNG };
template <> inline constexpr std::size_t kEnumCount<TSaveFormat> = Ord(TSaveFormat::sfAsPNG) + 1;

// Display scaling mode of an image: none, standard deviation, brightness and
// contrast, stretch, gamma, logarithmic, gamma then logarithmic.
enum class TScalingMode : std::uint8_t {
    smNada, smStdDev, smBriteContrast, smStretch, smGamma, smLog, smGammaLog
};
template <> inline constexpr std::size_t kEnumCount<TScalingMode> = Ord(TScalingMode::smGammaLog) + 1;

// The FITS header keywords known to the image component, nearly alphabetical,
// then four kinds of unknown keyword by the type of their value. The keyword
// texts and value types belong to the image header component's table.
enum class TKeyWordType : std::uint8_t {
    kwtAIRMASS, kwtAPTAREA, kwtAPTDIA, kwtBITPIX, kwtBSCALE, kwtBZERO, kwtCBLACK,
    kwtCCDTEMP, kwtCD11, kwtCD12, kwtCD21, kwtCD22, kwtCDELT1, kwtCDELT2, kwtCENTALT,
    kwtCENTAZ, kwtCOMMENT, kwtCROTA1, kwtCROTA2, kwtCRPIX1, kwtCRPIX2, kwtCRVAL1,
    kwtCRVAL2, kwtCWHITE, kwtDATAMAX, kwtDATAVERSION, kwtDATE, kwtDATEOBS, kwtDEC,
    kwtDECOBJ, kwtEGAIN, kwtEQUINOX, kwtEXPOSURE, kwtEXPTIME, kwtEXTEND, kwtFILEVERSION,
    kwtFILTER, kwtFOCALLEN, kwtFOCAL_LEN, kwtHEIGHT, kwtHISTORY, kwtIMAGEDEC, kwtIMAGERA,
    kwtIMAGETYP, kwtINSTRUME, kwtMIDJDOBS, kwtMJDOBS, kwtNAXIS, kwtNAXIS1, kwtNAXIS2,
    kwtOBJCTDEC, kwtOBJCTRA, kwtOBJECT, kwtOBSERVER, kwtORIGIN, kwtPEDESTAL, kwtRA,
    kwtRAOBJ, kwtSBSTDVER, kwtSETTEMP, kwtSIMPLE, kwtSITELAT, kwtSITELONG, kwtSNAPSHOT,
    kwtSWCREATE, kwtSWMODIFY, kwtTELEHA, kwtTELESCOP, kwtTEMPERAT, kwtTEMPREG, kwtTIME,
    kwtTIMEOBS, kwtTR1, kwtTR2, kwtTRAKTIME, kwtUT, kwtWIDTH, kwtXBINNING, kwtXORGSUBF,
    kwtXPIXELSIZE, kwtXPIXSZ, kwtXPIXSIZE, kwtYBINNING, kwtYORGSUBF, kwtYPIXELSIZE,
    kwtYPIXSZ, kwtYPIXSIZE, kwtGENBOOL, kwtGENINT, kwtGENFLOAT, kwtGENSTR
};
template <> inline constexpr std::size_t kEnumCount<TKeyWordType> = Ord(TKeyWordType::kwtGENSTR) + 1;
static_assert(kEnumCount<TKeyWordType> == 91);

// Projection of a FITS world coordinate system: unknown, then the three-letter
// projection codes.
enum class TWCSProj : std::uint8_t {
    WCS_UKN, WCS_CAR, WCS_SIN, WCS_TAN, WCS_ARC, WCS_NCP, WCS_GLS, WCS_SFL, WCS_MER,
    WCS_AIT, WCS_TNX, WCS_ZPX, WCS_STG, WCS_COE, WCS_TPV
};
template <> inline constexpr std::size_t kEnumCount<TWCSProj> = Ord(TWCSProj::WCS_TPV) + 1;

static_assert(kEnumCount<TCatalogs> == 33);
static_assert(kEnumCount<TMagBand> == 17);

// A choice of catalogs and bodies.
using TCatalogSet = EnumSet<TCatalogs>;
// The catalogs and bodies already gathered for a chart; member n is bit n of
// an 8-byte value.
using TProcessedCatalogs = EnumSet<TCatalogs>;
// What the measuring view currently draws.
using TDrawingState = EnumSet<TDrawingStates>;

static_assert(sizeof(TProcessedCatalogs) == 8);

// Events are called with the object that raises them first. The sender is
// handed over by address only, for the receiver to tell its sources apart.
using TEventSender = void*;

// Progress of the chart builder and the catalog readers, 0 .. 100.
using TOnProgressEvent = std::function<void(TEventSender Sender, std::int32_t PerCent)>;
// A status line of the chart builder and the catalog readers; an empty text
// ends a status.
using TOnStatusEvent = std::function<void(TEventSender Sender, const std::string& Msg)>;
// Star extraction, once per file of a batch.
using TOnBatchFileEvent = std::function<void(TEventSender Sender, const std::string& Msg)>;
// Star extraction, progress of a batch.
using TOnBatchProgressEvent = std::function<void(TEventSender Sender, double Percent)>;
// Star extraction, when the external extractor fails: its code and text.
using TOnSpawnErrorEvent =
    std::function<void(TEventSender Sender, std::uint16_t ErrValue, const std::string& ErrStr)>;

}  // namespace vxl
