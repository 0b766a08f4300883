/*
 * Supplies the tests with reference records and a measure of the angle between two directions. The
 * file is parsed on the first call and the lists are shared by all later ones, each keeping the
 * order of its lines. Tests rely on that order to join lists by index, such as the Sun and Moon
 * records of one instant.
 */
#pragma once
// Reads tests/fixtures/solarsystem/reference.txt, the independent reference
// places written by tools/gen_solarsystem_reference.py (see that script for the
// sources and the line formats).
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "astro/solarsystem/solar_types.h"

namespace vxl::test {

struct RefSun {
    TDayTimePair pair;
    double X, Y, Z;
};
struct RefMoon {
    TDayTimePair pair;
    double ra, dec, distanceKm;
};
struct RefHelio {
    std::string planet;
    double jd, L, B, R;
};
// Angles are in degrees; delta is the distance from the Earth and r that from the Sun. The last
// two fields hold the place from the second, coarser source.
struct RefGeo {
    std::string planet;
    double jd, ra, dec, delta, r, ra94, dec94;
};
struct RefPluto {
    double jd, ra, dec, delta, r, L, B;
};
struct RefPrecess {
    double jd, lonDate, latDate, lonJ2000, latJ2000;
};

struct ReferencePlaces {
    std::vector<RefSun> sun;
    std::vector<RefMoon> moon;
    std::vector<RefHelio> helio;
    std::vector<RefGeo> geo;
    std::vector<RefPluto> pluto;
    std::vector<RefPrecess> precess;
};

// The static is initialised once, even with several threads, and the reference stays valid until
// the program ends. If the file cannot be opened the lists are empty, so tests check their sizes
// before looping.
inline const ReferencePlaces& LoadReferencePlaces()
{
    static const ReferencePlaces places = [] {
        ReferencePlaces p;
        std::ifstream in(std::string(VXL_FIXTURES_DIR) + "/solarsystem/reference.txt");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream s(line);
            std::string kind;
            s >> kind;
            // The first word picks the list, and lines with another word are passed over. The
            // fields must be read in the order in which they are written.
            if (kind == "SUN") {
                RefSun r{};
                s >> r.pair.Day >> r.pair.Seconds >> r.X >> r.Y >> r.Z;
                p.sun.push_back(r);
            } else if (kind == "MOON") {
                RefMoon r{};
                s >> r.pair.Day >> r.pair.Seconds >> r.ra >> r.dec >> r.distanceKm;
                p.moon.push_back(r);
            } else if (kind == "HELIO") {
                RefHelio r{};
                s >> r.planet >> r.jd >> r.L >> r.B >> r.R;
                p.helio.push_back(r);
            } else if (kind == "GEO") {
                RefGeo r{};
                s >> r.planet >> r.jd >> r.ra >> r.dec >> r.delta >> r.r >> r.ra94 >> r.dec94;
                p.geo.push_back(r);
            } else if (kind == "PLUTO") {
                RefPluto r{};
                s >> r.jd >> r.ra >> r.dec >> r.delta >> r.r >> r.L >> r.B;
                p.pluto.push_back(r);
            } else if (kind == "PRECESS") {
                RefPrecess r{};
                s >> r.jd >> r.lonDate >> r.latDate >> r.lonJ2000 >> r.latJ2000;
                p.precess.push_back(r);
            }
        }
        return p;
    }();
    return places;
}

// Angle between two directions given in degrees (longitude-like, latitude-like),
// in arcseconds.
inline double SeparationArcsec(double lon1, double lat1, double lon2, double lat2)
{
    constexpr double d = 3.14159265358979323846 / 180.0;
    const double a1 = lon1 * d, b1 = lat1 * d, a2 = lon2 * d, b2 = lat2 * d;
    // Haversine form: accurate for small angles.
    const double sb = std::sin((b2 - b1) / 2), sa = std::sin((a2 - a1) / 2);
    // A difference of 360 degrees gives sin(180) = 0, so whole turns in the longitudes do not
    // matter.
    const double h = sb * sb + std::cos(b1) * std::cos(b2) * sa * sa;
    // Rounding can lift h just above 1 for opposite directions, and asin would then return NaN.
    return 2.0 * std::asin(std::sqrt(std::fmin(1.0, h))) / d * 3600.0;
}

}  // namespace vxl::test
