/*
 * Draws random stars, packs each into a 23-byte record and gathers the records per area in memory,
 * since the data file holds the areas one after another. An index entry then needs just the area's
 * number, first record and record count.
 */
#pragma once
// The synthetic area-indexed catalog of the benchmarks: stars spread evenly
// over the sky, VXLSC3 records with their index, written into a folder.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "catalogs/area_catalog.h"
#include "foundation/byte_order.h"

namespace vxl::bench {

inline void WriteAreaCatalog(const std::filesystem::path& dir, std::mt19937_64& rng, std::size_t stars) {
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<std::vector<std::array<std::uint8_t, 23>>> byArea(kAreaCount + 1);
    for (std::size_t i = 0; i < stars; ++i) {
        const double ra = u(rng) * 360, dc = std::asin(u(rng) * 2 - 1) * 180 / M_PI;
        const double v = 6 + 12 * std::pow(u(rng), 0.3);
        std::array<std::uint8_t, 23> rec{};
        LEWriter w(rec);
        // Rounding can reach a full turn: 359.9999997 degrees would become 360000000, so the value
        // is capped one step below.
        const auto raW = std::uint32_t(std::min(359999999.0, std::nearbyint(ra * 1e6)));
        const auto dcW = std::int32_t(std::nearbyint(dc * 1e6));
        w.put(raW);
        w.put(dcW);
        for (double m : {v + 0.6, v, v - 0.4, v - 0.8, v - 0.2, v + 0.4, v - 0.5}) w.put(std::int16_t(m * 1000));
        w.put(std::uint8_t(i & 0xFF));
        // The area comes from the rounded coordinates as stored, so record and index agree at area
        // borders. Areas count from 1, leaving slot 0 empty.
        const int area = AreaZoneOf(dcW / 1e6) * kAreaBins + AreaBinOf(raW / 1e6) + 1;
        byArea[area].push_back(rec);
    }
    std::ofstream dat(dir / "VXLSC3.dat", std::ios::binary), idx(dir / "VXLSC3.idx", std::ios::binary);
    std::uint32_t first = 0;
    for (int a = 1; a <= kAreaCount; ++a) {
        for (const auto& r : byArea[a]) dat.write(reinterpret_cast<const char*>(r.data()), 23);
        std::array<std::uint8_t, 10> e{};
        LEWriter w(e);
        w.put(std::uint16_t(a));
        // Counted in records from 0, not bytes; an empty area still gets its entry, with count 0.
        w.put(first);
        w.put(std::int32_t(byArea[a].size()));
        idx.write(reinterpret_cast<const char*>(e.data()), 10);
        first += std::uint32_t(byArea[a].size());
    }
}

}  // namespace vxl::bench
