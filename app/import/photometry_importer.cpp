#include "app/import/photometry_importer.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <stdexcept>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "app/import/import_units.h"
#include "app/import/import_values.h"
#include "app/import/kind_database.h"
#include "app/import/run_bookkeeping.h"
#include "app/import/session_ephemeris.h"
#include "astro/ephemeris/ephemeris.h"
#include "data/dm_vxl_sqlite.h"
#include "data/measuring_run.h"
#include "foundation/locked_database.h"
#include "foundation/number_text.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/sql_text.h"
#include "platform/rtl/conversions.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/text.h"
#include "platform/rtl/text_file.h"

namespace vxl {

namespace {

constexpr int kDataFields = 28;
constexpr int kCompFields = 26;
constexpr int kMaxComps = 15;
constexpr int kObsFields = 6;    // UseObs .. ObjSNR
constexpr int kObsCompFields = 5;  // Number, Use, Mag, InstMag, SNR of one star
constexpr int kMinObsFields = 7;

constexpr std::string_view kPhObsInsert =
    "INSERT OR REPLACE into `phobs` (`ID`,`ObsID`,`UseObs`,`DateTime`,`AirMass`,`ObjMag`,`ObjInstMag`,"
    "`ObjSNR`) VALUES (?,?,?,?,?,?,?,?)";
constexpr std::string_view kPhObsCompsInsert =
    "INSERT OR REPLACE into `phobscomps` (`ID`,`ObsID`,`Number`,`Use`,`Mag`,`InstMag`,`SNR`) VALUES "
    "(?,?,?,?,?,?,?)";
constexpr std::string_view kSessionSavepoint = "phsession";
constexpr std::string_view kPairSavepoint = "phpair";

const rtl::TFormatSettings& Culture()
{
    static const rtl::TFormatSettings culture;
    return culture;
}

// A number through its mask; the value must be finite.
std::string Num(std::string_view mask, double v)
{
    return rtl::FormatFloat(mask, db::RequireFinite(v, "number"), Culture());
}

// The decimals of a mask of the form #..#0..0.0..0 (no section, sign,
// grouping or optional decimal); -1 for any other mask.
int PlainMaskDecimals(std::string_view mask)
{
    std::size_t i = 0;
    while (i < mask.size() && mask[i] == '#') ++i;
    const std::size_t zeros = i;
    while (i < mask.size() && mask[i] == '0') ++i;
    if (i == zeros || i == mask.size() || mask[i] != '.') return -1;
    const std::size_t point = i++;
    while (i < mask.size() && mask[i] == '0') ++i;
    return i == mask.size() && i > point + 1 ? int(i - point - 1) : -1;
}

// A number through its mask, as the value the mask's text stands for.
// A plain mask with enough decimals prints the shortest decimal of a value
// that has at most 15 significant digits as it is (the text rounds to 15
// digits first, which is that decimal, then to the mask's decimals, which
// it has already): the text stands for the value itself.
db::TValue NumValue(std::string_view mask, double v)
{
    if (std::isfinite(v) && v != 0 && std::fabs(v) < 1e15) {
        if (const int decimals = PlainMaskDecimals(mask); decimals > 0) {
            // The usual case without printing: v is the double nearest to
            // k / 10^decimals for a whole k below 10^15 (k and the power are
            // exact, their one division rounds correctly). Then the shortest
            // decimal of v has at most as many decimals and significant
            // digits as that quotient: the test below holds.
            static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                                                 1e12, 1e13, 1e14, 1e15};
            if (decimals < int(std::size(kPowers))) {
                const double k = std::nearbyint(v * kPowers[decimals]);
                if (std::fabs(k) < 1e15 && k / kPowers[decimals] == v) return db::TValue(v);
            }
            char buf[64];
            const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
            if (r.ec == std::errc()) {
                const std::string_view t(buf, std::size_t(r.ptr - buf));
                const std::size_t point = t.find('.');
                const int shown = point == std::string_view::npos ? 0 : int(t.size() - point - 1);
                int significant = 0;
                for (char c : t)
                    if (c >= '0' && c <= '9' && (significant > 0 || c != '0')) ++significant;
                if (shown <= decimals && significant <= 15) return db::TValue(v);
            }
        }
    }
    return SQLNumberValue(Num(mask, v));
}

double R(double x, int decimals) { return rtl::RoundTo(x, -decimals); }

// TextToFloatDef with the program's zero threshold.
double TFD(const std::string& f, double def) { return TextToFloatDef(f, 0, def); }

// The text with zeros, blanks and non-numbers as "0", as a number.
double ZTD(const std::string& f)
{
    double v = 0;
    return rtl::TryStrToFloat(ZeroTextToDefault(f, "0"), v, Culture()) && std::isfinite(v) ? v : 0.0;
}

// The shape of a decimal number: [sign] digits [. digits] [(e|E) [sign]
// digits], with a digit before or after the point. Integral: neither point
// nor exponent.
enum class TNumberShape : std::uint8_t { None, Integral, Decimal };

TNumberShape DecimalNumberShape(std::string_view s)
{
    std::size_t i = 0;
    const std::size_t n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i == n) return digits ? TNumberShape::Integral : TNumberShape::None;
    if (s[i] == '.') {
        ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return TNumberShape::None;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exp = 0;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++exp;
        if (exp == 0) return TNumberShape::None;
    }
    return i == n ? TNumberShape::Decimal : TNumberShape::None;
}

std::string SessionPrefix(const std::string& F, const std::string& name) { return F + " Session " + name + ": "; }

