// Statistics and display scaling of a TCCDImage.
#include <cmath>
#include <cstring>
#include <vector>

#include "images/ccd_image.h"
#include "images/pixel_format.h"

namespace vxl {

namespace {

// Sum with a running compensation (Neumaier), so that long sums of doubles
// keep their precision.
struct TCompensatedSum {
    // comp gathers the low-order digits each addition rounds off, and Value adds them back once at
    // the end.
    double sum = 0, comp = 0;
    void Add(double x)
    {
        const double t = sum + x;
        // The larger operand is subtracted first, which leaves just what rounding took from the
        // smaller one: with sum 1e16 and x 1, t stays 1e16 and the lost 1 goes to comp.
        if (std::fabs(sum) >= std::fabs(x))
            comp += (sum - t) + x;
        else
            comp += (x - t) + sum;
        sum = t;
    }
    double Value() const { return sum + comp; }
};

}  // namespace

// With pixels present this ends in ComputeStdDevValues, whose recompute replaces the levels, Range
// and Slope set here. Without pixels they stay as set, and the old mean and deviation are kept.
void TCCDImage::SetDefaultScalingData()
{
    TScalingData& s = FScalingData;
    s.Invert = false;
    s.CalcOnLoad = true;
    s.Mode = TScalingMode::smStdDev;
    s.SDMode = TStdDevMode::sdmNormal;
    s.BlackLevel = 0;
    s.WhiteLevel = FBitsPerPixel == 8 ? 255 : 65535;
    s.Gamma = 1.5;
    s.Slope = 1;
    s.ContrastK = 1;
    s.BrightK = 0;
    s.Range = s.WhiteLevel;
    s.PlusSigmaN = 3;
    s.MinusSigmaN = 1;
    s.PlusSigmaC = 0.5;
    s.MinusSigmaC = 0.3;
    if (FRows > 0 && FCols > 0 && FImageBuffer.Size() > 0) ComputeStdDevValues();
}

// The mean and deviation come with Value and are not measured again, so in smStdDev the levels it
// brings are overwritten from them.
void TCCDImage::SetScalingData(const TScalingData& Value)
{
    FScalingData = Value;
    RecomputeScalingData();
}

void TCCDImage::ComputeStdDevValues()
{
    if (FRows <= 0 || FCols <= 0 || FImageBuffer.Size() == 0) return;
    const int width = PixelWidth(FBitsPerPixel);
    const std::int64_t n = static_cast<std::int64_t>(FRows) * FCols;
    // Counts the whole pixels really stored: 10 x 10 pixels of 2 bytes with 150 bytes give 75, and
    // the other 25 count as 0. A width of 0 gives none, which also avoids the division.
    const std::int64_t have = width == 0 ? 0 : std::min<std::int64_t>(n, std::min<std::int64_t>(FImageSize, FImageBuffer.Size()) / width);
    const unsigned char* p = FImageBuffer.Memory();
    double mean = 0, ssd = 0;
    if (width == 1 || width == 2) {
        // Unsigned pixels: one pass into a histogram, then both moments
        // from it (pixels beyond the buffer read as 0).
        std::vector<std::uint64_t> counts(width == 1 ? 256 : 65536, 0);
        if (width == 1) {
            for (std::int64_t i = 0; i < have; ++i) ++counts[p[i]];
        } else {
            for (std::int64_t i = 0; i < have; ++i) {
                std::uint16_t v;
                std::memcpy(&v, p + 2 * i, 2);
                ++counts[v];
            }
        }
        counts[0] += static_cast<std::uint64_t>(n - have);
        // An integer sum is exact, so the mean is rounded only in the conversions and the
        // division.
        unsigned __int128 sum = 0;
        for (std::size_t v = 0; v < counts.size(); ++v) sum += static_cast<unsigned __int128>(counts[v]) * v;
        mean = static_cast<double>(sum) / static_cast<double>(n);
        TCompensatedSum dev;
        for (std::size_t v = 0; v < counts.size(); ++v)
            if (counts[v]) {
                const double d = mean - static_cast<double>(v);
                dev.Add(static_cast<double>(counts[v]) * d * d);
            }
        ssd = dev.Value();
    } else {
        TCompensatedSum sum;
        for (std::int64_t i = 0; i < have; ++i) sum.Add(ReadNativePixel(FBitsPerPixel, p + i * width));
        mean = sum.Value() / static_cast<double>(n);
        TCompensatedSum dev;
        for (std::int64_t i = 0; i < have; ++i) {
            const double d = mean - ReadNativePixel(FBitsPerPixel, p + i * width);
            dev.Add(d * d);
        }
        // A missing pixel is 0, so its deviation is the mean itself.
        for (std::int64_t i = have; i < n; ++i) dev.Add(mean * mean);
        ssd = dev.Value();
    }
    // A single pixel has a standard deviation of 0.
    FScalingData.MeanValue = mean;
    // Sample deviation, hence n - 1: pixels 2, 4, 4, 6 have mean 4 and ssd 8, giving sqrt(8 / 3),
    // about 1.63.
    FScalingData.StdDevMean = n > 1 ? std::sqrt(ssd / static_cast<double>(n - 1)) : 0.0;
    RecomputeScalingData();
}

void TCCDImage::RecomputeScalingData()
{
    if (RecomputingScalingData) return;
    RecomputingScalingData = true;
    TScalingData& s = FScalingData;
    const double full = FBitsPerPixel == 8 ? 255 : 65535;
    switch (s.Mode) {
    case TScalingMode::smNada:
        s.BlackLevel = 0;
        s.WhiteLevel = full;
        s.Slope = full / 256;
        s.Range = full;
        break;
    case TScalingMode::smStdDev: {
        const bool compressed = s.SDMode == TStdDevMode::sdmCompressed;
        const double plus = compressed ? s.PlusSigmaC : s.PlusSigmaN;
        const double minus = compressed ? s.MinusSigmaC : s.MinusSigmaN;
        // With mean 1000, deviation 100 and the normal sigmas 1 and 3, black is 900, white 1300,
        // Range 400 and Slope 1.5625.
        double black = s.MeanValue - minus * s.StdDevMean;
        if (black < 0) black = 0;
        double white = s.MeanValue + plus * s.StdDevMean;
        if (white > full) white = full;
        s.BlackLevel = black;
        s.WhiteLevel = white;
        s.Range = white - black;
        s.Slope = s.Range / 256;
        break;
    }
    case TScalingMode::smBriteContrast:
    case TScalingMode::smStretch:
    case TScalingMode::smGamma:
    case TScalingMode::smLog:
    case TScalingMode::smGammaLog:
        // In these modes the two levels are input, and just Range and Slope follow from them.
        s.Range = s.WhiteLevel - s.BlackLevel;
        s.Slope = s.Range / 256;
        break;
    default: break;
    }
    RecomputingScalingData = false;
}

std::uint8_t TCCDImage::ScaleData(double Value) const
{
    const TScalingData& s = FScalingData;
    const double B = s.BlackLevel, R = s.Range, G = s.Gamma, S = s.Slope;
    double v = 0;
    bool computed = true;
    switch (s.Mode) {
    case TScalingMode::smNada:
        v = Value;
        // An unscaled value skips the finite test, so infinity ends as 255 here and not as 0.
        computed = false;
        break;
    case TScalingMode::smStdDev:
    case TScalingMode::smStretch: v = (S != 0 && Value > B) ? (Value - B) / S : 0; break;
    case TScalingMode::smBriteContrast: v = s.ContrastK * (Value + s.BrightK) / 256; break;
    case TScalingMode::smGamma: v = (Value > B && G > 0 && R >= 1) ? 255 * std::pow((Value - B) / R, 1 / G) : 0; break;
    // The margin of 1 keeps the logarithm of Value - B positive. An R of exactly 1 divides by log
    // 1 = 0, and the infinity becomes 0 below.
    case TScalingMode::smLog: v = (Value > B + 1 && R >= 1) ? 255 * std::log10(Value - B) / std::log10(R) : 0; break;
    case TScalingMode::smGammaLog:
        v = (Value > B + 1 && G > 0 && R >= 1) ? 255 * std::pow(std::log10(Value - B) / std::log10(R), 1 / G) : 0;
        break;
    default: v = 0; break;
    }
    // An arithmetic failure (a division by zero, a logarithm or power out
    // of range) gives level 0.
    if (computed && !std::isfinite(v)) v = 0;
    std::uint8_t level;
    // Written as a negation so that NaN, for which v > 0 is false, also gives 0.
    if (!(v > 0))
        level = 0;
    else if (v >= 255)
        level = 255;
    else
        level = static_cast<std::uint8_t>(std::nearbyint(v));
    // Inversion comes last, so values at or below black and failed computations show as 255.
    return s.Invert ? static_cast<std::uint8_t>(255 - level) : level;
}

}  // namespace vxl
