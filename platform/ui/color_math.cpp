/*
 * Shifts colours by splitting them into hue, saturation and luminance and putting them together
 * again. ColorToHls and HlsToColor are the two halves, and the darken, lighten and complement
 * routines work between them. Blending and xor combine the red, green and blue bytes directly.
 * Nothing here keeps state.
 */
#include "platform/ui/color_math.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vxl::ui {

namespace {

// Round half to even, clamped to a byte.
std::uint8_t ToByte(double v)
{
    const double r = std::nearbyint(v);
    if (!(r >= 0)) return 0;  // also NaN
    if (r > 255) return 255;
    return static_cast<std::uint8_t>(r);
}

int ClampAmount(int amount)
{
    return std::clamp(amount, 0, 255);
}

}  // namespace

void ColorToHls(TColor color, std::uint8_t& hue, std::uint8_t& saturation, std::uint8_t& luminance)
{
    const TColor c = ColorToRGB(color);
    const double r = GetRValue(c) / 255.0;
    const double g = GetGValue(c) / 255.0;
    const double b = GetBValue(c) / 255.0;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double l = (mx + mn) / 2;
    double h = 0;
    double s = 0;
    // Greys skip this block: d would be 0 and divide by zero, so they keep hue 0 and saturation 0.
    if (mx != mn) {
        const double d = mx - mn;
        s = l < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
        if (r == mx)
            h = (g - b) / d;
        else if (g == mx)
            h = 2 + (b - r) / d;
        else
            h = 4 + (r - g) / d;
        // h counts sixths of the circle and is negative when red leads and blue exceeds green.
        // RGB(255, 0, 128) gives about -0.502, then -0.084, wrapped to 0.916, which is hue 220.
        h /= 6;
        if (h < 0) h += 1;
    }
    hue = ToByte(h * 240);
    saturation = ToByte(s * 240);
    luminance = ToByte(l * 240);
}

std::uint8_t ColorHue(TColor color)
{
    std::uint8_t h, s, l;
    ColorToHls(color, h, s, l);
    return h;
}

TColor HlsToColor(int hue, int saturation, int luminance)
{
    const double l = luminance / 240.0;
    const double s = saturation / 240.0;
    const double m2 = l < 0.5 ? l * (1 + s) : l + s - l * s;
    if (m2 <= 0) return clBlack;
    const double m1 = 2 * l - m2;
    // Hue 239 already closes the circle here, while ColorToHls scales by 240, so a round trip can
    // drift: pure green has hue 80, which gives h = 2.008 and comes back as RGB(0, 255, 2).
    const double h = hue / 239.0 * 6;
    const int sextant = static_cast<int>(h);
    const double f = h - sextant;
    const double delta = f * (m2 - m1);
    const double rise = m1 + delta;
    const double fall = m2 - delta;
    double r, g, b;
    switch (sextant) {
    case 1: r = fall, g = m2, b = m1; break;
    case 2: r = m1, g = m2, b = rise; break;
    case 3: r = m1, g = fall, b = m2; break;
    case 4: r = rise, g = m1, b = m2; break;
    case 5: r = m2, g = m1, b = fall; break;
    default: r = m2, g = rise, b = m1; break;  // 0, and hue 239 and above
    }
    auto component = [](double v) { return ToByte(std::min(v, 1.0) * 255); };
    return RGB(component(r), component(g), component(b));
}

TColor DarkenColor(TColor color, int amount)
{
    std::uint8_t h, s, l;
    ColorToHls(color, h, s, l);
    // The bytes promote to int, so the subtraction can go below 0 and be caught by max instead of
    // wrapping round.
    return HlsToColor(h, s, std::max(l - ClampAmount(amount), 0));
}

TColor LightenColor(TColor color, int amount)
{
    std::uint8_t h, s, l;
    ColorToHls(color, h, s, l);
    return HlsToColor(h, s, std::min(l + ClampAmount(amount), 255));
}

TColor AdjustLuminance(TColor color, int amount)
{
    // Zero skips the round trip through hue and luminance, so a system colour comes back
    // unresolved.
    if (amount > 0) return LightenColor(color, std::min(amount, 255));
    if (amount < 0) return DarkenColor(color, std::min(-static_cast<long>(amount), 255L));
    return color;
}

TColor BlendColors(TColor color1, TColor color2, int weight)
{
    const TColor c1 = ColorToRGB(color1);
    const TColor c2 = ColorToRGB(color2);
    const float w = static_cast<float>(ClampAmount(weight)) / 255.0f;
    // Weight 128 makes w about 0.502, so mixing 200 with 100 gives 150.2, stored as 150.
    auto mix = [w](int a, int b) { return ToByte(static_cast<double>(w) * a + (1.0 - static_cast<double>(w)) * b); };
    return RGB(mix(GetRValue(c1), GetRValue(c2)), mix(GetGValue(c1), GetGValue(c2)),
               mix(GetBValue(c1), GetBValue(c2)));
}

TColor XorColors(TColor color1, TColor color2)
{
    const TColor c1 = ColorToRGB(color1);
    const TColor c2 = ColorToRGB(color2);
    return RGB(GetRValue(c1) ^ GetRValue(c2), GetGValue(c1) ^ GetGValue(c2), GetBValue(c1) ^ GetBValue(c2));
}

bool ColorsAreSimilar(TColor color1, TColor color2)
{
    std::uint8_t h1, s1, l1, h2, s2, l2;
    ColorToHls(color1, h1, s1, l1);
    ColorToHls(color2, h2, s2, l2);
    return std::abs(h1 - h2) < 20 && std::abs(l1 - l2) < 60;
}

TColor ComplementaryColor(TColor color, int luminance)
{
    const int hue = ColorHue(color);
    // 120 is half of the 240 scale: hue 40 becomes 160 and hue 200 becomes 80, so the result stays
    // on the scale.
    return HlsToColor(hue < 120 ? hue + 120 : hue - 120, 240, luminance);
}

}  // namespace vxl::ui