// The fields of an observation line as SplitImportLine gives them, as
// views: into Line when it holds no quote, else into Fields.
bool SplitObservationLine(std::string_view Line, std::vector<std::string>& Fields,
                          std::vector<std::string_view>& Views)
{
    Views.clear();
    if (Line.find('"') != std::string_view::npos) {
        if (!SplitImportLine(Line, Fields)) return false;
        Views.assign(Fields.begin(), Fields.end());
        return true;
    }
    char delim;
    if (Line.find(';') != std::string_view::npos)
        delim = ';';
    else if (Line.find('|') != std::string_view::npos)
        delim = '|';
    else
        return false;
    for (std::size_t start = 0;;) {
        const std::size_t end = Line.find(delim, start);
        Views.push_back(Line.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// The names of an OBS line's fields, for failure lines.
std::string ObsFieldName(std::size_t i)
{
    static const char* const obs[kObsFields] = {"UseObs", "DateTime", "AirMass", "ObjMag", "ObjInstMag", "ObjSNR"};
    static const char* const comp[kObsCompFields] = {"Number", "Use", "Mag", "InstMag", "SNR"};
    if (i < std::size_t(kObsFields)) return obs[i];
    const std::size_t c = (i - kObsFields) / kObsCompFields;
    return std::string("comp ") + std::to_string(c + 1) + " " + comp[(i - kObsFields) % kObsCompFields];
}

// The sessions stored before of the same object, date (to the 7 decimals
// stored), filter and band: an import of the same session replaces one of
// them not written by the import itself, the first stored under the name
// the session gets (the copy of the same group, when groups of a Primary
// run hold the same pair), else the first. A row's object is its "Name"
// (VXL_STORED_ROW_NAME) when it names one, else its "SessName"
// (VXL_ROW_OBJECT). No index serves the date's tolerance, so this reads the
// whole table; a run asks kIsStoredSession instead about the identifiers
// its table of the stored sessions (kStoredSessions, read once) gives.
#define VXL_ROW_OBJECT "coalesce(" VXL_STORED_ROW_NAME ", SessName)"
constexpr std::string_view kFindSession =
    "SELECT ID FROM phsess WHERE " VXL_ROW_OBJECT " = ? AND abs(SessDate - ?) < 5e-8 AND Filter = ? AND "
    "MagBand = ? AND ID IS NOT NULL ORDER BY SessName IS NOT ?, ID";
constexpr std::string_view kIsStoredSession =
    "SELECT SessName IS ? FROM phsess WHERE ID = ? AND " VXL_ROW_OBJECT " = ? AND abs(SessDate - ?) < 5e-8 "
    "AND Filter = ? AND MagBand = ? LIMIT 1";
constexpr const char* kStoredSessions =
    "SELECT ID, " VXL_ROW_OBJECT ", SessDate, Filter, MagBand FROM phsess WHERE ID IS NOT NULL AND " VXL_ROW_OBJECT
    " IS NOT NULL AND SessDate IS NOT NULL AND Filter IS NOT NULL AND MagBand IS NOT NULL";
#undef VXL_ROW_OBJECT
constexpr double kSameSessionDate = 5e-8;
constexpr std::string_view kSessionObsIDs = "SELECT ObsID FROM phobs WHERE ID = ? ORDER BY ObsID";
constexpr std::string_view kDeleteSessionRows[] = {"DELETE FROM phsesscomps WHERE ID = ?",
                                                   "DELETE FROM phobs WHERE ID = ?",
                                                   "DELETE FROM phobscomps WHERE ID = ?"};


// The positive whole number a key ends in after prefix ("OBS-7" -> 7),
// written without sign or leading zero; 0 when it is not one.
std::int64_t KeyNumber(std::string_view key, std::string_view prefix)
{
    if (!rtl::StartsText(prefix, key)) return 0;
    const std::string_view digits = key.substr(prefix.size());
    if (digits.empty() || digits.size() > 18 || digits[0] == '0') return 0;
    std::int64_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The observation lines of a section: the "OBS-" + j keys by j (the first
// of equal keys), and the keys that look like observation lines but carry
// no line number. Listing the keys keeps the work bounded by the file
// whatever its NumObs says.
struct ObsLines {
    std::map<std::int64_t, std::string> byNumber;
    std::vector<std::string> unnumbered;
};

ObsLines ListObsLines(rtl::TMemIniFile& ini, const std::string& section)
{
    ObsLines lines;
    for (std::string& key : ini.SectionKeys(section)) {
        if (!rtl::StartsText("OBS-", key)) continue;
        const std::int64_t j = KeyNumber(key, "OBS-");
        if (j > 0)
            lines.byNumber.emplace(j, std::move(key));
        else
            lines.unnumbered.push_back(std::move(key));
    }
    return lines;
}

// "OBS-3", or "OBS-3 to OBS-9", for the missing lines first..last.
std::string ObsRange(std::int64_t first, std::int64_t last)
{
    std::string r = "OBS-" + std::to_string(first);
    if (last > first) r += " to OBS-" + std::to_string(last);
    return r;
}

// The keys a session is kept under in a run's table of stored sessions:
// its object, filter and band, and its date in steps of 1e-7 days (the
// decimals stored). Dates within 5e-8 of each other are at most one step
// apart; dates beyond any session's share one step, always looked at.
std::size_t SessionTextKey(std::string_view name, std::string_view filter, std::string_view band)
{
    // The three hashes combined, without a text made of them (this runs for
    // every stored session at the start of a run).
    const std::hash<std::string_view> h;
    std::uint64_t key = h(name);
    key = (key ^ (key >> 31)) * 0x9E3779B97F4A7C15ull ^ h(filter);
    key = (key ^ (key >> 31)) * 0x9E3779B97F4A7C15ull ^ h(band);
    return std::size_t(key);
}

constexpr std::int64_t kFarDateStep = std::numeric_limits<std::int64_t>::min();

std::int64_t SessionDateStep(double date)
{
    return std::isfinite(date) && std::fabs(date) < 1e11 ? std::llround(date * 1e7) : kFarDateStep;
}

std::uint64_t StoredSessionKey(std::size_t textKey, std::int64_t dateStep)
{
    return std::uint64_t(textKey) * 0x9E3779B97F4A7C15ull ^ std::uint64_t(dateStep);
}

std::string JoinNames(const std::vector<std::string>& names)
{
    std::string r;
    for (const std::string& n : names) r += (r.empty() ? "" : ", ") + n;
    return r;
}

// Lines of a text (CR LF, LF or CR; a last line without a break counts).
std::int64_t LineCount(std::string_view text)
{
    std::int64_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        n += text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
    return n + 1;
}

}  // namespace

TPhotometryImportCounts& TPhotometryImportCounts::operator+=(const TPhotometryImportCounts& o)
{
    Pairs += o.Pairs;
    PairsSkippedProcessed += o.PairsSkippedProcessed;
    PairsMarked += o.PairsMarked;
    SessionsSeen += o.SessionsSeen;
    SessionsWritten += o.SessionsWritten;
    SessionsSkipped += o.SessionsSkipped;
    SessionsFailed += o.SessionsFailed;
    SessionsReplaced += o.SessionsReplaced;
    ObservationsSeen += o.ObservationsSeen;
    ObservationsWritten += o.ObservationsWritten;
    ObservationsSkipped += o.ObservationsSkipped;
    ObservationsFailed += o.ObservationsFailed;
    RowsWritten += o.RowsWritten;
    return *this;
}

namespace {

// What a minus b leaves, count by count.
TPhotometryImportCounts Difference(const TPhotometryImportCounts& a, const TPhotometryImportCounts& b)
{
    TPhotometryImportCounts d = a;
    d.Pairs -= b.Pairs;
    d.PairsSkippedProcessed -= b.PairsSkippedProcessed;
    d.PairsMarked -= b.PairsMarked;
    d.SessionsSeen -= b.SessionsSeen;
    d.SessionsWritten -= b.SessionsWritten;
    d.SessionsSkipped -= b.SessionsSkipped;
    d.SessionsFailed -= b.SessionsFailed;
    d.SessionsReplaced -= b.SessionsReplaced;
    d.ObservationsSeen -= b.ObservationsSeen;
    d.ObservationsWritten -= b.ObservationsWritten;
    d.ObservationsSkipped -= b.ObservationsSkipped;
    d.ObservationsFailed -= b.ObservationsFailed;
    d.RowsWritten -= b.RowsWritten;
    return d;
}

}  // namespace

// ---------------------------------------------------------------- files

std::vector<TSessionFilePair> FindSessionPairs(const std::string& Dir, std::vector<std::string>* Orphans)
{
    std::vector<TSessionFilePair> pairs;
    const std::string dir = rtl::ResolvePathCase(rtl::IncludeTrailingPathDelimiter(Dir));
    for (const std::string& name : rtl::FindFiles(dir, "*SESS*.ini")) {
        // Only the name changes: a folder holding "_SESS" is not the partner's.
        const std::string partnerName = rtl::StringReplace(name, "_SESS", "_OBS", true);
        std::string partner;
        if (!rtl::SameText(partnerName, name)) {
            partner = rtl::ResolvePathCase(dir + partnerName);
            if (!rtl::FileExists(partner)) partner.clear();
        }
        if (partner.empty()) {
            if (Orphans) Orphans->push_back(dir + name);
        } else {
            pairs.push_back({dir + name, partner});
        }
    }
    return pairs;
}

// ---------------------------------------------------------------- lines

bool SplitImportLine(std::string_view Line, std::vector<std::string>& Fields)
{
    char delim;
    if (Line.find(';') != std::string_view::npos)
        delim = ';';
    else if (Line.find('|') != std::string_view::npos)
        delim = '|';
    else {
        Fields.clear();
        return false;
    }
    if (Line.find('"') == std::string_view::npos) {
        // No quotes: the fields are the parts between delimiters, written
        // into the strings the list holds already.
        std::size_t n = 0;
        for (std::size_t start = 0;; ++n) {
            const std::size_t end = Line.find(delim, start);
            const std::string_view f = Line.substr(start, end == std::string_view::npos ? end : end - start);
            if (n < Fields.size())
                Fields[n].assign(f);
            else
                Fields.emplace_back(f);
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
        Fields.resize(n + 1);
        return true;
    }
    Fields.clear();
    std::string field;
    bool quoted = false;
    for (char c : Line) {
        if (c == '"') {
            quoted = !quoted;  // quotes are dropped from the fields
        } else if (c == delim && !quoted) {
            Fields.push_back(std::move(field));
            field.clear();
        } else {
            field += c;
        }
    }
    Fields.push_back(std::move(field));
    return true;
}

bool SessionFromDataFields(std::vector<std::string>& F, TSessRec& S, std::string& Error)
{
    Error.clear();
    if (F.size() != std::size_t(kDataFields)) {
        Error = "Number of values <> 28";
        return false;
    }
    S = TSessRec{};
    S.SessName = std::move(F[1]);
    S.SessDate = R(TFD(F[2], 0), 7);
    S.SessDateStr = std::move(F[3]);
    S.Filter = std::move(F[4]);
    S.MagBand = std::move(F[5]);
    S.ObjCIBand = std::move(F[6]);
    S.ObjCIMag = R(TFD(F[7], 99.9), 3);
    S.DeltaComp = R(TFD(F[8], 0), 4);
    S.EstMag = R(TFD(F[9], 99.9), 3);
    S.DMagMinus = R(TFD(F[10], 0), 4);
    S.DMagPlus = R(TFD(F[11], 0), 4);
    S.G = R(TFD(F[12], 0), 3);
    S.G1 = R(TFD(F[13], 99.9), 1);
    S.G2 = R(TFD(F[14], 99.9), 1);
    S.Phase = R(TFD(F[15], -1), 0);
    S.PABL = R(TFD(F[16], -1), 2);
    S.PABB = R(TFD(F[17], 99.9), 1);
    S.EarthDist = R(ZTD(F[18]), 4);
    S.SunDist = R(ZTD(F[19]), 4);
    S.RA = std::move(F[20]);
    S.DC = std::move(F[21]);
    S.Telescope = std::move(F[22]);
    S.FolcalLen = R(TFD(F[23], 0), 0);
    S.Camera = std::move(F[24]);
    // Whole numbers that do not fit their fields would be stored wrapped.
    const double temp = std::nearbyint(TFD(F[25], 99.9));
    const double exposure = std::nearbyint(TFD(F[26], 0));
    if (temp < std::numeric_limits<std::int32_t>::min() || temp > std::numeric_limits<std::int32_t>::max()) {
        Error = "The temperature " + rtl::Trim(F[25]) + " is out of range";
        return false;
    }
    if (exposure < 0 || exposure > std::numeric_limits<std::uint16_t>::max()) {
        Error = "The exposure " + rtl::Trim(F[26]) + " is out of range";
        return false;
    }
    S.Temp = std::int32_t(temp);
    S.Exposure = std::uint16_t(exposure);
    S.MPCProfile = std::move(F[27]);
    return true;
}

bool CompFromFields(const std::vector<std::string>& F, TCompRec& C, std::string& Error)
{
    Error.clear();
    if (F.size() != std::size_t(kCompFields)) {
        Error = "Number of data fields <> 26";
        return false;
    }
    C = TCompRec{};
    C.Use = F[0] == "1";
    C.Name = F[1];
    C.RA = R(TFD(F[2], -1), 7);
    C.DC = R(TFD(F[3], 99), 7);
    C.Mag = R(TFD(F[4], 0), 4);
    C.CI = R(TFD(F[5], 99.9), 4);
    C.Show = F[6] == "1";
    C.IsSolar = F[7] == "1";
    C.IsComp1 = F[8] == "1";
    double* mags[] = {&C.BMag, &C.VMag, &C.RMag, &C.IMag, &C.SGMag, &C.SRMag, &C.SIMag,
                      &C.SZMag, &C.BV, &C.VR, &C.VI, &C.SGR, &C.SRI, &C.SIZ};
    for (std::size_t i = 0; i < 14; ++i) *mags[i] = R(TFD(F[9 + i], 99.9), 4);
    const std::string flag = ZeroTextToDefault(F[23], "0");
    int whole = 0;
    double v = 0;
    if (rtl::TryStrToInt(flag, whole)) {
        C.Flag = whole;
    } else if (rtl::TryStrToFloat(flag, v, Culture()) && std::isfinite(v) && v == std::trunc(v) &&
               v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
        C.Flag = std::int32_t(v);
    } else {
        Error = "Flag " + rtl::Trim(F[23]) + " is not a whole number";
        return false;
    }
    C.Img1X = R(TFD(F[24], -1), 4);
    C.Img1Y = R(TFD(F[25], -1), 4);
    return true;
}

std::vector<db::TValue> PhSessValues(const TSessRec& S, std::int64_t SessID, const std::string* ObjectName)
{
    // The name is copied once (into its value), not again out of a list.
    std::vector<db::TValue> row = {
        db::TValue(SessID),
        db::TValue(),
        NumValue("######0.0000000", S.SessDate),
        db::TValue(S.SessDateStr),
        db::TValue(S.Catalog),
        db::TValue(S.Filter),
        db::TValue(S.MagBand),
        db::TValue(S.ObjCIBand),
        NumValue("##0.0000", S.ObjCIMag),
        NumValue("##0.0000", S.DeltaComp),
        NumValue("##0.0000", S.EstMag),
        NumValue("#0.0000", S.DMagMinus),
        NumValue("#0.0000", S.DMagPlus),
        NumValue("#0.000;-#0.000", S.G),
        NumValue("#0.000;-#0.000", S.G1),
        NumValue("#0.000;-#0.000", S.G2),
        NumValue("##0.00", S.Phase),
        NumValue("##0.0", S.PABL),
        NumValue("+#0.0;-#0.0", S.PABB),
        NumValue("###0.0000", S.EarthDist),
        NumValue("###0.0000", S.SunDist),
        db::TValue(S.RA),
        db::TValue(S.DC),
        db::TValue(S.Telescope),
        NumValue("####0.00", S.FolcalLen),
        db::TValue(S.Camera),
        NumValue("###0", S.Temp),
        NumValue("###0", S.Exposure),
        db::TValue(S.MPCProfile),
        db::TValue(S.Notes),
        ObjectName ? db::TValue(*ObjectName) : db::TValue(),
    };
    row[1] = db::TValue(S.SessName);
    return row;
}

std::vector<db::TValue> PhSessCompValues(std::int64_t SessID, std::size_t Index, const TCompRec& c)
{
    std::vector<db::TValue> row;
    row.reserve(28);
    row.emplace_back(SessID);
    row.emplace_back(std::int64_t(Index) + 1);
    row.emplace_back(std::int64_t(c.Use));
    row.emplace_back(rtl::Trim(c.Name));
    row.push_back(NumValue("##0.00000000", c.RA));
    row.push_back(NumValue("##0.00000000", c.DC));
    row.push_back(NumValue("##0.000", c.Mag));
    row.push_back(NumValue("##0.000", c.CI));
    row.emplace_back(std::int64_t(c.Show));
    row.emplace_back(std::int64_t(c.IsSolar));
    row.emplace_back(std::int64_t(Index == 0));
    for (double m : {c.BMag, c.VMag, c.RMag, c.IMag, c.SGMag, c.SRMag, c.SIMag, c.SZMag, c.BV, c.VR, c.VI, c.SGR,
                     c.SRI, c.SIZ})
        row.push_back(NumValue("##0.000", m));
    row.push_back(NumValue("####0", c.Flag));
    row.push_back(NumValue("###0.0##", c.Img1X));
    row.push_back(NumValue("###0.0##", c.Img1Y));
    return row;
}

db::TValue SQLNumberValue(std::string_view t)
{
    if (double d; import_values::ShortDecimal(t, d)) return db::TValue(d);  // the usual number, in one pass
    const TNumberShape shape = DecimalNumberShape(t);
    if (shape == TNumberShape::None) return db::TValue();
    // from_chars takes no '+'.
    const std::string_view digits = t.front() == '+' ? t.substr(1) : t;
    if (shape == TNumberShape::Integral) {
        std::int64_t i = 0;
        const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), i);
        if (r.ec == std::errc() && r.ptr == digits.data() + digits.size()) return db::TValue(i);
    }
    double d = 0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), d);
    if (r.ec == std::errc() && r.ptr == digits.data() + digits.size() && std::isfinite(d)) return db::TValue(d);
    return db::TValue();  // beyond the range of a double
}

db::TValue ObsFieldValue(std::string_view Field)
{
    // Trimmed as Trim does: blanks and control characters (up to ' ') at
    // both ends; here, where every field of every line passes.
    std::size_t b = 0, e = Field.size();
    while (b < e && static_cast<unsigned char>(Field[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(Field[e - 1]) <= ' ') --e;
    return SQLNumberValue(Field.substr(b, e - b));
}

// ---------------------------------------------------------------- importer

struct TPhotometryImporter::PairState {
    bool main = true;
    std::string nameOverride;
    std::string sessFile, obsFile;
    std::string F;  // the session file's name without its folder
    db::TConnection* conn = nullptr;
    std::unique_ptr<rtl::TMemIniFile> sess;
    std::unique_ptr<rtl::TMemIniFile> obs;
    std::unordered_set<std::string> obsSections;  // upper-cased
    std::vector<std::string> sections;
    std::int64_t sessID = 1;
    std::int64_t obsID = 1;
    bool idsKnown = false;  // sessID and obsID follow the database's highest
    TAsteroidRun run;
    bool anyWritten = false;
    int failedSessions = 0;
    bool aborted = false;
    bool inTransaction = false;
    bool lost = false;        // SQLite rolled the pair's transaction back after an error
    bool incomplete = false;  // a session's file ended before its NumObs
    std::int64_t obsLines = 0;  // lines of the observation file
    rtl::TFileIdentity sessRead, obsRead;
    // What this pair wrote so far (undone when its transaction fails).
    int writtenSessions = 0;
    std::int64_t writtenObservations = 0;
    std::int64_t writtenRows = 0;
    std::vector<std::string> fields;
    TElementsMemo elements;  // what the asteroid lookups of the pair found
    bool grouped = false;    // writes into the run's group of pairs
    bool pending = false;  // its rows wait for the group's commit
    std::vector<std::int64_t> writtenIDs;  // the sessions it wrote (or, in a debug run, would replace)
};

// A pair whose rows wait in the run's transaction for the next commit.
struct TPhotometryImporter::TPendingPair {
    std::string sessFile, obsFile, F;
    rtl::TFileIdentity sessRead, obsRead;
    bool complete = false;  // may be marked once committed
    int sessions = 0;
    std::int64_t observations = 0;
    std::int64_t rows = 0;
    // What its import added: the failure lines from firstLine up to
    // endLine, and the counts (taken back when it is imported again).
    std::size_t firstLine = 0, endLine = 0;
    TPhotometryImportCounts added;
    std::vector<std::int64_t> writtenIDs;  // the sessions it wrote
};

// The statements of the kind, prepared once on the connection of the pair
// (one row per execution).
struct TPhotometryImporter::TStatements {
    db::TQuery sess, comps, obs, obsComps, findSession, isStoredSession, sessionObsIDs;
    db::TQuery deleteRows[std::size(kDeleteSessionRows)];
    TStatements()
    {
        sess.SQL().Add(PhSessInsert);
        comps.SQL().Add(PhSessCompsInsert);
        obs.SQL().Add(kPhObsInsert);
        obsComps.SQL().Add(kPhObsCompsInsert);
        findSession.SQL().Add(kFindSession);
        isStoredSession.SQL().Add(kIsStoredSession);
        sessionObsIDs.SQL().Add(kSessionObsIDs);
        for (std::size_t i = 0; i < std::size(deleteRows); ++i) deleteRows[i].SQL().Add(kDeleteSessionRows[i]);
    }
    void SetConnection(db::TConnection* cn)
    {
        for (db::TQuery* q : {&sess, &comps, &obs, &obsComps, &findSession, &isStoredSession, &sessionObsIDs})
            if (q->Connection() != cn) q->SetConnection(cn);
        for (db::TQuery& q : deleteRows)
            if (q.Connection() != cn) q.SetConnection(cn);
    }
};

namespace {

// Binds Values in order and runs the statement.
void ExecRow(db::TQuery& q, std::vector<db::TValue>& Values)
{
    for (std::size_t i = 0; i < Values.size(); ++i) q.Params(int(i)).SetValue(std::move(Values[i]));
    q.ExecSQL();
}

}  // namespace

TPhotometryImporter::TPhotometryImporter(TRunBookkeeping& Book, TdmVXLSQLite& DM, TEphemeris& EphComp,
                                         db::TConnection& UserExports)
    : book_(Book), dm_(DM), eph_(EphComp), userExports_(UserExports), st_(std::make_unique<TStatements>())
{
}

// What a run keeps of one database: its next identifiers, its stored
// sessions by object, filter and band (with their dates and identifiers),
// and the identifiers of the sessions the run wrote, which are never the
// session stored before of a later one. The table only proposes: each
// identifier it gives is checked against the database (by its unique
// index) before it counts.
struct TPhotometryImporter::TRunMemory {
    const db::TConnection* conn = nullptr;
    bool idsKnown = false;
    std::int64_t sessID = 0, obsID = 0;
    bool sessionsRead = false;
    struct TStored {
        std::uint64_t key;  // StoredSessionKey
        double date;
        std::int64_t id;
        bool operator<(const TStored& o) const { return key < o.key; }
    };
    // The sessions stored before the run, read once and sorted by key (no
    // node to allocate per session), and the identifiers the run wrote (a
    // pair undone takes its own out again).
    std::vector<TStored> stored;
    std::unordered_set<std::int64_t> written;

    static std::uint64_t Key(std::string_view name, std::string_view filter, std::string_view band, double date)
    {
        return StoredSessionKey(SessionTextKey(name, filter, band), SessionDateStep(date));
    }
    // Calls Found(date, id) for each session kept under Key.
    template <class F>
    void ForEach(std::uint64_t key, F Found) const
    {
        const auto [first, last] = std::equal_range(stored.begin(), stored.end(), TStored{key, 0, 0});
        for (auto it = first; it != last; ++it) Found(it->date, it->id);
    }

    // Reads the stored sessions once.
    void ReadSessions(db::TConnection& cn)
    {
        stored.clear();
        sqlite3* db = cn.Handle();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, kStoredSessions, -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("The stored sessions could not be read: ") + sqlite3_errmsg(db));
        int rc;
        const auto text = [&](int i) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            return std::string_view(p ? p : "", std::size_t(sqlite3_column_bytes(st, i)));
        };
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const double date = sqlite3_column_double(st, 2);
            stored.push_back({Key(text(1), text(3), text(4), date), date, sqlite3_column_int64(st, 0)});
        }
        sqlite3_finalize(st);
        std::sort(stored.begin(), stored.end());
        if (rc != SQLITE_DONE)
            throw std::runtime_error(std::string("The stored sessions could not be read: ") + sqlite3_errmsg(db));
        sessionsRead = true;
    }
};

