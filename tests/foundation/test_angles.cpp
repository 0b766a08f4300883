/*
 * Checks the conversion between sexagesimal angle text and degrees in both directions. Tables of
 * literal text go through the readers and are compared with degrees or with the sentinels
 * kBadDegrees and kBadHours, which stand for text that gives no angle. Fixed values then go
 * through the writers and are compared as exact strings. The closing test joins the two halves by
 * feeding the writers' output back to the readers around the points where a rounded field carries.
 * The tests share no state, so they can run in any order.
 */
#include "foundation/angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vxl {
namespace {

TEST(AngleTexts, DegreeReaders) {
    struct Case {
        const char* text;
        double want;
    };
    // The sign has to be kept apart from the degree number: in -00 30 00 the degrees are zero, and
    // only the text itself says that the result is -0.5. A lone 12 is refused here, although the
    // separator reader below accepts +12.
    const Case plain[] = {
        {"-12 30 36", -12.51},
        {"+05 30.5", 5.508333},  // decimal minutes, 6 decimals
        {"12 30 36", 12.51},
        {"+12:30:36.55", 12.510153},  // nothing cut after the sign
        {"-00 30 00", -0.5},
        {"+ 5 30", 5.5},
        {"12\u00B030'36\"", 12.51},  // a closing unit mark is no field
        {"12D30M36S", 12.51},
        {"12", kBadDegrees},
        {"", kBadDegrees},
        {"+12 3x 00", kBadDegrees},  // not a number: the sentinel, no exception
        {"abc def", kBadDegrees},
    };
    // The wanted values are written to six decimals, so the tolerance is half a unit of the sixth:
    // 12 30 36.55 is 12.5101528, listed as 12.510153. A NaN result would fail even where the
    // sentinel is wanted, because it compares false with every tolerance.
    for (const auto& c : plain) EXPECT_NEAR(DMSTextToDegrees(c.text), c.want, 5e-7) << c.text;

    struct SepCase {
        const char* text;
        bool shortForm, decimalMinutes;
        double want;
    };
    // This reader demands a sign and holds minutes and seconds below 60, so 60 itself is refused
    // instead of being carried. The limit of 90 applies to the sum and not just to the degree
    // field: +90 00 00 passes and +90 30 00 does not. Without the minutes check, +12 75 would
    // quietly become 13.25.
    const SepCase sep[] = {
        {"+12 30 36", false, false, 12.51},
        {"-12 30 36", false, false, -12.51},
        {"+12", false, false, 12.0},
        {"+12 30", false, false, 12.5},
        {"+12 30", true, false, 12.5},
        {"+12 30.6", false, true, 12.51},
        {"+12 59.95", false, true, 12 + 59.95 / 60},  // written by the writer, read back
        {"+12 59 59.995", false, false, 12 + 59 / 60.0 + 59.995 / 3600},
        {"+90 00 00", false, false, 90.0},
        {"12 30 36", false, false, kBadDegrees},  // no sign
        {"+91 00 00", false, false, kBadDegrees},
        {"+90 30 00", false, false, kBadDegrees},  // beyond the pole
        {"+12 60 00", false, false, kBadDegrees},
        {"+12 30 61", false, false, kBadDegrees},
        {"+12 30 60", false, false, kBadDegrees},
        {"+12 75", true, false, kBadDegrees},  // short-form minutes out of range
        {"+12 60.0", false, true, kBadDegrees},
        {"+12 30 00 00", false, false, kBadDegrees},
        {"+12 3x 00", false, false, kBadDegrees},
        {"+12.5 00 00", false, false, kBadDegrees},
        {"", false, false, kBadDegrees},
    };
    for (const auto& c : sep)
        EXPECT_NEAR(DMSTextToDegreesSep(c.text, " ", c.shortForm, c.decimalMinutes), c.want, 1e-12) << c.text;
    // Several separator characters, the degree sign among them.
    EXPECT_NEAR(DMSTextToDegreesSep("+12\u00B030'36", "\u00B0'", false, false), 12.51, 1e-12);
    // The sign covers the minutes too: -(5 + 30/60) is -5.5, whereas adding the minutes to a
    // negative degree count would give -4.5.
    EXPECT_NEAR(DMSTextToDegreesSep("-05:30:00", ":", false, false), -5.5, 1e-12);
}

TEST(AngleTexts, HourReaders) {
    // Hours become degrees by a factor of 15: 12:30.5 is 12.508333 hours, hence 187.625. One
    // second is 15/3600 of a degree, 0.004167 at six decimals.
    const std::pair<const char*, double> plain[] = {
        {"12 30 00", 187.5}, {"12:30", 187.5},      {"12:30.5", 187.625}, {"12H30M00S", 187.5},
        {"00:00:01", 0.004167}, {"12", kBadHours}, {"", kBadHours},      {"1x 30 00", kBadHours},
    };
    for (const auto& [text, want] : plain) EXPECT_NEAR(HMSTextToDegrees(text), want, 5e-7) << text;

    struct SepCase {
        const char* text;
        const char* separator;
        bool shortForm, decimalMinutes;
        double want;
    };
    // Unlike the degree reader with separators, this one needs no sign, and it takes a lone hour
    // field, 12 giving 180. Text made only of separators holds no field and gives the sentinel.
    const SepCase sep[] = {
        {"12:30:00", ":", false, false, 187.5},
        {"12 30 00", ":", false, false, 187.5},  // blanks count as separators
        {"12:30:36", ":", false, false, 187.65},
        {"12", ":", false, false, 180.0},
        {"12:30.5", ":", true, false, 187.625},
        {"12:30.5", ":", false, true, 187.625},
        {"12h30h00", "h", false, false, 187.5},
        {"", ":", false, false, kBadHours},
        {"::", ":", false, false, kBadHours},
        {"12:3x:00", ":", false, false, kBadHours},
        // Hours and decimal minutes: the hours are whole.
        {"12.5:30", ":", true, false, kBadHours},
        {"12.5:30", ":", false, true, kBadHours},
    };
    for (const auto& c : sep)
        EXPECT_NEAR(HMSTextToDegreesSep(c.text, c.separator, c.shortForm, c.decimalMinutes), c.want, 1e-12)
            << c.text;
}

// Texts that read as numbers but give no angle: a degree count with no
// positive counterpart, parts whose sum overflows. Each reads as the
// reader's sentinel, never as a value beyond the range or as infinity.
TEST(AngleTexts, NumbersThatGiveNoAngleReadAsTheSentinel) {
    struct Case {
        const char* what;
        double got, want;
    };
    // The smallest int has no positive counterpart, so a range check made after negating it could
    // miss it. The other rows overflow only at a certain step: in 1e307:1.7e308 the hours alone
    // times 15 give 1.5e308, which still fits a double, but with the minutes added the product is
    // about 1.92e308, which does not.
    const Case cases[] = {
        {"smallest int degrees", DMSTextToDegreesSep("-2147483648 00 00", " ", false, false), kBadDegrees},
        {"smallest int degrees, short", DMSTextToDegreesSep("-2147483648:00", ":", true, false), kBadDegrees},
        {"smallest int degrees, decimal minutes", DMSTextToDegreesSep("-2147483648 30.0", " ", false, true),
         kBadDegrees},
        {"largest int degrees", DMSTextToDegreesSep("+2147483647 00 00", " ", false, false), kBadDegrees},
        {"degrees and minutes overflow", DMSTextToDegrees("1.7976e308 1e308"), kBadDegrees},
        {"negative degrees overflow", DMSTextToDegrees("-1.7976e308 1e308 1e308"), kBadDegrees},
        {"hours times 15 overflow", HMSTextToDegreesSep("1e308 00 00", " ", false, false), kBadHours},
        {"negative hours overflow", HMSTextToDegreesSep("-1e308:00:00", ":", false, false), kBadHours},
        {"hours overflow, plain reader", HMSTextToDegrees("1e308 00 00"), kBadHours},
        {"hours and minutes overflow", HMSTextToDegrees("1e307:1.7e308"), kBadHours},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(AngleTexts, Writers) {
    struct Case {
        std::string got, want;
    };
    // A decimal count of -1 selects a default, two places for seconds, or three when the last
    // argument is true. An empty third argument gives a plus sign and two-digit degrees; 00 drops
    // the plus but keeps a minus, and 000 pads to three digits. Hour values are reduced by whole
    // turns, more than one if needed: -735 becomes 345 degrees, which is 23 hours.
    const Case cases[] = {
        {DegreesToDMSText(-0.5, " ", "", false, 1, false), "-00 30 00.0"},
        {DegreesToDMSText(12.51, ":", "", true, 2, false), "+12:30.60"},
        {DegreesToDMSText(12.51, " ", "", false, -1, false), "+12 30 36.00"},
        {DegreesToDMSText(12.51, " ", "", false, -1, true), "+12 30 36.000"},
        {DegreesToDMSText(12.51, " ", "", false, 0, false), "+12 30 36"},
        {DegreesToDMSText(12.51, " ", "00", false, 0, false), "12 30 36"},
        {DegreesToDMSText(-12.51, " ", "00", false, 0, false), "-12 30 36"},
        {DegreesToDMSText(5.5, ":", "000", true, 0, false), "005:30"},
        {DegreesToHMSText(-15, " ", false, 0, false), "23 00 00"},
        {DegreesToHMSText(187.65, ":", false, 2, false), "12:30:36.00"},
        {DegreesToHMSText(187.625, ":", true, 1, false), "12:30.5"},
        {DegreesToHMSText(187.65, ":", false, -1, true), "12:30:36.000"},
        // Carries: a rounded field never shows 60, and hours wrap at 24.
        {DegreesToDMSText(12 + 59 / 60.0 + 59.996 / 3600, " ", "", false, 2, false), "+13 00 00.00"},
        {DegreesToDMSText(-(29 / 60.0 + 59.9999 / 3600), " ", "", false, 3, false), "-00 30 00.000"},
        {DegreesToDMSText(12 + 59.996 / 60, ":", "", true, 2, false), "+13:00.00"},
        {DegreesToDMSText(89.9999999, " ", "", false, 2, false), "+90 00 00.00"},
        {DegreesToHMSText(359.99999583, " ", false, 3, false), "23 59 59.999"},
        {DegreesToHMSText(359.99999583, " ", false, 2, false), "00 00 00.00"},
        {DegreesToHMSText(360.0, " ", false, 2, false), "00 00 00.00"},
        {DegreesToHMSText(375.0, " ", false, 0, false), "01 00 00"},
        {DegreesToHMSText(-1e-9, " ", false, 2, false), "00 00 00.00"},
        {DegreesToHMSText(-735.0, " ", false, 0, false), "23 00 00"},
        // Values that cannot be written.
        {DegreesToDMSText(NAN, " ", "", false, 2, false), ""},
        {DegreesToDMSText(INFINITY, " ", "", false, 2, false), ""},
        {DegreesToHMSText(NAN, " ", false, 2, false), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// Whatever the writers write, the readers read back to within half a unit
// of the last digit shown, also next to every carry.
TEST(AngleTexts, WrittenTextsReadBack) {
    std::vector<double> values;
    for (double v = -90.0; v <= 90.0; v += 0.37) values.push_back(v);
    for (double whole : {0.0, 12.0, 45.0, 89.0}) {
        // These offsets lie on both sides of the rounding limits. With two decimals 59.994 stays
        // at 59.99 while 59.996 becomes 60.00 and must carry; 59.9994 and 59.9996 do the same for
        // three decimals.
        for (double off : {59.994, 59.995, 59.996, 59.9994, 59.9996, 59.99995})
            for (double sign : {1.0, -1.0}) {
                // The offset serves first as seconds after 59 minutes, where a carry runs through
                // two fields, then as decimal minutes, where it runs through one.
                values.push_back(sign * (whole + 59 / 60.0 + off / 3600));
                values.push_back(sign * (whole + off / 60));
            }
    }
    for (double v : values) {
        // The separator reader refuses angles beyond the pole, so such a value could not be read
        // back.
        if (std::fabs(v) > 90) continue;
        for (int d : {0, 1, 2, 3}) {
            const double unit = std::pow(10.0, -d);
            const std::string dms = DegreesToDMSText(v, " ", "", false, d, false);
            const double back = DMSTextToDegreesSep(dms, " ", false, false);
            // The error is compared in arcseconds: with two decimals the unit is 0.01 and the text
            // may be off by 0.005. The small extra term absorbs floating-point error when a value
            // lies right at a rounding limit.
            EXPECT_LE(std::fabs(back - v) * 3600, unit / 2 + 1e-9) << v << " " << dms;
            EXPECT_NEAR(DMSTextToDegrees(dms), v, unit / 2 / 3600 + 1e-6) << dms;

            const std::string dm = DegreesToDMSText(v, " ", "", true, d, false);
            EXPECT_LE(std::fabs(DMSTextToDegreesSep(dm, " ", false, true) - v) * 60, unit / 2 + 1e-9)
                << v << " " << dm;
        }
    }

    std::vector<double> ras;
    for (double v = 0.0; v < 360.0; v += 0.731) ras.push_back(v);
    // Hour 23 is included because its carry goes past the last field and has to wrap to 0 hours.
    for (double h : {0.0, 11.0, 23.0})
        for (double off : {59.994, 59.995, 59.996, 59.9994, 59.9996, 59.99995}) {
            ras.push_back((h + 59 / 60.0 + off / 3600) * 15);
            ras.push_back((h + off / 60) * 15);
        }
    ras.push_back(360.0);
    for (double v : ras) {
        for (int d : {0, 1, 2, 3}) {
            const double unit = std::pow(10.0, -d);
            const std::string hms = DegreesToHMSText(v, " ", false, d, false);
            const double back = HMSTextToDegreesSep(hms, " ", false, false);
            // Stops at once if the text was refused, since the sentinel would otherwise enter the
            // difference below as if it were an angle.
            ASSERT_NE(back, kBadHours) << hms;
            // Takes the shorter way round the circle. 23h 59m 59.996s is 359.9999833 degrees and
            // is written as 00 00 00.00 with two decimals; the plain difference would be nearly
            // 360, but this gives 0.0000167 degrees, or 0.004 seconds.
            const double diff = std::remainder(back - v, 360.0);  // 24h reads as 0h
            // One degree is 240 seconds of time, so the factor puts the error in the unit of the
            // last field.
            EXPECT_LE(std::fabs(diff) * 240, unit / 2 + 1e-6) << v << " " << hms;

            const std::string hm = DegreesToHMSText(v, ":", true, d, false);
            const double backHm = HMSTextToDegreesSep(hm, ":", false, true);
            // In the short form the last field is minutes of time, four to a degree.
            EXPECT_LE(std::fabs(std::remainder(backHm - v, 360.0)) * 4, unit / 2 + 1e-9) << v << " " << hm;
        }
    }
}

}  // namespace
}  // namespace vxl
