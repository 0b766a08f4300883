#pragma once
// TCorvaneSessionComps: the comparison-star set of one photometry session:
// the catalog, filter and bands the session was measured in, the aperture of
// the comparison stars and the stars themselves.
//
// It loads the set from the session table ("phsess") and the comparison-star
// table ("phsesscomps") of the photometry database, writes it back to the
// comparison-star table, renders it as INI text (section "COMPSTARS" and one
// "COMP-<number>" section per star), and converts one star's catalog
// definition between its float form and its scaled-integer form.
//
// While DryRunMode is on, the writers cancel every row instead of posting it
// and delete none of the rows already stored.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/types_chart.h"
#include "foundation/types_session.h"

namespace vxl {

namespace db {
class TTable;
}

class TCorvaneSessionComps {
public:
    // An empty set: MagFactor 1000, PosFactor 10000000, StdFilters true,
    // record size 125, header size 4, C1Idx 0.
    TCorvaneSessionComps();
    ~TCorvaneSessionComps();
    TCorvaneSessionComps(const TCorvaneSessionComps&) = delete;
    TCorvaneSessionComps& operator=(const TCorvaneSessionComps&) = delete;

    // Index of comp 1 in Comps (-1 while a load finds none yet).
    std::int32_t C1Idx() const { return FC1Idx; }
    void SetC1Idx(std::int32_t v) { FC1Idx = v; }
    // Scale of magnitudes and positions in the integer form.
    std::int32_t MagFactor() const { return FMagFactor; }
    void SetMagFactor(std::int32_t v) { FMagFactor = v; }
    std::int32_t PosFactor() const { return FPosFactor; }
    void SetPosFactor(std::int32_t v) { FPosFactor = v; }
    std::uint16_t NumComps() const { return FNumComps; }
    void SetNumComps(std::uint16_t v) { FNumComps = v; }
    bool StdFilters() const { return FStdFilters; }
    void SetStdFilters(bool v) { FStdFilters = v; }

    std::string Catalog;
    TApertureDefinition CompAperture;
    std::string CIBand;
    std::vector<TCorvaneCompStar> Comps;
    std::string Filter;
    std::string MagBand;

    // Empties Comps and CIBand and sets NumComps to 0; Catalog, Filter,
    // MagBand, C1Idx and the aperture stay.
    void Clear();

    // Loads the stars of session SN: tblComps is restricted to SN on its
    // current index (the restriction is lifted again in every case), the
    // set's catalog, filter and bands come from the current row of tblSess.
    // Each star's magnitude is replaced by its catalog magnitude in the
    // set's band when that is below 90. When no row is comp 1 the first
    // star becomes comp 1; every star gets its offsets from comp 1. Without
    // rows the result is empty and Comps stays as it was. Database errors
    // pass to the caller.
    std::vector<TCorvaneCompStar> CompsFromTable(std::int64_t SN, db::TTable& tblSess, db::TTable& tblComps);

    // Replaces the stored stars of session SN by Comps, numbered 1, 2, ...
    // (Comps is renumbered too). The tables are switched to the indexes IdxS
    // and IdxC when they use others; the set's catalog, filter and bands are
    // first read from the current row of tblSess. False when Comps is empty,
    // when tblSess has no row SN, or when a row could not be written: then
    // "Error updating comps table" is shown and the rows posted before stay.
    // tblComps is left restricted to SN.
    bool CompsToTable(std::int64_t SN, std::string_view IdxS, std::string_view IdxC, db::TTable& tblSess,
                      db::TTable& tblComps);

    // The same for the stars CompsA of session ID, without the session
    // table; CompsA is renumbered, the set is not touched. A failing row
    // shows "Error adding to comps table".
    bool CompsToTableEx(std::vector<TCorvaneCompStar>& CompsA, std::int64_t ID, std::string_view IdxName,
                        db::TTable& TblC);

    // The set as INI text, lines ending in CR LF, no line break after the
    // last; "" when Comps is empty.
    std::string CompsToText() const;

    // Swaps two stars when both indexes are valid.
    void ExchangeComps(std::int32_t Idx, std::int32_t Jdx);

    // Scaled integers to floats (positions to 7 and magnitudes to 3
    // decimals with the default scales). The missing-value code stands for
    // 99.9.
    TCorvaneCSDefFloat CSDefToFloat(const TCorvaneCSDefInteger& CI) const;
    // Floats to scaled integers. A magnitude or colour index whose scaled
    // value does not fit below the missing-value code in 16 bits (99.9 with
    // a scale of 1000), or that is not a number, gives that code; positions
    // are held to their field's range.
    TCorvaneCSDefInteger CSDefToInteger(const TCorvaneCSDefFloat& CF) const;

private:
    bool WriteComps(std::vector<TCorvaneCompStar>& stars, std::int64_t id, db::TTable& table,
                    const char* errorText);

    std::int32_t FC1Idx = 0;
    std::int32_t FMagFactor = 1000;
    std::uint16_t FNumComps = 0;
    std::int32_t FPosFactor = 10000000;
    // Header and record sizes of the fixed-size record form of a set, which
    // nothing here reads or writes.
    [[maybe_unused]] std::uint16_t FSizeCompHdr = 4;
    [[maybe_unused]] std::uint16_t FSizeCompRec = 125;
    bool FStdFilters = true;
};

}  // namespace vxl