void TPhotometryImporter::BeginRun()
{
    runMemory_.clear();
    inRun_ = true;
}

void TPhotometryImporter::EndRun()
{
    runMemory_.clear();
    inRun_ = false;
}

void TPhotometryImporter::ForgetRunMemory(const db::TConnection& Connection)
{
    std::erase_if(runMemory_, [&](const std::unique_ptr<TRunMemory>& m) { return m->conn == &Connection; });
}

TPhotometryImporter::TRunMemory* TPhotometryImporter::runMemory(const db::TConnection& conn)
{
    if (!inRun_) return nullptr;
    for (const std::unique_ptr<TRunMemory>& m : runMemory_)
        if (m->conn == &conn) return m.get();
    runMemory_.push_back(std::make_unique<TRunMemory>());
    runMemory_.back()->conn = &conn;
    return runMemory_.back().get();
}

// Whether this run (or, outside a run, this pair) wrote the session ID.
bool TPhotometryImporter::writtenHere(PairState& ps, std::int64_t ID)
{
    if (const TRunMemory* mem = runMemory(*ps.conn)) return mem->written.count(ID) > 0;
    return std::find(ps.writtenIDs.begin(), ps.writtenIDs.end(), ID) != ps.writtenIDs.end();
}

// The session ID was written by this pair (and run).
void TPhotometryImporter::markWritten(PairState& ps, std::int64_t ID)
{
    ps.writtenIDs.push_back(ID);
    if (TRunMemory* mem = runMemory(*ps.conn)) mem->written.insert(ID);
}

