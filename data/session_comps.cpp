/*
 * Moves a session's comparison stars between database rows, memory and INI text, and converts one
 * star's definition between floats and scaled integers. A load reads the rows of one session,
 * prefers the catalog magnitude of the session's band, settles which star is comp 1 and derives
 * the other stars' offsets from it, then keeps a copy in Comps. Both public writers select the
 * index first and then hand over to WriteComps, which replaces the rows. Small helpers at the top
 * hold the rounding and missing-value rules.
 */
#include "data/session_comps.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <limits>

#include "data/session_services.h"
#include "foundation/astro_naming.h"
#include "foundation/global_vars.h"
#include "foundation/number_text.h"
#include "platform/db/table.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/text.h"

namespace vxl {

namespace {

// RoundTo takes a power of ten, hence the minus sign: 4 decimals become -4.
double Rounded(double x, int decimals) { return rtl::RoundTo(x, -decimals); }

// The catalog magnitude of the session's band: B .. SZ their own, the
// photometric PG .. PZ those of SG .. SZ. False for any other band.
bool BandMagnitude(const TCatalogMagsF& mags, TMagBand band, double& value) {
    // On false, value is left unchanged, so the caller must test the result before using it.
    switch (band) {
    case TMagBand::mbB: value = mags.B; return true;
    case TMagBand::mbV: value = mags.V; return true;
    case TMagBand::mbR: value = mags.R; return true;
    case TMagBand::mbI: value = mags.I; return true;
    case TMagBand::mbSG:
    case TMagBand::mbPG: value = mags.SG; return true;
    case TMagBand::mbSR:
    case TMagBand::mbPR: value = mags.SR; return true;
    case TMagBand::mbSI:
    case TMagBand::mbPI: value = mags.SI; return true;
    case TMagBand::mbSZ:
    case TMagBand::mbPZ: value = mags.SZ; return true;
    default: return false;
    }
}

// Digits of a power-of-ten scale: -3 for 1000. A scale below 1 has none.
int ScaleDigits(std::int32_t factor) {
    if (factor < 1) return 0;
    // The logarithm is rounded because log10 may come out a hair off a whole number; 10000000
    // gives -7.
    return -static_cast<int>(rtl::Round(std::log10(static_cast<double>(factor))));
}

// Codes one magnitude in 16 bits. With a scale of 1000, 12.3456 becomes 12345.6 and is stored as
// 12346, while 99.9 becomes 99900, does not fit and gives the missing-value code.
std::int16_t ScaledMagnitude(double value, std::int32_t factor) {
    if (factor < 1 || !std::isfinite(value)) return kMissingMagCode;
    const double v = std::nearbyint(value * factor);
    // The test is written in the negative so that anything not provably in range takes the missing
    // code. The upper bound is exclusive, since a real magnitude equal to the code would read back
    // as missing.
    if (!(v >= -32768.0 && v < kMissingMagCode)) return kMissingMagCode;
    return static_cast<std::int16_t>(v);
}

// Reverses ScaledMagnitude: 12346 with a scale of 1000 gives 12.346. Rounding to the digits of the
// scale removes the noise of the binary division.
double UnscaledMagnitude(std::int16_t value, std::int32_t factor) {
    if (factor < 1 || value == kMissingMagCode) return kMissingMag;
    return rtl::RoundTo(static_cast<double>(value) / factor, ScaleDigits(factor));
}

// Holds the scaled value to the range of Int, because converting an out-of-range double to an
// integer is undefined. With a scale of 10000000, 360 degrees becomes 3600000000, which fits 32
// unsigned bits but not 32 signed ones; -90 becomes -900000000 and needs the signed form.
template <typename Int>
Int ScaledPosition(double value, std::int32_t factor) {
    const double v = std::nearbyint(value * factor);
    // Only a NaN differs from itself. It must be caught before clamp, which cannot order it.
    if (!(v == v)) return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
    return static_cast<Int>(std::clamp(v, lo, hi));
}

double UnscaledPosition(double value, std::int32_t factor) {
    if (factor < 1) return 0;
    return rtl::RoundTo(value / factor, ScaleDigits(factor));
}

std::string YesNo(bool value) { return BoolToText(value, true, false, BoolTextKind::btkYesNo); }

std::string Fmt(std::string_view mask, double value) {
    return rtl::FormatFloat(mask, value, ProgramFormatSettings);
}

// Lifts a table's key range when the scope ends, also on an error.
class TRangeGuard {
public:
    // The guard only lifts a range; the caller sets it beforehand. It keeps a reference, so the
    // table must outlive it.
    explicit TRangeGuard(db::TTable& table) : table_(table) {}
    ~TRangeGuard() {
        // An exception leaving a destructor would end the program, so a failing CancelRange is
        // swallowed here.
        try {
            table_.CancelRange();
        } catch (...) {
        }
    }
    TRangeGuard(const TRangeGuard&) = delete;
    TRangeGuard& operator=(const TRangeGuard&) = delete;

private:
    db::TTable& table_;
};

// Caps the count instead of letting it wrap: 70000 gives 65535, not 4464.
std::uint16_t Count16(std::size_t n) {
    return static_cast<std::uint16_t>(std::min<std::size_t>(n, std::numeric_limits<std::uint16_t>::max()));
}

}  // namespace

TCorvaneSessionComps::TCorvaneSessionComps() { Clear(); }

TCorvaneSessionComps::~TCorvaneSessionComps() { Clear(); }

void TCorvaneSessionComps::Clear() {
    Comps.clear();
    FNumComps = 0;
    CIBand.clear();
}

// Works in two passes, because comp 1 may come after other stars and the offsets of all stars
// depend on its position. The first pass builds the records and notes comp 1; the second fills in
// the offsets.
std::vector<TCorvaneCompStar> TCorvaneSessionComps::CompsFromTable(std::int64_t SN, db::TTable& tblSess,
                                                                   db::TTable& tblComps) {
    std::vector<TCorvaneCompStar> result;
    FNumComps = 0;
    tblComps.SetRange({db::TValue(SN)}, {db::TValue(SN)});
    TRangeGuard range(tblComps);

    // -1 marks "none found yet"; 0 would be a valid index.
    FC1Idx = -1;
    tblComps.Last();
    tblComps.First();
    const int rows = tblComps.RecordCount();
    // A negative row count is taken as 0, since the cast to an unsigned size would turn it into a
    // huge number.
    FNumComps = Count16(static_cast<std::size_t>(std::max(rows, 0)));

    Catalog = tblSess.FieldByName("Catalog").AsString();
    Filter = tblSess.FieldByName("Filter").AsString();
    MagBand = tblSess.FieldByName("MagBand").AsString();
    CIBand = tblSess.FieldByName("CIBand").AsString();

    // The band is the same for the whole session, so its name is looked up once before the loop.
    const TMagBand band = MagBandFromName(MagBand);
    TCorvaneCompStar comp1;
    result.reserve(static_cast<std::size_t>(std::max(rows, 0)));
    auto num = [&](const char* name) { return tblComps.FieldByName(name).AsFloat(); };
    while (!tblComps.Eof()) {
        TCorvaneCompStar s;
        s.ObsSession = static_cast<std::uint32_t>(SN);
        s.Number = static_cast<std::uint16_t>(tblComps.FieldByName("Number").AsInteger());
        s.Use = tblComps.FieldByName("Use").AsBoolean();
        s.Name = tblComps.FieldByName("Name").AsString();
        s.Catalog = Catalog;
        s.Filter = Filter;
        s.MagBand = MagBand;
        s.CIBand = CIBand;
        s.RA = Rounded(num("RA"), 7);
        s.DC = Rounded(num("DC"), 7);
        s.Mag = Rounded(num("Mag"), 4);
        s.CI = Rounded(num("CI"), 4);
        s.Show = tblComps.FieldByName("Show").AsBoolean();
        s.IsSolar = tblComps.FieldByName("IsSolar").AsBoolean();
        s.IsComp1 = tblComps.FieldByName("IsComp1").AsBoolean();
        s.Flag = static_cast<std::uint16_t>(tblComps.FieldByName("Flag").AsInteger());
        s.X = Rounded(num("Image1X"), 4);
        s.Y = Rounded(num("Image1Y"), 4);

        // The catalog block starts as a copy of the row's own values; its magnitude may still be
        // replaced below, once the band magnitudes are read.
        s.CatData.CatName = s.Name;
        s.CatData.CatRA = s.RA;
        s.CatData.CatDC = s.DC;
        s.CatData.CatMag = s.Mag;
        s.CatData.CatCI = s.CI;
        TCatalogMagsF& m = s.CatData.CatMags;
        m.B = Rounded(num("BMag"), 4);
        m.V = Rounded(num("VMag"), 4);
        m.R = Rounded(num("RMag"), 4);
        m.I = Rounded(num("IMag"), 4);
        m.SG = Rounded(num("SGMag"), 4);
        m.SR = Rounded(num("SRMag"), 4);
        m.SI = Rounded(num("SIMag"), 4);
        m.SZ = Rounded(num("SZMag"), 4);
        m.BV = Rounded(num("BVMag"), 4);
        m.VR = Rounded(num("VRMag"), 4);
        m.VI = Rounded(num("VIMag"), 4);
        m.SGR = Rounded(num("SGRMag"), 4);
        m.SRI = Rounded(num("SRIMag"), 4);
        m.SIZ = Rounded(num("SIZMag"), 4);

        s.C1Data.C1Name = s.Name;
        s.C1Data.C1RA = s.RA;
        s.C1Data.C1DC = s.DC;
        s.C1Data.C1X = s.X;
        s.C1Data.C1Y = s.Y;

        double bandMag = 0;
        // Values of 90 and above count as missing, as 99.9 does. For band mbPR with SR 12.31 the
        // star gets 12.31; with SR 99.9 it keeps the magnitude from the Mag column.
        if (BandMagnitude(m, band, bandMag) && bandMag < 90.0) {
            s.Mag = bandMag;
            s.CatData.CatMag = bandMag;
        }

        if (s.IsComp1) {
            // The size before push_back is the index this star is about to get. If several rows
            // are flagged, the last one supplies the reference position.
            FC1Idx = static_cast<std::int32_t>(result.size());
            comp1 = s;
        }
        result.push_back(s);
        tblComps.Next();
    }

    // Comps is left alone here, but Catalog, Filter and both bands already hold the values of the
    // new session, and FC1Idx is -1.
    if (result.empty()) return result;

    // No row was flagged, so the first star takes the role in the result too, not just in the
    // index; the loop below tests the flag.
    if (FC1Idx < 0) {
        FC1Idx = 0;
        result[0].IsComp1 = true;
        comp1 = result[0];
    }
    for (TCorvaneCompStar& s : result) {
        if (s.IsComp1) {
            s.C1Data.C1XOffset = 0;
            s.C1Data.C1YOffset = 0;
            s.LastObs.C1OffX = 0;
            s.LastObs.C1OffY = 0;
        } else {
            // Offsets point from the star to comp 1: with comp 1 at X 500 and the star at 420, dx
            // is 80, and adding it to the star's X leads back to comp 1.
            const double dx = comp1.X - s.X;
            const double dy = comp1.Y - s.Y;
            s.C1Data.C1XOffset = dx;
            s.C1Data.C1YOffset = dy;
            s.LastObs.C1OffX = dx;
            s.LastObs.C1OffY = dy;
        }
    }
    Comps = result;
    return result;
}

// Shared end of both public writers. The caller must have set the index already, because the key
// range below applies to the active one. Each row is posted by itself, so a failure midway leaves
// the rows before it stored and the old ones deleted.
bool TCorvaneSessionComps::WriteComps(std::vector<TCorvaneCompStar>& stars, std::int64_t id,
                                      db::TTable& table, const char* errorText) {
    table.SetRange({db::TValue(id)}, {db::TValue(id)});
    table.First();
    // A dry run changes nothing stored: the old rows stay.
    if (!DryRunMode) {
        // Each deletion shrinks the range, so the loop returns to its first row until none is
        // left. Only rows with this id are in reach.
        while (!table.IsEmpty()) {
            table.First();
            table.Delete();
        }
    }

    for (std::size_t i = 0; i < stars.size(); ++i) {
        TCorvaneCompStar& s = stars[i];
        // Numbers follow the vector order and are written back into the caller's stars, also in a
        // dry run. After a failing row the stars behind it keep their earlier numbers.
        s.Number = static_cast<std::uint16_t>(i + 1);
        try {
            table.Append();
            auto set = [&](const char* name, double v, int decimals) {
                table.FieldByName(name).SetAsFloat(Rounded(v, decimals));
            };
            // The stored Mag and CI columns are taken from the catalog block, as these magnitudes
            // are, and not from the star's own Mag and CI.
            const TCatalogMagsF& m = s.CatData.CatMags;
            table.FieldByName("ID").SetAsInteger(id);
            table.FieldByName("Use").SetAsBoolean(s.Use);
            table.FieldByName("Number").SetAsInteger(s.Number);
            table.FieldByName("Name").SetAsString(s.Name.str());
            set("RA", s.RA, 7);
            set("DC", s.DC, 7);
            set("Mag", s.CatData.CatMag, 4);
            set("CI", s.CatData.CatCI, 4);
            table.FieldByName("Show").SetAsBoolean(s.Use);
            table.FieldByName("IsSolar").SetAsBoolean(s.IsSolar);
            table.FieldByName("IsComp1").SetAsBoolean(s.IsComp1);
            set("BMag", m.B, 4);
            set("VMag", m.V, 4);
            set("RMag", m.R, 4);
            set("IMag", m.I, 4);
            set("SGMag", m.SG, 4);
            set("SRMag", m.SR, 4);
            set("SIMag", m.SI, 4);
            set("SZMag", m.SZ, 4);
            set("BVMag", m.BV, 4);
            set("VRMag", m.VR, 4);
            set("VIMag", m.VI, 4);
            set("SGRMag", m.SGR, 4);
            set("SRIMag", m.SRI, 4);
            set("SIZMag", m.SIZ, 4);
            table.FieldByName("Flag").SetAsInteger(s.Flag);
            set("Image1X", s.X, 4);
            set("Image1Y", s.Y, 4);
            // A dry run still fills every field, so errors raised while setting them show up, and
            // then drops the new row.
            if (DryRunMode)
                table.Cancel();
            else
                table.Post();
        } catch (const std::exception&) {
            // Discards the half-filled row, so that the table does not stay in insert state.
            table.Cancel();
            ShowSessionMessage(errorText);
            return false;
        }
    }
    return true;
}

bool TCorvaneSessionComps::CompsToTable(std::int64_t SN, std::string_view IdxS, std::string_view IdxC,
                                        db::TTable& tblSess, db::TTable& tblComps) {
    // An empty set returns before anything is deleted, so this method cannot be used to clear a
    // session's stored stars.
    if (Comps.empty()) return false;
    FNumComps = Count16(Comps.size());
    Catalog = tblSess.FieldByName("Catalog").AsString();
    Filter = tblSess.FieldByName("Filter").AsString();
    MagBand = tblSess.FieldByName("MagBand").AsString();
    CIBand = tblSess.FieldByName("CIBand").AsString();

    // Names are compared without regard to case, and the index is only set when it differs. This
    // must come before WriteComps sets its range.
    if (!rtl::SameText(tblComps.IndexName(), IdxC)) tblComps.SetIndexName(std::string(IdxC));
    if (!rtl::SameText(tblSess.IndexName(), IdxS)) tblSess.SetIndexName(std::string(IdxS));
    // Checked before WriteComps deletes or adds anything, so no stars are stored for a session
    // without a row.
    if (!tblSess.FindKey({db::TValue(SN)})) return false;
    return WriteComps(Comps, SN, tblComps, "Error updating comps table");
}

bool TCorvaneSessionComps::CompsToTableEx(std::vector<TCorvaneCompStar>& CompsA, std::int64_t ID,
                                          std::string_view IdxName, db::TTable& TblC) {
    if (CompsA.empty()) return false;
    if (!rtl::SameText(TblC.IndexName(), IdxName)) TblC.SetIndexName(std::string(IdxName));
    return WriteComps(CompsA, ID, TblC, "Error adding to comps table");
}

std::string TCorvaneSessionComps::CompsToText() const {
    if (Comps.empty()) return {};
    std::vector<std::string> lines;
    lines.push_back("[COMPSTARS]");
    // The id comes from the first star, not from a field of the set.
    lines.push_back("ID=" + std::to_string(Comps.front().ObsSession));
    lines.push_back("NumComps=" + std::to_string(Comps.size()));
    lines.push_back("Catalog=" + Catalog);
    lines.push_back("Filter=" + Filter);
    lines.push_back("MagBand=" + MagBand);
    lines.push_back("CIBand=" + CIBand);
    for (std::size_t i = 0; i < Comps.size(); ++i) {
        const TCorvaneCompStar& s = Comps[i];
        const TCatalogMagsF& m = s.CatData.CatMags;
        // Separates the star sections by a blank line; the first one follows the CIBand line
        // directly.
        if (i > 0) lines.emplace_back();
        // The section name uses the star's stored number, not its position, so after ExchangeComps
        // the numbers may appear out of order.
        lines.push_back("[COMP-" + std::to_string(s.Number) + "]");
        lines.push_back("Use=" + YesNo(s.Use));
        lines.push_back("Name=" + s.Name.str());
        lines.push_back("RA=" + Fmt("##0.000000", s.RA));
        // The mask has a section for each sign, so positive declinations carry a plus: 12.5 gives
        // +12.500000.
        lines.push_back("DC=" + Fmt("+#0.000000;-#0.000000", s.DC));
        lines.push_back("Mag=" + Fmt("##0.0000", s.CatData.CatMag));
        lines.push_back("CI=" + Fmt("#0.0000", s.CatData.CatCI));
        lines.push_back("Show=" + YesNo(s.Use));
        lines.push_back("IsSolar=" + YesNo(s.IsSolar));
        lines.push_back("IsComp1=" + YesNo(s.IsComp1));
        // Copies: the packed record's fields may not be bound by reference.
        const double values[] = {m.B, m.V, m.R, m.I, m.SG, m.SR, m.SI, m.SZ, m.BV, m.VR, m.VI, m.SGR, m.SRI, m.SIZ};
        const char* const keys[] = {"BMag=",  "VMag=",  "RMag=",  "IMag=",   "SGMag=",   "SRMag=",   "SIMag=",
                                    "SZMag=", "BVMag=", "VRMag=", "VIMag=", "SGRMag=", "SRIBMag=", "SIZMag="};
        // Values and keys are paired by position, so both arrays must keep the same order and
        // length.
        for (std::size_t k = 0; k < std::size(keys); ++k) lines.push_back(keys[k] + Fmt("#0.0000", values[k]));
        lines.push_back("Flag=" + std::to_string(s.Flag));
        lines.push_back("Image1X=" + Fmt("###0.0000", s.X));
        lines.push_back("Image1Y=" + Fmt("###0.0000", s.Y));
    }
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += "\r\n";
        text += lines[i];
    }
    return text;
}

