/*
 * Computes Pluto's heliocentric place by summing a table of periodic terms. ComputePluto derives
 * three mean longitudes from the date, combines them into one argument per term, and adds the sine
 * and cosine parts into separate sums for longitude, latitude and distance. The sums are scaled
 * from the table's integer units only at the end, when they are added to the mean values.
 */
#include "astro/solarsystem/pluto.h"

#include <cmath>

#include "astro/solarsystem/theory_math.h"

namespace vxl {

namespace {

using namespace solarsystem_detail;

// Multiples of J, S, P and the coefficients of sin and cos of the argument:
// longitude and latitude in 1e-6 degree, distance in 1e-7 AU.
struct PlutoTerm {
    // The multiples may be negative: 0, 1, -1 stands for the argument S - P, which at J2000 is
    // 50.08 - 238.96 = -188.88 degrees.
    int j, s, p;
    double lonSin, lonCos, latSin, latCos, radSin, radCos;
};

// The size is fixed at 43: a surplus row fails to compile, while a dropped row leaves an all-zero
// term that adds nothing.
constexpr PlutoTerm kPlutoTerms[43] = {
    {0, 0, 1, -19798886, 19848454, -5453098, -14974876, 66867334, 68955876},  // 1
    {0, 0, 2, 897499, -4955707, 3527363, 1672673, -11826086, -333765},  // 2
    {0, 0, 3, 610820, 1210521, -1050939, 327763, 1593657, -1439953},  // 3
    {0, 0, 4, -341639, -189719, 178691, -291925, -18948, 482443},  // 4
    {0, 0, 5, 129027, -34863, 18763, 100448, -66634, -85576},  // 5
    {0, 0, 6, -38215, 31061, -30594, -25838, 30841, -5765},  // 6
    {0, 1, -1, 20349, -9886, 4965, 11263, -6140, 22254},  // 7
    {0, 1, 0, -4045, -4904, 310, -132, 4434, 4443},  // 8
    {0, 1, 1, -5885, -3238, 2036, -947, -1518, 641},  // 9
    {0, 1, 2, -3812, 3011, -2, -674, -5, 792},  // 10
    {0, 1, 3, -601, 3468, -329, -563, 518, 518},  // 11
    {0, 2, -2, 1237, 463, -64, 39, -13, -221},  // 12
    {0, 2, -1, 1086, -911, -94, 210, 837, -494},  // 13
    {0, 2, 0, 595, -1229, -8, -160, -281, 616},  // 14
    {1, -1, 0, 2484, -485, 177, 259, 260, -395},  // 15
    {1, -1, 1, 839, -1414, 17, 234, -191, -396},  // 16
    {1, 0, -3, -964, 1059, 582, -285, -3218, 370},  // 17
    {1, 0, -2, -2303, -1038, -298, 692, 8019, -7689},  // 18
    {1, 0, -1, 7049, 747, 157, 201, 105, 45637},  // 19
    {1, 0, 0, 1179, -358, 304, 825, 8623, 8444},  // 20
    {1, 0, 1, 393, -63, -124, -29, -896, -801},  // 21
    {1, 0, 2, 111, -268, 15, 8, 208, -122},  // 22
    {1, 0, 3, -52, -154, 7, 15, -133, 65},  // 23
    {1, 0, 4, -78, -30, 2, 2, -16, 1},  // 24
    {1, 1, -3, -34, -26, 4, 2, -22, 7},  // 25
    {1, 1, -2, -43, 1, 3, 0, -8, 16},  // 26
    {1, 1, -1, -15, 21, 1, -1, 2, 9},  // 27
    {1, 1, 0, -1, 15, 0, -2, 12, 5},  // 28
    {1, 1, 1, 4, 7, 1, 0, 1, -3},  // 29
    {1, 1, 3, 1, 5, 1, -1, 1, 0},  // 30
    {2, 0, -6, 8, 3, -2, -3, 9, 5},  // 31
    {2, 0, -5, -3, 6, 1, 2, 2, -1},  // 32
    {2, 0, -4, 6, -13, -8, 2, 14, 10},  // 33
    {2, 0, -3, 10, 22, 10, -7, -65, 12},  // 34
    {2, 0, -2, -57, -32, 0, 21, 126, -233},  // 35
    {2, 0, -1, 157, -46, 8, 5, 270, 1068},  // 36
    {2, 0, 0, 12, -18, 13, 16, 254, 155},  // 37
    {2, 0, 1, -4, 8, -2, -3, -26, -2},  // 38
    {2, 0, 2, -5, 0, 0, 0, 7, 0},  // 39
    {2, 0, 3, 3, 4, 0, 1, -11, 4},  // 40
    {3, 0, -2, -1, -1, 0, 1, 4, -14},  // 41
    {3, 0, -1, 6, -3, 0, 0, 18, 35},  // 42
    {3, 0, 0, -1, -2, 0, 1, 13, 3},  // 43
};

}  // namespace

THeliocentricPlace ComputePluto(double jd)
{
    const double T = JulianCenturies(jd);
    // The angles are not reduced to one turn, as they are used only inside sine and cosine.
    const double J = (34.35 + 3034.9057 * T) / kDegreesPerRadian;
    const double S = (50.08 + 1222.1138 * T) / kDegreesPerRadian;
    const double P = (238.96 + 144.96 * T) / kDegreesPerRadian;

    double sumL = 0.0, sumB = 0.0, sumR = 0.0;
    for (const PlutoTerm& term : kPlutoTerms) {
        // One argument serves all three coordinates, so its sine and cosine are computed once per
        // term.
        const double alpha = term.j * J + term.s * S + term.p * P;
        const double sa = std::sin(alpha);
        const double ca = std::cos(alpha);
        sumL += term.lonSin * sa + term.lonCos * ca;
        sumB += term.latSin * sa + term.latCos * ca;
        sumR += term.radSin * sa + term.radCos * ca;
    }

    THeliocentricPlace place;
    // The mean longitude starts from 238.956785, not from the 238.96 used in P; exchanging them
    // would shift the result by 0.003215 degrees. Dividing by 1e6 gives degrees, so the first
    // term's -19798886 counts as -19.798886 degrees times the sine.
    place.Longitude = (238.956785 + 144.96 * T + sumL / 1e6) / kDegreesPerRadian;
    place.Latitude = (-3.908202 + sumB / 1e6) / kDegreesPerRadian;
    // Distance has its own scale of 1e-7 AU: the first term's 66867334 becomes 6.6867334 AU.
    place.Radius = 40.7247248 + sumR / 1e7;
    return place;
}

}  // namespace vxl