// The sessions of IDs were undone: they no longer count as written by the
// run.
void TPhotometryImporter::forgetWritten(const db::TConnection& conn, const std::vector<std::int64_t>& IDs)
{
    if (!inRun_) return;
    for (const std::unique_ptr<TRunMemory>& m : runMemory_)
        if (m->conn == &conn)
            for (std::int64_t id : IDs) m->written.erase(id);
}

// The identifier of the stored session: of those that match and were not
// written by this run or pair, the lowest stored under the session's name,
// else the lowest. A session without a date (0: the field was empty, zero
// or not a number) cannot be told from another of its object and is never
// matched.
bool TPhotometryImporter::findStoredSessionID(PairState& ps, std::string_view object, const TSessRec& sess,
                                              std::int64_t& ID)
{
    if (sess.SessDate == 0) return false;
    TRunMemory* mem = runMemory(*ps.conn);
    if (!mem) {
        db::TQuery& q = st_->findSession;
        q.Params(0).SetAsString(object);
        q.Params(1).SetAsFloat(sess.SessDate);
        q.Params(2).SetAsString(sess.Filter);
        q.Params(3).SetAsString(sess.MagBand);
        q.Params(4).SetAsString(sess.SessName);
        q.Open();
        bool found = false;
        for (q.First(); !q.Eof() && !found; q.Next()) {
            const std::int64_t id = q.Fields(0).AsInteger();
            if (!writtenHere(ps, id)) {
                ID = id;
                found = true;
            }
        }
        q.Close();
        return found;
    }
    if (!mem->sessionsRead) mem->ReadSessions(*ps.conn);
    std::vector<std::int64_t> candidates;
    const std::size_t textKey = SessionTextKey(object, sess.Filter, sess.MagBand);
    const std::int64_t step = SessionDateStep(sess.SessDate);
    const auto look = [&](std::int64_t dateStep) {
        mem->ForEach(StoredSessionKey(textKey, dateStep), [&](double date, std::int64_t id) {
            if (!(std::fabs(date - sess.SessDate) >= kSameSessionDate) && !mem->written.count(id))
                candidates.push_back(id);
        });
    };
    if (step != kFarDateStep)
        for (std::int64_t d = step - 1; d <= step + 1; ++d) look(d);
    look(kFarDateStep);
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    db::TQuery& q = st_->isStoredSession;
    bool found = false;
    for (std::int64_t id : candidates) {
        q.Params(0).SetAsString(sess.SessName);
        q.Params(1).SetAsInteger(id);
        q.Params(2).SetAsString(object);
        q.Params(3).SetAsFloat(sess.SessDate);
        q.Params(4).SetAsString(sess.Filter);
        q.Params(5).SetAsString(sess.MagBand);
        q.Open();
        const bool stored = !q.Eof(), sameName = stored && q.Fields(0).AsInteger() == 1;
        q.Close();
        if (stored && !found) {
            ID = id;
            found = true;
        }
        if (sameName) {
            ID = id;
            return true;
        }
    }
    return found;
}

// True when the session is stored already: ID is its identifier and ObsIDs
// the identifiers of its observations, in order.
bool TPhotometryImporter::findStoredSession(PairState& ps, std::string_view object, const TSessRec& sess,
                                            std::int64_t& ID, std::vector<std::int64_t>& ObsIDs)
{
    if (!findStoredSessionID(ps, object, sess, ID)) return false;
    db::TQuery& o = st_->sessionObsIDs;
    o.Params(0).SetAsInteger(ID);
    o.Open();
    for (o.First(); !o.Eof(); o.Next()) ObsIDs.push_back(o.Fields(0).AsInteger());
    o.Close();
    return true;
}

TPhotometryImporter::~TPhotometryImporter() = default;

