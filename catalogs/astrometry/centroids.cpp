// Star measurement of TAstrometry: sky background in a ring, star pixels
// above a cut-off, intensity-weighted centroid, flux in electrons, SNR,
// FWHM, half-flux radius, radial profile and magnitudes.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

#include "catalogs/astrometry/astrometry.h"
#include "foundation/astro_naming.h"
#include "images/ccd_image.h"
#include "platform/rtl/rounding.h"

namespace vxl {

namespace {

double Nearest(double x) { return static_cast<double>(rtl::Round(x)); }

// Full scale of an image of the given bits per pixel.
double FullScale(int bits) {
    if (bits >= 33) return 9223372036854775808.0;
    if (bits >= 17) return 2147483646.0;
    if (bits >= 9) return 65534.0;
    if (bits >= 1) return 254.0;
    if (bits >= -32) return 1.7e308;
    return std::numeric_limits<double>::infinity();
}

// The geometry of one measurement: the aperture shape about a centre.
struct Shape {
    bool Elliptical = true;
    double Rot = 0;  // radians
    double A = 0, B = 0;                  // aperture ellipse
    double InA = 0, InB = 0;              // inner sky ellipse
    double OutA = 0, OutB = 0;            // outer sky ellipse

    // Radius of the ellipse (a, b) turned by Rot in the direction (dx, dy).
    double Radius(double a, double b, double dx, double dy) const {
        if (a == b) return a;  // a circle: the same in every direction
        const double t = std::numbers::pi / 2 - ArcTan2Full(dy, dx) - Rot;
        const double den = std::sqrt(a * a * std::sin(t) * std::sin(t) + b * b * std::cos(t) * std::cos(t));
        return den > 0 ? a * b / den : 0.0;
    }
};

double Mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return s / static_cast<double>(v.size());
}

double SampleSD(const std::vector<double>& v, double m) {
    if (v.size() < 2) return 0;
    double s = 0;
    for (double x : v) s += (x - m) * (x - m);
    return std::sqrt(s / static_cast<double>(v.size() - 1));
}

// Sorts sky values (all above zero). Pixels of integer images take whole
// values within a small range, which a count per value sorts in one pass;
// the order is the one a comparison sort gives.
void SortSkyValues(std::vector<double>& values) {
    constexpr double kMaxSpan = 1 << 16;
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    bool whole = true;
    for (double v : values) {
        whole = whole && v == std::floor(v);
        lo = std::min(lo, v), hi = std::max(hi, v);
    }
    if (!whole || values.empty() || !(hi - lo <= kMaxSpan)) {
        std::sort(values.begin(), values.end());
        return;
    }
    std::vector<std::uint32_t> count(static_cast<std::size_t>(hi - lo) + 1, 0);
    for (double v : values) ++count[static_cast<std::size_t>(v - lo)];
    std::size_t k = 0;
    for (std::size_t i = 0; i < count.size(); ++i)
        for (std::uint32_t c = 0; c < count[i]; ++c) values[k++] = lo + static_cast<double>(i);
}

// Sigma-clipped sky level and scatter; false when too few values remain or
// the clipping does not settle.
bool SkyStatistics(std::vector<double> values, double& m2, double& s2) {
    constexpr std::size_t kMinSky = 60;
    if (values.size() < kMinSky) return false;
    SortSkyValues(values);
    values.erase(values.begin());
    values.pop_back();
    for (int iter = 1; iter <= 40; ++iter) {
        const double m1 = Mean(values);
        const double s1 = SampleSD(values, m1);
        std::vector<double> kept;
        kept.reserve(values.size());
        for (double v : values)
            if (std::abs(v - m1) <= s1) kept.push_back(v);
        if (kept.size() < kMinSky) return false;
        m2 = Mean(kept);
        s2 = SampleSD(kept, m2);
        if (iter == 40) return false;
        if (std::abs(m1 - m2) <= 0.5 || std::abs(s2 / m2) <= 0.002 || s2 <= 0.005 * m2) return true;
        values = std::move(kept);
    }
    return false;
}


// The pixels of an image about a point, read once: a measurement reads
// most of them many times over (the star test looks at each pixel's eight
// neighbours), and a mean centroid measures about 25 neighbouring points.
// A pixel outside the patch is read from the image; either way the value
// is the image's own.
class TPixelPatch {
public:
    TPixelPatch(const TCCDImage& Img, int X0, int Y0, int X1, int Y1)
        : FImg(&Img), FX0(X0), FY0(Y0), FW(std::max(0, X1 - X0 + 1)), FH(std::max(0, Y1 - Y0 + 1)) {
        FV.resize(static_cast<std::size_t>(FW) * static_cast<std::size_t>(FH));
        for (int y = 0; y < FH; ++y)
            for (int x = 0; x < FW; ++x)
                FV[static_cast<std::size_t>(y) * FW + x] = Img.GetImageBufferValue(FY0 + y, FX0 + x);
    }
    bool Covers(const TCCDImage* Img, int X0, int Y0, int X1, int Y1) const {
        return Img == FImg && X0 >= FX0 && Y0 >= FY0 && X1 < FX0 + FW && Y1 < FY0 + FH;
    }
    double operator()(int x, int y) const {
        const auto dx = static_cast<unsigned>(x - FX0), dy = static_cast<unsigned>(y - FY0);
        if (dx < static_cast<unsigned>(FW) && dy < static_cast<unsigned>(FH))
            return FV[static_cast<std::size_t>(dy) * FW + dx];
        return FImg->GetImageBufferValue(y, x);
    }

private:
    const TCCDImage* FImg;
    int FX0, FY0, FW, FH;
    std::vector<double> FV;
};

// Whether a pixel at offset (dx, dy) from the measured point lies in the
// sky ring of an elliptical aperture, and its weight in the aperture (-1
// outside it).
bool InSkyRing(const Shape& sh, int dx, int dy) {
    const double d = std::hypot(double(dx), double(dy));
    return d >= sh.Radius(sh.InA, sh.InB, dx, dy) + 0.5 && d <= sh.Radius(sh.OutA, sh.OutB, dx, dy) + 0.5;
}

double ApertureWeight(const Shape& sh, int dx, int dy) {
    const double d = std::hypot(double(dx), double(dy));
    const double u = sh.Radius(sh.A, sh.B, dx, dy);
    if (d > u + 0.5) return -1.0;
    return d < u - 0.5 ? 1.0 : u + 0.5 - d;
}

// Both for every offset within a reach, worked out once per aperture
// shape: a measurement asks for each offset several times, and a mean
// centroid measures some 25 points with one shape.
class TShapeTables {
public:
    void Use(const Shape& sh, int RX, int RY) {
        if (FReady && SameShape(sh, FShape) && RX == FRX && RY == FRY) return;
        FShape = sh, FRX = RX, FRY = RY, FReady = true;
        const auto n = static_cast<std::size_t>(2 * RX + 1) * static_cast<std::size_t>(2 * RY + 1);
        FRing.assign(n, 0);
        FWeight.assign(n, -1.0);
        for (int dy = -RY; dy <= RY; ++dy)
            for (int dx = -RX; dx <= RX; ++dx) {
                FRing[Index(dx, dy)] = InSkyRing(sh, dx, dy);
                FWeight[Index(dx, dy)] = ApertureWeight(sh, dx, dy);
            }
    }
    bool Ring(int dx, int dy) const { return Holds(dx, dy) ? FRing[Index(dx, dy)] != 0 : InSkyRing(FShape, dx, dy); }
    double Weight(int dx, int dy) const {
        return Holds(dx, dy) ? FWeight[Index(dx, dy)] : ApertureWeight(FShape, dx, dy);
    }

private:
    static bool SameShape(const Shape& a, const Shape& b) {
        return a.Elliptical == b.Elliptical && a.Rot == b.Rot && a.A == b.A && a.B == b.B && a.InA == b.InA &&
               a.InB == b.InB && a.OutA == b.OutA && a.OutB == b.OutB;
    }
    bool Holds(int dx, int dy) const { return dx >= -FRX && dx <= FRX && dy >= -FRY && dy <= FRY; }
    std::size_t Index(int dx, int dy) const {
        return static_cast<std::size_t>(dy + FRY) * static_cast<std::size_t>(2 * FRX + 1) +
               static_cast<std::size_t>(dx + FRX);
    }
    bool FReady = false;
    Shape FShape;
    int FRX = 0, FRY = 0;
    std::vector<unsigned char> FRing;
    std::vector<double> FWeight;
};

thread_local TShapeTables tShapeTables;

// The patch a mean centroid shares among its measurements (set while it
// measures).
thread_local const TPixelPatch* tSharedPatch = nullptr;

// How far from the measured point a measurement reads, but for the walks
// that find the FWHM: the sky ring, and the radial profile about any pixel
// of the aperture, each with one pixel more.
void MeasureReach(const TApertureDefinition& ap, int& RX, int& RY) {
    RX = ap.InnerW / 2 + (ap.InnerW + 2 * (ap.DeadZone + ap.Sky)) / 2 + 1;
    RY = ap.InnerH / 2 + (ap.InnerH + 2 * (ap.DeadZone + ap.Sky)) / 2 + 1;
}

}  // namespace

