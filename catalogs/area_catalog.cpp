/*
 * Collects the stars of a chart window from a catalog's data file, using an index file to find the
 * records of each sky area. GetData drives the work: it makes sure that both files exist, turns
 * the window into area numbers, reads the index entries in runs and then the records in blocks. A
 * derived class decodes each record through ConvertRecord, and HandOn decides whether the object
 * stays in the list. The area list and the record buffer are members that GetData changes, so
 * calls on one object must not overlap. RAName and DecName build position texts from the integer
 * words without floating point.
 */
#include "catalogs/area_catalog.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "catalogs/catalog_files.h"
#include "foundation/byte_order.h"
#include "foundation/message_dialogs.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/streams.h"
#include "platform/ui/application.h"

namespace vxl {

namespace {

constexpr double kBandWidth = 2.5;
// Records read from the data file in one go.
constexpr std::size_t kRecordsPerRead = 4096;

// The limits are tested before the cast, because converting a double outside the range of int is
// undefined.
int ClampInt(double v, int lo, int hi) {
    if (!(v > lo)) return lo;  // also NaN
    if (v >= hi) return hi;
    return static_cast<int>(v);
}

}  // namespace

// A zone includes its northern edge: Dec 25 gives 65 / 2.5 = zone 26, which reaches down to just
// above 22.5. Dec -90 gives 72 and is clamped to 71.
int AreaZoneOf(double Dec) { return ClampInt(std::trunc((90.0 - Dec) / kBandWidth), 0, kAreaZones - 1); }

int AreaBinOf(double RA) { return ClampInt(std::trunc(RA / kBandWidth), 0, kAreaBins - 1); }

bool PositionOnSky(double RA, double Dec) { return RA >= 0 && RA < 360 && Dec >= -90 && Dec <= 90; }

// A half width on the sky covers HalfWidth / cos(Dec) in right ascension, widest at the edge
// nearer a pole. The test is multiplied out to avoid the division: at Dec 60 the limit is 180 *
// 0.5 = 90 degrees. A HalfWidth of 0 or less leaves this test out.
bool WindowSpansAllRA(double RAMin, double RAMax, double DCMin, double DCMax, double HalfWidth) {
    const double edge = std::max(std::fabs(DCMin), std::fabs(DCMax));
    return edge >= 90.0 || !std::isfinite(RAMin) || !std::isfinite(RAMax) || RAMin == RAMax ||
           RAMax - RAMin >= 360.0 ||
           (HalfWidth > 0 && HalfWidth >= 180.0 * std::cos(edge * std::numbers::pi / 180.0));
}

std::vector<std::uint16_t> AreasOfWindow(double RAMin, double RAMax, double DCMin, double DCMax,
                                         double HalfWidth) {
    std::vector<std::uint16_t> areas;
    if (!std::isfinite(DCMin) || !std::isfinite(DCMax)) return areas;
    const int zN = AreaZoneOf(DCMax);
    const int zS = AreaZoneOf(DCMin);
    const bool wholeCircle = WindowSpansAllRA(RAMin, RAMax, DCMin, DCMax, HalfWidth);

    // Zone 26, bin 143 gives 26 * 144 + 143 + 1 = 3888. The largest number, 10368, fits in 16
    // bits.
    auto add = [&](int zone, int bin) {
        areas.push_back(static_cast<std::uint16_t>(zone * kAreaBins + bin + 1));
    };
    // Bins run inside zones so that neighbouring areas get consecutive numbers, which GetData
    // reads from the index in one go. With all bins taken, the zones join into a single run.
    auto addBins = [&](int first, int last) {
        for (int zone = zN; zone <= zS; ++zone)
            for (int bin = first; bin <= last; ++bin) add(zone, bin);
    };

    if (wholeCircle) {
        addBins(0, kAreaBins - 1);
    } else if (RAMax > RAMin) {
        addBins(AreaBinOf(RAMin), AreaBinOf(RAMax));
    } else {
        // Across 0 h: the eastern part first, then the western part; a bin
        // holding both ends is listed once.
        const int bE = AreaBinOf(RAMax);
        // RAMin 359.6 and RAMax 0.4 give bins 0 and 143. With RAMin 12 and RAMax 11 both ends are
        // in bin 4, so the western part starts at 5.
        const int bW = std::max(AreaBinOf(RAMin), bE + 1);
        addBins(0, bE);
        addBins(bW, kAreaBins - 1);
    }
    return areas;
}

TAreaCatalog::TAreaCatalog(TLayout Layout) : FLayout(std::move(Layout)) {}

// Word is left as it was when the result is false, so callers must check the result first.
bool TAreaCatalog::PickBand(TMagBand Band, const TBandWords& W, std::int16_t& Word) {
    switch (Band) {
        case TMagBand::mbB: Word = W.B; return true;
        case TMagBand::mbV: Word = W.V; return true;
        case TMagBand::mbR: Word = W.R; return true;
        case TMagBand::mbI: Word = W.I; return true;
        case TMagBand::mbSG:
        case TMagBand::mbPG: Word = W.SG; return true;
        case TMagBand::mbSR:
        case TMagBand::mbPR: Word = W.SR; return true;
        case TMagBand::mbSI:
        case TMagBand::mbPI: Word = W.SI; return true;
        default: return false;
    }
}

namespace {

// Digits of v, at least width of them.
void PutDigits(std::string& out, std::uint64_t v, int width) {
    // The digits come out last first and are then written in reverse. A 64-bit value has at most
    // 20 digits, so the buffer suffices as long as width is not above 24.
    char buf[24];
    int n = 0;
    do {
        buf[n++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0 || n < width);
    while (n > 0) out.push_back(buf[--n]);
}

// Units of 1/Scale of the exact decimal Word * Factor / PerDegree, rounded
// half up: the words hold at most 7 decimals, so this is the decimal the
// text routines round.
std::uint64_t RoundedUnits(std::uint64_t word, std::uint64_t factor, std::uint64_t perDegree) {
    // The product can't overflow: a 32-bit word times 36000, the larger factor used here, stays
    // near 1.5e14.
    const std::uint64_t num = word * factor;
    return (num + perDegree / 2) / perDegree;
}

}  // namespace

// With PerDegree 1000000 the word 15500000 (15.5 degrees) gives 372000 hundredths, or 3720 s, and
// so "01020000".
std::string TAreaCatalog::RAName(std::uint32_t Word, std::uint32_t PerDegree) {
    // Hundredths of a second of time: degrees * 240 * 100.
    const std::uint64_t w = Word % (std::uint64_t(360) * PerDegree);
    const std::uint64_t cs = RoundedUnits(w, 24000, PerDegree);
    const std::uint64_t s = cs / 100;
    std::string out;
    out.reserve(8);
    // Rounding can lift a value just below 360 degrees to 24 h; the remainder turns that into 00.
    PutDigits(out, (s / 3600) % 24, 2);
    PutDigits(out, (s % 3600) / 60, 2);
    PutDigits(out, s % 60, 2);
    PutDigits(out, cs % 100, 2);
    return out;
}

// The word is widened before it is negated, since the lowest 32-bit value has no positive
// counterpart in 32 bits. With PerDegree 1000000, -300000 gives "-0018000": the sign comes from
// the word, so it survives when the degrees are 00.
std::string TAreaCatalog::DecName(std::int32_t Word, std::uint32_t PerDegree) {
    // Tenths of a second of arc: |degrees| * 3600 * 10.
    const std::uint64_t a = Word < 0 ? std::uint64_t(-std::int64_t(Word)) : std::uint64_t(Word);
    const std::uint64_t ts = RoundedUnits(a, 36000, PerDegree);
    const std::uint64_t s = ts / 10;
    std::string out(1, Word < 0 ? '-' : '+');
    PutDigits(out, s / 3600, 2);
    PutDigits(out, (s % 3600) / 60, 2);
    PutDigits(out, s % 60, 2);
    PutDigits(out, ts % 10, 1);
    return out;
}

bool TAreaCatalog::WaitForFiles(std::string& dataPath, std::string& indexPath) const {
    // The arguments are overwritten in each round, so the names as first given are kept and every
    // try resolves them afresh.
    const std::string dataName = dataPath, indexName = indexPath;
    for (;;) {
        // The names as they stand on disk, whatever their case.
        dataPath = rtl::ResolvePathCase(dataName);
        indexPath = rtl::ResolvePathCase(indexName);
        if (rtl::FileExists(dataPath) && rtl::FileExists(indexPath)) return true;
        if (FNoReportErrors) return false;
        const std::string msg = FLayout.PromptText + SourceDirectory() + "\rClick OK when ready";
        // Abort answers when nobody can (a box without a user): OK would
        // test the folder for ever.
        int answer;
        if (FLayout.PromptBox == TPromptBox::pbError)
            answer = ShowMessageDlg(msg, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbAbort}, TMsgDlgBtn::mbAbort,
                                    TMsgDlgType::mtError, 0, 0, 0);
        else
            answer = ui::MessageDlgPosHelp(msg, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbAbort}, 0,
                                           -1, -1, "", TMsgDlgBtn::mbAbort);
        if (answer != mrOk) return false;
    }
}