bool TPhotometryImporter::DoPHSessObsImport(const std::string& V12Path, const std::string& V10Photometry,
                                            TImportMeter Meter)
{
    IImportReporter& ui = book_.Reporter();
    const std::string D = rtl::IncludeTrailingPathDelimiter(rtl::Trim(V12Path));
    const std::string dbFile = rtl::ResolvePathCase(D + "photometry.sdb");
    db::TConnection& conn = dm_.fdcnxPhotometry;
    dm_.fdqPhotometry.Close();
    dm_.fdqPhotometry.SQL().Clear();
    dm_.NullAfterConnect();
    const TRunSettingsScope settings(book_);
    if (!OpenKindDatabase(book_, conn, dbFile, "The photometry tables were not found in " + D)) return false;
    userExports_.Close();
    userExports_.AfterConnect = nullptr;
    userExports_.SetDatabase(rtl::ResolvePathCase(D + "tmpphotometry.sdb"));
    PrepareImportConnection(userExports_, book_.BusyTimeout);

    // Pairs an earlier run left half renamed (stopped between the two
    // renames) are made whole before the files are listed; the lines of the
    // repair are in the kind's log before its renames.
    book_.UseFailureLog(FailedPhotometryLog);
    const std::string photometryDir = rtl::ResolvePathCase(rtl::IncludeTrailingPathDelimiter(V10Photometry));
    book_.RepairHalfMarkedPairs(FailedPhotometryLog, photometryDir, "*SESS*.ini", [](const std::string& name) {
        return rtl::StringReplace(name, "_SESS", "_OBS", true);
    });
    // A FIFO, socket or device under a session file's name is never opened.
    for (const rtl::TFileEntry& e : rtl::FindEntries(photometryDir, "*SESS*.ini"))
        if (!e.IsRegular && !e.IsDirectory)
            book_.AddFailure(e.Name + std::string(FailSkippedFile) +
                                 "It is not a regular file (a FIFO, socket, device or broken link); not read",
                             "", "");

    std::vector<std::string> orphans;
    const std::vector<TSessionFilePair> pairs = FindSessionPairs(V10Photometry, &orphans);
    for (const std::string& o : orphans) {
        if (book_.Options.SkipProcessed && IsProcessedFileName(o)) continue;
        // Its sessions cannot be imported without their observations.
        TPhotometryImportCounts c;
        try {
            rtl::TMemIniFile ini(o);
            const auto secs = ini.SectionNames();
            if (!secs.empty()) {
                const int count = ini.ReadInteger(secs[0], "SessionCount", 0);
                const int present = int(secs.size()) - 1;
                c.SessionsSeen = c.SessionsSkipped = count > 0 ? std::min(count, present) : present;
            }
        } catch (const std::exception&) {
        }
        counts_ += c;
        const std::string name = rtl::ExtractFileName(o);
        book_.AddFailure(name + std::string(FailSkippedFile) + "No observation file " +
                             rtl::StringReplace(name, "_SESS", "_OBS", true) + " found",
                         "", "");
    }
    if (pairs.empty()) {
        ui.ShowMessage("No Sess[_P]/Obs[_P] pairs found");
        // The session files without a partner (and the entries that are no
        // files) were named: the log says which, so that nothing is left out
        // without a word.
        if (book_.FailedSL.IsEmpty())
            book_.EndProgress(Meter);
        else
            book_.FinishKind(Meter, FailedPhotometryLog);
        return false;
    }
    counts_.Pairs += int(pairs.size());

    book_.BeginProgress(Meter);

    if (book_.Options.EmptyTables && !book_.Options.Debug) {
        book_.ProgressTitle("Deleting existing data");
        try {
            conn.StartTransaction();
            conn.ExecBatch("DELETE FROM phsess;DELETE FROM phsesscomps;DELETE FROM phobs;DELETE FROM phobscomps;");
            conn.Commit();
        } catch (const std::exception& e) {
            conn.Rollback();
            dm_.fdqPhotometry.Close();
            dm_.fdqPhotometry.SQL().Clear();
            book_.AddFailure("Error truncating core Photometry DB tables", e.what(), "");
            book_.FinishKind(Meter, FailedPhotometryLog);
            return false;
        }
    }

    // The pairs share a transaction committed about once a second: one
    // flush to disk for many pairs. Each pair keeps its savepoint, so a
    // failing pair or session still leaves nothing of itself behind; pairs
    // are marked after the commit that holds them.
    // The run reads the next identifiers and the stored sessions once.
    struct TGroup {
        TPhotometryImporter& self;
        explicit TGroup(TPhotometryImporter& s) : self(s)
        {
            self.grouping_ = true;
            self.BeginRun();
        }
        ~TGroup()
        {
            self.commitPending();
            self.grouping_ = false;
            self.EndRun();
            self.st_->SetConnection(nullptr);
        }
    } group(*this);

    const int n = int(pairs.size());
    for (int k = 1; k <= n; ++k) {
        if (conn.InTransaction() && std::chrono::steady_clock::now() - groupStarted_ >= CommitInterval)
            commitPending();
        if (book_.Abort) {
            commitPending();
            book_.FinishKind(Meter, FailedPhotometryLog);
            return false;
        }
        const TSessionFilePair& p = pairs[std::size_t(k - 1)];
        book_.StepProgress(Meter, k, n,
                           rtl::StringReplace(rtl::ExtractFileBaseName(p.SessFile), "_SESS", "", true));
        if (book_.Options.SkipProcessed && IsProcessedFileName(p.SessFile)) {
            ++counts_.PairsSkippedProcessed;
            continue;
        }
        ImportSessionPair(true, "", p.SessFile, p.ObsFile);
    }
    commitPending();

    book_.FinishKind(Meter, FailedPhotometryLog);
    dm_.fdqPhotometry.Close();
    dm_.fdqPhotometry.SQL().Clear();
    return true;
}

bool TPhotometryImporter::ImportSessionPair(bool Main, const std::string& NameOverride, const std::string& SessFile,
                                            const std::string& ObsFile)
{
    lastPairComplete_ = false;
    PairState ps;
    ps.main = Main;
    ps.nameOverride = NameOverride;
    ps.sessFile = SessFile;
    ps.obsFile = ObsFile;
    ps.F = rtl::ExtractFileName(SessFile);
    ps.conn = Main ? &dm_.fdcnxPhotometry : &userExports_;
    ps.grouped = grouping_ && Main;
    if (book_.Abort) return false;

    bool result = false;
    lastSessRead_ = lastObsRead_ = rtl::TFileIdentity{};
    const std::size_t firstLine = std::size_t(book_.FailedSL.Count());
    const TPhotometryImportCounts countsBefore = counts_;
    try {
        // The asteroid lookups wait for another program's lock as the
        // run's writes do.
        PrepareImportConnection(dm_.fdcnxAsteroids, book_.BusyTimeout);
        if (!Main) {
            PrepareImportConnection(userExports_, book_.BusyTimeout);
            userExports_.Open();
        }
        result = importPair(ps);
        finishPair(ps, true);
    } catch (const std::exception& e) {
        // An unreadable file, or a connection that will not open: the pair
        // is left as it is.
        book_.AddFailure(ps.F + std::string(FailSkippedFile) + e.what(), "", "");
        finishPair(ps, false);
        ps.failedSessions++;
    }
    result = result && ps.anyWritten;
    // The statements hold no connection between pairs, except those of a run.
    if (!ps.grouped) st_->SetConnection(nullptr);
    if (!Main) userExports_.Close();
    lastPairComplete_ =
        result && !ps.aborted && !ps.lost && !ps.incomplete && ps.failedSessions == 0 && !book_.Options.Debug;
    lastSessRead_ = ps.sessRead;
    lastObsRead_ = ps.obsRead;
    if (TRunMemory* mem = runMemory(*ps.conn); mem && ps.idsKnown) {
        // Identifiers a failed pair took stay unused: gaps, never a clash.
        mem->idsKnown = true;
        mem->sessID = ps.sessID;
        mem->obsID = ps.obsID;
    }
    if (ps.pending && result)
        pending_.push_back({SessFile, ObsFile, ps.F, ps.sessRead, ps.obsRead, lastPairComplete_, ps.writtenSessions,
                            ps.writtenObservations, ps.writtenRows, firstLine, std::size_t(book_.FailedSL.Count()),
                            Difference(counts_, countsBefore), ps.writtenIDs});
    // The pairs of the group a write error took while this pair was written
    // go in again, each alone, now that this pair is done.
    if (!redo_.empty() && !redoing_) {
        std::vector<TPendingPair> again;
        again.swap(redo_);
        const std::string cause = lastLostCause_;
        const bool complete = lastPairComplete_;
        const rtl::TFileIdentity sessRead = lastSessRead_, obsRead = lastObsRead_;
        redoPairs(std::move(again), cause);
        // What is told of this pair stays this pair's.
        lastPairComplete_ = complete;
        lastSessRead_ = sessRead;
        lastObsRead_ = obsRead;
    }
    return result;
}

// Commits the run's group of pairs, then marks those the commit holds;
// when the commit fails, none of them stays and each is named.
void TPhotometryImporter::commitPending()
{
    db::TConnection& conn = dm_.fdcnxPhotometry;
    std::vector<TPendingPair> pairs;
    pairs.swap(pending_);
    std::string error;
    int code = 0;
    if (conn.Connected() && conn.InTransaction()) {
        try {
            conn.Commit();
        } catch (const std::exception& e) {
            error = e.what();
            code = ErrorCodeOf(e);
            try {
                conn.Rollback();
            } catch (const std::exception&) {
            }
        }
    }
    if (!error.empty()) {
        // A write error (a full disk, a file-size limit): one pair too large
        // for the disk would take the others down on every run, so each
        // goes in again alone.
        if (IsWriteError(code) && pairs.size() > 1 && !redoing_) return redoPairs(std::move(pairs), error);
        pending_.swap(pairs);
        return failPending(error);
    }
    if (!book_.Options.MarkProcessed || book_.Options.Debug) return;
    for (const TPendingPair& p : pairs) {
        if (!p.complete) {
            book_.AddFailure(NotMarkedLine(p.sessFile), "", "");
            continue;
        }
        std::string failText;
        if (book_.MarkFileProcessed(p.sessFile, p.obsFile, failText, &p.sessRead, &p.obsRead))
            ++counts_.PairsMarked;
        else
            book_.AddFailure(failText, "", "");
    }
}

// The pairs of a group lost to a write error, imported again one at a time
// (each in a transaction of its own, committed and marked alone): each that
// can be written lands, only one that cannot is named. The lines and counts
// of their first import give way to those of the second.
void TPhotometryImporter::redoPairs(std::vector<TPendingPair> pairs, const std::string& cause)
{
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
        if (it->endLine > std::size_t(book_.FailedSL.Count())) continue;
        for (std::size_t i = it->endLine; i > it->firstLine; --i) book_.FailedSL.Delete(int(i - 1));
        it->firstLine = it->endLine = 0;
    }
    // The database holds none of their sessions now.
    for (const TPendingPair& p : pairs) forgetWritten(dm_.fdcnxPhotometry, p.writtenIDs);
    const bool grouping = grouping_;
    for (TPendingPair& p : pairs) {
        if (book_.Abort) {
            // Not imported again: lost with its group, and named.
            pending_.push_back(std::move(p));
            failPending(cause);
            continue;
        }
        counts_ = Difference(counts_, p.added);
        grouping_ = false;
        redoing_ = true;
        bool written = false;
        try {
            written = ImportSessionPair(true, "", p.sessFile, p.obsFile);
        } catch (...) {
            grouping_ = grouping;
            redoing_ = false;
            throw;
        }
        grouping_ = grouping;
        redoing_ = false;
        if (!written || !book_.Options.MarkProcessed || book_.Options.Debug) continue;
        if (!lastPairComplete_) {
            book_.AddFailure(NotMarkedLine(p.sessFile), "", "");
            continue;
        }
        std::string failText;
        if (book_.MarkFileProcessed(p.sessFile, p.obsFile, failText, &lastSessRead_, &lastObsRead_))
            ++counts_.PairsMarked;
        else
            book_.AddFailure(failText, "", "");
    }
}

