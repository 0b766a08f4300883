// One chart backup file loaded into a chart builder, then charted the way
// the program charts a list: drawn, sorted every way, searched at a pixel
// and at a place, solved, rotated, scaled and moved. A file that is not
// whole records loads the whole ones and raises EInOutError; every record
// loaded has its enumerations, texts and Booleans within their fields and
// its pixel within the charts' limit. Saved again, the list reads back as
// the same bytes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/fuzz/fuzz_check.h"
#include "tests/platform/ui_test_support.h"

#include "catalogs/chart_builder.h"
#include "foundation/chart_projections.h"
#include "platform/rtl/exceptions.h"
#include "platform/ui/bitmap.h"

namespace {

void Check(bool ok, const char* what) { vxl::fuzz::Check(ok, "chart backup", what); }

std::string TempName(const char* what)
{
    return vxl::fuzz::TempPath("backup", std::string("_") + what + ".bak").string();
}

std::string Bytes(const std::string& fn)
{
    std::ifstream in(fn, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WithinFields(const vxl::TChartObj& co)
{
    using namespace vxl;
    const std::int32_t lim = ChartPixelLimit;
    return Ord(co.Catalog) < kEnumCount<TCatalogs> && Ord(co.MagBand) < kEnumCount<TMagBand> &&
           Ord(co.CIBand) < kEnumCount<TCIBand> && Ord(co.ExtMag.Cat) < kEnumCount<TCOExtendedType> &&
           co.Name1.length() <= 30 && co.Name2.length() <= 30 && co.Messier.length() <= 4 &&
           co.DSOType.length() <= 10 && co.Con.length() <= 10 && -lim <= co.X && co.X <= lim && -lim <= co.Y &&
           co.Y <= lim;
}

bool PixelsWithinLimit(const vxl::TChartBuilder& b)
{
    for (const auto& co : b.ChartList())
        if (std::abs(co->X) > vxl::ChartPixelLimit || std::abs(co->Y) > vxl::ChartPixelLimit) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vxl;
    if (size > 64 * kChartObjRecordSize) return 0;
    ui::testing::TestApp();
    const std::string fn = TempName("in"), again = TempName("again");
    fuzz::WriteBytes(fn, data, size);

    ui::TOwned<TChartBuilder> b = ui::MakeOwned<TChartBuilder>(nullptr, 0.0);
    b->SetPixelsPerSide(200);
    b->SetDegreesPerSide(1);
    b->SetMidX(100);
    b->SetMidY(100);
    bool raised = false;
    try {
        b->LoadFromBackup(fn);
    } catch (const rtl::EInOutError&) {
        raised = true;
    }
    Check(raised == (size % kChartObjRecordSize != 0), "a cut record not reported, or a whole file refused");
    Check(b->ChartList().size() == size / kChartObjRecordSize, "not every whole record loaded");
    for (const auto& co : b->ChartList()) Check(WithinFields(*co), "a record loaded beyond its fields");

    // Saved, loaded and saved again: the same bytes.
    b->SaveToBackup(again);
    const std::string first = Bytes(again);
    Check(first.size() == b->ChartList().size() * kChartObjRecordSize, "a saved list of another length");
    b->LoadFromBackup(again);
    b->SaveToBackup(again);
    Check(Bytes(again) == first, "a saved list reads back differently");

    ui::TBitmap bmp;
    bmp.SetSize(200, 200);
    b->DrawChartOn(bmp, true);
    for (TSortMethod m : {TSortMethod::smBrightestFirst, TSortMethod::smXY, TSortMethod::smPriorityBrightestFirst,
                          TSortMethod::smPriorityBrightestLast}) {
        b->Sort(m);
        const auto& list = b->ChartList();
        for (std::size_t i = 1; i < list.size(); ++i)
            Check(!ChartObjectBefore(m, *list[i], *list[i - 1]), "a list sorted out of order");
    }
    TChartObj node;
    b->GetNodeAtXY(100, 100, node);
    b->GetChartObjectsAtXY(100, 100, 50);
    if (b->GetChartPlateConstants(10, 20)) b->GetObjectsAtRADec(10, 20, {}, 3600);
    b->RotateChart(100, 100, 0.3);
    b->SetTranslateX(-7);
    b->TranslateChart();
    b->ScaleChart(1.5, 2);
    Check(PixelsWithinLimit(*b), "a pixel moved beyond the charts' limit");
    b->DrawChartOn(bmp, false);

    std::filesystem::remove(fn);
    std::filesystem::remove(again);
    return 0;
}