const TApertureDefinition& TAstrometry::DefaultApertureOf(TApertureMode ApMode) const {
    switch (ApMode) {
        case TApertureMode::amComp: return DefaultCompAperture;
        case TApertureMode::amTarget: return DefaultTargetAperture;
        case TApertureMode::amAstrometry: break;
    }
    return DefaultAperture;
}

bool TAstrometry::GetCentroid(std::int32_t X, std::int32_t Y, TCCDImage* APhoto, bool GettingMag,
                              TApertureMode ApMode) {
    TCentroidData& cd = CentroidData;
    cd = TCentroidData{};
    auto fail = [&cd] {
        cd.XCentroid = -1;
        cd.YCentroid = -1;
        return false;
    };
    if (!APhoto) return fail();

    // Saturation level. An image whose level was never worked out (0) is
    // taken at the full scale of its pixels.
    const double f = rtl::RoundTo(Saturation / 100.0, -3);
    const double full = FCCDImage && FCCDImage->MaxSaturation() > 0 ? FCCDImage->MaxSaturation()
                                                                     : FullScale(APhoto->BitsPerPixel());
    MaxSaturation = f * full;

    const TApertureDefinition& ap = DefaultApertureOf(ApMode);
    const int W = ap.InnerW, H = ap.InnerH, DZ = ap.DeadZone, S = ap.Sky;
    Shape sh;
    sh.Rot = (ap.RotAngle - 90) / 57.29577951308232;
    sh.Elliptical = ap.Circular || sh.Rot != 0;
    sh.A = W / 2.0;
    sh.B = H / 2.0;
    sh.InA = (2.0 * DZ + W) / 2;
    sh.InB = (2.0 * DZ + H) / 2;
    sh.OutA = (2.0 * S + 2.0 * DZ + W) / 2;
    sh.OutB = (2.0 * S + 2.0 * DZ + H) / 2;
    CircularApertures = ap.Circular;

    const int cols = APhoto->ImageWidth(), rows = APhoto->ImageHeight();
    const int iL = X - W / 2, iR = X + W / 2, iT = Y - H / 2, iB = Y + H / 2;
    const int dL = iL - DZ, dR = iR + DZ, dT = iT - DZ, dB = iB + DZ;
    if (dL < 0 || dT < 0 || dR >= cols || dB >= rows) return fail();
    FObjectSNR = 0;

    int rx = 0, ry = 0;
    MeasureReach(ap, rx, ry);
    std::optional<TPixelPatch> ownPatch;
    const TPixelPatch* patch = tSharedPatch;
    if (!patch || !patch->Covers(APhoto, X - rx, Y - ry, X + rx, Y + ry))
        patch = &ownPatch.emplace(*APhoto, X - rx, Y - ry, X + rx, Y + ry);
    auto pix = [patch](int x, int y) { return (*patch)(x, y); };
    TShapeTables& tables = tShapeTables;
    if (sh.Elliptical) tables.Use(sh, rx, ry);
    auto inside = [cols, rows](int x, int y) { return x >= 0 && y >= 0 && x < cols && y < rows; };

    // Sky sample.
    std::vector<double> sky;
    {
        const int sL = std::max(0, iL - DZ - S), sR = std::min(cols - 1, iR + DZ + S);
        const int sT = std::max(0, iT - DZ - S), sB = std::min(rows - 1, iB + DZ + S);
        for (int x = sL; x <= sR; ++x) {
            for (int y = sT; y <= sB; ++y) {
                bool inRing;
                if (sh.Elliptical) {
                    inRing = tables.Ring(x - X, y - Y);
                } else {
                    inRing = x < dL || x > dR || y < dT || y > dB;
                }
                const double v = pix(x, y);
                if (inRing && v > 0) sky.push_back(v);
            }
        }
    }
    double background = 0, s2 = 0;
    if (!SkyStatistics(std::move(sky), background, s2)) return fail();
    cd.Threshold = static_cast<std::int32_t>(rtl::Round(background));
    const double c = cd.Threshold + Nearest(s2 * ThresholdConst);
    cd.Cutoff = c;

    // Aperture value and weight of a pixel.
    auto apValue = [&](int x, int y, double& weight) {
        weight = 0;
        if (!inside(x, y)) return -1.0;
        const double v = pix(x, y);
        if (!sh.Elliptical) {
            weight = 1;
            return v;
        }
        const double w = tables.Weight(x - X, y - Y);
        if (w < 0) return -1.0;
        weight = w;
        return v * weight;
    };
    auto starPixel = [&](int x, int y) {
        int n = 0;
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j) {
                const double v = pix(x + i, y + j);
                if (v >= c && v < MaxSaturation) ++n;
            }
        return n >= 5;
    };

    const int cL = std::max(0, iL), cR = std::min(cols - 1, iR);
    const int cT = std::max(0, iT), cB = std::min(rows - 1, iB);
    const int skipY = cT + (iR - iL) / 2;
    double Sg = 0, Bsky = 0, Sx = 0, Wx = 0, Sy = 0, Wy = 0;
    double maxPix = 0;
    for (int x = cL; x <= cR; ++x) {
        for (int y = cT; y <= cB; ++y) {
            if (x == cL && y == skipY) continue;
            double w;
            const double v = apValue(x, y, w);
            if (v <= 0) continue;
            maxPix = std::max(maxPix, Nearest(v));
            Bsky += background * EPerADU * w;
            if (v >= c && starPixel(x, y)) {
                ++cd.DataPix;
                Sg += (v - c) * EPerADU;
                Sx += x * (v - c);
                Wx += v - c;
            }
        }
    }
    for (int y = cT; y <= cB; ++y) {
        for (int x = cL; x <= cR; ++x) {
            double w;
            const double v = apValue(x, y, w);
            if (v > 0 && v >= c && starPixel(x, y)) {
                Sy += y * (v - c);
                Wy += v - c;
            }
        }
    }
    cd.MaxPix = maxPix;
    cd.XCentroid = Wx > 0 ? Sx / Wx : -1;
    cd.YCentroid = Wy > 0 ? Sy / Wy : -1;
    cd.Saturated = maxPix > MaxSaturation;
    cd.TotalPix = static_cast<std::int32_t>(rtl::Round(Sg));
    if (cd.XCentroid < 0 || cd.YCentroid < 0 || (cd.Saturated && !IgnoreSaturation)) return false;
    // No flux: no magnitude can be had from it.
    if (cd.TotalPix <= 0) {
        cd.ObjectMag = cd.ObjectInstMag = kNoMagnitude;
        return false;
    }

    const double exposure = APhoto->Exposure();
    cd.SNR = exposure > 0 ? Nearest(Sg / std::sqrt(Sg + Bsky)) : std::sqrt(static_cast<double>(cd.TotalPix));
    FObjectSNR = cd.SNR;

    // FWHM from four walks out of the brightest whole pixel.
    const int x0 = static_cast<int>(rtl::Round(cd.XCentroid)), y0 = static_cast<int>(rtl::Round(cd.YCentroid));
    const double P = Nearest(pix(x0, y0) - c);
    double fwhm = 0;
    for (const auto& [sx, sy] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}}) {
        int n = 0, px = x0, py = y0;
        double last = pix(x0, y0) - c, stop = last;
        while (true) {
            const int nx = px + sx, ny = py + sy;
            if (!inside(nx, ny)) {
                stop = last;
                break;
            }
            ++n;
            stop = pix(nx, ny) - c;
            if (P / 2 >= Nearest(stop)) break;
            last = stop;
            px = nx;
            py = ny;
        }
        const double e = last - P / 2;
        double g = last - stop;
        if (std::abs(g) <= 0.05) g = stop;
        fwhm += std::abs(g) <= 0.05 ? n : (n - 1) + e / g;
    }
    cd.FWHM = fwhm / 2;

    // Half-flux radius from growing squares about the same pixel.
    {
        const int L = W / 2;
        auto squareSum = [&](int half) {
            double s = 0;
            for (int x = x0 - half; x <= x0 + half; ++x)
                for (int y = y0 - half; y <= y0 + half; ++y) {
                    double w;
                    const double v = apValue(x, y, w);
                    if (v > c) s += v - c;
                }
            return s;
        };
        const double tot = squareSum(L);
        double r = -1;
        if (tot > 0) {
            double prev = 0;
            for (int i = 0; i <= L; ++i) {
                const double si = squareSum(i);
                if (si >= tot / 2) {
                    r = prev > 0 ? (i - 1) + (tot / 2 - prev) / (si - prev) : (tot / 2) / si;
                    break;
                }
                prev = si;
            }
        }
        cd.HFRadius = r <= 0 ? 99 : r;
    }

    // Radial profile.
    {
        const int hw = (W + 2 * (DZ + S)) / 2, hh = (H + 2 * (DZ + S)) / 2;
        for (int x = x0 - hw; x <= x0 + hw; ++x) {
            for (int y = y0 - hh; y <= y0 + hh; ++y) {
                if (!inside(x, y)) continue;
                const double dx = x - cd.XCentroid, dy = y - cd.YCentroid, d = std::hypot(dx, dy);
                double v = pix(x, y);
                if (sh.Elliptical) {
                    const double r = sh.Radius(sh.OutA, sh.OutB, dx, dy);
                    if (d > r + 0.5) continue;
                    if (d >= r - 0.5) v *= r + 0.5 - d;
                }
                if (v > background)
                    cd.ProfileData.push_back(TStarProfileData{v - background, dx > 0 ? d : (dx < 0 ? -d : 0.0)});
            }
        }
    }

    if (GettingMag) {
        AstrometryResultValue = cd.TotalPix;
    } else if (exposure > 0) {
        cd.ObjectInstMag = -2.5 * std::log10(cd.TotalPix / exposure);
        cd.ObjectMag = ComputeObjectMag(cd.ObjectInstMag);
    } else {
        cd.ObjectInstMag = cd.ObjectMag = kNoMagnitude;
    }
    return true;
}