// The pairs waiting for the commit are lost (the commit failed, or the
// database rolled the transaction back): each is named, none is marked.
void TPhotometryImporter::failPending(const std::string& cause)
{
    for (const TPendingPair& p : pending_) {
        forgetWritten(dm_.fdcnxPhotometry, p.writtenIDs);
        book_.AddFailure(p.F + std::string(FailFatal) + "Failed adding session/comps to database", "\r", cause);
        counts_.SessionsWritten -= p.sessions;
        counts_.SessionsFailed += p.sessions;
        counts_.ObservationsWritten -= p.observations;
        counts_.ObservationsFailed += p.observations;
        counts_.RowsWritten -= p.rows;
    }
    pending_.clear();
}

// Commits what the pair wrote (Commit), or rolls it back after an error
// that left the pair's state unknown; when the commit fails, nothing of the
// pair stays either, and its sessions count as failed.
void TPhotometryImporter::finishPair(PairState& ps, bool Commit)
{
    if (!ps.inTransaction) return;
    db::TConnection& conn = *ps.conn;
    ps.inTransaction = false;
    std::string error = conn.TransactionLostError().empty() ? std::string("The pair's transaction was rolled back")
                                                           : conn.TransactionLostError();
    int code = 0;
    try {
        if (Commit && conn.InTransaction()) {
            conn.ReleaseSavepoint(kPairSavepoint);
            if (ps.grouped) {
                ps.pending = true;  // commits with its group
                return;
            }
            conn.Commit();
            return;
        }
    } catch (const std::exception& e) {
        error = e.what();
        code = ErrorCodeOf(e);
    }
    // Nothing of this pair stays. In a group only the pair is undone, unless
    // the database took the whole transaction (and the waiting pairs) with it.
    if (!conn.TransactionLostError().empty()) code = conn.TransactionLostErrorCode();
    bool groupLost = true;
    try {
        if (ps.grouped && conn.InTransaction() && conn.RollbackToSavepoint(kPairSavepoint)) {
            conn.ReleaseSavepoint(kPairSavepoint);
            groupLost = false;
        } else {
            conn.Rollback();
        }
    } catch (const std::exception&) {
        try {
            conn.Rollback();
        } catch (const std::exception&) {
        }
    }
    if (ps.grouped && groupLost) {
        if (IsWriteError(code) && !redoing_ && !pending_.empty()) {
            // Imported again alone once this pair is done (ImportSessionPair).
            lastLostCause_ = error;
            for (TPendingPair& p : pending_) redo_.push_back(std::move(p));
            pending_.clear();
        } else {
            failPending(error);
        }
    }
    if (ps.writtenSessions > 0)
        book_.AddFailure(ps.F + std::string(FailFatal) + "Failed adding session/comps to database", "\r", error);
    counts_.SessionsWritten -= ps.writtenSessions;
    counts_.SessionsFailed += ps.writtenSessions;
    counts_.ObservationsWritten -= ps.writtenObservations;
    counts_.ObservationsFailed += ps.writtenObservations;
    counts_.RowsWritten -= ps.writtenRows;
    ps.failedSessions += ps.writtenSessions;
    ps.writtenSessions = 0;
    ps.anyWritten = false;
    forgetWritten(conn, ps.writtenIDs);
    ps.writtenIDs.clear();
}

std::int64_t TPhotometryImporter::countObservations(PairState& ps, const std::string& section)
{
    if (!ps.obs || !ps.obsSections.count(rtl::UpperCase(section))) return 0;
    const std::int64_t numObs = ps.obs->ReadInt64(section, "NumObs", 0);
    std::int64_t n = 0;
    for (const auto& [j, key] : ListObsLines(*ps.obs, section).byNumber) {
        if (j > numObs) break;
        if (!rtl::Trim(ps.obs->ReadString(section, key, "")).empty()) ++n;
    }
    return n;
}

void TPhotometryImporter::skipSession(PairState& ps, const std::string& section)
{
    const std::int64_t obs = countObservations(ps, section);
    ++counts_.SessionsSeen;
    ++counts_.SessionsSkipped;
    counts_.ObservationsSeen += obs;
    counts_.ObservationsSkipped += obs;
}

bool TPhotometryImporter::importPair(PairState& ps)
{
    db::TConnection& conn = *ps.conn;
    const std::string& F = ps.F;
    st_->SetConnection(&conn);

    // Identifiers, once per pair.
    // The next identifier after the highest stored one (64 bits throughout).
    auto nextID = [&](const char* sql, const char* what, std::int64_t& id) {
        try {
            const db::TValue v = conn.ExecSQLScalar(sql);
            if (!v.IsNull() && v.AsInteger() >= std::numeric_limits<std::int64_t>::max())
                throw std::runtime_error("The highest " + std::string(what) + " " + v.AsString() +
                                         " leaves no identifier for a new one");
            id = v.IsNull() ? 1 : v.AsInteger() + 1;
            return true;
        } catch (const std::exception& e) {
            book_.AddFailure(F + ": Error getting highest " + what + "\r" + e.what(), "", "");
            book_.Abort = true;
            return false;
        }
    };
    if (const TRunMemory* mem = runMemory(conn); mem && mem->idsKnown) {
        // Nobody else writes during a run: the identifiers follow on from
        // the pair before, also across the run's commits.
        ps.sessID = mem->sessID;
        ps.obsID = mem->obsID;
    } else {
        if (!nextID("select ID as SessMax from phsess order by ID DESC LIMIT 1", "session ID", ps.sessID))
            return false;
        // No index leads with ObsID: max() reads the table once and sorts
        // nothing (once per run, or per pair imported alone).
        if (!nextID("select max(ObsID) as ObsMax from phobs", "observation ID", ps.obsID)) return false;
    }
    ps.idsKnown = true;

    // Both files are read whole first: a file that is missing, unreadable,
    // not a regular file or too large is said to be so (and not taken for
    // an empty one), and what was read is remembered for the marking.
    auto read = [&](const std::string& file, rtl::TFileIdentity& identity) -> std::unique_ptr<rtl::TMemIniFile> {
        const std::string name = rtl::ExtractFileName(file);
        rtl::TDecodeInfo info;
        std::string text;
        try {
            text = ReadImportText(file, &info, &identity);  // UTF-16 without a mark too
        } catch (const std::exception& e) {
            book_.AddFailure(name + std::string(FailSkippedFile) + "The file could not be read: " + e.what(), "", "");
            return nullptr;
        }
        if (info.Windows1252Bytes > 0)
            book_.AddFailure(name + std::string(FailCaution) + std::to_string(info.Windows1252Bytes) +
                                 " byte(s) that are not UTF-8 were read as Windows-1252; check the texts it holds",
                             "", "");
        if (&identity == &ps.obsRead) ps.obsLines = LineCount(text);
        return rtl::TMemIniFile::FromText(std::move(text));
    };
    ps.sess = read(ps.sessFile, ps.sessRead);
    if (ps.sess) ps.obs = read(ps.obsFile, ps.obsRead);
    if (!ps.sess || !ps.obs) {
        ++ps.failedSessions;
        return false;
    }
    for (const std::string& s : ps.obs->SectionNames()) ps.obsSections.insert(rtl::UpperCase(s));
    ps.sections = ps.sess->SectionNames();

    int sessionCount = 0;
    std::string dataColumns, compsColumns;
    if (!ps.sections.empty()) {
        const std::string& head = ps.sections[0];
        sessionCount = ps.sess->ReadInteger(head, "SessionCount", 0);
        dataColumns = rtl::Trim(ps.sess->ReadString(head, "DataColumns", ""));
        compsColumns = rtl::Trim(ps.sess->ReadString(head, "CompsColumns", ""));
    }
    const int present = ps.sections.empty() ? 0 : int(ps.sections.size()) - 1;

    std::string headerFault;
    if (sessionCount == 0)
        headerFault = "The SessionCount line is missing or equal 0";
    else if (sessionCount < 0)
        headerFault = "The SessionCount line is " + std::to_string(sessionCount) + ": not a number of sessions";
    else if (dataColumns.empty() || compsColumns.empty())
        headerFault = std::string("The Data and/or Comps columns lines are missing ") + "or invalid";
    else if (dataColumns.find_first_of(";|") == std::string::npos)
        headerFault = std::string("The DataColumns line ") +
                      "does not use a semi-colon or pipe character to delimit fields";
    else if (compsColumns.find_first_of(";|") == std::string::npos)
        headerFault = std::string("The CompsColumns line does not ") +
                      "use a semi-colon or pipe character to delimit fields";
    else if (sessionCount > present)
        headerFault = "The SessionCount line is " + std::to_string(sessionCount) + " but the file holds " +
                      std::to_string(present) + " session sections";
    if (!headerFault.empty()) {
        book_.AddFailure(F + std::string(FailSkippedFile) + headerFault, "", "");
        const int n = sessionCount > 0 ? std::min(sessionCount, present) : present;
        for (int k = 1; k <= n; ++k) skipSession(ps, ps.sections[std::size_t(k)]);
        return false;
    }

    // The import follows the count; sections after it are named, not read.
    for (int k = sessionCount + 1; k <= present; ++k) {
        const std::string& S = ps.sections[std::size_t(k)];
        book_.AddFailure(SessionPrefix(F, S) + "SKIPPED  The section is beyond SessionCount " +
                             std::to_string(sessionCount) + "; not imported",
                         "", "");
        skipSession(ps, S);
    }

    if (!book_.Options.Debug && sessionCount > 0) {
        // A pair alone has its own transaction; in a run the pairs share
        // the group's.
        if (!ps.grouped || !conn.InTransaction()) {
            conn.StartTransaction();
            if (ps.grouped) groupStarted_ = std::chrono::steady_clock::now();
        }
        ps.inTransaction = true;
        conn.Savepoint(kPairSavepoint);
    }
    for (int k = 1; k <= sessionCount; ++k) {
        if (book_.Abort) {
            ps.aborted = true;
            break;
        }
        importSession(ps, k);
        if (ps.aborted) break;
        if (ps.lost) {
            // Nothing more can go into a transaction the database undid.
            for (int rest = k + 1; rest <= sessionCount; ++rest) {
                const std::string& S = ps.sections[std::size_t(rest)];
                book_.AddFailure(SessionPrefix(F, S) + "SKIPPED  Not imported after the database error above", "",
                                 "");
                skipSession(ps, S);
            }
            break;
        }
        // Lets a click on Abort reach the run inside a long file.
        book_.Reporter().ProcessMessages();
    }
    return ps.anyWritten;
}

