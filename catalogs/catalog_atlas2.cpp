/*
 * Turns a sky window into chart objects. GetData first has the window resolved to a list of tile
 * files that exist, then reads those tiles in blocks, decodes each record and hands the accepted
 * stars on to the chart list. The years of proper motion are worked out once per call, so its
 * stars share one date. The folder listings live only while the tile list is built, whereas the
 * read buffer is kept between calls.
 */
#include "catalogs/catalog_atlas2.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "catalogs/area_catalog.h"
#include "catalogs/catalog_files.h"
#include "foundation/astro_naming.h"
#include "foundation/byte_order.h"
#include "foundation/message_dialogs.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/text.h"

namespace vxl {

namespace {

constexpr double kMotionUnit = 360000000.0;  // 0.01 milliarcsecond in degrees
// 2048 records of 47 bytes make a block of 96256 bytes, which bounds the buffer whatever the size
// of a tile.
constexpr std::size_t kTileRecordsPerRead = 2048;

// Magnitudes are stored in thousandths: 12345 becomes 12.345. The rounding keeps the result at
// three decimals.
double Mag3(std::int16_t word) { return rtl::RoundTo(word / 1000.0, -3); }

double EpochJD() {
    return (DateTimeToJD(rtl::EncodeDate(2015, 1, 1)) + DateTimeToJD(rtl::EncodeDate(2016, 1, 1))) / 2.0;
}

// The last row is 89, so a bound at Dec +90 (floor 90) falls in the row holding 89 to 90.
int ClampRow(double floorValue) { return int(std::clamp(floorValue, -90.0, 89.0)); }
// RA 360 goes to column 359, not to a column 360 that the tile scheme lacks.
int ClampColumn(double v) { return int(std::clamp(std::trunc(v), 0.0, 359.0)); }

}  // namespace

TCatalogATLAS2::TCatalogATLAS2() : Clock([] { return rtl::Now(); }) {}

// Integer division finds the band: 123 / 15 is 8, times 15 gives folder 120. The sign is printed
// apart from the row's absolute value, so row 0 reads +00 and row -5 reads -05.
std::string TCatalogATLAS2::TilePath(int Column, int Row) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%03d/%03d%c%02d.rc2", (Column / 15) * 15, Column, Row < 0 ? '-' : '+',
                  Row < 0 ? -Row : Row);
    return buf;
}

// Relies on FListedRoot being set and FListing being emptied by FillAreasList beforehand;
// otherwise it would answer from another folder's listing.
std::string TCatalogATLAS2::GetTilePath(double Column, double Row) {
    const std::string rel = TilePath(int(std::trunc(Column)), int(std::trunc(Row)));
    const std::size_t slash = rel.find('/');
    const std::string band = rel.substr(0, slash);
    auto it = FListing.find(band);
    if (it == FListing.end()) {
        TBandFolder folder;
        for (const rtl::TFileEntry& e : rtl::FindEntries(FListedRoot, "*"))
            if (e.IsDirectory && rtl::LowerCase(e.Name) == band) {
                folder.Path = FListedRoot + e.Name + "/";
                break;
            }
        if (!folder.Path.empty())
            for (const std::string& f : rtl::FindFiles(folder.Path, "*")) folder.Files.emplace(rtl::LowerCase(f), f);
        // A band without a folder is stored too, with an empty file map, so its other tiles are
        // answered without searching the root again.
        it = FListing.emplace(band, std::move(folder)).first;
    }
    const auto file = it->second.Files.find(rtl::LowerCase(rel.substr(slash + 1)));
    return file == it->second.Files.end() ? std::string() : it->second.Path + file->second;
}

void TCatalogATLAS2::FillAreasList(double /*RACenter*/, double DCCenter, double RAMax, double RAMin,
                                   double DCMax, double DCMin, double HalfWidth) {
    FAreasList.clear();
    if (!std::isfinite(DCMin) || !std::isfinite(DCMax)) return;
    // Row d holds Dec d .. d + 1, so a bound's row is its floor.
    const int top = ClampRow(std::floor(DCMax));
    const int bottom = ClampRow(std::floor(DCMin));

    FListing.clear();
    FListedRoot = rtl::IncludeTrailingPathDelimiter(rtl::ResolvePathCase(SourceDirectory().empty() ? "." : SourceDirectory()));
    auto add = [&](int column, int row) {
        std::string path = GetTilePath(column, row);
        if (!path.empty()) FAreasList.push_back(std::move(path));
    };
    auto addColumns = [&](int first, int last) {
        for (int row = top; row >= bottom; --row)
            for (int column = first; column <= last; ++column) add(column, row);
    };

    // Close to a pole, RA bounds do not limit the window usefully, so all 360 columns are taken.
    // The negated test also sends a NaN centre this way.
    if (!(std::fabs(DCCenter) < 89.0) || WindowSpansAllRA(RAMin, RAMax, DCMin, DCMax, HalfWidth)) {
        addColumns(0, 359);
    } else if (RAMax > RAMin) {
        addColumns(ClampColumn(RAMin), ClampColumn(RAMax));
    } else {
        // Across 0 h; a column holding both ends is listed once.
        const int east = ClampColumn(RAMax);
        addColumns(0, east);
        // With RAMax 10.2 and RAMin 10.7 both ends lie in column 10: the first call lists 0 to 10
        // and this one starts at 11, so no tile is read twice.
        addColumns(std::max(ClampColumn(RAMin), east + 1), 359);
    }
    FListing.clear();
}