// The maxima come before the minima here, the other way round from GetData and AreasOfWindow. All
// are doubles, so a swapped pair would compile unnoticed.
void TAreaCatalog::FillAreasArray(double /*RACenter*/, double /*DCCenter*/, double RAMax, double RAMin,
                                  double DCMax, double DCMin, double HalfWidth) {
    FAreasArray = AreasOfWindow(RAMin, RAMax, DCMin, DCMax, HalfWidth);
}

void TAreaCatalog::GetData(TChartList& AList, double RACenter, double DCCenter, double RAMin, double RAMax,
                           double DCMin, double DCMax, std::int32_t MaxVal, std::int32_t XCenter,
                           std::int32_t YCenter, double Scale, double Up) {
    // Cleared first, so that a call given up at the prompt leaves no areas from the call before.
    FAreasArray.clear();
    std::string dataPath = CatalogFilePath(SourceDirectory(), FLayout.DataFile);
    std::string indexPath = CatalogFilePath(SourceDirectory(), FLayout.IndexFile);
    if (!WaitForFiles(dataPath, indexPath)) return;
    ui::Application().ProcessMessages();

    if (OneArea != 0)
        FAreasArray.assign(1, OneArea);
    else
        FillAreasArray(RACenter, DCCenter, RAMax, RAMin, DCMax, DCMin, Up);

    TCatalogFile data(dataPath);
    TCatalogFile index(indexPath);
    const std::size_t recSize = FLayout.RecordSize;
    const std::uint64_t dataRecords = data.Size() / recSize;

    const TChartWindowArgs w{RACenter, DCCenter, RAMin, RAMax, DCMin, DCMax, MaxVal, XCenter, YCenter, Scale, Up};
    // The index entries of each run of consecutive areas are read at once.
    std::vector<std::uint8_t> entries;
    std::size_t runStart = 0, runEnd = 0, runRead = 0;

    const std::size_t n = FAreasArray.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint16_t area = FAreasArray[i];
        // A new run starts here. Areas 3745, 3746 and 3889 make two runs: 20 bytes read at offset
        // 37440, then 10 bytes for 3889.
        if (i >= runEnd) {
            runStart = i;
            runEnd = i + 1;
            while (runEnd < n && FAreasArray[runEnd] == FAreasArray[runEnd - 1] + 1) ++runEnd;
            entries.resize((runEnd - runStart) * kAreaIndexEntrySize);
            runRead = area >= 1 ? index.ReadUpTo(std::uint64_t(area - 1) * kAreaIndexEntrySize, entries.data(),
                                                 entries.size())
                                : 0;
        }
        const std::size_t at = (i - runStart) * kAreaIndexEntrySize;
        // An entry counts only if all its bytes were read; past runRead the buffer may hold bytes
        // of an earlier run.
        const bool entryRead = area >= 1 && at + kAreaIndexEntrySize <= runRead;
        // Raised before the entry is checked, so skipped areas count too: the first of four gives
        // 25.
        if (OnCatalogProgress()) OnCatalogProgress()(this, std::int32_t(rtl::Round(double(i + 1) / double(n) * 100)));
        if (!entryRead) continue;

        LEReader r(std::span<const std::uint8_t>(entries.data() + at, kAreaIndexEntrySize));
        r.get<std::uint16_t>();
        const std::uint64_t first = r.get<std::uint32_t>();
        const std::int32_t count = r.get<std::int32_t>();
        if (count < 1 || first >= dataRecords) continue;
        // With 100 records in the file, first 95 and count 10 leave 5. The check above keeps the
        // subtraction from wrapping.
        std::uint64_t left = std::min<std::uint64_t>(std::uint64_t(count), dataRecords - first);

        std::uint64_t offset = first * recSize;
        bool endArea = false;
        while (left > 0 && !endArea) {
            // An area of 10000 records is read as 4096, 4096 and 1808.
            const std::size_t want = std::size_t(std::min<std::uint64_t>(left, kRecordsPerRead));
            if (FBuffer.size() < want * recSize) FBuffer.resize(want * recSize);
            // Taken after the resize, which may move the buffer.
            const std::uint8_t* buffer = FBuffer.data();
            const std::size_t got = data.ReadUpTo(offset, FBuffer.data(), want * recSize) / recSize;
            for (std::size_t k = 0; k < got && !endArea; ++k) {
                const std::span<const std::uint8_t> rec(buffer + k * recSize, recSize);
                TChartObj co;
                if (!ConvertRecord(rec, co, false)) continue;
                const std::size_t before = AList.size();
                // A false result ends this area only; the loop goes on with the next one.
                endArea = !HandOn(AList, w, co);
                // A longer list means that the object was kept and is the last one. The full
                // conversion replaces it, so its X and Y are carried over first; otherwise the
                // assignment would lose them.
                if (AList.size() > before) {  // kept: now the whole object
                    TChartObj& kept = *AList.back();
                    ConvertRecord(rec, co, true);
                    co.X = kept.X;
                    co.Y = kept.Y;
                    kept = co;
                }
            }
            if (got < want) break;  // the file ended early
            left -= want;
            offset += want * recSize;
        }
    }
    if (FLayout.FinalProgressZero && OnCatalogProgress()) OnCatalogProgress()(this, 0);
}

}  // namespace vxl