// The stars move with their Number; the next CompsToTable numbers them anew by position.
void TCorvaneSessionComps::ExchangeComps(std::int32_t Idx, std::int32_t Jdx) {
    const auto n = static_cast<std::int64_t>(Comps.size());
    if (Idx < 0 || Jdx < 0 || Idx >= n || Jdx >= n) return;
    std::swap(Comps[static_cast<std::size_t>(Idx)], Comps[static_cast<std::size_t>(Jdx)]);
}

// The factors must be those the integers were made with. With the default position scale, an RA of
// 1234567890 gives 123.456789.
TCorvaneCSDefFloat TCorvaneSessionComps::CSDefToFloat(const TCorvaneCSDefInteger& CI) const {
    TCorvaneCSDefFloat f;
    f.CatName.assignRaw(CI.Name.raw());
    f.CatRA = UnscaledPosition(static_cast<double>(CI.RA), FPosFactor);
    f.CatDC = UnscaledPosition(static_cast<double>(CI.DC), FPosFactor);
    f.CatMag = UnscaledMagnitude(CI.Mag, FMagFactor);
    f.CatCI = UnscaledMagnitude(CI.CI, FMagFactor);
    f.CatMagBand.assignRaw(CI.MagBand.raw());
    f.CatCIBand.assignRaw(CI.CIBand.raw());
    f.CatCatalog.assignRaw(CI.Catalog.raw());
    f.CatMags = CatalogMagsToFloat(CI.CatMags, FMagFactor);
    return f;
}

// Applies the same two factors as CSDefToFloat, so a round trip loses only what lies beyond the
// digits of the scale.
TCorvaneCSDefInteger TCorvaneSessionComps::CSDefToInteger(const TCorvaneCSDefFloat& CF) const {
    TCorvaneCSDefInteger r;
    r.Name.assignRaw(CF.CatName.raw());
    r.RA = ScaledPosition<std::uint32_t>(CF.CatRA, FPosFactor);
    r.DC = ScaledPosition<std::int32_t>(CF.CatDC, FPosFactor);
    r.Mag = ScaledMagnitude(CF.CatMag, FMagFactor);
    r.CI = ScaledMagnitude(CF.CatCI, FMagFactor);
    r.MagBand.assignRaw(CF.CatMagBand.raw());
    r.CIBand.assignRaw(CF.CatCIBand.raw());
    r.Catalog.assignRaw(CF.CatCatalog.raw());
    r.CatMags = CatalogMagsToInteger(CF.CatMags, FMagFactor);
    return r;
}

}  // namespace vxl
