// World coordinates against wcslib (test only): pixel to sky and sky to
// pixel at random pixels of a 4096 x 4096 frame for the projections both
// share, with CD matrices and with CDELT and CROTA2; round trips and
// hand-computed points for the AIPS forms wcslib does not share (MER, AIT,
// COE);
// the keyword parser and the validity rules.
#include <gtest/gtest.h>

#include <wcslib/wcs.h>

#include <cmath>
#include <cstring>
#include <random>

#include "astro/ephemeris/wcs.h"
#include "test_ephemeris_support.h"

namespace vxl {
namespace {

using test::SeparationArcsec;

constexpr double kRad = 3.14159265358979323846 / 180.0;

// One world coordinate system as FITS keywords (CRPIX 1-based).
struct Header {
    const char* name;
    const char* code;  // three-letter code given to TWCS
    TWCSProj proj;
    double crval1, crval2;
    double crpix1, crpix2;  // FITS pixels
    // Either a CD matrix, or CDELT with CROTA2.
    bool cd;
    double m11, m12, m21, m22;  // CD, or (CDELT1, CDELT2, CROTA2, unused)
};

// A wcslib system for the header; NCP becomes SIN with PV2_1 = 0 and
// PV2_2 = cot(dec0), GLS becomes SFL.
struct WcsLib {
    wcsprm w{};
    explicit WcsLib(const Header& h)
    {
        w.flag = -1;
        wcsini(1, 2, &w);
        std::string code = h.code;
        if (code == "NCP") code = "SIN";
        if (code == "GLS") code = "SFL";
        std::snprintf(w.ctype[0], 72, "RA---%s", code.c_str());
        std::snprintf(w.ctype[1], 72, "DEC--%s", code.c_str());
        w.crval[0] = h.crval1;
        w.crval[1] = h.crval2;
        w.crpix[0] = h.crpix1;
        w.crpix[1] = h.crpix2;
        if (h.cd) {
            w.altlin |= 2;
            w.cd[0] = h.m11;
            w.cd[1] = h.m12;
            w.cd[2] = h.m21;
            w.cd[3] = h.m22;
        } else {
            w.cdelt[0] = h.m11;
            w.cdelt[1] = h.m12;
            w.altlin |= 4;
            w.crota[1] = h.m21;
        }
        if (std::string(h.code) == "NCP") {
            w.pv[0] = {2, 1, 0.0};
            w.pv[1] = {2, 2, 1.0 / std::tan(h.crval2 * kRad)};
            w.npv = 2;
        }
        EXPECT_EQ(wcsset(&w), 0) << h.name;
    }
    ~WcsLib() { wcsfree(&w); }
    bool ToSky(double x, double y, double& ra, double& dec)
    {
        double pix[2] = {x, y}, img[2], phi, theta, world[2];
        int stat = 0;
        if (wcsp2s(&w, 1, 2, pix, img, &phi, &theta, world, &stat) != 0) return false;
        ra = world[0];
        dec = world[1];
        return true;
    }
    bool ToPixel(double ra, double dec, double& x, double& y)
    {
        double world[2] = {ra, dec}, img[2], phi, theta, pix[2];
        int stat = 0;
        if (wcss2p(&w, 1, 2, world, &phi, &theta, img, pix, &stat) != 0) return false;
        x = pix[0];
        y = pix[1];
        return true;
    }
};

// Our system for the header: 0-based pixels, so CRPix is the FITS value - 1.
TWCS Ours(const Header& h)
{
    TWCS w;
    w.SetCType1(std::string("RA---") + h.code);
    w.CType2 = std::string("DEC--") + h.code;
    if (h.proj == TWCSProj::WCS_STG) w.WCSProj = TWCSProj::WCS_STG;
    w.CRVal1 = h.crval1;
    w.CRVal2 = h.crval2;
    w.CRPix1 = h.crpix1 - 1;
    w.CRPix2 = h.crpix2 - 1;
    if (h.cd) {
        w.CD1_1 = h.m11;
        w.CD1_2 = h.m12;
        w.CD2_1 = h.m21;
        w.CD2_2 = h.m22;
    } else {
        w.CDelt1 = h.m11;
        w.CDelt2 = h.m12;
        w.CRota2 = h.m21;
    }
    w.NXPix = 4096;
    w.NYPix = 4096;
    w.SetHasMatrix();
    w.SetIsValid();
    return w;
}

// 1.5"/pixel (a 1.7 degree frame) and 15"/pixel (17 degrees).
constexpr double s1 = 1.5 / 3600, s2 = 15.0 / 3600;
const double c30 = std::cos(30 * kRad) * s1, n30 = std::sin(30 * kRad) * s1;

std::vector<Header> SharedHeaders()
{
    std::vector<Header> hs;
    struct P {
        const char* code;
        TWCSProj proj;
    };
    const P zenithal[] = {{"TAN", TWCSProj::WCS_TAN},
                          {"SIN", TWCSProj::WCS_SIN},
                          {"ARC", TWCSProj::WCS_ARC},
                          {"STG", TWCSProj::WCS_STG},
                          {"NCP", TWCSProj::WCS_NCP}};
    for (const P& p : zenithal) {
        // Rotated, diagonal and flipped CD matrices; CDELT with CROTA2.
        hs.push_back({"rotated CD across 0h", p.code, p.proj, 359.6, 25.0, 2048.5, 2048.5, true,
                      -c30, n30, n30, c30});
        hs.push_back({"diagonal CD at RA 0", p.code, p.proj, 0.0, -40.0, 1000, 3000, true, -s1, 0,
                      0, s1});
        hs.push_back({"flipped CD", p.code, p.proj, 123.0, 60.0, 2048, 2048, true, s1, 0, 0, s1});
        hs.push_back({"CDELT and CROTA2 near the north pole", p.code, p.proj, 200.0, 89.3, 2048,
                      2048, false, -s1, s1, 30.0, 0});
        hs.push_back({"CDELT near the south pole", p.code, p.proj, 20.0, -89.4, 2100, 1900, false,
                      -s1, s1, 0, 0});
        hs.push_back({"wide field with CROTA2", p.code, p.proj, 80.0, 35.0, 2048, 2048, false, -s2,
                      s2, -120.0, 0});
    }
    const P cylindrical[] = {{"CAR", TWCSProj::WCS_CAR}, {"GLS", TWCSProj::WCS_GLS},
                             {"SFL", TWCSProj::WCS_SFL}};
    for (const P& p : cylindrical) {
        hs.push_back({"equator across 0h", p.code, p.proj, 0.3, 0.0, 2048, 2048, true, -c30, n30,
                      n30, c30});
        hs.push_back({"equator, CDELT", p.code, p.proj, 180.0, 0.0, 1, 4096, false, -s2, s2, 0, 0});
    }
    return hs;
}

TEST(WorldCoordinates, AgreeWithWcslibAtRandomPixels)
{
    std::mt19937_64 rng(20261212);
    std::uniform_real_distribution<double> px(0.0, 4096.0);
    double worstSky = 0, worstPix = 0;
    for (const Header& h : SharedHeaders()) {
        SCOPED_TRACE(std::string(h.code) + ", " + h.name);
        WcsLib ref(h);
        TWCS ours = Ours(h);
        ASSERT_TRUE(ours.IsValid());
        int compared = 0;
        for (int i = 0; i < 10000; ++i) {
            const double x = px(rng), y = px(rng);
            double ra = 0, dec = 0;
            if (!ref.ToSky(x + 1, y + 1, ra, dec)) continue;
            ASSERT_TRUE(ours.ToRADec(x, y)) << x << " " << y;
            ASSERT_GE(ours.RA(), 0.0);
            ASSERT_LT(ours.RA(), 360.0);
            const double sep = SeparationArcsec(ours.RA(), ours.DC(), ra, dec) / 3600;
            worstSky = std::max(worstSky, sep);
            ASSERT_LT(sep, 1e-9) << "pixel " << x << " " << y;

            double fx = 0, fy = 0;
            ASSERT_TRUE(ref.ToPixel(ra, dec, fx, fy));
            ASSERT_TRUE(ours.ToXY(ra, dec));
            const double d = std::hypot(ours.XP + 1 - fx, ours.YP + 1 - fy);
            worstPix = std::max(worstPix, d);
            ASSERT_LT(d, 1e-6) << "sky " << ra << " " << dec;
            ++compared;
        }
        EXPECT_GT(compared, 9000);
    }
    RecordProperty("worst_sky_degrees", test::Sci(worstSky));
    RecordProperty("worst_pixel", test::Sci(worstPix));
}

TEST(WorldCoordinates, AipsFormsRoundTripAndMatchHandComputedPoints)
{
    struct Case {
        const char* what;
        TWCSProj proj;
        double crval1, crval2, cdelt, crota;
    };
    const Case cases[] = {
        {"MER at the equator", TWCSProj::WCS_MER, 30.0, 0.0, 0.01, 0},
        {"MER at +40, rotated", TWCSProj::WCS_MER, 350.0, 40.0, 0.002, 25},
        {"AIT at the equator", TWCSProj::WCS_AIT, 0.0, 0.0, 0.01, 0},
        {"AIT at -30, rotated", TWCSProj::WCS_AIT, 100.0, -30.0, 0.005, -10},
        {"COE at +45", TWCSProj::WCS_COE, 60.0, 45.0, 0.0005, 0},
        {"COE at -60", TWCSProj::WCS_COE, 300.0, -60.0, 0.0005, 0},
    };
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> px(0.0, 4096.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWCS w;
        w.WCSProj = c.proj;
        w.CRVal1 = c.crval1;
        w.CRVal2 = c.crval2;
        w.CRPix1 = 2047.5;
        w.CRPix2 = 2047.5;
        w.CDelt1 = -c.cdelt;
        w.CDelt2 = c.cdelt;
        w.CRota2 = c.crota;
        w.NXPix = w.NYPix = 4096;
        ASSERT_TRUE(w.ToRADec(2047.5, 2047.5));
        EXPECT_NEAR(w.RA(), c.crval1, 1e-9);
        EXPECT_NEAR(w.DC(), c.crval2, 1e-9);
        for (int i = 0; i < 2000; ++i) {
            const double x = px(rng), y = px(rng);
            ASSERT_TRUE(w.ToRADec(x, y)) << x << " " << y;
            ASSERT_TRUE(w.ToXY(w.RA(), w.DC()));
            ASSERT_NEAR(w.XP, x, 1e-6) << x << " " << y;
            ASSERT_NEAR(w.YP, y, 1e-6) << x << " " << y;
        }
    }

    // Mercator: y = ln tan(45 + dec / 2) scaled so that one pixel at the
    // reference is CDELT; along the central meridian the declination is the
    // inverse Gudermannian of the pixel offset.
    TWCS mer;
    mer.WCSProj = TWCSProj::WCS_MER;
    mer.CRVal1 = 30;
    mer.CDelt1 = -0.01;
    mer.CDelt2 = 0.01;
    const double g2 = 0.01 * kRad / std::log(std::tan((45 + 0.005) * kRad));
    ASSERT_TRUE(mer.ToRADec(0, 3000));
    EXPECT_NEAR(mer.DC(), std::atan(std::sinh(30 * kRad / g2)) / kRad, 1e-9);
    EXPECT_NEAR(mer.RA(), 30.0, 1e-12);
    ASSERT_TRUE(mer.ToRADec(-1000, 0));  // 10 degrees east along the equator
    EXPECT_NEAR(mer.RA(), 40.0, 1e-9);

    // Hammer-Aitoff: x = 2 sqrt 2 cos d sin(l/2) / sqrt(1 + cos d cos(l/2)),
    // y = sqrt 2 sin d / sqrt(1 + cos d cos(l/2)) (radians); at a small
    // CDELT the scale terms are 1 to 1e-8.
    TWCS ait;
    ait.WCSProj = TWCSProj::WCS_AIT;
    ait.CDelt1 = -0.01;
    ait.CDelt2 = 0.01;
    const double l = 60 * kRad, d = 30 * kRad;
    const double k = std::sqrt(1 + std::cos(d) * std::cos(l / 2));
    ASSERT_TRUE(ait.ToXY(60, 30));
    EXPECT_NEAR(ait.XP, -2 * std::sqrt(2.0) * std::cos(d) * std::sin(l / 2) / k / (0.01 * kRad), 0.01);
    EXPECT_NEAR(ait.YP, std::sqrt(2.0) * std::sin(d) / k / (0.01 * kRad), 0.01);

    // Conic equal area about +45 (cone constant sin 45): rho^2 = (1 + sin^2
    // d0 - 2 sin d0 sin d) / sin^2 d0, rho0 = cot d0 = 1. One degree north
    // of the centre on the central meridian is rho = 1 - pi / 180, that is
    // d = 46.0000515 degrees; one degree of RA east at d0 is x = cos d0 /
    // sin d0 sin(sin d0 pi / 180) = 0.7070888 degrees east (a smaller X with
    // CDELT1 < 0), y = 1 - cos(...) = 0.0043633 degrees.
    TWCS coe;
    coe.WCSProj = TWCSProj::WCS_COE;
    coe.CRVal1 = 60;
    coe.CRVal2 = 45;
    coe.CDelt1 = -0.001;
    coe.CDelt2 = 0.001;
    ASSERT_TRUE(coe.ToRADec(0, 1000));
    EXPECT_NEAR(coe.RA(), 60.0, 1e-9);
    EXPECT_NEAR(coe.DC(), 46.0000515, 1e-7);
    ASSERT_TRUE(coe.ToXY(61, 45));
    EXPECT_NEAR(coe.XP, -707.0888, 1e-4);
    EXPECT_NEAR(coe.YP, 4.3633, 1e-4);
    // The same east of the centre on the southern cone.
    coe.CRVal2 = -45;
    ASSERT_TRUE(coe.ToXY(61, -45));
    EXPECT_NEAR(coe.XP, -707.0888, 1e-4);
    EXPECT_NEAR(coe.YP, -4.3633, 1e-4);
}

TEST(WorldCoordinates, AxisTypesGiveTheirProjection)
{
    struct Case {
        const char* ctype;
        TWCSProj proj;
        bool flip;
        bool stored;
    };
    const Case cases[] = {
        {"RA---TAN", TWCSProj::WCS_TAN, false, true},
        {"DEC--SIN", TWCSProj::WCS_SIN, true, true},
        {"'RA---TAN'", TWCSProj::WCS_TAN, false, true},
        {"'RA---TAN    '", TWCSProj::WCS_TAN, false, true},
        {"ra---arc", TWCSProj::WCS_ARC, false, true},
        {"RA---TAN-SIP", TWCSProj::WCS_TAN, false, true},
        {"RA---TPV", TWCSProj::WCS_TPV, false, true},
        {"RA---ZPX", TWCSProj::WCS_ZPX, false, true},
        {"RA---GLS", TWCSProj::WCS_GLS, false, true},
        {"GLON-CAR", TWCSProj::WCS_UKN, false, true},
        {"RA---XYZ", TWCSProj::WCS_UKN, false, true},
        {"RA", TWCSProj::WCS_UKN, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ctype);
        TWCS w;
        w.SetCType1("DEC--NCP");
        w.SetCType1(c.ctype);
        EXPECT_EQ(w.WCSProj, c.proj);
        EXPECT_EQ(w.CType1(), c.stored ? std::string(c.ctype) : std::string("DEC--NCP"));
        if (c.stored) {
            EXPECT_EQ(w.CoorFlip, c.flip);
        }
    }
}

TEST(WorldCoordinates, ValidityAndTheReferencePixel)
{
    // The common unrotated CD header, and reference values of 0.
    TWCS w;
    w.SetCType1("RA---TAN");
    w.CD1_1 = -0.0002;
    w.CD2_2 = 0.0002;
    w.CRPix1 = 99.5;
    w.CRPix2 = 0;
    w.SetHasMatrix();
    w.SetIsValid();
    EXPECT_TRUE(w.HasMatrix());
    EXPECT_TRUE(w.IsValid());
    ASSERT_TRUE(w.ToRADec(99.5, 0));
    EXPECT_EQ(w.RA(), 0.0);
    EXPECT_EQ(w.DC(), 0.0);
    ASSERT_TRUE(w.ToRADec(104.5, 0));  // 5 pixels west of RA 0
    EXPECT_NEAR(w.RA(), 360 - 0.001, 1e-12);

    // A negative reference RA gains 360; RA 359.99 plus 0.02 east is 0.01.
    TWCS v;
    v.SetCType1("RA---TAN");
    v.CRVal1 = -10;
    v.CRVal2 = 5;
    v.CDelt1 = -0.01;
    v.CDelt2 = 0.01;
    ASSERT_TRUE(v.ToRADec(0, 0));
    EXPECT_NEAR(v.RA(), 350.0, 1e-12);
    EXPECT_NEAR(v.DC(), 5.0, 1e-12);
    v.CRVal1 = 359.99;
    v.CRVal2 = 0;
    ASSERT_TRUE(v.ToRADec(-2, 0));
    EXPECT_NEAR(v.RA(), 0.01, 1e-9);

    struct Case {
        const char* what;
        double cd11, cd12, cd21, cd22, cdelt1, cdelt2;
        const char* ctype;
        bool valid;
    };
    const Case cases[] = {
        {"CDELT only", 0, 0, 0, 0, -0.001, 0.001, "RA---SIN", true},
        {"one CDELT", 0, 0, 0, 0, -0.001, 0, "RA---SIN", false},
        {"singular CD", 0.001, 0.001, 0.001, 0.001, 0, 0, "RA---SIN", false},
        // Rows in proportion: the determinant is rounding, -4e-22.
        {"CD singular up to rounding", 0.001, 0.003, 0.0007, 0.0021, 0, 0, "RA---SIN", false},
        {"singular CD, CDELT", 0.001, 0.001, 0.001, 0.001, 0.001, 0.001, "RA---SIN", true},
        {"unknown projection", 0, 0, 0, 0, -0.001, 0.001, "RA---XYZ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TWCS u;
        u.SetCType1(c.ctype);
        u.CD1_1 = c.cd11;
        u.CD1_2 = c.cd12;
        u.CD2_1 = c.cd21;
        u.CD2_2 = c.cd22;
        u.CDelt1 = c.cdelt1;
        u.CDelt2 = c.cdelt2;
        u.SetHasMatrix();
        u.SetIsValid();
        EXPECT_EQ(u.IsValid(), c.valid);
        EXPECT_EQ(u.ToRADec(10, 10), c.valid);
        if (!c.valid) {
            EXPECT_EQ(u.RA(), -1);
            EXPECT_EQ(u.DC(), -99);
        }
        if (u.WCSProj == TWCSProj::WCS_UKN) {
            u.XP = 7;
            EXPECT_FALSE(u.ToXY(0, 0));
            EXPECT_EQ(u.XP, 7);
        }
    }
}

TEST(WorldCoordinates, PointsBeyondTheProjectionFail)
{
    TWCS w;
    w.SetCType1("RA---TAN");
    w.CRVal1 = 10;
    w.CRVal2 = 20;
    w.CDelt1 = -1;
    w.CDelt2 = 1;
    // The antipode of the tangent point has no gnomonic image.
    EXPECT_FALSE(w.ToXY(190, -20));
    w.XP = 5;
    w.SetCType1("RA---SIN");
    EXPECT_FALSE(w.ToXY(190, -20));
    EXPECT_EQ(w.XP, 5);
    // More than a radian from the centre on the sine plane.
    EXPECT_FALSE(w.ToRADec(100, 0));
    EXPECT_EQ(w.RA(), -1);
    EXPECT_EQ(w.DC(), -99);
    w.Reset();
    EXPECT_FALSE(w.IsValid());
    EXPECT_EQ(w.WCSProj, TWCSProj::WCS_UKN);
}

TEST(WorldCoordinates, InvertMatrix)
{
    TWCS w;
    w.CD1_1 = 2;
    w.CD1_2 = 1;
    w.CD2_1 = 1;
    w.CD2_2 = 3;
    ASSERT_TRUE(w.InvertMatrix(2));
    EXPECT_NEAR(w.DC1_1, 0.6, 1e-15);
    EXPECT_NEAR(w.DC1_2, -0.2, 1e-15);
    EXPECT_NEAR(w.DC2_1, -0.2, 1e-15);
    EXPECT_NEAR(w.DC2_2, 0.4, 1e-15);
    w.CD1_1 = w.CD1_2 = 0;
    EXPECT_FALSE(w.InvertMatrix(2));
    EXPECT_NEAR(w.DC1_1, 0.6, 1e-15);
}

}  // namespace
}  // namespace vxl
