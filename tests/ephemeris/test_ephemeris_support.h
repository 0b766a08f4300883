#pragma once
// Reading the reference fixtures of tests/fixtures/ephemeris/ref_* (made by
// tools/gen_ephemeris_reference.py) and comparing places on the sky.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/types_records.h"

namespace vxl::test {

inline std::string EphemerisFixture(const std::string& name)
{
    return std::string(VXL_FIXTURES_DIR) + "/ephemeris/" + name;
}

// The data lines of a fixture (comments and blank lines skipped), each split
// at blanks.
inline std::vector<std::vector<std::string>> ReadFixtureRows(const std::string& name)
{
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(EphemerisFixture(name));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string w; words >> w;) row.push_back(w);
        rows.push_back(std::move(row));
    }
    return rows;
}

inline double Num(const std::string& s) { return std::stod(s); }

// The elements of an "elements" line of ref_asteroids.txt (name H G M w
// node i e a epoch perihelionJD).
inline TOrbitalElements ElementsOfRow(const std::vector<std::string>& row)
{
    TOrbitalElements el;
    el.H = Num(row[2]);
    el.G = Num(row[3]);
    el.MeanAnom = Num(row[4]);
    el.ArgPer = Num(row[5]);
    el.AscNode = Num(row[6]);
    el.OrbInc = Num(row[7]);
    el.OrbEc = Num(row[8]);
    el.SMAxis = Num(row[9]);
    el.OscDate = Num(row[10]);
    el.PerihelionJD = Num(row[11]);
    return el;
}

// A whole file as it is on disk.
inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A copy of a field of a packed record: the comparison macros take their
// arguments by reference, which must not bind to a misaligned member.
template <class T>
T V(T v)
{
    return v;
}

// A figure for RecordProperty, in three significant digits.
inline std::string Sci(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3g", v);
    return buf;
}

// Angle between two places, seconds of arc.
inline double SeparationArcsec(double ra1, double dec1, double ra2, double dec2)
{
    constexpr double r = 3.14159265358979323846 / 180.0;
    const double x = std::cos(dec1 * r) * std::cos(ra1 * r) - std::cos(dec2 * r) * std::cos(ra2 * r);
    const double y = std::cos(dec1 * r) * std::sin(ra1 * r) - std::cos(dec2 * r) * std::sin(ra2 * r);
    const double z = std::sin(dec1 * r) - std::sin(dec2 * r);
    const double chord = std::sqrt(x * x + y * y + z * z);
    return 2.0 * std::asin(chord / 2.0) / r * 3600.0;
}

}  // namespace vxl::test
