#pragma once
// The area-indexed readers of the VXLSC3, CMC15 and APASS catalogs (files
// "VXLSC3.dat"/"VXLSC3.idx", "CMC15.dat"/"CMC15.idx", "APASS.dat"/
// "APASS.idx"). They differ only in their record and how it becomes a chart
// object; see TAreaCatalog for the files and the reading.
#include <cstdint>
#include <span>

#include "catalogs/area_catalog.h"

namespace vxl {

// VXLSC3 record, 23 bytes: RA and Dec in degrees * 1000000 (unsigned,
// signed 32-bit), B, V, R, I, SR, SG, SI * 1000 (signed 16-bit; 0 = no
// value), a flags byte. Bands SZ, PZ, PW and the Gaia bands give no chart
// magnitude; a missing one skips the star.
class TCatalogVXLSC3 : public TAreaCatalog {
public:
    TCatalogVXLSC3();
    using TAreaCatalog::ConvertRecord;

protected:
    bool ConvertRecord(std::span<const std::uint8_t> Rec, TChartObj& CO, bool Full) const override;
};

// CMC15 record, 22 bytes: as VXLSC3 without the flags byte, RA and Dec in
// degrees * 10000000. Magnitude words are taken as they are (0 is a
// magnitude); SZ and PZ chart every star at 99.9.
class TCatalogCMC15 : public TAreaCatalog {
public:
    TCatalogCMC15();
    using TAreaCatalog::ConvertRecord;

protected:
    bool ConvertRecord(std::span<const std::uint8_t> Rec, TChartObj& CO, bool Full) const override;
};

// APASS record, 40 bytes: a 32-bit star identifier, RA and Dec as VXLSC3,
// then B, V, R, I, SR, SG, SI * 1000 each followed by a 16-bit word not read.
// R of the extended magnitudes is derived from the Sloan ones.
class TCatalogAPASS : public TAreaCatalog {
public:
    TCatalogAPASS();
    using TAreaCatalog::ConvertRecord;

    // Zone * 144 + bin of a position, counted from 0 (one less than the area
    // number of the index), as a 16-bit value: the APASS star's Name1.
    static std::uint16_t GetArea(double RAIn, double DCIn);

protected:
    bool ConvertRecord(std::span<const std::uint8_t> Rec, TChartObj& CO, bool Full) const override;
};

}  // namespace vxl
