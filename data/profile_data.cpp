/*
 * Reads and writes an observer profile as INI text, driven by constant tables instead of code per
 * setting. Each table row ties a key name to a profile field, a default, its rounding and its
 * special rules; readKey and writeKey pick the conversion from the field's type. Reading settles
 * the profile's name first, then walks the sections in table order, since some values depend on
 * ones read before them. Writing walks the same tables and then drops sections stored under their
 * old names. File overloads work on an in-memory INI that is saved at the end.
 */
#include "data/profile_data.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "foundation/global_vars.h"
#include "foundation/message_dialogs.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/text.h"

namespace vxl {

namespace {

using rtl::TCustomIniFile;

constexpr std::string_view kProfileSection = "PROFILE";
constexpr std::string_view kProfileNameKey = "ProfileName";
constexpr std::string_view kLastProfileKey = "LastProfile";
constexpr std::string_view kDefaultName = "Default";

// Red sits in the low byte, so 0x00FFFF is green plus red, which is yellow, and 0xFFFF00 is blue
// plus green.
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kYellow = 0x00FFFF;
constexpr std::uint32_t kRed = 0x0000FF;
constexpr std::uint32_t kAqua = 0xFFFF00;

// ---------------------------------------------------------------------------
// Reaching a field: a chain of members from the profile. The last member is
// copied byte-wise, as the aperture records are packed and their fields may
// sit at any address.

template <typename R, typename T>
T load(const R& rec, T R::*member)
{
    // Returns a copy, so no reference to a packed and perhaps misaligned field gets out. Types
    // such as std::string own memory and must be copied by their own operations, hence the second
    // branch.
    if constexpr (std::is_trivially_copyable_v<T>) {
        T v{};
        std::memcpy(&v, &(rec.*member), sizeof v);
        return v;
    } else {
        return rec.*member;
    }
}

// T is deduced from both the member and the value, so the two types must match exactly. That is
// why makeField converts to the enumeration or to S30 before calling set.
template <typename R, typename T>
void store(R& rec, T R::*member, const T& v)
{
    if constexpr (std::is_trivially_copyable_v<T>)
        std::memcpy(&(rec.*member), &v, sizeof v);
    else
        rec.*member = v;
}

// Follows the path one member at a time: for the target aperture's colour it steps into
// Photometry, then into TargetAp, and loads Color there. The intermediate records are passed by
// reference, and just the last member is copied.
template <auto M, auto... Rest, typename R>
auto get(const R& rec)
{
    if constexpr (sizeof...(Rest) == 0)
        return load(rec, M);
    else
        return get<Rest...>(rec.*M);
}

template <auto M, auto... Rest, typename R, typename T>
void set(R& rec, const T& v)
{
    if constexpr (sizeof...(Rest) == 0)
        store(rec, M, v);
    else
        set<Rest...>(rec.*M, v);
}

// A field as the keys see it. Its kind of value follows from its type:
//   bool           a Boolean, "1" or "0", read as an integer (not 0: true)
//   std::int32_t   an integer
//   std::uint16_t  a count; a value outside 0..65535 reads as the default
//   std::uint32_t  a colour 0x00BBGGRR, stored as a signed 32-bit integer
//   double         a number
//   text           a text (S30 fields keep the first 30 characters)
//   enumeration    its ordinal; one outside the enumeration reads as the default
template <typename T>
struct Slot {
    // Plain function pointers, which lambdas without captures convert to, so that a slot can be a
    // compile-time constant in the key tables.
    T (*Get)(const TProfileData&);
    void (*Set)(TProfileData&, const T&);
};

// Carries the ordinal instead of the enumeration type, so one variant alternative serves all
// enumerations. Count is the exclusive upper limit that readKey tests before it calls Set, whose
// cast checks nothing.
struct EnumSlot {
    std::int64_t (*Get)(const TProfileData&);
    void (*Set)(TProfileData&, int);
    std::size_t Count;
};

using Field = std::variant<Slot<bool>, Slot<std::int32_t>, Slot<std::uint16_t>, Slot<std::uint32_t>,
                           Slot<double>, Slot<std::string>, EnumSlot>;

// Chooses the slot from the type at the end of the path. A type that fits none of the variant's
// alternatives does not compile, so a new kind of field needs an alternative in Field and a
// handler in both readKey and writeKey.
template <auto... Path>
constexpr Field makeField()
{
    using T = decltype(get<Path...>(std::declval<const TProfileData&>()));
    if constexpr (std::is_enum_v<T>) {
        return EnumSlot{[](const TProfileData& p) { return static_cast<std::int64_t>(Ord(get<Path...>(p))); },
                        [](TProfileData& p, int v) { set<Path...>(p, static_cast<T>(v)); }, kEnumCount<T>};
    } else if constexpr (std::is_same_v<T, S30>) {
        // S30 fields go through std::string on both sides, so the text handlers need no case of
        // their own for them.
        return Slot<std::string>{[](const TProfileData& p) { return get<Path...>(p).str(); },
                                 [](TProfileData& p, const std::string& v) { set<Path...>(p, S30(v)); }};
    } else {
        return Slot<T>{[](const TProfileData& p) { return get<Path...>(p); },
                       [](TProfileData& p, const T& v) { set<Path...>(p, v); }};
    }
}

// One constant per member path; a table row names its field with it, as in at<&P::Observer,
// &O::Longitude>.
template <auto... Path>
inline constexpr Field at = makeField<Path...>();

// What reading gives for a missing key, or for a value that does not convert.
struct Default {
    // A double holds any 32-bit integer exactly, so ordinals, counts and colours come back
    // unchanged when readKey casts them.
    double Number = 0;                    // Booleans, integers, counts, colours, ordinals, numbers
    std::string_view Text;                // texts
    // A pointer, because the tables are compile-time constants while the folder's text is looked
    // up at the time of reading. When it is set it takes precedence over Text.
    const std::string* Folder = nullptr;  // texts: an installation folder, as it is when read

