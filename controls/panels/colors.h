#pragma once
// Colours of the panel, tab, button and background controls: the colour
// arithmetic (platform/ui/color_math.h, which these controls share with the
// message windows), the colours that depend on the visual style and on the
// user's colour scheme, the two start-up values, and the small enumerations
// the painting code shares.
//
// Visual styles are off in this program: the system style is always the
// active one and themed drawing is not available, so the style-aware lookups
// give the system colours and the scheme colours never apply.
#include <cstdint>
#include <string>

#include "platform/ui/color_math.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"

namespace vxl::os {
class TUserSettingsStore;
}

namespace vxl {

using ui::TColor;

using ui::AdjustLuminance;
using ui::BlendColors;
using ui::ColorHue;
using ui::ColorsAreSimilar;
using ui::ColorToHls;
using ui::ComplementaryColor;
using ui::DarkenColor;
using ui::HlsToColor;
using ui::LightenColor;
using ui::XorColors;

enum class TRzGradientColorStyle : std::uint8_t { gcsSystem, gcsMSOffice, gcsCustom };
enum class TRzVisualStyle : std::uint8_t { vsClassic, vsWinXP, vsGradient };
enum class TRzHotTrackColorType : std::uint8_t { htctComplement, htctActual };
enum class TRzButtonHotTrackStyle : std::uint8_t { htsInterior, htsFrame };
enum class TTextStyle : std::uint8_t { tsNormal, tsRaised, tsRecessed, tsShadow };
enum class TOrientation : std::uint8_t { orHorizontal, orVertical };
enum class TAlignmentVertical : std::uint8_t { avTop, avCenter, avBottom };

// Colours a custom visual style would give (no style is ever active here).
enum class TStyleColor : std::uint8_t { scButtonDisabled, scButtonHot, scButtonNormal, scButtonPressed, scPanel, scWindow };
enum class TStyleFont : std::uint8_t {
    sfTabTextActiveNormal, sfTabTextActiveHot, sfTabTextActiveDisabled, sfTabTextInactiveNormal,
    sfTabTextInactiveHot, sfTabTextInactiveDisabled, sfPanelTextNormal, sfPanelTextDisabled
};

// The screen shows more than 256 colours (recorded once at start-up).
extern bool HiColorDisplay;
// The user's colour scheme: 0 default, 1 "HOMESTEAD", 2 "METALLIC".
extern std::uint8_t XPColorScheme;
// Sets HiColorDisplay and XPColorScheme; the first call of a program does
// the work, later ones only count.
void InitializeColorSettings();

// Whether the active visual style is the system's own (always here).
bool IsSystemStyle();
// Whether themed drawing is available (never: UseThemes is off).
bool ThemeServicesEnabled();

TColor StyleSystemColor(const ui::TControl* control, TColor color);
TColor StyleColorOrNone(const ui::TControl* control, TStyleColor color);
TColor StyleFontColorOrNone(const ui::TControl* control, TStyleFont font);
bool UseStyleClientColor(const ui::TControl* control);
bool UseStyleFontColor(const ui::TControl* control);
// A colour of the visual style's elements (kind 0..7); clBtnFace without
// themed drawing, white for another kind.
TColor ThemedElementColor(const ui::TControl* control, int kind);

// The scheme from the user's settings ("ColorName" of the theme manager key,
// case ignored): 1 for "HOMESTEAD", 2 for "METALLIC", 0 otherwise (a missing
// key or value, or one that is not text, included).
std::uint8_t ReadXPColorScheme();
std::uint8_t ReadXPColorScheme(const os::TUserSettingsStore& store);

void GetGradientColors(const ui::TControl* control, TRzGradientColorStyle style, TColor& startColor,
                       TColor& stopColor);
TColor GetGradientFrameColor(const ui::TControl* control, TRzGradientColorStyle style);
void GetGroupBoxGradientColors(const ui::TControl* control, TRzGradientColorStyle style, TColor& color1,
                               TColor& color2, TColor& color3);

bool IsHiColorDisplay();
// Whether the system is at least the given release (index 0..10, see the
// table in colors.cpp); this program reports itself as running on the NT
// family, release 10.0.
bool IsWindowsVersionAtLeast(int index);

constexpr int MinInt(int a, int b) { return a < b ? a : b; }
constexpr int MaxInt(int a, int b) { return a > b ? a : b; }

}  // namespace vxl
