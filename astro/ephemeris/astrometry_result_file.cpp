// TAstrometricReductions: the INI result file of an astrometric reduction and
// the lookup of the target's orbital elements.
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "astro/ephemeris/astrometric_reductions.h"
#include "astro/ephemeris/ephemeris.h"
#include "foundation/astro_naming.h"
#include "foundation/message_dialogs.h"
#include "foundation/st_date.h"
#include "foundation/st_date_st.h"
#include "platform/db/table.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/rounding.h"

namespace vxl {

namespace {

// These section names serve both SaveData and ReadResultFile, so changing one changes the format
// in both directions, and files saved before the change would no longer be found by their old
// section.
constexpr const char* kObjectInfo = "OBJECTINFO";
constexpr const char* kAstrometry = "ASTROMETRY";
constexpr const char* kStars = "STARS";
constexpr const char* kReductions = "REDUCTIONS";

// The twelve columns stand in the order in which StarLine writes them and ReadStarLine indexes
// them. The header is for human readers: ReadResultFile does not look at it, so a new column has
// to be added in all three places and in the field count checked there.
constexpr const char* kFieldsHeader =
    "U|Name1          |Name2          |RA         |RAPM   |RMSRA     |Dec        |DCPM   "
    "|RMSDC     |Mag   |X       |Y";

// The part before the semicolon formats zero and positive values, the part after it negative ones,
// so the sign is always printed: 0.5 becomes +0.500000000000.
constexpr const char* kConstMask = "+0.000000000000;-0.000000000000";

// The plate model, written with every file.
constexpr const char* kModelComments[] = {
    "To get position from constants:",
    "Zeta = (Zeta1 * X) + (Zeta2 * Y) + Zeta3 + (X / FL)",
    "Eta  = (Eta1 * X) + (Eta2 * Y) + Eta3 + (Y / FL)",
    "RATemp  = cos(DCCenter) - Eta * sin(DCCenter)",
    "DCTemp  = SQRT(SQR(Zeta) + SQR(RATemp))",
    "RA  = RACenter + ArcTan2(Zeta / RATemp)",
    "DEC = ArcTan((sin(DCCenter) + Eta * cos(DCCenter)) / DCTemp)",
    "FL: Focal length in MICRONS",
    "RACenter: estimated image center R",
    "DCCenter: estimated image center, Dec",
    "sqrt: Square Root function",
    "sqr: Square function",
    "ArcTan2: Inverse Tangent forced into correct quadrant",
};

std::string F(std::string_view mask, double v) { return rtl::FormatFloat(mask, v); }

// Pads but does not cut: a text longer than the width widens its column. Reading back still works,
// because the fields are found by their separators and not by position.
std::string PadLeft(std::string s, std::size_t width)
{
    if (s.size() < width) s.insert(0, width - s.size(), ' ');
    return s;
}

std::string PadRight(std::string s, std::size_t width)
{
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

std::string Trim(std::string_view s)
{
    const auto b = s.find_first_not_of(" \t");
    // A text of blanks alone has no first character to keep; returning here also keeps npos out of
    // the substr call below, which would throw.
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

// Keeps empty parts, so the index of a field does not shift when its neighbour is blank: "a||b"
// gives three parts. An empty text gives one empty part, not none.
std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t p = s.find(sep, start);
        // For the last part p is npos, and the huge length p - start is clipped by substr to the
        // end of the text.
        parts.push_back(s.substr(start, p - start));
        // Must come before start is moved: npos + 1 wraps to 0 and the loop would begin again at
        // the front of the text.
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return parts;
}

// Turns the zero-based index into a one-based key of at least two digits: 0 gives STAR01, 99 gives
// STAR100. Writer and reader both build their keys here, which keeps them in step.
std::string StarKey(std::size_t i) { return "STAR" + rtl::FormatFloat("00", double(i + 1)); }

// Builds one line in the column order of kFieldsHeader. IMag has no column, so it does not survive
// a save and a load.
std::string StarLine(const TAstrometryStar& s)
{
    std::string line = s.Use ? "Y" : "N";
    line += "|" + PadRight(s.Name1, 15);
    line += "|" + PadRight(s.Name2, 15);
    line += "|" + PadLeft(F("##0.0000000", s.RA), 11);
    line += "|" + PadLeft(F("#0.000", s.RAPM), 6);
    line += "|" + PadLeft(F("+#0.0000;-#0.0000", s.RAResidual), 10);
    // Two digits, the sign and seven decimals fill the width exactly: 12.5 is written as
    // +12.5000000, eleven characters.
    line += "|" + PadLeft(F("+#0.0000000;-#0.0000000", s.DC), 11);
    line += "|" + PadLeft(F("#0.000", s.DCPM), 6);
    line += "|" + PadLeft(F("+#0.0000;-#0.0000", s.DCResidual), 10);
    line += "|" + PadLeft(F("#0.000", s.Mag), 6);
    line += "|" + PadLeft(F("###0.000", s.X), 8);
    line += "|" + PadLeft(F("###0.000", s.Y), 8);
    return line;
}

// One star line of twelve fields; false when a number does not parse.
bool ReadStarLine(const std::vector<std::string>& f, TAstrometryStar& s)
{
    // Compared without trimming: anything but a bare "Y" leaves the star unused.
    s.Use = f[0] == "Y";
    s.Name1 = Trim(f[1]);
    s.Name2 = Trim(f[2]);
    struct Field {
        std::size_t index;
        double* target;
        int digits;
    };
    // Each entry names the column, the member that receives it and the decimals kept. The indexes
    // follow the header, so column 6 is the declination.
    const Field numbers[] = {{3, &s.RA, 7},         {4, &s.RAPM, 3}, {5, &s.RAResidual, 5},
                             {6, &s.DC, 7},         {7, &s.DCPM, 3}, {8, &s.DCResidual, 5},
                             {9, &s.Mag, 3},        {10, &s.X, 3},   {11, &s.Y, 3}};
    for (const Field& n : numbers) {
        double v = 0;
        // Stops at the first bad number with the earlier fields already stored in s. The caller
        // must therefore throw the star away, which ReadResultFile does by dropping its whole
        // working record.
        if (!rtl::IniTextToFloat(Trim(f[n.index]), v)) return false;
        *n.target = rtl::RoundTo(v, -n.digits);
    }
    // The line carries no value for IMag, so each star read gets this fixed one.
    s.IMag = -99.9;
    return true;
}

void ShowError(const std::string& text)
{
    ShowMessageDlg(text, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK, TMsgDlgType::mtError, 0, 0, 0);
}

}  // namespace

// Collects the keys in memory and writes them out with one UpdateFile at the end. The observation
// and stars come from AR, but the plate constants come from this object, so the caller must save
// while FReductionsConsts still belongs to the same reduction. A failure is reported by the result
// alone, without a message.
bool TAstrometricReductions::SaveData(const std::string& AstFileName,
                                      const TAstrometryRecord& AR) const
{
    try {
        rtl::TMemIniFile ini(AstFileName);
        const TAstrometryObservation& o = AR.Obs;
        // Rounded once, so that date, time and V12DateTime all describe the same instant. One step
        // of the seventh decimal is 0.0000001 day, about 0.009 second.
        const double T = rtl::RoundTo(o.ObsDate, -7);

        ini.WriteString(kObjectInfo, "Number", std::to_string(o.AstNumber));
        ini.WriteString(kObjectInfo, "Name", o.AstName.str());
        ini.WriteString(kObjectInfo, "Desig", o.AstDesig.str());
        ini.WriteString(kObjectInfo, "EstMag", F("#0.000", o.Mag));
        // A rounded plain ratio beside its logarithm: logSNR 2 gives 100. The reader takes logSNR
        // when it is there and falls back on this key otherwise.
        ini.WriteString(kObjectInfo, "SNR", F("####0", std::pow(10.0, o.logSNR)));
        ini.WriteString(kObjectInfo, "logSNR", F("##0.0000", o.logSNR));
        ini.WriteString(kObjectInfo, "UTDate", rtl::FormatDateTime("yyyy-mm-dd", T));
        ini.WriteString(kObjectInfo, "UTTime", rtl::FormatDateTime("hh:nn:ss", T));
        // Carries the fraction of a second that UTTime drops, which is why ReadResultFile tries
        // this key first.
        ini.WriteString(kObjectInfo, "V12DateTime", F("######0.0000000", T));

        ini.WriteString(kAstrometry, "COMMENT", "Focal length in mm");
        ini.WriteString(kAstrometry, "FocalLen", F("####0", o.MeasuredFL));
        ini.WriteString(kAstrometry, "XPos", F("###0.000", o.XPos));
        ini.WriteString(kAstrometry, "YPos", F("###0.000", o.YPos));
        ini.WriteString(kAstrometry, "StdDevRA", F("###0.0000", o.RMSRA));
        ini.WriteString(kAstrometry, "StdDevDC", F("###0.0000", o.RMSDC));
        ini.WriteString(kAstrometry, "ImageCenterRA", F("##0.0000000", o.ImageCenterRA));
        ini.WriteString(kAstrometry, "ImageCenterDec", F("##0.0000000", o.ImageCenterDC));
        ini.WriteString(kAstrometry, "ComputedRA", F("##0.0000000", o.ComputedRA));
        ini.WriteString(kAstrometry, "ComputedDec", F("##0.0000000", o.ComputedDC));
        ini.WriteString(kAstrometry, "MeasuredRA", F("##0.0000000", o.MeasuredRA));
        ini.WriteString(kAstrometry, "MeasuredDec", F("+#0.0000000;-#0.0000000", o.MeasuredDC));
        ini.WriteString(kAstrometry, "MCDeltaRA", F("###0.000", o.MCRA));
        ini.WriteString(kAstrometry, "MCDeltaDC", F("###0.000", o.MCDC));
        ini.WriteString(kAstrometry, "Note1", o.MPCNotes.str());
        ini.WriteString(kAstrometry, "Note2", "CCD");
        ini.WriteString(kAstrometry, "MagBand", o.MagBand.str());
        ini.WriteString(kAstrometry, "AstTable", o.AMTable.str());
        // Repeats the photometric catalog under the older single key, which the reader uses for
        // either catalog whose own key is absent.
        ini.WriteString(kAstrometry, "Catalog", o.PhotoCat.str());
        ini.WriteString(kAstrometry, "PhotoCat", o.PhotoCat.str());
        ini.WriteString(kAstrometry, "AstCat", o.AstCat.str());

        // Count is NumStars even when AR.Stars is shorter; the loop below stops at the shorter of
        // the two. With a count of 10 and 8 stars, the reader finds no line for the last two and
        // leaves them at their defaults.
        ini.WriteString(kStars, "Count", std::to_string(o.NumStars));
        if (o.NumStars > 0) ini.WriteString(kStars, "Fields", kFieldsHeader);
        const std::size_t n = std::min<std::size_t>(o.NumStars, AR.Stars.size());
        for (std::size_t i = 0; i < n; ++i) ini.WriteString(kStars, StarKey(i), StarLine(AR.Stars[i]));

        const TPlateConsts& c = FReductionsConsts;
        // Const1 to Const3 are the Zeta terms and Const4 to Const6 the Eta terms of the model
        // printed below. ReadResultFile does not read them back.
        ini.WriteString(kReductions, "Zeta1", F(kConstMask, c.Const1));
        ini.WriteString(kReductions, "Zeta2", F(kConstMask, c.Const2));
        ini.WriteString(kReductions, "Zeta3", F(kConstMask, c.Const3));
        ini.WriteString(kReductions, "Eta1", F(kConstMask, c.Const4));
        ini.WriteString(kReductions, "Eta2", F(kConstMask, c.Const5));
        ini.WriteString(kReductions, "Eta3", F(kConstMask, c.Const6));
        // The running number gives each line a key of its own, COMMENT1 to COMMENT13; under one
        // shared key each line would replace the one before.
        int k = 1;
        for (const char* text : kModelComments)
            ini.WriteString(kReductions, "COMMENT" + std::to_string(k++), text);
        ini.UpdateFile();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Fills a working record and moves it into AR as the last step. The file is refused when it has no
// usable date, neither form of the signal-to-noise ratio, a star count outside 1 to 65535, or a
// star line with a number that does not parse. Other missing keys get defaults.
bool TAstrometricReductions::ReadResultFile(TAstrometryRecord& AR, const std::string& FN) const
{
    // Read aside: a file refused half-way leaves AR as it was.
    TAstrometryRecord read;
    try {
        rtl::TMemIniFile ini(FN);
        TAstrometryObservation& o = read.Obs;
        // Reads a number and rounds it to the given decimals; the default passes through the same
        // rounding. With digits at 0 or below the value comes back unrounded.
        auto readF = [&](const char* section, const char* key, double def, int digits) {
            const double v = ini.ReadFloat(section, key, def);
            return digits > 0 ? rtl::RoundTo(v, -digits) : v;
        };

        o.ObsDate = ini.ReadFloat(kObjectInfo, "V12DateTime", 0);
        // Zero stands for a missing key here, and the instant is then put together from the
        // separate date and time texts.
        if (o.ObsDate == 0) {
            const std::int32_t day =
                ParseDateString("yyyy-mm-dd", ini.ReadString(kObjectInfo, "UTDate", ""), 0);
            // The default is deliberately no time, so that a missing key ends in the check below
            // and is not taken for midnight. The minutes are mm in this mask, while FormatDateTime
            // writes them with nn.
            const std::int32_t secs =
                ParseTimeString("hh:mm:ss", ini.ReadString(kObjectInfo, "UTTime", "BadTime"));
            if (day == kBadDayNumber || secs == kBadSecondsOfDay) return false;
            // Whole days plus a fraction of a day: 06:00:00 is 21600 seconds, which adds 0.25.
            o.ObsDate =
                rtl::RoundTo(DayNumberToDateTime(day) + SecondsOfDayToDateTime(secs), -7);
        }
        o.AstNumber = ini.ReadInteger(kObjectInfo, "Number", 0);
        o.AstName = ini.ReadString(kObjectInfo, "Name", "");
        o.AstDesig = ini.ReadString(kObjectInfo, "Desig", "");
        // Several defaults lie outside the range of real values, such as 99.99 here, -1 for a
        // right ascension and 99.9 for a declination, so a missing key can be told from a measured
        // zero.
        o.Mag = readF(kObjectInfo, "EstMag", 99.99, 3);
        if (ini.ValueExists(kObjectInfo, "logSNR")) {
            o.logSNR = readF(kObjectInfo, "logSNR", 0, 5);
        } else if (ini.ValueExists(kObjectInfo, "SNR")) {
            const int snr = ini.ReadInteger(kObjectInfo, "SNR", 0);
            // Ratios below 1 are set to 0 because the logarithm of zero or a negative number is
            // not a finite value. A ratio of 250 gives 2.39794.
            o.logSNR = snr < 1 ? 0 : rtl::RoundTo(std::log10(double(snr)), -5);
        } else {
            return false;
        }

        // Clamped before the cast, since converting a double beyond the range of a 32-bit integer
        // is undefined; 2e9 lies just inside that range.
        o.MeasuredFL = static_cast<std::int32_t>(
            std::nearbyint(std::clamp(ini.ReadFloat(kAstrometry, "FocalLen", 0), -2e9, 2e9)));
        o.XPos = readF(kAstrometry, "XPos", -1, 4);
        o.YPos = readF(kAstrometry, "YPos", -1, 4);
        o.RMSRA = readF(kAstrometry, "StdDevRA", 99.9, 3);
        o.RMSDC = readF(kAstrometry, "StdDevDC", 99.9, 3);
        o.ImageCenterRA = readF(kAstrometry, "ImageCenterRA", -1, 7);
        o.ImageCenterDC = readF(kAstrometry, "ImageCenterDec", 99.9, 7);
        o.ComputedRA = readF(kAstrometry, "ComputedRA", -1, 7);
        o.ComputedDC = readF(kAstrometry, "ComputedDec", 99.9, 7);
        o.MeasuredRA = readF(kAstrometry, "MeasuredRA", -1, 7);
        o.MeasuredDC = readF(kAstrometry, "MeasuredDec", 99, 7);
        o.MCRA = readF(kAstrometry, "MCDeltaRA", 0, 4);
        o.MCDC = readF(kAstrometry, "MCDeltaDC", 0, 4);
        o.MPCNotes = ini.ReadString(kAstrometry, "Note1", "");
        o.MagBand = ini.ReadString(kAstrometry, "MagBand", "X");
        // This name decides which table LoadData opens for the orbital elements.
        o.AMTable = ini.ReadString(kAstrometry, "AstTable", "mpcorb");
        // Files of version 10 know one catalog only.
        const std::string catalog = ini.ReadString(kAstrometry, "Catalog", "");
        o.AstCat = ini.ValueExists(kAstrometry, "AstCat") ? ini.ReadString(kAstrometry, "AstCat", "")
                                                           : catalog;
        o.PhotoCat = ini.ValueExists(kAstrometry, "PhotoCat")
                         ? ini.ReadString(kAstrometry, "PhotoCat", "")
                         : catalog;

        const int count = ini.ReadInteger(kStars, "Count", 0);
        // NumStars has 16 bits, so 65536 would wrap to 0. The limit also bounds the allocation
        // below. A file without stars is refused.
        if (count <= 0 || count > 65535) return false;
        o.NumStars = static_cast<std::uint16_t>(count);
        // Sized in full beforehand, so that the star of key STAR05 is at index 4 even when an
        // earlier line is missing.
        read.Stars.assign(static_cast<std::size_t>(count), TAstrometryStar{});
        for (std::size_t i = 0; i < read.Stars.size(); ++i) {
            const std::vector<std::string> fields = Split(ini.ReadString(kStars, StarKey(i), ""), '|');
            // A missing or misshapen line leaves its star at the defaults and reading goes on,
            // whereas a bad number in a complete line refuses the file.
            if (fields.size() != 12) continue;
            if (!ReadStarLine(fields, read.Stars[i])) return false;
        }
        AR = std::move(read);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Reads the file into FAstRecord, then looks up the target in the table the file names and hands
// its elements to the ephemeris component. True means that the file was read; whether elements
// were found is told by FElemsLoaded. When the file is refused, the previous record and flag stay.
bool TAstrometricReductions::LoadData(const std::string& FN, db::TTable& ATable)
{
    if (FEphemeris == nullptr) {
        ShowError("Ephemeris component not available");
        return false;
    }
    if (!ReadResultFile(FAstRecord, FN)) {
        ShowError("Error reading: " + FN);
        return false;
    }
    // Cleared before the lookup, so that elements left from an earlier file are not taken for
    // those of the new target. The ephemeris component itself keeps its old elements when nothing
    // is found.
    FElemsLoaded = false;
    TAstrometryObservation& o = FAstRecord.Obs;
    bool found = false;
    TOrbitalElements el;
    try {
        // The table has to be closed while its name is changed.
        ATable.Close();
        ATable.SetTableName(o.AMTable.str());
        ATable.Open();
        // Number 0 means an unnumbered object, which is looked up by name. The index must be
        // chosen before FindKey, because the key is matched against the fields of the current
        // index.
        if (o.AstNumber != 0) {
            ATable.SetIndexFieldNames("Number");
            found = ATable.FindKey({db::TValue(o.AstNumber)});
        } else {
            ATable.SetIndexFieldNames("Name");
            found = ATable.FindKey({db::TValue(o.AstName.str())});
        }
        if (found) {
            // The row goes into a local record, so a failure half-way through leaves the
            // component's elements untouched.
            el.Number = static_cast<std::int32_t>(ATable.FieldByName("Number").AsInteger());
            el.Name = ATable.FieldByName("Name").AsString();
            el.H = ATable.FieldByName("H").AsFloat();
            el.G = ATable.FieldByName("G").AsFloat();
            el.MeanAnom = ATable.FieldByName("MeanAnom").AsFloat();
            el.ArgPer = ATable.FieldByName("ArgPer").AsFloat();
            el.AscNode = ATable.FieldByName("AscNode").AsFloat();
            el.OrbInc = ATable.FieldByName("OrbInc").AsFloat();
            el.OrbEc = ATable.FieldByName("OrbEc").AsFloat();
            el.SMAxis = ATable.FieldByName("SMAxis").AsFloat();
            el.OscDate = ATable.FieldByName("OscDate").AsFloat();
            el.PerihelionJD = ATable.FieldByName("PerTime").AsFloat();
            // Elements with a number that is not finite place the target nowhere.
            for (double v : {el.H, el.G, el.MeanAnom, el.ArgPer, el.AscNode, el.OrbInc, el.OrbEc, el.SMAxis,
                             el.OscDate, el.PerihelionJD})
                if (!std::isfinite(v)) found = false;
        }
    } catch (const std::exception&) {
        // A missing or unreadable elements table, or a row with a text where a
        // number belongs, finds nothing.
        found = false;
    }
    // Missing elements do not fail the load: the measured data remain usable, and only the
    // comparison with a computed place is lost.
    if (!found) {
        ShowError("Could not find elements. O-C values will not be computed");
        return true;
    }
    // Both sets start out equal: Elements holds what was loaded, WorkElements the copy that
    // computations bring to another date.
    FEphemeris->SetElements(el);
    FEphemeris->SetWorkElements(el);
    FElemsLoaded = true;
    FCalcType = TCalcType::ctAsteroid;
    // Replaces the designation read from the file with one packed from name and number. Without
    // elements the text of the file stays.
    o.AstDesig = PackDesignation(o.AstName.str(), o.AstNumber);
    return true;
}

}  // namespace vxl
