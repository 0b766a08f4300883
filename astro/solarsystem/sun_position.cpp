#include "astro/solarsystem/sun_position.h"

#include <cmath>
#include <span>

#include "astro/solarsystem/theory_dates.h"
#include "astro/solarsystem/theory_math.h"

namespace vxl {

namespace {

using namespace solarsystem_detail;

// A term A*cos(B + C*t): A in 1e-8 rad (L, B) or 1e-8 AU (R), B in rad, C in
// rad per Julian millennium.
struct EarthTerm {
    double A, B, C;
};

// The Earth's series in decreasing amplitude, with the phases and frequencies
// rounded as the theory keeps them. Terms with C = 0 and a phase near pi are
// evaluated as written, not replaced by -A.
// L0: 39 terms, constant 175347046
constexpr EarthTerm kL0[38] = {
    {3341656, 4.6692568, 6283.07585}, {34894, 4.6261, 12566.1517}, {3497, 2.7441, 5753.3849},
    {3418, 2.8289, 3.5231}, {3136, 3.6277, 77713.7715}, {2676, 4.4181, 7860.4194}, {2343, 6.1352, 3930.2097},
    {1324, 0.7425, 11506.7698}, {1273, 2.0371, 529.691}, {1199, 1.1096, 1577.3435}, {990, 5.233, 5884.927},
    {902, 2.045, 26.298}, {857, 3.508, 398.149}, {780, 1.179, 5223.694}, {753, 2.533, 5507.553},
    {505, 4.583, 18849.228}, {492, 4.205, 775.523}, {357, 2.92, 0.067}, {317, 5.849, 11790.629},
    {284, 1.899, 796.298}, {271, 0.315, 10977.079}, {243, 0.345, 5486.778}, {206, 4.806, 2544.314},
    {205, 1.869, 5573.143}, {202, 2.458, 6069.777}, {156, 0.833, 213.299}, {132, 3.411, 2942.463},
    {126, 1.083, 20.775}, {115, 0.645, 0.98}, {103, 0.636, 4694.003}, {102, 0.976, 15720.839},
    {102, 4.267, 7.114}, {99, 6.21, 2146.17}, {98, 0.68, 155.42}, {86, 5.98, 161000.69}, {85, 1.3, 6275.96},
    {85, 3.67, 71430.7}, {80, 1.81, 17260.15},
};
// L1: 20 terms, constant 628307584999
constexpr EarthTerm kL1[19] = {
    {206059, 2.678235, 6283.07585}, {4303, 2.6351, 12566.1517}, {425, 1.59, 3.523}, {119, 5.796, 26.298},
    {109, 2.966, 1577.344}, {93, 2.59, 18849.23}, {72, 1.14, 529.69}, {68, 1.87, 398.15}, {67, 4.41, 5507.55},
    {59, 2.89, 5223.69}, {56, 2.17, 155.42}, {45, 0.4, 796.3}, {36, 0.47, 775.52}, {29, 2.65, 7.11},
    {21, 5.34, 0.98}, {19, 1.85, 5486.78}, {19, 4.97, 213.3}, {17, 2.99, 6275.96}, {16, 0.03, 2544.31},
};
// L2: 8 terms
constexpr EarthTerm kL2[8] = {
    {8722, 1.0725, 6283.0758}, {991, 3.1416, 0}, {295, 0.437, 12566.152}, {27, 0.05, 3.52}, {16, 5.19, 26.3},
    {16, 3.69, 155.42}, {9, 0.3, 18849.23}, {9, 2.06, 77713.77},
};
// L3: 4 terms
constexpr EarthTerm kL3[4] = {
    {289, 5.842, 6283.076}, {21, 6.05, 12566.15}, {3, 5.2, 155.42}, {3, 3.14, 0},
};
// B0: 5 terms
constexpr EarthTerm kB0[5] = {
    {280, 3.199, 84334.662}, {102, 5.422, 5507.553}, {80, 3.88, 5223.69}, {44, 3.7, 2352.87},
    {32, 4, 1577.34},
};
// B1: 7 terms, constant 3620
constexpr EarthTerm kB1[6] = {
    {227778, 3.413766, 6283.07585}, {3806, 3.3706, 12566.1517}, {72, 3.33, 18849.23}, {8, 3.89, 5507.55},
    {8, 1.79, 5223.69}, {6, 5.2, 2352.87},
};
// B2: 4 terms
constexpr EarthTerm kB2[4] = {
    {9721, 5.1519, 6283.07585}, {233, 3.1416, 0}, {134, 0.644, 12566.152}, {7, 1.07, 18849.23},
};
// B3: 3 terms
constexpr EarthTerm kB3[3] = {
    {276, 0.595, 6283.076}, {17, 3.14, 0}, {4, 0.12, 12566.15},
};
// R0: 40 terms, constant 100013989
constexpr EarthTerm kR0[39] = {
    {1670700, 3.0984635, 6283.07585}, {13956, 3.05525, 12566.1517}, {3084, 5.1985, 77713.7715},
    {1628, 1.1739, 5753.3849}, {1576, 2.8649, 7860.4194}, {925, 5.453, 11506.77}, {542, 4.564, 3930.21},
    {472, 3.661, 5884.927}, {346, 0.964, 5507.553}, {329, 5.9, 5223.694}, {307, 0.299, 5573.143},
    {243, 4.273, 11790.629}, {212, 5.847, 1577.344}, {186, 5.022, 10977.079}, {175, 3.012, 18849.228},
    {110, 5.055, 5486.778}, {98, 0.89, 6069.78}, {86, 5.69, 15720.84}, {86, 1.27, 161000.69},
    {65, 0.27, 17260.15}, {63, 0.92, 529.69}, {57, 2.01, 83996.85}, {56, 5.24, 71430.7}, {49, 3.25, 2544.31},
    {47, 2.58, 775.52}, {45, 5.54, 9437.76}, {43, 6.01, 6275.96}, {39, 5.36, 4694}, {38, 2.39, 8827.39},
    {37, 0.83, 19651.05}, {37, 4.9, 12139.55}, {36, 1.67, 12036.46}, {35, 1.84, 2942.46}, {33, 0.24, 7084.9},
    {32, 0.18, 5088.63}, {32, 1.78, 398.15}, {28, 1.21, 6286.6}, {28, 1.9, 6279.55}, {26, 4.59, 10447.39},
};
// R1: 10 terms
constexpr EarthTerm kR1[10] = {
    {103019, 1.10749, 6283.07585}, {1721, 1.0644, 12566.1517}, {702, 3.142, 0}, {32, 1.02, 18849.23},
    {31, 2.84, 5507.55}, {25, 1.32, 5223.69}, {18, 1.42, 1577.34}, {10, 5.91, 10977.08}, {9, 1.42, 6275.96},
    {9, 0.27, 5486.78},
};
// R2: 6 terms
constexpr EarthTerm kR2[6] = {
    {4359, 5.7846, 6283.0758}, {124, 5.579, 12566.152}, {12, 3.14, 0}, {9, 3.63, 77713.77},
    {6, 1.87, 5573.14}, {3, 5.47, 18849.23},
};

constexpr double kL0Constant = 175347046.0;
constexpr double kL1Constant = 628307584999.0;
constexpr double kB1Constant = 3620.0;
constexpr double kR0Constant = 100013989.0;

double Sum(double constant, std::span<const EarthTerm> terms, double t)
{
    double s = constant;
    for (const EarthTerm& term : terms)
        s += term.A * std::cos(term.B + term.C * t);
    return s;
}

// Rotation from the ecliptic frame of the series to the J2000 equator.
constexpr double kToEquator[3][3] = {
    {1.0, 0.00000044036, -0.000000190919},
    {-0.000000479966, 0.917482137087, -0.397776982902},
    {0.0, 0.397776982902, 0.917482137087},
};

// Geocentric longitude, latitude (radians) and distance for a Julian date, and
// the equatorial vector.
struct SunGeometry {
    double longitude, latitude, distance;
    TRectangular vector;
};

SunGeometry ComputeSun(double jd)
{
    const double t = JulianMillennia(jd);
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double L = (Sum(kL0Constant, kL0, t) + Sum(kL1Constant, kL1, t) * t + Sum(0.0, kL2, t) * t2
                      + Sum(0.0, kL3, t) * t3) / 1e8;
    const double B = (Sum(0.0, kB0, t) + Sum(kB1Constant, kB1, t) * t + Sum(0.0, kB2, t) * t2
                      + Sum(0.0, kB3, t) * t3) / 1e8;
    const double R = (Sum(kR0Constant, kR0, t) + Sum(0.0, kR1, t) * t + Sum(0.0, kR2, t) * t2) / 1e8;

    SunGeometry g;
    g.longitude = ReduceToTurn(L + kPi, kTwoPi);
    g.latitude = -B;
    g.distance = R;
    const double cb = std::cos(g.latitude);
    const double x = R * cb * std::cos(g.longitude);
    const double y = R * cb * std::sin(g.longitude);
    const double z = R * std::sin(g.latitude);
    g.vector.X = kToEquator[0][0] * x + kToEquator[0][1] * y + kToEquator[0][2] * z;
    g.vector.Y = kToEquator[1][0] * x + kToEquator[1][1] * y + kToEquator[1][2] * z;
    g.vector.Z = kToEquator[2][0] * x + kToEquator[2][1] * y + kToEquator[2][2] * z;
    return g;
}

}  // namespace

TSunPlace SunPosition(TDayTimePair pair)
{
    if (!ValidDayTime(pair))
        return {-99, -99, -99, -99, -99, -99};
    // The place is a function of the pair alone, and one position of an
    // ephemeris asks for the same instant several times (its geocentric
    // place, its magnitude, the Moon, the magnitude again when the request
    // is finished): the places of the last few instants of this thread are
    // kept and handed out again for the same pair.
    struct Kept {
        TDayTimePair pair{-1, -1};  // never valid: an empty entry
        TSunPlace place;
    };
    constexpr int kKept = 4;
    thread_local Kept kept[kKept];
    thread_local int next = 0;
    for (const Kept& k : kept)
        if (k.pair.Day == pair.Day && k.pair.Seconds == pair.Seconds) return k.place;
    const SunGeometry g = ComputeSun(JulianDateOfPair(pair));
    Kept& k = kept[next];
    next = (next + 1) % kKept;
    k.place = {g.vector.X, g.vector.Y, g.vector.Z, g.distance, g.longitude * kDegreesPerRadian,
               g.latitude * kDegreesPerRadian};
    k.pair = pair;
    return k.place;
}

void SunRADec(TDayTimePair pair, double& ra, double& dec)
{
    if (!ValidDayTime(pair)) {
        ra = -1;
        dec = -99;
        return;
    }
    const TSunPlace sun = SunPosition(pair);
    ra = CircleArcTan(sun.Y, sun.X) * kDegreesPerRadian;
    dec = ClampedArcSin(sun.Z / sun.Distance) * kDegreesPerRadian;
}

TRectangular GeocentricSunVector(double jd)
{
    return ComputeSun(jd).vector;
}

}  // namespace vxl