bool TAstrometry::GetBestCentroid(std::int32_t X, std::int32_t Y, TCCDImage* /*APhoto*/, bool GettingMag,
                                  std::int32_t SearchSize, TApertureMode ApMode) {
    if (!FCCDImage) return false;
    if (X < SearchSize || X > FCCDImage->ImageWidth() - SearchSize - 1 || Y < SearchSize ||
        Y > FCCDImage->ImageHeight() - SearchSize - 1)
        return false;
    double runMax = -1;
    bool chosen = false;
    TCentroidData best;
    for (int x = X - SearchSize; x <= X + SearchSize; ++x) {
        for (int y = Y - SearchSize; y <= Y + SearchSize; ++y) {
            const double v = FCCDImage->GetImageBufferValue(y, x);
            if (!(v > runMax)) continue;
            runMax = v;
            GetCentroid(x, y, FCCDImage, GettingMag, ApMode);
            if (CentroidData.XCentroid > -1 && CentroidData.YCentroid > -1 && CentroidData.TotalPix > 0 &&
                (!chosen || CentroidData.TotalPix > best.TotalPix)) {
                best = CentroidData;
                chosen = true;
            }
        }
    }
    if (chosen) CentroidData = best;
    return chosen;
}

bool TAstrometry::FindMeanCentroid(std::int32_t X, std::int32_t Y, TCCDImage* APhoto, bool GettingMag,
                                   std::int32_t SearchSize, TApertureMode ApMode) {
    std::vector<TCentroidData> ok;
    // One patch of pixels for every point measured (the aperture is the
    // mode's, as in each measurement).
    std::optional<TPixelPatch> shared;
    if (APhoto && SearchSize >= 0) {
        int rx = 0, ry = 0;
        MeasureReach(DefaultApertureOf(ApMode), rx, ry);
        shared.emplace(*APhoto, X - SearchSize - rx, Y - SearchSize - ry, X + SearchSize + rx, Y + SearchSize + ry);
    }
    struct Share {
        const TPixelPatch* before = tSharedPatch;
        explicit Share(const TPixelPatch* p) { tSharedPatch = p; }
        ~Share() { tSharedPatch = before; }
    } share(shared ? &*shared : nullptr);
    for (int x = X - SearchSize; x <= X + SearchSize; ++x)
        for (int y = Y - SearchSize; y <= Y + SearchSize; ++y)
            if (GetCentroid(x, y, APhoto, GettingMag, ApMode)) ok.push_back(CentroidData);
    if (ok.empty()) return false;
    if (ok.size() == 1) {
        CentroidData = ok.front();
        return true;
    }
    TCentroidData r = CentroidData;
    double threshold = 0, total = 0, maxPix = 0, cutoff = 0, xc = 0, yc = 0, snr = 0;
    for (const auto& m : ok) {
        threshold += m.Threshold;
        total += m.TotalPix;
        maxPix += m.MaxPix;
        cutoff += m.Cutoff;
        xc += m.XCentroid;
        yc += m.YCentroid;
        snr += m.SNR;
    }
    const double n = static_cast<double>(ok.size());
    r.Threshold = static_cast<std::int32_t>(rtl::Round(threshold / n));
    r.TotalPix = static_cast<std::int32_t>(rtl::Round(total / n));
    r.MaxPix = maxPix / n;
    r.Cutoff = cutoff / n;
    r.XCentroid = xc / n;
    r.YCentroid = yc / n;
    r.SNR = snr / n;

    // Magnitudes: weighted by 1 / sigma^2 with sigma = 1.0857 / SNR.
    auto weighted = [&ok, n](double TCentroidData::*field, double& out) {
        out = kNoMagnitude;
        double plain = 0;
        for (const auto& m : ok) plain += m.*field;
        if (!(plain / n < 90)) return true;
        double sw = 0, swm = 0;
        int count = 0;
        for (const auto& m : ok) {
            if (m.SNR == 0) continue;
            const double sigma = 1.0857 / m.SNR;
            const double w = 1 / (sigma * sigma);
            sw += w;
            swm += w * (m.*field);
            ++count;
        }
        if (count < 2) return false;
        out = swm / sw;
        return true;
    };
    if (!weighted(&TCentroidData::ObjectMag, r.ObjectMag)) return false;
    if (!weighted(&TCentroidData::ObjectInstMag, r.ObjectInstMag)) return false;
    CentroidData = std::move(r);
    return true;
}

}  // namespace vxl
