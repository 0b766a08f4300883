// One ATLAS2 tile read the way a chart reads it, at a date the input picks
// (years before or after the catalog epoch). Every object charted, and every
// record the reader converts on its own, lies on the sky (RA within one turn
// either side of 0: the fraction keeps the sign of a star carried below
// RA 0) with finite numbers; nothing escapes as an exception; no object
// comes from a trailing partial record.
//
// Input: a settings byte, then the tile.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "tests/fuzz/fuzz_check.h"

#include "catalogs/catalog_atlas2.h"
#include "foundation/astro_naming.h"
#include "foundation/global_vars.h"

namespace {

void Check(bool ok, const char* what) { vxl::fuzz::Check(ok, "atlas2", what); }

bool Finite(double v) { return std::isfinite(v); }

void CheckObject(const vxl::TChartObj& co, const vxl::TCatalogATLAS2& reader)
{
    Check(Finite(co.RA) && std::fabs(co.RA) <= 360, "an object's RA beyond a turn");
    Check(Finite(co.DC) && co.DC >= -90 && co.DC <= 90, "an object's Dec off the sky");
    Check(Finite(co.Mag) && co.Mag >= reader.BrightestMag() && co.Mag <= reader.FaintestMag(),
          "an object's magnitude outside the limits");
    const vxl::TCatalogMagsF m = co.ExtMag.Mags;
    for (double v : {m.B, m.V, m.R, m.I, m.SG, m.SR, m.SI, m.SZ, m.BV, m.VR, m.VI, m.SGR, m.SRI, m.SIZ})
        Check(Finite(v), "an extended magnitude not finite");
    Check(co.Name2.raw().size() <= 6, "a name longer than its field");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vxl;
    if (size < 1 || size > 1 << 18) return 0;
    const std::uint8_t settings = data[0];
    const std::uint8_t* tile = data + 1;
    const std::size_t tileSize = size - 1;

    TCatalogATLAS2 reader;
    reader.SetDefMagBand(static_cast<TMagBand>(settings % kEnumCount<TMagBand>));
    reader.SetDefCIBand(TCIBand::cibSGR);
    reader.SetNoReportErrors(true);
    const double years = double(settings >> 3) * 2 - 20;  // -20 .. 42
    const double epochJD =
        (DateTimeToJD(rtl::EncodeDate(2015, 1, 1)) + DateTimeToJD(rtl::EncodeDate(2016, 1, 1))) / 2;
    reader.Clock = [&] { return epochJD + years * 365.25 - 2415018.5; };

    const std::filesystem::path dir = fuzz::TempPath("atlas2");
    std::filesystem::create_directories(dir / "000");
    fuzz::WriteBytes(dir / "000" / "010+00.rc2", tile, tileSize);
    reader.SetSourceDirectory(dir.string());

    for (std::size_t off = 0; off + kATLAS2RecordSize <= tileSize; off += kATLAS2RecordSize) {
        TChartObj co;
        if (reader.ConvertRecord(std::span<const std::uint8_t>(tile + off, kATLAS2RecordSize),
                                 reader.YearsSinceEpoch(), co))
            CheckObject(co, reader);
    }

    ChartStarLimitOn = false;
    const std::int32_t pixels = 1000;
    const double half = 1;
    TChartList list;
    reader.GetData(list, 10.5, 0.5, 9.5, 11.5, -0.5, 1.5, pixels, pixels / 2, pixels / 2, pixels / (2 * half),
                   half);
    Check(reader.AreasList().size() == 1, "the one tile not listed once");
    Check(list.size() <= tileSize / kATLAS2RecordSize, "more objects than whole records");
    for (const auto& co : list) CheckObject(*co, reader);

    std::filesystem::remove_all(dir);
    return 0;
}