double TCatalogATLAS2::YearsSinceEpoch() const {
    const rtl::TDateTime now = Clock ? Clock() : rtl::Now();
    return (DateTimeToJD(now) - EpochJD()) / 365.25;
}

// Rec must hold a full 47-byte record, as the fixed offsets are not checked here. CO is written
// only after every test has passed, so a false return leaves it unchanged.
bool TCatalogATLAS2::ConvertRecord(std::span<const std::uint8_t> Rec, double Years, TChartObj& CO) const {
    LEReader r(Rec);
    const std::uint32_t id = r.get<std::uint32_t>();
    // The length byte is capped at the six characters stored, so a damaged value cannot pull the
    // following fields into the name.
    const std::size_t nameLen = std::min<std::size_t>(Rec[4], 6);
    const std::string name(reinterpret_cast<const char*>(Rec.data() + 5), nameLen);
    // The numeric fields start at byte 11 (4 for the identifier, 1 for the length, 6 for the
    // name), however short the name is.
    r = LEReader(Rec.subspan(11));
    const double raField = r.getDouble();
    const std::int16_t raMotion = r.get<std::int16_t>();
    const double decField = r.getDouble();
    const std::int16_t decMotion = r.get<std::int16_t>();
    // The declarators are evaluated from left to right, so their order here is the field order in
    // the record and must not be changed.
    const std::int16_t SG = r.get<std::int16_t>(), SR = r.get<std::int16_t>(), SI = r.get<std::int16_t>(),
                       SZ = r.get<std::int16_t>(), B = r.get<std::int16_t>(), V = r.get<std::int16_t>(),
                       R = r.get<std::int16_t>(), I = r.get<std::int16_t>();

    std::int16_t word;
    switch (DefMagBand()) {
        case TMagBand::mbB: word = B; break;
        case TMagBand::mbR: word = R; break;
        case TMagBand::mbI: word = I; break;
        case TMagBand::mbSG:
        case TMagBand::mbPG: word = SG; break;
        case TMagBand::mbSR:
        case TMagBand::mbPR: word = SR; break;
        case TMagBand::mbSI:
        case TMagBand::mbPI: word = SI; break;
        case TMagBand::mbSZ:
        case TMagBand::mbPZ: word = SZ; break;
        default: word = V; break;
    }
    const double m = Mag3(word);
    if (!(BrightestMag() <= m && m <= FaintestMag())) return false;

    // The catalog's own position must lie on the sky; a damaged record is
    // skipped, not folded back onto some chart by the projection.
    if (!PositionOnSky(raField / 100000000.0, decField / 100000000.0)) return false;
    // A motion word of 18000 over 10 years adds 18000 / 360000000 * 10 = 0.0005 degrees.
    double ra = raField / 100000000.0 + raMotion / kMotionUnit * Years;
    double dc = decField / 100000000.0 + decMotion / kMotionUnit * Years;
    if (!std::isfinite(ra) || !std::isfinite(dc)) return false;
    // A star carried over a pole comes down on the far side of it; one
    // carried further (a clock centuries off) is not charted.
    if (dc > 90.0 || dc < -90.0) {
        // Dec 90.001 becomes 89.999, and RA turns by 180 degrees to the opposite meridian.
        dc = (dc > 0 ? 180.0 : -180.0) - dc;
        ra += 180.0;
        if (dc > 90.0 || dc < -90.0) return false;
    }

    CO = TChartObj{};
    CO.Catalog = TCatalogs::tcATLAS2;
    CO.Priority = Priority();
    CO.Mag = m;
    CO.MagBand = DefMagBand();
    char idText[16];
    std::snprintf(idText, sizeof idText, "%03u", unsigned(id));
    CO.Name1 = idText;
    CO.Name2.assignRaw(name);
    // Dropping whole turns brings an RA past 360 back: 200 + 180 = 380 becomes 20.
    CO.RA = rtl::RoundTo(rtl::Frac(ra / 360.0) * 360.0, -8);
    CO.DC = rtl::RoundTo(dc, -8);

    TCatalogMagsF& mags = CO.ExtMag.Mags;
    CO.ExtMag.Cat = TCOExtendedType::coetATLAS2;
    mags.B = Mag3(B);
    mags.V = Mag3(V);
    mags.R = Mag3(R);
    mags.I = Mag3(I);
    mags.SG = Mag3(SG);
    mags.SR = Mag3(SR);
    mags.SI = Mag3(SI);
    mags.SZ = Mag3(SZ);
    mags.BV = rtl::RoundTo(mags.B - mags.V, -3);
    mags.VR = rtl::RoundTo(mags.V - mags.R, -3);
    mags.VI = rtl::RoundTo(mags.V - mags.I, -3);
    mags.SGR = rtl::RoundTo(mags.SG - mags.SR, -3);
    mags.SRI = rtl::RoundTo(mags.SR - mags.SI, -3);
    mags.SIZ = rtl::RoundTo(mags.SI - mags.SZ, -3);
    CO.CIBand = DefCIBand();
    // The index is taken from mags, so the magnitudes and their differences above must be filled
    // in first.
    CO.ColorIdx = ColorIndexOfBand(mags, DefCIBand());
    return true;
}

