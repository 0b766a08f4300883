#pragma once
// Colour arithmetic: shades of one base colour for highlights, shadows and
// frames.
//
// Hue, saturation and luminance are bytes on a 0..240 scale (240 = full
// circle, full saturation, white). Every routine first resolves a system
// colour through the fixed table; results are plain RGB. Conversions to a
// byte round halves to even; values beyond a byte are clamped, so no colour,
// however far off the scale, can fail while a control paints.
#include <cstdint>

#include "platform/ui/graphics.h"

namespace vxl::ui {

void ColorToHls(TColor color, std::uint8_t& hue, std::uint8_t& saturation, std::uint8_t& luminance);
std::uint8_t ColorHue(TColor color);
// hue, saturation and luminance on 0..240; larger values are allowed and
// saturate (a luminance above 240 gives white).
TColor HlsToColor(int hue, int saturation, int luminance);

TColor DarkenColor(TColor color, int amount);
TColor LightenColor(TColor color, int amount);
// Lightens for a positive amount, darkens for a negative one (amounts beyond
// -255..255 count as -255 or 255); 0 gives the colour exactly as given.
TColor AdjustLuminance(TColor color, int amount);
// weight 255 gives color1, 0 gives color2.
TColor BlendColors(TColor color1, TColor color2, int weight);
TColor XorColors(TColor color1, TColor color2);
// Hues closer than 20 and luminances closer than 60 (saturation ignored).
bool ColorsAreSimilar(TColor color1, TColor color2);
// The fully saturated colour a third of the circle away, at that luminance.
TColor ComplementaryColor(TColor color, int luminance);

}  // namespace vxl::ui