// One session of the pair: its DATA line, its values from the ephemeris,
// its comparison stars, its observation lines, then its rows in one
// savepoint. Each step that refuses the session has said why.
struct TPhotometryImporter::TSessionWork {
    TSessRec sess;
    // The DATA line's name when a name override took the session's name
    // (named), stored in "Name"; otherwise the object is sess.SessName.
    std::string objectName;
    bool named = false;
    const std::string& Object() const { return named ? objectName : sess.SessName; }
    std::int64_t sessID = 0;
    bool replaces = false;
    std::vector<std::int64_t> storedObsIDs;  // of the session it replaces
    std::vector<TCompRec> comps;
    std::vector<db::TValue> sessRow;
    std::vector<std::vector<db::TValue>> compsRows;
    std::int64_t numObs = 0;
    int numComps = 0;
    ObsLines lines;
    // The rows of the observations, as they will be bound.
    std::vector<std::int64_t> obsIDs;
    std::vector<db::TValue> obsValues;   // kObsFields per row
    std::vector<db::TValue> compValues;  // kObsCompFields per row, numComps rows per observation
    std::int64_t seen = 0, accepted = 0, rejected = 0;
};

void TPhotometryImporter::importSession(PairState& ps, int k)
{
    const std::string S = ps.sections[std::size_t(k)];
    TSessionWork w;
    if (!readSessionData(ps, S, w)) return skipSession(ps, S);
    applyEphemeris(ps, w);
    if (ps.aborted) return skipSession(ps, S);
    if (!readComps(ps, S, w)) return skipSession(ps, S);
    w.sessRow = PhSessValues(w.sess, w.sessID, w.named ? &w.objectName : nullptr);
    w.compsRows.reserve(w.comps.size());
    for (std::size_t i = 0; i < w.comps.size(); ++i) w.compsRows.push_back(PhSessCompValues(w.sessID, i, w.comps[i]));
    if (!checkObservationLines(ps, S, w)) return skipSession(ps, S);
    if (!readObservations(ps, S, w)) return;

    ++counts_.SessionsSeen;
    counts_.ObservationsSeen += w.seen;
    counts_.ObservationsSkipped += w.rejected;
    if (w.accepted == 0) {
        book_.AddFailure(ps.F + " Session " + w.sess.SessName + std::string(FailSkippedColon) + "No observations", "",
                         "");
        ++counts_.SessionsSkipped;
        return;
    }
    if (book_.Options.Debug) {
        // Counted as it would be written: what it would replace is taken.
        if (w.replaces) markWritten(ps, w.sessID);
        ps.anyWritten = true;
        ++counts_.SessionsWritten;
        counts_.SessionsReplaced += w.replaces;
        counts_.ObservationsWritten += w.accepted;
        counts_.RowsWritten += 1 + std::int64_t(w.comps.size()) + w.accepted + w.accepted * w.numComps;
        return;
    }
    writeSession(ps, w);
}

// The session's DATA line, and the session it replaces when it is stored
// already.
bool TPhotometryImporter::readSessionData(PairState& ps, const std::string& S, TSessionWork& w)
{
    const std::string& F = ps.F;
    std::vector<std::string>& fields = ps.fields;
    std::string err;
    // A view into the file's text: the line may be as long as the file.
    std::string_view data;
    if (ps.sess->ReadValue(S, "DATA", data)) data = rtl::TrimView(data);
    if (data.empty()) {
        book_.AddFailure(F + " Session " + S + ": No data", "", "");
        return false;
    }
    if (!SplitImportLine(data, fields)) {
        book_.AddFailure(SessionPrefix(F, S) + " Semi-colon or pipe not used as delimiter", "", "");
        return false;
    }
    if (fields.size() != std::size_t(kDataFields)) {
        book_.AddFailure(SessionPrefix(F, S) + "Number of values <> " + "28", "", "");
        return false;
    }
    if (!SessionFromDataFields(fields, w.sess, err)) {
        book_.AddFailure(SessionPrefix(F, S) + "SKIPPED  " + err, "", "");
        return false;
    }
    if (!rtl::Trim(ps.nameOverride).empty()) {
        // The object stays the DATA line's: the override only names it.
        w.objectName = std::move(w.sess.SessName);
        w.sess.SessName = ps.nameOverride;
        w.named = true;
    }
    if (w.sess.SessDate == 0)
        book_.AddFailure(F + " Session " + w.sess.SessName + std::string(FailCaution) +
                             "The session date is empty or not a number: stored as a new session, as it cannot be "
                             "told from another (importing it again stores it again)",
                         "", "");
    // A session imported before is replaced under its identifier, and its
    // observations keep theirs as far as they go.
    w.sessID = ps.sessID;
    w.replaces = findStoredSession(ps, w.Object(), w.sess, w.sessID, w.storedObsIDs);
    // A row a group import stored before the object was kept beside the
    // group's name ("Name" null) stands for the first session of the group
    // that matches it; the run's own rows are never matched, so a second
    // object on the same images is stored beside it.
    if (!w.replaces && w.named) w.replaces = findStoredSession(ps, w.sess.SessName, w.sess, w.sessID, w.storedObsIDs);
    w.sess.ObsSession = std::uint32_t(w.sessID);
    w.sess.Catalog = DefaultCatalog;
    w.sess.Notes.clear();
    return true;
}

// The session's values from the ephemeris when its asteroid has elements;
// otherwise the file's values stay. Another program's lock on the asteroids
// database past the run's wait stops the run as a lock on its own database
// would (ps.aborted): the session is not imported, and nothing is marked
// that the lock kept from its values.
void TPhotometryImporter::applyEphemeris(PairState& ps, TSessionWork& w)
{
    std::string err;
    std::int32_t found = seError;
    try {
        found = GetSessionElements(dm_.fdqAsteroids, ps.run, eph_, ps.F, w.sess, err, &ps.elements);
    } catch (const db::EDatabaseError& e) {
        if (!e.IsLocked()) throw;
        const std::string file = dm_.fdcnxAsteroids.Database();
        book_.AddFailure(ps.F + " Session " + w.sess.SessName + std::string(FailSkipped) +
                             LockedDatabaseText(file) + " The run was stopped.",
                         "", "");
        book_.Reporter().ShowMessage(LockedKindDatabaseText(file));
        book_.Abort = true;
        ps.aborted = true;
        return;
    }
    switch (found) {
    case seError:
        book_.AddFailure(w.sess.SessName, err, "");
        break;
    case seNotFound:
    case seNoEphemeris:
        // Nothing computed: the file's values stay, and the user is told.
        book_.AddFailure(JoinedFailureText({ps.F, " Session ", w.sess.SessName, FailCaution, err,
                                            "; the values of the file were kept"}),
                         "", "");
        break;
    default:
        break;
    }
}

// The comparison stars COMP1..COMP15; false when none is valid.
bool TPhotometryImporter::readComps(PairState& ps, const std::string& S, TSessionWork& w)
{
    const std::string& F = ps.F;
    rtl::TMemIniFile& ini = *ps.sess;
    std::vector<std::string>& fields = ps.fields;
    std::string err;
    for (int n = 1; n <= kMaxComps; ++n) {
        const std::string key = "COMP" + std::to_string(n);
        if (!ini.ValueExists(S, key)) continue;
        if (!SplitImportLine(ini.ReadString(S, key, ""), fields)) {
            book_.AddFailure(SessionPrefix(F, S) + " Semi-colon or pipe not used as delimiter", "", "");
            continue;
        }
        if (fields.size() != std::size_t(kCompFields)) {
            book_.AddFailure(SessionPrefix(F, S) + key + "Number of data fields <> " + "26", "", "");
            continue;
        }
        TCompRec c;
        if (!CompFromFields(fields, c, err)) {
            book_.AddFailure(SessionPrefix(F, S) + key + " " + err, "", "");
            continue;
        }
        w.comps.push_back(std::move(c));
    }
    std::vector<std::string> beyondComps;
    for (const std::string& key : ini.SectionKeys(S))
        if (KeyNumber(key, "COMP") > kMaxComps) beyondComps.push_back(key);
    if (!beyondComps.empty())
        book_.AddFailure(F + " Session " + w.sess.SessName + std::string(FailCaution) + JoinNames(beyondComps) +
                             " not imported: a session holds at most " + std::to_string(kMaxComps) +
                             " comparison stars",
                         "", "");
    if (w.comps.empty()) {
        book_.AddFailure(F + " Session " + w.sess.SessName + std::string(FailSkipped) + "No valid comp star data lines",
                         "", "");
        return false;
    }
    if (w.comps.size() == 1)
        book_.AddFailure(F + " Session " + w.sess.SessName + std::string(FailCaution) + "Only ONE valid comp star found",
                         "", "");
    return true;
}

