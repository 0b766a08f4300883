/*
 * Turns packed star records of three catalogs into chart objects. Each ConvertRecord unpacks the
 * words of one record, picks the word of the reader's default band, and returns false for a star
 * with no usable magnitude, outside the magnitude limits or off the sky. The chart object is
 * written after those checks, so a rejected record leaves it as it was. Names, extended magnitudes
 * and the colour index are worked out just for a Full request, and in that order, because the
 * indices are built from the finished magnitudes.
 */
#include "catalogs/area_readers.h"

#include <cmath>
#include <string>

#include "foundation/byte_order.h"
#include "platform/rtl/rounding.h"

namespace vxl {

namespace {

// Lies above the cutoff of 30 in GuardedIndex, so a missing magnitude also makes every index built
// from it missing.
constexpr double kMissing = 99.9;

// The tolerance is half of one stored step: a word of 0 counts as zero, while a word of 1 gives
// 0.001 and does not.
bool IsZeroMag(double m) { return std::fabs(m) <= 0.0005; }

// The -3 is a power of ten, so three decimals are kept: a word of 12345 becomes 12.345.
double Mag3(std::int16_t word) { return rtl::RoundTo(word / 1000.0, -3); }

// Difference of two magnitudes, 99.9 unless both are below 30.
double GuardedIndex(double a, double b) { return a < 30 && b < 30 ? a - b : kMissing; }

// Must run after MissingForZero. A zero left in B with V at 12 would pass the test against 30 and
// give a B-V of -12 instead of 99.9.
void SetGuardedIndices(TCatalogMagsF& m) {
    m.BV = GuardedIndex(m.B, m.V);
    m.VR = GuardedIndex(m.V, m.R);
    m.VI = GuardedIndex(m.V, m.I);
    m.SGR = GuardedIndex(m.SG, m.SR);
    m.SRI = GuardedIndex(m.SR, m.SI);
    m.SIZ = kMissing;
}

// (Fields of the packed record are read and written by value, never through
// a pointer.)
void MissingForZero(TCatalogMagsF& m) {
    auto fix = [](double v) { return IsZeroMag(v) ? kMissing : v; };
    m.B = fix(m.B);
    m.V = fix(m.V);
    m.R = fix(m.R);
    m.I = fix(m.I);
    m.SG = fix(m.SG);
    m.SR = fix(m.SR);
    m.SI = fix(m.SI);
    m.SZ = fix(m.SZ);
}

// The fields shared by the VXLSC3 and CMC15 records (all but the flags).
struct TStarWords {
    std::uint32_t RA;
    std::int32_t Dec;
    std::int16_t B, V, R, I, SR, SG, SI;
};

// The reads follow the byte order of the record, with SR before SG, and take 4 + 4 + 7 * 2 = 22
// bytes. Reordering them would shift every later field.
TStarWords ReadStarWords(std::span<const std::uint8_t> rec) {
    LEReader r(rec);
    TStarWords w{};
    w.RA = r.get<std::uint32_t>();
    w.Dec = r.get<std::int32_t>();
    w.B = r.get<std::int16_t>();
    w.V = r.get<std::int16_t>();
    w.R = r.get<std::int16_t>();
    w.I = r.get<std::int16_t>();
    w.SR = r.get<std::int16_t>();
    w.SG = r.get<std::int16_t>();
    w.SI = r.get<std::int16_t>();
    return w;
}

// The seven magnitudes of the words, rounded to 3 decimals; SZ missing.
void SetMagsOfWords(const TStarWords& w, TCatalogMagsF& mags) {
    mags.B = Mag3(w.B);
    mags.V = Mag3(w.V);
    mags.R = Mag3(w.R);
    mags.I = Mag3(w.I);
    mags.SG = Mag3(w.SG);
    mags.SR = Mag3(w.SR);
    mags.SI = Mag3(w.SI);
    mags.SZ = kMissing;
}

// Both ends are inside the limits. Brighter stars have smaller numbers, so BrightestMag is the
// lower bound.
bool InLimits(const TChartCatalog& c, double m) { return c.BrightestMag() <= m && m <= c.FaintestMag(); }

// Starts from an empty object so that nothing of an earlier star survives when the caller reuses
// co. Position, names and extended magnitudes have to be set after this call.
void FillCommon(const TChartCatalog& c, TCatalogs catalog, double m, TChartObj& co) {
    co = TChartObj{};
    co.Catalog = catalog;
    co.Priority = c.Priority();
    co.MagBand = c.DefMagBand();
    co.Mag = m;
    co.CIBand = c.DefCIBand();
}

}  // namespace

// ------------------------------------------------------------------ VXLSC3

TCatalogVXLSC3::TCatalogVXLSC3()
    : TAreaCatalog({"VXLSC3.dat", "VXLSC3.idx", 23, "VXLSC3 Files (VXLSC3.DAT/IDX) not found in ",
                    TPromptBox::pbWarning, true}) {}

bool TCatalogVXLSC3::ConvertRecord(std::span<const std::uint8_t> Rec, TChartObj& CO, bool Full) const {
    const TStarWords w = ReadStarWords(Rec);
    std::int16_t word = 0;
    // The list gives SG before SR, the reverse of their order in the record.
    if (!PickBand(DefMagBand(), {w.B, w.V, w.R, w.I, w.SG, w.SR, w.SI}, word)) return false;
    const double m = word / 1000.0;
    // Zero means no value here, so it is tested apart from the limits, which could include 0.
    if (IsZeroMag(m) || !InLimits(*this, m)) return false;

    const double ra = rtl::RoundTo(w.RA / 1000000.0, -6);
    const double dc = rtl::RoundTo(w.Dec / 1000000.0, -6);
    if (!PositionOnSky(ra, dc)) return false;

    FillCommon(*this, TCatalogs::tcVXLSC3, m, CO);
    CO.RA = ra;
    CO.DC = dc;
    // The flags byte follows the 22 bytes read by ReadStarWords.
    CO.CatFlags = Rec[22];
    if (!Full) return true;
    // The names are made from the stored integers and their scale, not from the rounded degrees.
    CO.Name1 = "J" + RAName(w.RA, 1000000);
    CO.Name2 = DecName(w.Dec, 1000000);

    TCatalogMagsF& mags = CO.ExtMag.Mags;
    CO.ExtMag.Cat = TCOExtendedType::coet2MASS;
    SetMagsOfWords(w, mags);
    MissingForZero(mags);
    SetGuardedIndices(mags);
    CO.ColorIdx = ColorIndexOfBand(mags, DefCIBand());
    return true;
}

// ------------------------------------------------------------------- CMC15

TCatalogCMC15::TCatalogCMC15()
    : TAreaCatalog({"CMC15.dat", "CMC15.idx", 22, "CMC15 Files (CMC15.DAT/IDX) not found in ",
                    TPromptBox::pbWarning, true}) {}

bool TCatalogCMC15::ConvertRecord(std::span<const std::uint8_t> Rec, TChartObj& CO, bool Full) const {
    const TStarWords w = ReadStarWords(Rec);
    double m = kMissing;
    const TMagBand band = DefMagBand();
    // SZ and PZ have no word in the record, so m stays at 99.9 and goes through the limits like
    // any other magnitude.
    if (band != TMagBand::mbSZ && band != TMagBand::mbPZ) {
        std::int16_t word = 0;
        if (!PickBand(band, {w.B, w.V, w.R, w.I, w.SG, w.SR, w.SI}, word)) return false;
        m = Mag3(word);
    }
    if (!InLimits(*this, m)) return false;

    // At this scale 360 degrees is 3600000000, which fits an unsigned 32-bit word but not a signed
    // one.
    const double ra = rtl::RoundTo(w.RA / 10000000.0, -7);
    const double dc = rtl::RoundTo(w.Dec / 10000000.0, -7);
    if (!PositionOnSky(ra, dc)) return false;

    FillCommon(*this, TCatalogs::tcCMC15, m, CO);
    CO.RA = ra;
    CO.DC = dc;
    if (!Full) return true;
    CO.Name1 = RAName(w.RA, 10000000);
    CO.Name2 = DecName(w.Dec, 10000000);

    TCatalogMagsF& mags = CO.ExtMag.Mags;
    CO.ExtMag.Cat = TCOExtendedType::coet2MASS;
    SetMagsOfWords(w, mags);
    // Subtracting decimals held in binary leaves tiny remainders, so each difference is rounded
    // back to three decimals. No guard is applied, since the words are taken as they are.
    mags.BV = rtl::RoundTo(mags.B - mags.V, -3);
    mags.VR = rtl::RoundTo(mags.V - mags.R, -3);
    mags.VI = rtl::RoundTo(mags.V - mags.I, -3);
    mags.SGR = rtl::RoundTo(mags.SG - mags.SR, -3);
    mags.SRI = rtl::RoundTo(mags.SR - mags.SI, -3);
    mags.SIZ = kMissing;
    CO.ColorIdx = ColorIndexOfBand(mags, DefCIBand());
    return true;
}

// ------------------------------------------------------------------- APASS

TCatalogAPASS::TCatalogAPASS()
    : TAreaCatalog({"APASS.dat", "APASS.idx", 40, "APASS Files (APASS.DAT/IDX) not found in ",
                    TPromptBox::pbError, false}) {}

std::uint16_t TCatalogAPASS::GetArea(double RAIn, double DCIn) {
    if (!std::isfinite(RAIn) || !std::isfinite(DCIn)) return 0;
    // Counts declination down from the north pole, from 0 to -180, in strips of 2.5 degrees. RA
    // 83.6 and Dec 22 give -68, zone 27 and bin 33, hence 27 * 144 + 33 = 3921. Rounding to
    // millionths keeps binary noise from moving a star across a zone edge.
    const double dc = std::nearbyint((DCIn - 90.0) * 1000000.0) / 1000000.0;
    if (!std::isfinite(dc)) return 0;  // a Dec whose millionths overflow
    const double zone = std::fabs(std::trunc(dc / 2.5));
    const double bin = std::trunc(RAIn / 2.5);
    // Taken modulo 65536 like the 16-bit result it is, part by part before
    // the sum and the conversion, which a position far off the sky would
    // overflow (fmod of whole numbers is exact).
    const double v = std::fmod(std::fmod(zone, 65536.0) * 144 + std::fmod(bin, 65536.0), 65536.0);
    // Goes through a signed integer because a negative v cannot be converted directly to an
    // unsigned type with a defined result. RA -5 in zone 0 gives -2, which wraps to 65534.
    return static_cast<std::uint16_t>(static_cast<std::int32_t>(v));
}

bool TCatalogAPASS::ConvertRecord(std::span<const std::uint8_t> Rec, TChartObj& CO, bool Full) const {
    LEReader r(Rec);
    const std::uint32_t id = r.get<std::uint32_t>();
    const std::uint32_t raWord = r.get<std::uint32_t>();
    const std::int32_t decWord = r.get<std::int32_t>();
    std::int16_t words[7];  // B, V, R, I, SR, SG, SI, each followed by an unused word
    for (std::int16_t& w : words) {
        w = r.get<std::int16_t>();
        // Moves the reader past the unused word; without it the next magnitude would be read from
        // the wrong place.
        r.get<std::int16_t>();
    }
    const std::int16_t B = words[0], V = words[1], R = words[2], I = words[3], SR = words[4], SG = words[5],
                       SI = words[6];

    double m = kMissing;
    const TMagBand band = DefMagBand();
    if (band != TMagBand::mbSZ && band != TMagBand::mbPZ) {
        std::int16_t word = 0;
        if (!PickBand(band, {B, V, R, I, SG, SR, SI}, word)) return false;
        m = word / 1000.0;
    }
    if (IsZeroMag(m) || !InLimits(*this, m)) return false;

    const double ra = rtl::RoundTo(raWord / 1000000.0, -6);
    const double dc = rtl::RoundTo(decWord / 1000000.0, -6);
    if (!PositionOnSky(ra, dc)) return false;

    FillCommon(*this, TCatalogs::tcAPASS, m, CO);
    CO.RA = ra;
    CO.DC = dc;
    if (!Full) return true;
    CO.Name1 = std::to_string(GetArea(CO.RA, CO.DC));
    CO.Name2 = std::to_string(id);

    TCatalogMagsF& mags = CO.ExtMag.Mags;
    CO.ExtMag.Cat = TCOExtendedType::coetAPASS;
    mags.B = Mag3(B);
    mags.V = Mag3(V);
    mags.SG = Mag3(SG);
    mags.SR = Mag3(SR);
    mags.SI = Mag3(SI);
    mags.R = rtl::RoundTo(mags.SR - (mags.SG - mags.SR) * 0.1837 - 0.0971, -3);
    mags.I = kMissing;
    mags.SZ = kMissing;
    MissingForZero(mags);
    SetGuardedIndices(mags);
    CO.ColorIdx = ColorIndexOfBand(mags, DefCIBand());
    return true;
}

}  // namespace vxl