// Called just before a tile is opened, because opening a missing file raises an exception. Each OK
// repeats the test, so the loop ends when the file appears or the answer is something else.
bool TCatalogATLAS2::WaitForTile(const std::string& path) const {
    for (;;) {
        if (rtl::FileExists(path)) return true;
        if (FNoReportErrors) return false;
        const int answer = ui::MessageDlgPosHelp("Cannot find: " + path, TMsgDlgType::mtWarning,
                                                 {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbAbort}, 0, -1, -1, "",
                                                 TMsgDlgBtn::mbAbort);
        if (answer != mrOk) return false;
    }
}

void TCatalogATLAS2::GetData(TChartList& AList, double RACenter, double DCCenter, double RAMin, double RAMax,
                             double DCMin, double DCMax, std::int32_t MaxVal, std::int32_t XCenter,
                             std::int32_t YCenter, double Scale, double Up) {
    FillAreasList(RACenter, DCCenter, RAMax, RAMin, DCMax, DCMin, Up);
    if (FAreasList.empty()) return;
    const double years = YearsSinceEpoch();
    const TChartWindowArgs w{RACenter, DCCenter, RAMin, RAMax, DCMin, DCMax, MaxVal, XCenter, YCenter, Scale, Up};

    const std::size_t n = FAreasList.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The percentage counts tiles already finished: four tiles report 0, 25, 50 and 75.
        if (OnCatalogProgress()) OnCatalogProgress()(this, std::int32_t(rtl::Round(double(i) / double(n) * 100)));
        const std::string& path = FAreasList[i];
        if (!WaitForTile(path)) continue;

        TCatalogFile tile(path);
        const std::uint64_t records = tile.Size() / kATLAS2RecordSize;
        std::uint64_t done = 0;
        bool endTile = false;
        while (done < records && !endTile) {
            const std::size_t want = std::size_t(std::min<std::uint64_t>(records - done, kTileRecordsPerRead));
            // The buffer only grows, so later blocks and calls reuse its memory.
            if (FBuffer.size() < want * kATLAS2RecordSize) FBuffer.resize(want * kATLAS2RecordSize);
            const std::size_t got =
                tile.ReadUpTo(done * kATLAS2RecordSize, FBuffer.data(), want * kATLAS2RecordSize) / kATLAS2RecordSize;
            for (std::size_t k = 0; k < got && !endTile; ++k) {
                TChartObj co;
                const std::span<const std::uint8_t> rec(FBuffer.data() + k * kATLAS2RecordSize, kATLAS2RecordSize);
                if (!ConvertRecord(rec, years, co)) continue;
                // A refusal by HandOn ends this tile only; the flag starts afresh for the next
                // one.
                endTile = !HandOn(AList, w, co);
            }
            // A short read means the end of the file or an error. The whole records it brought
            // have been used, and the rest of the tile is given up.
            if (got < want) break;
            done += want;
        }
    }
    if (OnCatalogProgress()) OnCatalogProgress()(this, 0);
}

}  // namespace vxl
