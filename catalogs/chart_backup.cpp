// The chart backup file: the chart list as 278-byte chart-object records in
// list order, without header, count or trailer.
#include <algorithm>
#include <array>
#include <span>

#include "catalogs/chart_builder.h"
#include "foundation/chart_projections.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/streams.h"

namespace vxl {

namespace {

// Byte offsets of the record's enumerations, short texts and Booleans.
struct TTextField {
    std::size_t Offset;
    std::uint8_t Capacity;
};
constexpr std::array<TTextField, 5> kTexts{{{6, 30}, {37, 30}, {68, 4}, {73, 10}, {84, 10}}};
constexpr std::size_t kCatalogAt = 0, kMagBandAt = 5, kCIBandAt = 127, kExtCatAt = 165;
constexpr std::array<std::size_t, 2> kBooleans{146, 147};

template <typename E>
void MapOrdinal(std::uint8_t& b, E fallback) {
    if (b >= kEnumCount<E>) b = static_cast<std::uint8_t>(fallback);
}

// Makes a record read from a file safe to take as a chart object.
void SanitizeRecord(std::span<std::uint8_t, kChartObjRecordSize> rec) {
    MapOrdinal(rec[kCatalogAt], TCatalogs::tcUnknown);
    MapOrdinal(rec[kMagBandAt], TMagBand::mbUnknown);
    MapOrdinal(rec[kCIBandAt], TCIBand::cibNone);
    MapOrdinal(rec[kExtCatAt], TCOExtendedType::coetNone);
    for (const TTextField& t : kTexts)
        if (rec[t.Offset] > t.Capacity) rec[t.Offset] = t.Capacity;
    for (std::size_t at : kBooleans) rec[at] = rec[at] != 0 ? 1 : 0;
}

// A chart pixel held within the projections' limit, as in every list the
// program makes, so that sums and differences of two still fit.
std::int32_t ChartPixel(std::int32_t v) { return std::clamp(v, -ChartPixelLimit, ChartPixelLimit); }

}  // namespace

void TChartBuilder::SaveToBackup(const std::string& FN) {
    rtl::TMemoryStream out;
    std::array<std::uint8_t, kChartObjRecordSize> rec{};
    for (const auto& co : FChartList) {
        WriteChartObj(*co, rec);
        out.Write(rec.data(), std::int64_t(rec.size()));
    }
    out.SaveToFile(FN);
}

void TChartBuilder::LoadFromBackup(const std::string& FN) {
    if (!rtl::FileExists(FN)) return;
    rtl::TMemoryStream in;
    in.LoadFromFile(FN);
    ClearChartList();

    const std::size_t size = std::size_t(in.Size());
    const std::size_t whole = size / kChartObjRecordSize;
    std::array<std::uint8_t, kChartObjRecordSize> rec{};
    for (std::size_t i = 0; i < whole; ++i) {
        const unsigned char* at = in.Memory() + i * kChartObjRecordSize;
        std::copy(at, at + kChartObjRecordSize, rec.begin());
        SanitizeRecord(rec);
        TChartObj co;
        ReadChartObj(rec, co);
        co.X = ChartPixel(co.X);
        co.Y = ChartPixel(co.Y);
        AppendToChartList(co);
    }
    if (size % kChartObjRecordSize != 0)
        throw rtl::EInOutError("Read beyond end of file: the last record of \"" + FN + "\" is incomplete (" +
                               std::to_string(size % kChartObjRecordSize) + " of " +
                               std::to_string(kChartObjRecordSize) + " bytes)");
}

}  // namespace vxl
