// One area catalog (VXLSC3, CMC15 or APASS) read the way a chart reads it:
// the input gives the catalog, the chart band, the window, an index file and
// a data file. Every object charted, and every record the reader converts on
// its own, lies on the sky with finite numbers; the areas read, and those of
// a window of any values, are areas of the grid; nothing escapes as an
// exception and no object comes from bytes beyond the data file.
//
// Input: a settings byte, a window byte, the index length (16 bits, little
// endian), the index, then the data file.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_check.h"

#include "catalogs/area_readers.h"
#include "foundation/global_vars.h"

namespace {

void Check(bool ok, const char* what) { vxl::fuzz::Check(ok, "area catalog", what); }

bool Finite(double v) { return std::isfinite(v); }

void CheckObject(const vxl::TChartObj& co, const vxl::TAreaCatalog& reader)
{
    Check(Finite(co.RA) && co.RA >= 0 && co.RA < 360, "an object's RA off the circle");
    Check(Finite(co.DC) && co.DC >= -90 && co.DC <= 90, "an object's Dec off the sky");
    Check(Finite(co.Mag) && co.Mag >= reader.BrightestMag() && co.Mag <= reader.FaintestMag(),
          "an object's magnitude outside the limits");
    const vxl::TCatalogMagsF m = co.ExtMag.Mags;
    for (double v : {m.B, m.V, m.R, m.I, m.SG, m.SR, m.SI, m.SZ, m.BV, m.VR, m.VI, m.SGR, m.SRI, m.SIZ})
        Check(Finite(v), "an extended magnitude not finite");
    Check(Finite(co.ColorIdx), "a colour index not finite");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vxl;
    if (size < 4 || size > 1 << 18) return 0;
    const std::uint8_t settings = data[0], window = data[1];
    const std::size_t indexSize = std::min<std::size_t>(data[2] | (data[3] << 8), size - 4);
    const std::uint8_t* index = data + 4;
    const std::uint8_t* records = index + indexSize;
    const std::size_t recordsSize = size - 4 - indexSize;

    std::unique_ptr<TAreaCatalog> reader;
    switch (settings % 3) {
        case 0: reader = std::make_unique<TCatalogVXLSC3>(); break;
        case 1: reader = std::make_unique<TCatalogCMC15>(); break;
        default: reader = std::make_unique<TCatalogAPASS>(); break;
    }
    reader->SetDefMagBand(static_cast<TMagBand>((settings / 3) % kEnumCount<TMagBand>));
    reader->SetDefCIBand(TCIBand::cibBV);
    reader->SetNoReportErrors(true);

    const std::filesystem::path dir = fuzz::TempPath("area");
    std::filesystem::create_directories(dir);
    fuzz::WriteBytes(dir / reader->IndexFileName(), index, indexSize);
    fuzz::WriteBytes(dir / reader->DataFileName(), records, recordsSize);
    reader->SetSourceDirectory(dir.string());

    // The first bytes of the data file taken as a window of any values: its
    // areas are areas of the grid, each once; the APASS area of any position
    // is a number.
    if (recordsSize >= 5 * sizeof(double)) {
        double v[5];
        std::memcpy(v, records, sizeof v);
        const std::vector<std::uint16_t> areas = AreasOfWindow(v[0], v[1], v[2], v[3], v[4]);
        Check(areas.size() <= std::size_t(kAreaCount), "more areas than the grid");
        std::vector<bool> seen(kAreaCount + 1);
        for (std::uint16_t a : areas) {
            Check(a >= 1 && a <= kAreaCount && !seen[a], "an area of a window off the grid or listed twice");
            seen[a] = true;
        }
        (void)TCatalogAPASS::GetArea(v[0], v[1]);
    }

    // Each record on its own, as the reader converts it.
    const std::size_t recSize = reader->RecordSize();
    for (std::size_t off = 0; off + recSize <= recordsSize; off += recSize) {
        TChartObj co;
        if (reader->ConvertRecord(std::span<const std::uint8_t>(records + off, recSize), co))
            CheckObject(co, *reader);
    }

    // The windows whose areas the first index entries describe: the north
    // polar cap (areas 1 .. 144, polar projection), the cap's edge on a conic
    // chart (areas 1 .. 288), or one area of the first zone.
    ChartStarLimitOn = (window & 0x80) != 0;
    ChartStarLimitMag = 20;
    ChartStarLimitMax = window & 0x0F;
    ChartStarCount = 0;
    double raC = (window & 0x70) * 360.0 / 0x80, dcC = 90, half = 2;
    switch (window % 3) {
        case 0: break;
        case 1: dcC = 88.0; half = 1.5; break;
        default:
            dcC = 89;
            half = 0.5;
            reader->OneArea = std::uint16_t(1 + (window & 0x70) / 0x10 * 18);
            break;
    }
    const std::int32_t pixels = 1000;
    const double raMin = 0, raMax = 359.99999999;
    const double dcMin = std::max(-90.0, dcC - half), dcMax = std::min(90.0, dcC + half);
    TChartList list;
    reader->GetData(list, raC, dcC, raMin, raMax, dcMin, dcMax, pixels, pixels / 2, pixels / 2,
                    pixels / (2 * half), half);
    ChartStarLimitOn = false;

    for (std::uint16_t a : reader->AreasArray()) Check(a >= 1 && a <= kAreaCount, "an area off the grid");
    const std::size_t recordCount = recordsSize / recSize;
    Check(list.size() <= recordCount * reader->AreasArray().size(), "more objects than records read");
    for (const auto& co : list) CheckObject(*co, *reader);

    std::filesystem::remove_all(dir);
    return 0;
}