    // The constructors are implicit so that a row can state its default as a bare value; an empty
    // pair of braces gives 0, an empty text and no folder.
    constexpr Default() = default;
    constexpr Default(bool v) : Number(v ? 1 : 0) {}
    constexpr Default(int v) : Number(v) {}
    constexpr Default(std::uint32_t v) : Number(v) {}
    constexpr Default(double v) : Number(v) {}
    template <typename E>
        requires std::is_enum_v<E>
    constexpr Default(E v) : Number(static_cast<double>(Ord(v)))
    {
    }
    // Needed beside the string_view form: without it a string literal would convert to bool, a
    // built-in conversion that wins over one through a class, and the text would be lost.
    constexpr Default(const char* text) : Text(text) {}
    constexpr Default(std::string_view text) : Text(text) {}
    // Keeps the address and not the text, so the argument must be an object that lives as long as
    // the tables.
    constexpr Default(const std::string& folder) : Folder(&folder) {}
};

// The decimals a number is rounded to (half to even) on reading and on
// writing; -1: not rounded.
struct Decimals {
    // The two directions are separate because some keys round in one alone: with onWriting(3) a
    // stored 3.14159 is read in full and written back as 3.142.
    int Read = -1;
    int Write = -1;
};
constexpr Decimals both(int d) { return {d, d}; }
constexpr Decimals onWriting(int d) { return {-1, d}; }
constexpr Decimals onReading(int d) { return {d, -1}; }

// What a key does besides carrying its field's value both ways.
enum Rule : unsigned {
    // The values are separate bits, so a row can combine rules with |, as FocalLength does. A rule
    // acts only in the handlers that test for it; putting it on a field of another kind has no
    // effect.
    kPlain = 0,
    // Written only: reading leaves the field alone.
    kNotRead = 1u << 0,
    // Reading gives the default whatever the text says; writing writes the
    // default, not the field.
    kFixed = 1u << 1,
    // A stored 0 (black) means "not chosen" and reads as the default.
    kBlackIsDefault = 1u << 2,
    // "ATLAS" (in any case) was renamed and reads as "ATLAS2".
    kAtlasIsAtlas2 = 1u << 3,
    // A folder: a trailing delimiter is added on reading and on writing.
    kFolder = 1u << 4,
    // A value above 100 (after rounding) reads as 90.
    kSaturation = 1u << 5,
    // Not read from its key: the UT offset in seconds (read before it) in
    // days, rounded to 6 decimals.
    kDaysFromUTOffset = 1u << 6,
    // Reading also sets Observer.FixedFL to the value read.
    kSetsFixedFocalLength = 1u << 7,
    // Written with the decimals of the focal length's unit (about a
    // millimetre: whole millimetres, hundredths of an inch, thousandths of a
    // metre) instead of Decimals::Write.
    kUnitDecimals = 1u << 8,
    // The default is the profile's name.
    kDefaultIsProfileName = 1u << 9,
};

// One key of the INI text.
struct Key {
    std::string_view Name;
    Field Value;
    // Rows that stop early get these initial values: a default of 0 or empty text, no rounding and
    // no special rule.
    Default Def{};
    Decimals Round{};
    unsigned Rules = kPlain;
};

// One section: its keys in the order they are written.
struct Section {
    std::string_view Name;
    // The version 10 name: read when Name holds no key; erased after writing.
    std::string_view OldName;
    // A view of the key array, not a copy; the arrays are constants at namespace scope and so
    // outlive it.
    std::span<const Key> Keys;
};

// ---------------------------------------------------------------------------
// The keys

using P = TProfileData;
using O = TObserverData;
using OM = TObserverMiscData;
using AS = TAutoSave;
using M = TMPCData;
using CD = TCatalogData;
using CH = TChartingData;
using PH = TPhotometryData;
using AP = TApertureDefinition;
using PL = TPlottingData;
using ED = TExportDirs;

// Both name keys are read by the name rule (readSections) before any other
// key; "LastProfile" is written from the name.
constexpr Key kProfileKeys[] = {
    {kProfileNameKey, at<&P::ProfName>, {}, {}, kNotRead},
    {kLastProfileKey, at<&P::ProfName>, {}, {}, kNotRead},
};

// The order of rows matters: UTOffsetDays is computed from the seconds that the UTOffset row has
// just read, so it must stay below that row.
constexpr Key kObserverKeys[] = {
    {"Longitude", at<&P::Observer, &O::Longitude>, kDefaultSiteLongitude, onWriting(6)},
    {"Latitude", at<&P::Observer, &O::Latitude>, kDefaultSiteLatitude, onWriting(6)},
    {"Elevation", at<&P::Observer, &O::Elevation>, kDefaultSiteElevation},
    {"UTOffset", at<&P::Observer, &O::UTOffSec>, 0},
    {"UTOffsetDays", at<&P::Observer, &O::UTOffDays>, {}, onWriting(6), kDaysFromUTOffset},
    {"BehindUT", at<&P::Observer, &O::BehindUT>, true},
    {"Telescope", at<&P::Observer, &O::Telescope>, ""},
    {"FocalLength", at<&P::Observer, &O::FocalLen>, 3050, {}, kSetsFixedFocalLength | kUnitDecimals},
    {"FocalLengthUnits", at<&P::Observer, &O::FLUnits>, TFLUnits::flumm},
    {"Camera", at<&P::Observer, &O::Camera>, ""},
    {"ImageSizeX", at<&P::Observer, &O::PixCols>, 1024},
    {"PixSizeX", at<&P::Observer, &O::PixSizeX>, 24, both(3)},
    {"ImageSizeY", at<&P::Observer, &O::PixRows>, 1024},
    {"PixSizeY", at<&P::Observer, &O::PixSizeY>, 24, both(3)},
    {"PixelSizeMicrons", at<&P::Observer, &O::PixSizeMicrons>, true},
    {"HeaderExposureStart", at<&P::Observer, &O::HeaderTime>, TExposureTime::etStart},
    {"FITSEquinox", at<&P::Observer, &O::FITSEquinox>, TFITSEquinox::fe2000},
    {"Slash", at<&P::Observer, &O::Slash>, TCommentSlashPos::cspLast},
    {"IgnoreObjectKW", at<&P::Observer, &O::IgnoreOBJKW>, false},
    {"IgnoreFLPixSize", at<&P::Observer, &O::IgnorePixSz>, false},
};

// One section fills two records, ObsMisc and AutoSave; a key's section and the record that holds
// its field are independent of each other.
constexpr Key kObserverMiscKeys[] = {
    {"UseUSRegionals", at<&P::ObsMisc, &OM::UseUSRegionals>, true},
    {"HighPrecision", at<&P::ObsMisc, &OM::HighPrecision>, false},
    {"DoubleStarPrecession", at<&P::ObsMisc, &OM::DblStarPrecess>, true},
    {"StdDevMode", at<&P::ObsMisc, &OM::DefImgScaling>, TStdDevMode::sdmNormal},
    {"LTCEarthDist", at<&P::ObsMisc, &OM::LTCEarthDist>, true},
    {"PeriodInHours", at<&P::ObsMisc, &OM::PeriodInHours>, true},
    {"AutoBackup", at<&P::ObsMisc, &OM::AutoBackup>, true},
    {"AutoBackupPath", at<&P::ObsMisc, &OM::AutoBackupPath>, "C:\\"},
    {"AutoBackupPrompt", at<&P::ObsMisc, &OM::AutoBackupPrompt>, true},
    {"AutoSaveData", at<&P::AutoSave, &AS::AutoSaveData>, false},
    {"AutoSaveDataDir", at<&P::AutoSave, &AS::AutoSaveDir>, VXLAnalysisDir},
    {"AutoSaveBM3", at<&P::AutoSave, &AS::BMaker>, false},
    {"AutoSavePhased", at<&P::AutoSave, &AS::PhasedData>, false},
    {"AutoSavePlotXY", at<&P::AutoSave, &AS::LCPlot>, false},
    {"AutoSaveSpectrumXY", at<&P::AutoSave, &AS::PSpectrum>, false},
    {"AutoSaveFourier", at<&P::AutoSave, &AS::Fourier>, false},
    {"AutoSaveNormalized", at<&P::AutoSave, &AS::Normalized>, false},
};

// HeaderName falls back to the profile's name, which readSections has settled before it reads any
// of these keys. ADESFormat is kept in the text but is held at fmtPipe in both directions.
constexpr Key kMPCKeys[] = {
    {"HeaderName", at<&P::MPCData, &M::HeaderName>, {}, {}, kDefaultIsProfileName},
    {"UseADES", at<&P::MPCData, &M::UseADES>, true},
    {"ADESFormat", at<&P::MPCData, &M::ADESFormat>, TADESFormat::fmtPipe, {}, kFixed},
    {"ReportType", at<&P::MPCData, &M::ReportType>, TMPCReportType::rtNEO},
    {"ObsCode", at<&P::MPCData, &M::MPCCode>, "XXX"},
    {"Observatory", at<&P::MPCData, &M::Observatory>, ""},
    {"Submitter", at<&P::MPCData, &M::Submitter>, ""},
    {"Observers", at<&P::MPCData, &M::Observers>, ""},
    {"Measurers", at<&P::MPCData, &M::Measurers>, ""},
    {"Aperture", at<&P::MPCData, &M::Aperture>, 0.3, both(3)},
    {"Design", at<&P::MPCData, &M::ScopeDesign>, "Schmidt-Cassegrain"},
    {"FRatio", at<&P::MPCData, &M::FRatio>, 8.1, both(2)},
    {"Detector", at<&P::MPCData, &M::Detector>, "CCD"},
    {"MagBand", at<&P::MPCData, &M::MagBand>, "V"},
    {"Comments", at<&P::MPCData, &M::Comments>, ""},
    {"MPCEMail", at<&P::MPCData, &M::MPCEMail>, kDefaultMPCEMail},
    {"UserEMail", at<&P::MPCData, &M::UserEMail>, ""},
    {"PhotoCat", at<&P::MPCData, &M::PhotoCat>, "ATLAS2", {}, kAtlasIsAtlas2},
    {"AstCat", at<&P::MPCData, &M::AstCat>, "ATLAS2", {}, kAtlasIsAtlas2},
};

// The five catalog sections hold the same keys; the default folder and the
// default brightest magnitude are the catalog's own.
template <auto Catalog>
constexpr std::array<Key, 6> catalogKeys(std::string_view defaultPath, int defaultMinMag)
{
    constexpr auto C = &P::Catalogs;
    // Returned by value, so each catalog constant below owns its rows and the section table can
    // point at them. The default path is a view, and its callers pass string literals, which last
    // for the whole program.
    return {{
        {"Use", at<C, Catalog, &CD::Use>, true},
        {"Priority", at<C, Catalog, &CD::Priority>, 0},
        {"Path", at<C, Catalog, &CD::Path>, defaultPath, {}, kFolder},
        {"MinMag", at<C, Catalog, &CD::MinMag>, defaultMinMag},
        {"MaxMag", at<C, Catalog, &CD::MaxMag>, 100},
        {"PlotColor", at<C, Catalog, &CD::Color>, kWhite, {}, kBlackIsDefault},
    }};
}

constexpr auto kVXLSCKeys = catalogKeys<&TCatalogDefs::VXLSC>("C:\\VXLSC3\\", -10);
constexpr auto kCMC15Keys = catalogKeys<&TCatalogDefs::CMC15>("C:\\CMC15\\", -10);
constexpr auto kATLAS2Keys = catalogKeys<&TCatalogDefs::ATLAS2>("C:\\VXLATLAS2\\", -10);
constexpr auto kUCAC4Keys = catalogKeys<&TCatalogDefs::UCAC4>("C:\\UCAC4\\", -10);
constexpr auto kAPASSKeys = catalogKeys<&TCatalogDefs::APASS>("C:\\APASS\\", 5);

// The two plot colours treat a stored 0 as not chosen and come back as yellow, so black cannot be
// kept for these lists.
constexpr Key kChartingKeys[] = {
    {"DrawDates", at<&P::Charting, &CH::DrawDates>, false},
    {"DrawMessier", at<&P::Charting, &CH::DrawMessier>, true},
    {"DrawDSO", at<&P::Charting, &CH::DrawDSO>, true},
    {"DSOLabels", at<&P::Charting, &CH::DrawDSOLabel>, true},
    {"BinMags", at<&P::Charting, &CH::BinMags>, true},
    {"FillStars", at<&P::Charting, &CH::FillStars>, true},
    {"RevEW", at<&P::Charting, &CH::RevEW>, true},
    {"RevNS", at<&P::Charting, &CH::RevNS>, true},
    {"LONEOSPlot", at<&P::Charting, &CH::LONEOSPlot>, true},
    {"LONEOSAstrometry", at<&P::Charting, &CH::LONEOSAstr>, true},
    {"LONEOSShowLabels", at<&P::Charting, &CH::LONEOSLabels>, true},
    {"LONEOSPlotColor", at<&P::Charting, &CH::LONEOSColor>, kYellow, {}, kBlackIsDefault},
    {"UserStarsPlot", at<&P::Charting, &CH::UserStarsPlot>, true},
    {"UserStarsAstrometry", at<&P::Charting, &CH::UserStarsAstr>, true},
    {"UserStarsShowLabels", at<&P::Charting, &CH::UserStarsLabels>, true},
    {"UserStarsPlotColor", at<&P::Charting, &CH::UserStarsColor>, kYellow, {}, kBlackIsDefault},
    {"MaxScaleDiff", at<&P::Charting, &CH::MaxScaleDif>, 3, onWriting(3)},
    {"MaxMatchAngleDiff", at<&P::Charting, &CH::MatchAngle>, 0},
    {"RotationAngle", at<&P::Charting, &CH::Rotation>, 0},
    {"AutoMatchStarCount", at<&P::Charting, &CH::MatchStars>, 0},
    {"AutoMatchAsteroids", at<&P::Charting, &CH::AutoMatchTbl>, "mpcorb"},
};

// Shared path pieces for the photometry rows. The three apertures have the same members and differ
// just in the middle step of the path.
constexpr auto kPh = &P::Photometry;
constexpr auto kTarget = &PH::TargetAp;
constexpr auto kComp = &PH::CompAp;
constexpr auto kAstrometry = &PH::AstrometryAp;

constexpr Key kPhotometryKeys[] = {
    {"DefaultFilter", at<kPh, &PH::DefFilter>, "V"},
    {"DefaultAAVSOFilter", at<kPh, &PH::DefAAVSOFilter>, "CV"},
    {"DefaultAAVSOOther", at<kPh, &PH::DefAAVSOOther>, ""},
    {"DefaultAAVSOObsCode", at<kPh, &PH::DefAAVSOObsCode>, ""},
    {"DefaultMagBand", at<kPh, &PH::DefMagBand>, "V"},
    {"DefaultCIBand", at<kPh, &PH::DefCIBand>, "VR"},
    {"DefaultDark", at<kPh, &PH::DefDark>, ""},
    {"DefaultBias", at<kPh, &PH::DefBias>, ""},
    {"DefaultFlat", at<kPh, &PH::DefFlat>, ""},
    {"PhotometryMethod", at<kPh, &PH::PhotoMethod>, TTransformMethod::tmDerived},
    {"Clipping", at<kPh, &PH::Clipping>, 0, both(2)},
    {"SaturationValue", at<kPh, &PH::Saturation>, 100, both(0), kSaturation},
    {"IgnoreSaturation", at<kPh, &PH::IgnoreSat>, false},
    {"MaxMIRStdDev", at<kPh, &PH::MaxMIRSD>, 0.05, Decimals{2, 3}},
    {"MinCompStarSNR", at<kPh, &PH::MinCompSNR>, 10},
    {"EADU", at<kPh, &PH::EADU>, 2.3, onReading(2)},
    // The apertures' colours keep a stored 0.
    {"TargetVisible", at<kPh, kTarget, &AP::Visible>, true},
    {"TargetCircular", at<kPh, kTarget, &AP::Circular>, true},
    {"TargetHeight", at<kPh, kTarget, &AP::InnerH>, 11},
    {"TargetWidth", at<kPh, kTarget, &AP::InnerW>, 11},
    {"TargetDeadZone", at<kPh, kTarget, &AP::DeadZone>, 5},
    {"TargetSky", at<kPh, kTarget, &AP::Sky>, 11},
    {"TargetAngle", at<kPh, kTarget, &AP::RotAngle>, 0},
    {"TargetColor", at<kPh, kTarget, &AP::Color>, kYellow},
    {"CompVisible", at<kPh, kComp, &AP::Visible>, true},
    {"CompCircular", at<kPh, kComp, &AP::Circular>, true},
    {"CompHeight", at<kPh, kComp, &AP::InnerH>, 11},
    {"CompWidth", at<kPh, kComp, &AP::InnerW>, 11},
    {"CompDeadZone", at<kPh, kComp, &AP::DeadZone>, 5},
    {"CompSky", at<kPh, kComp, &AP::Sky>, 11},
    {"CompAngle", at<kPh, kComp, &AP::RotAngle>, 0},
    {"CompColor", at<kPh, kComp, &AP::Color>, kRed},
    {"AstrometryVisible", at<kPh, kAstrometry, &AP::Visible>, true},
    {"AstrometryCircular", at<kPh, kAstrometry, &AP::Circular>, true},
    {"AstrometryHeight", at<kPh, kAstrometry, &AP::InnerH>, 11},
    {"AstrometryWidth", at<kPh, kAstrometry, &AP::InnerW>, 11},
    {"AstrometryDeadZone", at<kPh, kAstrometry, &AP::DeadZone>, 5},
    {"AstrometrySky", at<kPh, kAstrometry, &AP::Sky>, 11},
    {"AstrometryAngle", at<kPh, kAstrometry, &AP::RotAngle>, 0},
    {"AstrometryColor", at<kPh, kAstrometry, &AP::Color>, kAqua},
};

// PlotMonoColor lacks the black rule of the chart colours, so a stored 0 stays black, which is
// also its default.
constexpr Key kPlottingKeys[] = {
    {"SymbolSize", at<&P::Plotting, &PL::SymbolSize>, 5},
    {"PlotAbsolute", at<&P::Plotting, &PL::PlotAbsolute>, true},
    {"DiffZPMethod", at<&P::Plotting, &PL::DiffZPMethod>, TDiffZPMethod::dzpFixed},
    {"DiffFixedZP", at<&P::Plotting, &PL::DiffFixedZP>, 0, both(3)},
    {"PlotDotsOnly", at<&P::Plotting, &PL::DotsOnly>, false},
    {"PlotMonochrome", at<&P::Plotting, &PL::Monochrome>, false},
    {"PlotMonoColor", at<&P::Plotting, &PL::MonoColor>, std::uint32_t{0}},
    {"ShowHeader", at<&P::Plotting, &PL::ShowHeader>, true},
    {"ShowFooter", at<&P::Plotting, &PL::ShowFooter>, true},
    {"ShowTopRightAxis", at<&P::Plotting, &PL::ShowTRight>, false},
    {"ShowPhaseAngle", at<&P::Plotting, &PL::ShowPhaseAngle>, true},
    {"ShowNormalizedPlot", at<&P::Plotting, &PL::ShowNormal>, false},
    {"ShowGanttPlot", at<&P::Plotting, &PL::ShowGantt>, false},
    {"ZeroPhase", at<&P::Plotting, &PL::ZeroPhase>, true},
    {"ZeroPhaseMethod", at<&P::Plotting, &PL::ZeroPhaseMethod>, TZeroMethod::tzmMaxRaw},
    {"MPBPhasedPlots", at<&P::Plotting, &PL::MPBPlots>, true},
    {"PlotCycles", at<&P::Plotting, &PL::PlotCycles>, 1.1, both(3)},
    {"LCSize", at<&P::Plotting, &PL::LCPlotSize>, TPlotSize::ps1024x768},
    {"LCCustomWidth", at<&P::Plotting, &PL::LCCustomWidth>, 1024},
    {"LCCustomHeight", at<&P::Plotting, &PL::LCCustomHeight>, 676},
    {"PSSize", at<&P::Plotting, &PL::PSPlotSize>, TPlotSize::psCustom},
    {"PSCustomWidth", at<&P::Plotting, &PL::PSCustomWidth>, 1024},
    {"PSCustomHeight", at<&P::Plotting, &PL::PSCustomHeight>, 676},
};

// These defaults refer to the installation folder variables, so a missing key gives the folder as
// it stands at the time of loading.
constexpr Key kExportDirKeys[] = {
    {"Plots", at<&P::ExportDirs, &ED::Plots>, VXLPlotsDir},
    {"Charts", at<&P::ExportDirs, &ED::Charts>, VXLChartsDir},
    {"Exports", at<&P::ExportDirs, &ED::ExSess>, VXLExportsDir},
};

// The sections in the order they are written and read.
constexpr Section kSections[] = {
    {kProfileSection, {}, kProfileKeys},
    {"OBSERVER", {}, kObserverKeys},
    {"OBSERVER-MISC", {}, kObserverMiscKeys},
    {"MPC-ADES", "MPC-AES", kMPCKeys},
    {"CATALOGS-VXLSC", {}, kVXLSCKeys},
    {"CATALOGS-CMC15", {}, kCMC15Keys},
    {"CATALOGS-ATLAS2", "CATALOGS-ATLAS", kATLAS2Keys},
    {"CATALOGS-UCAC4", {}, kUCAC4Keys},
    {"CATALOGS-APASS", {}, kAPASSKeys},
    {"CHARTING", {}, kChartingKeys},
    {"PHOTOMETRY", {}, kPhotometryKeys},
    {"PLOTTING", {}, kPlottingKeys},
    {"EXPORTDIRS", {}, kExportDirKeys},
};

// ---------------------------------------------------------------------------
// Reading and writing one key

template <typename... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Lets the compiler deduce the lambda types from the braces in readKey and writeKey. std::visit
// demands a handler for each alternative of Field, so one that is forgotten shows up as a compile
// error.
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

// The folder with a trailing delimiter: '\' for a stored Windows path, '/'
// otherwise. An empty text names no folder and stays empty.
std::string withTrailingDelimiter(std::string path)
{
    // Either delimiter counts as present whatever the platform, so "C:\\UCAC4\\" is returned
    // unchanged and repeated loading and saving does not pile up delimiters.
    if (path.empty() || path.back() == '\\' || path.back() == '/') return path;
    path += rtl::IsWindowsPath(path) ? '\\' : '/';
    return path;
}

// Decimals a focal length is written with in its unit.
int focalLengthDecimals(TFLUnits units)
{
    // Has no default label; a unit outside the three falls through to whole numbers, the same as
    // millimetres.
    switch (units) {
    case TFLUnits::fluInches: return 2;
    case TFLUnits::flumeters: return 3;
    case TFLUnits::flumm: break;
    }
    return 0;
}

// Tries the sources in order: the profile's name when the rule asks for it, then the folder, then
// the fixed text.
std::string defaultText(const Key& k, const TProfileData& p)
{
    if (k.Rules & kDefaultIsProfileName) return p.ProfName;
    if (k.Def.Folder != nullptr) return *k.Def.Folder;
    return std::string(k.Def.Text);
}

// Reads one key into its field. The variant's alternative picks the handler, and each handler
// applies the rules that concern its kind of value before it calls Set. The section is passed in
// because it may be the old name.
void readKey(TCustomIniFile& ini, std::string_view section, const Key& k, TProfileData& p)
{
    if (k.Rules & kNotRead) return;
    const std::string_view name = k.Name;
    const double def = k.Def.Number;
    std::visit(
        Overloaded{
            [&](const Slot<bool>& f) { f.Set(p, ini.ReadBool(section, name, def != 0)); },
            [&](const Slot<std::int32_t>& f) { f.Set(p, ini.ReadInteger(section, name, static_cast<int>(def))); },
            [&](const Slot<std::uint16_t>& f) {
                const int d = static_cast<int>(def);
                const int v = ini.ReadInteger(section, name, d);
                // The range is tested before the cast, which would otherwise wrap: 70000 would
                // become 4464, while here it gives the default.
                f.Set(p, static_cast<std::uint16_t>(v < 0 || v > 0xFFFF ? d : v));
            },
            [&](const Slot<std::uint32_t>& f) {
                const auto d = static_cast<std::uint32_t>(def);
                // The INI text holds signed integers, so the colour goes through std::int32_t and
                // back; the casts keep all 32 bits.
                auto c = static_cast<std::uint32_t>(ini.ReadInteger(section, name, static_cast<std::int32_t>(d)));
                if (c == 0 && (k.Rules & kBlackIsDefault)) c = d;
                f.Set(p, c);
            },
            [&](const Slot<double>& f) {
                double v = 0;
                if (k.Rules & kDaysFromUTOffset) {
                    // For example, 25200 seconds give 25200 / 86400 = 0.291667 days. The text
                    // under this key is ignored, so the two offsets cannot disagree after loading.
                    v = rtl::RoundTo(p.Observer.UTOffSec / 86400.0, -6);
                } else {
                    v = ini.ReadFloat(section, name, def);
                    // RoundTo takes a power of ten, hence the minus sign: three decimals are
                    // passed as -3, which turns 23.9547 into 23.955.
                    if (k.Round.Read >= 0) v = rtl::RoundTo(v, -k.Round.Read);
                }
                // Comes after the rounding: with 0 decimals 100.4 becomes 100 and is kept, while
                // 101 becomes 90.
                if ((k.Rules & kSaturation) && v > 100) v = 90;
                f.Set(p, v);
                // Uses the value just read, so both focal lengths agree after loading and stay in
                // the unit given by FLUnits.
                if (k.Rules & kSetsFixedFocalLength) p.Observer.FixedFL = v;
            },
            [&](const Slot<std::string>& f) {
                std::string v = ini.ReadString(section, name, defaultText(k, p));
                // Applied to the default as well as to stored text, and before Set, so the field
                // does not receive the old name.
                if ((k.Rules & kAtlasIsAtlas2) && rtl::SameText(v, "ATLAS")) v = "ATLAS2";
                if (k.Rules & kFolder) v = withTrailingDelimiter(std::move(v));
                f.Set(p, v);
            },
            [&](const EnumSlot& f) {
                const int d = static_cast<int>(def);
                const int v = (k.Rules & kFixed) ? d : ini.ReadInteger(section, name, d);
                // Catches ordinals that the enumeration does not have, so the cast behind Set
                // stays within the known values. The sign is tested first because the comparison
                // with Count is unsigned.
                f.Set(p, v < 0 || static_cast<std::size_t>(v) >= f.Count ? d : v);
            },
        },
        k.Value);
}

// The counterpart of readKey, but it does not look at kNotRead, so both name keys are written
// here. The rules that act on writing are kUnitDecimals, kFolder and kFixed; the profile itself is
// left unchanged.
void writeKey(TCustomIniFile& ini, std::string_view section, const Key& k, const TProfileData& p)
{
    const std::string_view name = k.Name;
    std::visit(
        Overloaded{
            [&](const Slot<bool>& f) { ini.WriteBool(section, name, f.Get(p)); },
            [&](const Slot<std::int32_t>& f) { ini.WriteInteger(section, name, f.Get(p)); },
            [&](const Slot<std::uint16_t>& f) { ini.WriteInteger(section, name, f.Get(p)); },
            [&](const Slot<std::uint32_t>& f) {
                ini.WriteInteger(section, name, static_cast<std::int32_t>(f.Get(p)));
            },
            [&](const Slot<double>& f) {
                // The unit decides how fine a focal length is stored: 3048.4 mm is written as 3048
                // and 120.127 inches as 120.13. A result of -1 writes the number unrounded.
                const int decimals =
                    (k.Rules & kUnitDecimals) ? focalLengthDecimals(p.Observer.FLUnits) : k.Round.Write;
                const double v = f.Get(p);
                ini.WriteFloat(section, name, decimals >= 0 ? rtl::RoundTo(v, -decimals) : v);
            },
            [&](const Slot<std::string>& f) {
                const std::string v = f.Get(p);
                // The delimiter is added to the written copy alone; the field gets it the next
                // time the profile is read.
                ini.WriteString(section, name, (k.Rules & kFolder) ? withTrailingDelimiter(v) : v);
            },
            [&](const EnumSlot& f) {
                ini.WriteInteger(section, name,
                                 (k.Rules & kFixed) ? static_cast<std::int64_t>(k.Def.Number) : f.Get(p));
            },
        },
        k.Value);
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
    // The records return to the initial values of their own types. The defaults in the key tables
    // are a separate set and apply only while reading.
    Observer = {};
    ObsMisc = {};
    MPCData = {};
    Catalogs = {};
    Charting = {};
    Photometry = {};
    AutoSave = {};
    ExportDirs = {};
}

// Copies member by member, so a record added to the class has to be added here too; CopyRecords
// relies on this as well.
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

// Assign in the other direction: this profile is the source and PD is overwritten.
void TProfileData::CopyRecords(TProfileData& PD) const
{
    PD.Assign(*this);
}

bool TProfileData::LoadFromText(const std::string& FN)
{
    rtl::TMemIniFile ini(FN);
    // The file is rewritten only when a missing name had to be filled in; otherwise loading leaves
    // it untouched. There is no try block here, so an exception reaches the caller, unlike in
    // WriteToText.
    if (readSections(ini)) ini.UpdateFile();
    return true;
}

bool TProfileData::LoadFromText(rtl::TCustomIniFile& Ini)
{
    // The result is dropped: a default name may have been written into Ini, and saving it is up to
    // the caller.
    readSections(Ini);
    return true;
}

bool TProfileData::WriteToText(const std::string& FN)
{
    // All keys are written in memory and the file replaced once, so a
    // failure leaves the file as it was.
    try {
        // Starts from the file's present content, so sections and keys that the tables do not know
        // survive the rewrite.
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
        // Writes straight into the caller's object. After a failure part of the way through, Ini
        // keeps the keys written so far, and saving it is the caller's decision.
        writeSections(Ini);
        return true;
    } catch (const std::exception&) {
        ReportWriteFailure();
        return false;
    }
}

// Returns true when it had to write a name into Ini, which tells the file overload that there is
// something to save.
bool TProfileData::readSections(rtl::TCustomIniFile& Ini)
{
    // The name rule: a profile without a name is "Default", and says so from
    // now on.
    bool wroteName = false;
    // Trimmed first, so a name made up of blanks counts as missing and becomes "Default".
    ProfName = rtl::Trim(Ini.ReadString(kProfileSection, kProfileNameKey, ""));
    if (ProfName.empty()) {
        ProfName = kDefaultName;
        Ini.WriteString(kProfileSection, kProfileNameKey, ProfName);
        Ini.WriteString(kProfileSection, kLastProfileKey, ProfName);
        wroteName = true;
    }
    // Taken from the name and not from the stored "LastProfile" key, whose text has no influence
    // on loading.
    LastProfile = ProfName;

    for (const Section& s : kSections) {
        // The old name is used when the section has one and the current name is absent, as with a
        // text that has "MPC-AES" but no "MPC-ADES". If neither exists, the keys are simply
        // missing and their defaults apply.
        const std::string_view name = s.OldName.empty() || Ini.SectionExists(s.Name) ? s.Name : s.OldName;
        for (const Key& k : s.Keys) readKey(Ini, name, k, *this);
    }
    return wroteName;
}

void TProfileData::writeSections(rtl::TCustomIniFile& Ini) const
{
    for (const Section& s : kSections) {
        for (const Key& k : s.Keys) writeKey(Ini, s.Name, k, *this);
        // Erased after the current section has been written in full. The values have already moved
        // to the new name, and the next load finds that section and no longer looks for the old
        // one.
        if (!s.OldName.empty()) Ini.EraseSection(s.OldName);
    }
}

}  // namespace vxl
