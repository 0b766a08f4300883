// TEphemeris::PrintEphemeris: the computed positions as a fixed-column report.
#include <algorithm>
#include <string>

#include "astro/ephemeris/ephemeris.h"
#include "astro/solarsystem/theory_dates.h"
#include "foundation/angles.h"
#include "foundation/st_date_st.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/string_list.h"

namespace vxl {

namespace {

std::string Blanks(std::size_t n) { return std::string(n, ' '); }

// The text padded on the left to width; a longer text is kept whole.
std::string Pad(std::string s, std::size_t width)
{
    // The test also guards the subtraction: sizes are unsigned, so for a longer text width -
    // s.size() would wrap round to a huge count.
    if (s.size() < width) s.insert(0, width - s.size(), ' ');
    return s;
}

// The headings follow the order in which Row appends its values, and only that order ties the two
// together, so a column added or moved here has to change in Row as well.
std::string Header(TPosDate PosDate, bool IncUT, bool IncAltAz)
{
    std::string h = "   DATE" + Blanks(7);
    if (IncUT) h += "UT" + Blanks(5);
    const char* ra = PosDate == TPosDate::pd2000 ? "RA(2000)" : PosDate == TPosDate::pd1950 ? "RA(1950)" : "RA(O.D.)";
    const char* dc = PosDate == TPosDate::pd2000 ? "DC(2000)" : PosDate == TPosDate::pd1950 ? "DC(1950)" : "DC(O.D.)";
    h += std::string(ra) + Blanks(3) + dc + Blanks(4);
    h += "E.D." + Blanks(5) + "S.D." + Blanks(5) + "Mag" + Blanks(5) + "PA" + Blanks(6);
    if (IncAltAz)
        h += "E" + Blanks(4) + "LPAB " + Blanks(3) + "BPAB " + Blanks(3) + "Alt" + Blanks(3) + "Az" +
             Blanks(3) + "HLong" + Blanks(4) + "HLat" + Blanks(3);
    else
        h += "E" + Blanks(4) + "PABLg" + Blanks(3) + "PABLt" + Blanks(3) + "HLong" + Blanks(3) +
             "HLat" + Blanks(3);
    h += "Moon" + Blanks(4) + "MP" + Blanks(4) + "GL" + Blanks(4) + "GB";
    return h;
}

std::string Row(const TPositionRec& p, TPosDate PosDate, bool IncUT, bool IncAltAz, bool LPPos)
{
    const TDayTimePair when = DayTimeOfJulianDate(p.JD);
    std::string row = FormatDayNumber("yyyy/mm/dd", when.Day, false);
    // The date takes 10 characters and the time 8 more, or a single blank stands in for it. With
    // the three blanks before RA, that field starts after 21 or 14 characters, the same as its
    // heading.
    row += IncUT ? "   " + FormatSecondsOfDay("hh:mm", when.Seconds, false) : " ";

    // J2000 is the starting choice and the branches replace it. The cases must agree with those in
    // Header, or the heading would name a different equinox from the figures below it.
    double ra = p.RA20, dc = p.DC20;
    if (PosDate == TPosDate::pd1950) {
        ra = p.RA50;
        dc = p.DC50;
    } else if (PosDate == TPosDate::pdOfDate) {
        ra = p.RAOD;
        dc = p.DCOD;
    }
    row += "   " + Pad(DegreesToHMSText(ra, " ", LPPos, LPPos ? 1 : 2, false), 11);
    row += "   " + Pad(DegreesToDMSText(dc, " ", "+00;-00", LPPos, 1, false), 11);
    row += "   ";

    // LPPos picks the shorter of the two patterns but leaves the width alone, so both precisions
    // share one layout. A value wider than w is not cut; it pushes the rest of its row to the
    // right.
    auto col = [&](std::size_t blanks, const char* lp, const char* full, double v, std::size_t w) {
        row += Blanks(blanks) + Pad(rtl::FormatFloat(LPPos ? lp : full, v), w);
    };
    col(0, "##0.00", "##0.000", p.EDist, 6);
    col(3, "##0.00", "##0.000", p.SDist, 6);
    col(3, "#0.0", "#0.00", p.Mag, 4);
    col(3, "##0.0", "##0.0", p.PA, 5);
    col(3, "##0", "##0", p.Elong, 3);
    col(3, "##0", "##0.0", p.PABLong, 5);
    col(2, "+#0;-#0", "+#0.0;-#0.0", p.PABLat, 5);
    row += Blanks(4);
    // These two fields and their blanks add 11 characters, and only under the same flag that adds
    // Alt and Az to the header.
    if (IncAltAz) {
        col(0, "##0", "##0", p.Alt, 3);
        col(2, "##0", "##0", p.Az, 3);
        row += Blanks(3);
    }
    col(0, "##0", "##0.0", p.HLong, 5);
    col(3, "+#0;-#0", "+#0.0;-#0.0", p.HLat, 5);
    col(3, "##0", "##0", p.MoonElong, 3);
    col(4, "+0.00;-0.00", "+0.00;-0.00", p.MoonPhase, 4);
    col(2, "##0", "##0", p.GalLong, 3);
    col(2, "+#0;-#0", "+#0;-#0", p.GalLat, 3);
    return row;
}

}  // namespace

void TEphemeris::PrintEphemeris(const std::string& FileName, TPosDate PosDate, bool IncUT,
                                bool IncAltAz, bool LPPos) const
{
    rtl::TStringList report;
    std::string title = "Ephemeris for: ";
    if (FElements.Number >= 1) title += std::to_string(FElements.Number) + " ";
    title += FElements.Name.str();
    report.Add(title);
    report.Add("");
    const std::string header = Header(PosDate, IncUT, IncAltAz);
    report.Add(header);
    report.Add(std::string(header.size(), '-'));
    // EphPos is raised to 0 before the cast, as a negative count would become a huge unsigned one,
    // and is then capped by the stored positions: -1 gives no rows, and 30 with 20 positions gives
    // 20.
    const std::size_t rows = std::min<std::size_t>(
        static_cast<std::size_t>(std::max<int>(FEphemerisData.EphPos, 0)), FPositions.size());
    for (std::size_t i = 0; i < rows; ++i)
        report.Add(Row(FPositions[i], PosDate, IncUT, IncAltAz, LPPos));

    // Blanks are replaced in the file's name only: the folder is where it is.
    std::string name = rtl::ExtractFileName(FileName);
    std::replace(name.begin(), name.end(), ' ', '_');
    // The folder and name are joined with nothing between them, so the folder must come back with
    // its trailing separator. With no positions, the title and headings are still written.
    report.SaveToFile(rtl::ExtractFilePath(FileName) + name);
}

}  // namespace vxl