// The session's section of the observation file: its NumObs and NumComps
// within range (checked before they size anything), and the lines missing
// below NumObs (the file ends early) or beyond it named.
bool TPhotometryImporter::checkObservationLines(PairState& ps, const std::string& S, TSessionWork& w)
{
    const std::string& F = ps.F;
    const TSessRec& sess = w.sess;
    if (!ps.obsSections.count(rtl::UpperCase(S))) {
        book_.AddFailure(F + ": " + S + ": SKIPPED  No observations in the section", "", "");
        return false;
    }
    rtl::TMemIniFile& obsIni = *ps.obs;
    w.numObs = obsIni.ReadInt64(S, "NumObs", 0);
    const std::int64_t numCompsRead = obsIni.ReadInt64(S, "NumComps", 0);
    if (numCompsRead < 0 || numCompsRead > kMaxComps) {
        book_.AddFailure(F + " Session " + sess.SessName + std::string(FailSkipped) + "NumComps " +
                             std::to_string(numCompsRead) + " is outside 0 to " + std::to_string(kMaxComps),
                         "", "");
        return false;
    }
    if (w.numObs < 0 || w.numObs > ps.obsLines) {
        book_.AddFailure(F + " Session " + sess.SessName + std::string(FailSkipped) + "NumObs " +
                             std::to_string(w.numObs) + " is out of range: " + rtl::ExtractFileName(ps.obsFile) +
                             " holds " + std::to_string(ps.obsLines) + " lines",
                         "", "");
        return false;
    }
    w.numComps = int(numCompsRead);

    w.lines = ListObsLines(obsIni, S);
    std::vector<std::string> missing, beyond;
    std::int64_t expected = 1;
    for (const auto& [j, key] : w.lines.byNumber) {
        if (j > w.numObs) {
            beyond.push_back(key);
            continue;
        }
        if (j > expected) missing.push_back(ObsRange(expected, j - 1));
        expected = j + 1;
    }
    if (expected <= w.numObs) missing.push_back(ObsRange(expected, w.numObs));
    beyond.insert(beyond.end(), w.lines.unnumbered.begin(), w.lines.unnumbered.end());
    if (!missing.empty()) {
        book_.AddFailure(SessionPrefix(F, sess.SessName) + JoinNames(missing) + " missing below NumObs " +
                             std::to_string(w.numObs) + "; the file is not marked PROCESSED",
                         "", "");
        ps.incomplete = true;
    }
    if (!beyond.empty())
        book_.AddFailure(SessionPrefix(F, sess.SessName) + JoinNames(beyond) + " beyond NumObs " +
                             std::to_string(w.numObs) + "; not imported",
                         "", "");
    return true;
}

// The observation lines up to NumObs: each one's numbers checked and
// bound in order, each refused line named. False when an abort cut the
// session short.
bool TPhotometryImporter::readObservations(PairState& ps, const std::string& S, TSessionWork& w)
{
    const std::string& F = ps.F;
    const TSessRec& sess = w.sess;
    rtl::TMemIniFile& obsIni = *ps.obs;
    std::vector<std::string>& fields = ps.fields;
    const std::size_t needed = std::size_t(std::max(kMinObsFields, kObsFields + kObsCompFields * w.numComps));
    const std::size_t bound = std::size_t(kObsFields + kObsCompFields * w.numComps);
    std::vector<db::TValue> lineValues;
    std::vector<double> numbers;
    std::vector<std::string_view> views;
    std::size_t nextStored = 0;
    const std::size_t lines = std::size_t(std::min<std::int64_t>(w.numObs, std::int64_t(w.lines.byNumber.size())));
    w.obsIDs.reserve(lines);
    w.obsValues.reserve(lines * std::size_t(kObsFields));
    w.compValues.reserve(lines * (bound - std::size_t(kObsFields)));
    for (const auto& [j, key] : w.lines.byNumber) {
        if (j > w.numObs) break;
        if (book_.Abort) {
            ps.aborted = true;
            return false;
        }
        std::string_view line;
        if (!obsIni.ReadValue(S, key, line) || rtl::TrimView(line).empty()) continue;
        ++w.seen;
        if (!SplitObservationLine(line, fields, views)) {
            book_.AddFailure(SessionPrefix(F, sess.SessName) + key + " Semi-colon or pipe not used as delimiter", "",
                             "");
            ++w.rejected;
            continue;
        }
        if (views.size() < needed) {
            book_.AddFailure(SessionPrefix(F, sess.SessName) + key + " Number of values < " + std::to_string(needed),
                             "", "");
            ++w.rejected;
            continue;
        }
        // Every value is a number: a text would be stored in a numeric column.
        lineValues.clear();
        std::size_t bad = bound;
        for (std::size_t i = 0; i < bound && bad == bound; ++i) {
            lineValues.push_back(ObsFieldValue(views[i]));
            if (lineValues.back().IsNull()) bad = i;
        }
        if (bad < bound) {
            book_.AddFailure(SessionPrefix(F, sess.SessName) + key + " " + ObsFieldName(bad) + " \"" +
                                 std::string(views[bad]) + "\" is not a number",
                             "", "");
            ++w.rejected;
            continue;
        }
        // One row per comparison star: a Number given twice would replace
        // the first measurement with the second.
        numbers.clear();
        std::string twice;
        for (int c = 0; c < w.numComps && twice.empty(); ++c) {
            const std::size_t at = std::size_t(kObsFields + kObsCompFields * c);
            const double number = lineValues[at].AsFloat();
            if (std::find(numbers.begin(), numbers.end(), number) != numbers.end()) twice = views[at];
            numbers.push_back(number);
        }
        if (!twice.empty()) {
            book_.AddFailure(SessionPrefix(F, sess.SessName) + key + " comparison star Number " + rtl::Trim(twice) +
                                 " is given twice; the line is not imported",
                             "", "");
            ++w.rejected;
            continue;
        }
        w.obsIDs.push_back(nextStored < w.storedObsIDs.size() ? w.storedObsIDs[nextStored++] : ps.obsID++);
        for (std::size_t i = 0; i < bound; ++i)
            (i < std::size_t(kObsFields) ? w.obsValues : w.compValues).push_back(std::move(lineValues[i]));
        ++w.accepted;
    }
    return true;
}

// The session's rows under its savepoint: all of them, or none after an
// error (then the pair may be lost with the transaction SQLite undid).
void TPhotometryImporter::writeSession(PairState& ps, TSessionWork& w)
{
    db::TConnection& conn = *ps.conn;
    const std::int64_t rows = 1 + std::int64_t(w.comps.size()) + w.accepted + w.accepted * w.numComps;
    conn.Savepoint(kSessionSavepoint);
    try {
        if (w.replaces)
            for (db::TQuery& del : st_->deleteRows) {
                del.Params(0).SetAsInteger(w.sessID);
                del.ExecSQL();
            }
        ExecRow(st_->sess, w.sessRow);
        for (std::vector<db::TValue>& row : w.compsRows) ExecRow(st_->comps, row);
        db::TQuery& qo = st_->obs;
        db::TQuery& qc = st_->obsComps;
        std::size_t v = 0, cv = 0;
        for (std::int64_t obsID : w.obsIDs) {
            qo.Params(0).SetAsInteger(w.sessID);
            qo.Params(1).SetAsInteger(obsID);
            for (int i = 0; i < kObsFields; ++i) qo.Params(2 + i).SetValue(std::move(w.obsValues[v++]));
            qo.ExecSQL();
            for (int c = 0; c < w.numComps; ++c) {
                qc.Params(0).SetAsInteger(w.sessID);
                qc.Params(1).SetAsInteger(obsID);
                for (int i = 0; i < kObsCompFields; ++i) qc.Params(2 + i).SetValue(std::move(w.compValues[cv++]));
                qc.ExecSQL();
            }
        }
        conn.ReleaseSavepoint(kSessionSavepoint);
    } catch (const std::exception& e) {
        // After a full disk or an I/O error SQLite may have rolled back the
        // whole transaction: then nothing is left to undo, the pair is lost,
        // and the first error is the cause to report.
        std::string cause = e.what();
        try {
            ps.lost = !conn.RollbackToSavepoint(kSessionSavepoint);
        } catch (const std::exception&) {
            ps.lost = true;
        }
        if (ps.lost && !conn.TransactionLostError().empty()) cause = conn.TransactionLostError();
        book_.AddFailure(ps.F + " Session " + w.sess.SessName + std::string(FailFatal) +
                             "Failed adding session/comps to database",
                         "\r", cause);
        ++ps.failedSessions;
        ++counts_.SessionsFailed;
        counts_.ObservationsFailed += w.accepted;
        return;
    }
    // Never the session stored before of a later one of the run.
    markWritten(ps, w.sessID);
    if (!w.replaces) ++ps.sessID;
    ps.anyWritten = true;
    ++ps.writtenSessions;
    ps.writtenObservations += w.accepted;
    ps.writtenRows += rows;
    ++counts_.SessionsWritten;
    counts_.SessionsReplaced += w.replaces;
    counts_.ObservationsWritten += w.accepted;
    counts_.RowsWritten += rows;
}

}  // namespace vxl
