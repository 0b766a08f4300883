#pragma once
// What the catalog tests share: the committed catalogs made by
// tools/gen_star_catalogs.py, chart windows as the chart builder makes them,
// and the comparison of a reader's chart list with a brute-force scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "catalogs/chart_catalog.h"
#include "foundation/global_vars.h"
#include "foundation/types_chart.h"
#include "platform/rtl/date_time.h"

namespace vxl::testing {

inline std::string CatalogFixture(const std::string& rel) {
    return std::string(VXL_FIXTURES_DIR) + "/catalogs/" + rel;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
}

// One chart window with the values every reader receives.
struct Window {
    double RACenter = 0, DCCenter = 0, RAMin = 0, RAMax = 0, DCMin = 0, DCMax = 0;
    std::int32_t MaxVal = 1000, XCenter = 500, YCenter = 500;
    double Scale = 0, Half = 0;

    std::string Describe() const {
        return "centre " + std::to_string(RACenter) + " " + std::to_string(DCCenter) + " half " +
               std::to_string(Half) + " RA " + std::to_string(RAMin) + ".." + std::to_string(RAMax) + " Dec " +
               std::to_string(DCMin) + ".." + std::to_string(DCMax);
    }
    bool Contains(double ra, double dc) const {
        if (dc < DCMin || dc > DCMax) return false;
        return RAMin <= RAMax ? (RAMin <= ra && ra <= RAMax) : (ra >= RAMin || ra <= RAMax);
    }
};

// The window of a chart centre and half width as the chart builder's
// gathering makes it: RA widened by 1/cos of the pole-ward edge, the whole
// circle when the window reaches a pole, RAMin > RAMax across 0 h.
inline Window ChartWindow(double ra, double dc, double half, std::int32_t pixels = 1000) {
    Window w;
    w.RACenter = ra;
    w.DCCenter = dc;
    w.Half = half;
    w.MaxVal = pixels;
    w.XCenter = w.YCenter = pixels / 2;
    w.Scale = pixels / (2 * half);
    if (std::fabs(dc) < 90 - half) {
        w.DCMin = dc - half;
        w.DCMax = dc + half;
        const double edge = dc >= 0 ? w.DCMax : w.DCMin;
        const double dRA = half / std::cos(edge * M_PI / 180);
        w.RAMin = ra - dRA;
        w.RAMax = ra + dRA;
    } else {
        w.RAMin = 0;
        w.RAMax = 359.99999999;
        if (dc >= 0) {
            w.DCMax = 90;
            w.DCMin = 90 - half;
        } else {
            w.DCMin = -90;
            w.DCMax = half - 90;
        }
    }
    while (w.RAMax < 0) w.RAMax += 360;
    if (w.RAMax >= 360) w.RAMax = std::fmod(w.RAMax, 360.0);
    while (w.RAMin < 0) w.RAMin += 360;
    return w;
}

// Windows of the kinds that matter to the readers: across RA 0 h, centred at
// |Dec| 85 to 90 and on the poles, reaching the poles; half widths 0.25, 0.5
// and 1.25 degrees. centres(rng) gives one (RA, Dec) centre of the sky the
// catalog covers.
template <class CentreFn>
std::vector<Window> TestWindows(int count, unsigned seed, CentreFn centres) {
    std::mt19937 rng(seed);
    const double halves[] = {0.25, 0.5, 1.25};
    std::vector<Window> out;
    for (int i = 0; i < count; ++i) {
        const auto [ra, dc] = centres(rng, i);
        out.push_back(ChartWindow(ra, dc, halves[i % 3]));
    }
    return out;
}

// A centre across RA 0 h (|RA| below 1.5 degrees) at any Dec up to 84, one
// at |Dec| 85 .. 90 at any RA, or one of the poles.
inline std::pair<double, double> EdgeCentre(std::mt19937& rng, int i, double maxEquatorDec = 84) {
    std::uniform_real_distribution<double> u(0, 1);
    switch (i % 5) {
        case 0:
        case 1: {
            const double ra = std::fmod(360 + (u(rng) * 3 - 1.5), 360.0);
            return {ra, (u(rng) * 2 - 1) * maxEquatorDec};
        }
        case 2:
        case 3: {
            const double dc = 85 + u(rng) * 5;
            return {u(rng) * 360, i % 2 ? dc : -dc};
        }
        default: return {u(rng) * 360, u(rng) < 0.5 ? 90.0 : -90.0};
    }
}

// A key that tells the objects of one catalog apart.
using ObjectKey = std::tuple<std::string, std::string, double, double, double>;
inline ObjectKey KeyOf(const TChartObj& co) {
    return {co.Name1.str(), co.Name2.str(), double{co.RA}, double{co.DC}, double{co.Mag}};
}

// A brute-force scan of a whole catalog: every record through the reader's
// own conversion (all), each of them through CheckData.
//
// Expect compares what the reader appended for a window with the scan's
// list: inside the window both hold the same objects, byte for byte; every
// other object of the reader is in the scan too; the reader lists no object
// twice. (Only the scan's objects that are compared are projected.)
class CatalogScan {
public:
    CatalogScan(const TChartCatalog& reader, std::vector<TChartObj> all) : reader_(reader), all_(std::move(all)) {
        for (const TChartObj& co : all_) byKey_[KeyOf(co)] = &co;
    }
    std::size_t Size() const { return all_.size(); }

    void Expect(const TChartList& got, const Window& w) const {
        TChartList inWindow;
        for (const TChartObj& co : all_)
            if (w.Contains(co.RA, co.DC)) Check(co, w, inWindow);
        std::map<ObjectKey, int> seen;
        std::size_t gotInWindow = 0;
        for (const auto& co : got) {
            const ObjectKey k = KeyOf(*co);
            ASSERT_EQ(++seen[k], 1) << "listed twice: " << co->Name1.str() << " " << w.Describe();
            const auto it = byKey_.find(k);
            ASSERT_NE(it, byKey_.end()) << "not in the catalog: " << co->Name1.str() << " " << w.Describe();
            TChartList one;
            Check(*it->second, w, one);
            ASSERT_EQ(one.size(), 1u) << "the scan drops " << co->Name1.str() << " " << w.Describe();
            ASSERT_TRUE(*one[0] == *co) << "differs from the scan: " << co->Name1.str() << " " << w.Describe();
            if (w.Contains(co->RA, co->DC)) ++gotInWindow;
        }
        ASSERT_EQ(gotInWindow, inWindow.size()) << "objects of the window missing: " << w.Describe();
    }

private:
    void Check(const TChartObj& co, const Window& w, TChartList& out) const {
        reader_.CheckData(out, w.RACenter, w.DCCenter, w.RAMin, w.RAMax, w.DCMin, w.DCMax, w.MaxVal, w.XCenter,
                          w.YCenter, w.Scale, w.Half, co);
    }

    const TChartCatalog& reader_;
    std::vector<TChartObj> all_;
    std::map<ObjectKey, const TChartObj*> byKey_;
};

// The chart star limit switched off for a test, and back as it was.
struct StarLimitOff {
    bool on = ChartStarLimitOn;
    StarLimitOff() { ChartStarLimitOn = false; }
    ~StarLimitOff() { ChartStarLimitOn = on; }
};

// "Now" fixed for the life of the object.
struct FixedNow {
    rtl::TNowSource previous;
    explicit FixedNow(rtl::TDateTime t) : previous(rtl::SetNowSource([t] { return t; })) {}
    ~FixedNow() { rtl::SetNowSource(previous); }
};

}  // namespace vxl::testing
