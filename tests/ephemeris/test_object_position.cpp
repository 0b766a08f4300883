// The target's computed place at the observation time against an
// independent reference (numerical integration with ERFA's planets and
// Earth, ERFA's site correction: tools/gen_object_position_reference.py),
// the measured place and O-C, and the failures that must leave the record
// as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "astro/ephemeris/astrometric_reductions.h"
#include "astro/ephemeris/ephemeris.h"
#include "astro/ephemeris/precession.h"
#include "foundation/st_date.h"
#include "platform/rtl/rounding.h"
#include "test_ephemeris_support.h"

namespace vxl {
namespace {

using test::EphemerisFixture;
using test::Num;
using test::ReadFixtureRows;
using test::SeparationArcsec;

std::map<std::string, TOrbitalElements> FixtureElements()
{
    std::map<std::string, TOrbitalElements> out;
    for (const auto& row : ReadFixtureRows("ref_asteroids.txt")) {
        if (row[0] != "elements") continue;
        TOrbitalElements& el = out[row[1]];
        el = test::ElementsOfRow(row);
        el.Name = row[1];
    }
    return out;
}

class ObjectPosition : public ::testing::Test {
protected:
    void SetUp() override
    {
        eph = ui::MakeOwned<TEphemeris>(nullptr, 0.0);
        eph->SetPJ2000FileName(EphemerisFixture("ref_pj2000_2025.dat"));
        eph->OnMessage = [this](const std::string& text) { shown.push_back(text); };
        red.SetEphemeris(eph.get());
    }
    TAstrometryRecord Target(const char* name, double obsDate)
    {
        TAstrometryRecord ar;
        ar.Obs.AstName = name;
        ar.Obs.ObsDate = obsDate;
        ar.Obs.ComputedRA = -1;
        ar.Obs.ComputedDC = 99.9;
        return ar;
    }
    ui::TOwned<TEphemeris> eph;
    TAstrometricReductions red;
    std::vector<std::string> shown;
    std::map<std::string, TOrbitalElements> elements = FixtureElements();
};

TEST_F(ObjectPosition, ComputedPlaceMatchesTheIndependentReference)
{
    double worst = 0;
    for (const auto& row : ReadFixtureRows("ref_object_position.txt")) {
        const std::string& name = row[0];
        SCOPED_TRACE(name + " at " + row[1] + " latitude " + row[2]);
        eph->SetLatitude(Num(row[2]));
        eph->SetLongitude(Num(row[3]));
        eph->SetElevation(static_cast<std::int32_t>(Num(row[4])));
        const TOrbitalElements el = elements.at(name);
        eph->SetElements(el);
        TAstrometryRecord ar = Target(name.c_str(), Num(row[1]));
        red.ComputeObjPos(ar);
        const double sep = SeparationArcsec(ar.Obs.ComputedRA, ar.Obs.ComputedDC, Num(row[5]), Num(row[6]));
        worst = std::max(worst, sep);
        EXPECT_LT(sep, 1.0);
        EXPECT_EQ(test::V(ar.Obs.ComputedRA), rtl::RoundTo(ar.Obs.ComputedRA, -7));
        // The component keeps the request and gets its own elements back.
        EXPECT_EQ(eph->Elements(), el);
        EXPECT_FALSE(eph->GeocentricPositions());
        EXPECT_TRUE(shown.empty());
    }
    RecordProperty("worst_arcsec", test::Sci(worst));
}

TEST_F(ObjectPosition, RequestsTheNextDayAfterTheBoundary)
{
    eph->SetElements(elements.at("Eros"));
    const std::int32_t day = 155399;  // 2025-06-20
    const double midnight = DayNumberToDateTime(day);
    TAstrometryRecord at = Target("Eros", midnight + 57024 / 86400.0);
    red.ComputeObjPos(at);
    EXPECT_EQ(test::V(eph->EphemerisData().EphDate), day);
    EXPECT_EQ(test::V(eph->EphemerisData().EphUT), 57024);
    TAstrometryRecord after = Target("Eros", midnight + 57025 / 86400.0);
    red.ComputeObjPos(after);
    EXPECT_EQ(test::V(eph->EphemerisData().EphDate), day + 1);
    EXPECT_EQ(test::V(eph->EphemerisData().EphUT), 0);
    EXPECT_EQ(test::V(eph->EphemerisData().EphPos), 1);
    // One second apart, both for the observation time itself (from
    // integrations to different dates).
    const double sep = SeparationArcsec(at.Obs.ComputedRA, at.Obs.ComputedDC,
                                        after.Obs.ComputedRA, after.Obs.ComputedDC);
    EXPECT_LT(sep, 0.2);
}

TEST_F(ObjectPosition, NothingChangesWithoutWhatTheComputationNeeds)
{
    const TOrbitalElements eros = elements.at("Eros");
    eph->SetElements(eros);
    const double when = DayNumberToDateTime(155399) + 0.5;
    struct Case {
        const char* what;
        TAstrometryRecord ar;
        bool withEphemeris;
        const char* planetaryFile;
    };
    const Case cases[] = {
        {"no name", Target("", when), true, nullptr},
        {"no ephemeris", Target("Eros", when), false, nullptr},
        {"day 0", Target("Eros", DayNumberToDateTime(0) + 0.5), true, nullptr},
        {"invalid date", Target("Eros", -500000), true, nullptr},
        {"planetary file missing", Target("Eros", when), true, "/nonexistent/PJ2000.DAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        red.SetEphemeris(c.withEphemeris ? eph.get() : nullptr);
        if (c.planetaryFile) eph->SetPJ2000FileName(c.planetaryFile);
        TAstrometryRecord ar = c.ar;
        red.ComputeObjPos(ar);
        EXPECT_EQ(test::V(ar.Obs.ComputedRA), -1);
        EXPECT_EQ(test::V(ar.Obs.ComputedDC), 99.9);
        EXPECT_EQ(eph->Elements(), eros);

        TPositionRec pr;
        pr.RA20 = 123;
        EXPECT_EQ(red.CorrectedPosition(eros, when, pr), c.withEphemeris && !c.planetaryFile);
        EXPECT_EQ(eph->Elements(), eros);
    }
    // The missing file was shown once.
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(ObjectPosition, CorrectedPositionGivesTheTopocentricPlaceAndKeepsTheElements)
{
    eph->SetLatitude(32.9);
    eph->SetLongitude(-105.5);
    eph->SetElevation(2200);
    const TOrbitalElements retro = elements.at("Retro");
    eph->SetElements(elements.at("Eros"));
    const double when = DayNumberToDateTime(155399) + 0.75;
    TPositionRec pr;
    ASSERT_TRUE(red.CorrectedPosition(retro, when, pr));
    EXPECT_EQ(eph->Elements(), retro);
    EXPECT_NEAR(pr.JD, when + 2415018.5, 1e-9);
    // The same object through ComputeObjPos, 33 s of motion (TT) apart.
    TAstrometryRecord ar = Target("Retro", when);
    red.ComputeObjPos(ar);
    EXPECT_LT(test::V(SeparationArcsec(pr.RA20, pr.DC20, ar.Obs.ComputedRA, ar.Obs.ComputedDC)), 1.0);
    EXPECT_GT(test::V(pr.EDist), 1.0);
}

// A slope parameter for which no magnitude exists (the light of the phase
// law is negative at every phase angle beyond a degree): the place does not
// depend on it, so the target's place and the corrected position are made
// as with a sound one, the failed magnitude shown once by the position
// routine and left at 99.9.
TEST_F(ObjectPosition, AFailedMagnitudeStillGivesThePlace)
{
    const TOrbitalElements sound = elements.at("Eros");
    TOrbitalElements noMagnitude = sound;
    noMagnitude.G = -100;
    const double when = DayNumberToDateTime(155399) + 0.5;

    eph->SetElements(sound);
    TAstrometryRecord expected = Target("Eros", when);
    red.ComputeObjPos(expected);
    ASSERT_TRUE(shown.empty());

    eph->SetElements(noMagnitude);
    TAstrometryRecord ar = Target("Eros", when);
    red.ComputeObjPos(ar);
    EXPECT_EQ(test::V(ar.Obs.ComputedRA), test::V(expected.Obs.ComputedRA));
    EXPECT_EQ(test::V(ar.Obs.ComputedDC), test::V(expected.Obs.ComputedDC));
    EXPECT_EQ(eph->Elements(), noMagnitude);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Oops: ", 0), 0u) << shown[0];
    // The ephemeris itself reports the fault and keeps its positions.
    EXPECT_NE(eph->LastError().find("Magnitude: "), std::string::npos) << eph->LastError();
    ASSERT_EQ(eph->Positions().size(), 1u);
    EXPECT_EQ(test::V(eph->Positions()[0].Mag), 99.9);

    TPositionRec pr, soundPr;
    ASSERT_TRUE(red.CorrectedPosition(sound, when, soundPr));
    ASSERT_TRUE(red.CorrectedPosition(noMagnitude, when, pr));
    EXPECT_EQ(test::V(pr.RA20), test::V(soundPr.RA20));
    EXPECT_EQ(test::V(pr.DC20), test::V(soundPr.DC20));
    EXPECT_EQ(test::V(pr.Mag), 99.9);
}

// A plate whose centre is the target's measured place: zeta = eta = 0 at
// pixel (0, 0) after the constants take up the rounding of the centre.
TAstrometricReductions PlateAt(double ra, double dec)
{
    TAstrometricReductions red;
    TAstrometryObservation& o = red.AstrometryRecord().Obs;
    o.ImageCenterRA = ra;
    o.ImageCenterDC = dec;
    o.MeasuredFL = 1000;
    const double A0 = rtl::RoundTo(ra / kDegreesPerRadian, -7);
    const double D0 = rtl::RoundTo(dec / kDegreesPerRadian, -7);
    const double a = ra / kDegreesPerRadian, d = dec / kDegreesPerRadian;
    const double H = std::sin(d) * std::sin(D0) + std::cos(d) * std::cos(D0) * std::cos(a - A0);
    TPlateConsts k;
    k.Found = true;
    k.Const3 = std::cos(d) * std::sin(a - A0) / H;
    k.Const6 = (std::sin(d) * std::cos(D0) - std::cos(d) * std::sin(D0) * std::cos(a - A0)) / H;
    red.SetReductionsConsts(k);
    return red;
}

TEST(ObservedMinusComputed, ResidualsOfTheMeasuredPlace)
{
    // The measured place comes from the plate to 1e-7 radian; the computed
    // place is set at the given offset from it (taken into 0..360).
    struct Case {
        const char* what;
        double plateRA, plateDC, dRA, dDC, mcra, mcdc;
    };
    const Case cases[] = {
        {"measured 10, 60; computed 9.999, 60.001", 10.0, 60.0, -0.001, 0.001, 1.8, -3.6},
        {"across 0h, east of 0", 0.0005, 0.0, -0.001, 0.0, 3.6, 0.0},
        {"across 0h, west of 0", 359.9995, -30.0, 0.001, -0.0005, -3.1177, 1.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAstrometricReductions red = PlateAt(c.plateRA, c.plateDC);
        TAstrometryRecord ar = red.AstrometryRecord();
        red.ComputeDeltaPos(ar);
        EXPECT_NEAR(ar.Obs.MeasuredRA, c.plateRA, 1e-5);
        EXPECT_NEAR(ar.Obs.MeasuredDC, c.plateDC, 1e-5);
        ar.Obs.ComputedRA = std::fmod(ar.Obs.MeasuredRA + c.dRA + 360.0, 360.0);
        ar.Obs.ComputedDC = ar.Obs.MeasuredDC + c.dDC;
        red.ComputeDeltaPos(ar);
        EXPECT_NEAR(ar.Obs.MCRA, c.mcra, 1e-4);
        EXPECT_NEAR(ar.Obs.MCDC, c.mcdc, 1e-4);
    }

    // Without a focal length nothing is measured and nothing changes.
    TAstrometricReductions red = PlateAt(10.0, 60.0);
    TAstrometryRecord ar = red.AstrometryRecord();
    ar.Obs.MeasuredFL = 0;
    ar.Obs.MeasuredRA = 1;
    ar.Obs.MCRA = 5;
    red.ComputeDeltaPos(ar);
    EXPECT_EQ(test::V(ar.Obs.MeasuredRA), 1);
    EXPECT_EQ(test::V(ar.Obs.MCRA), 5);
}

TEST(ObservedMinusComputed, UpdateArraySolvesAndMeasures)
{
    TAstrometricReductions red = PlateAt(150.0, 20.0);
    TAstrometryObservation& o = red.AstrometryRecord().Obs;
    o.ObsDate = 45828.5;
    o.XPos = 0;
    o.YPos = 0;
    o.ComputedRA = 150.0;
    o.ComputedDC = 20.0;
    // Three stars: no new solution; the earlier constants measure the target.
    std::vector<TAstrometryStar> three(3);
    for (auto& s : three) s.Use = true;
    red.SetStars(three);
    const TPlateConsts before = red.ReductionsConsts();
    red.UpdateArray();
    EXPECT_FALSE(red.ReductionsConsts().Found);
    EXPECT_EQ(test::V(red.ReductionsConsts().Const3), test::V(before.Const3));
    EXPECT_NEAR(red.AstrometryRecord().Obs.MeasuredRA, 150.0, 1e-5);
    EXPECT_NEAR(red.AstrometryRecord().Obs.MCRA, 0.0, 0.03);
    EXPECT_EQ(test::V(red.AstrometryRecord().Obs.RMSRA), kNoSolutionRMS);
}

}  // namespace
}  // namespace vxl
