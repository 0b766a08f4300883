/*
 * Answers the panel controls' questions about visual style, colour scheme and system release,
 * mostly with fixed values, because ThemeServicesEnabled returns false. InitializeColorSettings is
 * meant to run at start-up and fills HiColorDisplay and XPColorScheme, the latter from the user's
 * settings store. The gradient functions test the theme switch first, then use XPColorScheme as an
 * index into kSchemes; with the switch off they derive their colours from system colours by
 * lightening or darkening.
 */
#include "controls/panels/colors.h"

#include <array>

#include "platform/os/user_settings_store.h"
#include "platform/rtl/text.h"

namespace vxl {

// These initial values hold until InitializeColorSettings runs, so code painting earlier sees the
// default scheme.
bool HiColorDisplay = true;
std::uint8_t XPColorScheme = 0;

namespace {

struct SchemeColors {
    TColor light, dark, frame;
};

// The row number is the value ReadXPColorScheme returns, so the order here and the numbers there
// must change together.
constexpr std::array<SchemeColors, 3> kSchemes{{
    {ui::MakeColor(0xFFEFE3), ui::MakeColor(0xEABB99), ui::MakeColor(0xBF7F57)},  // default
    {ui::MakeColor(0xEDFFFF), ui::MakeColor(0x92C7B8), ui::MakeColor(0x77A17F)},  // HOMESTEAD
    {ui::MakeColor(0xFFF9F9), ui::MakeColor(0xD0BCBD), ui::MakeColor(0xB19F9F)},  // METALLIC
}};

// The version this program reports: NT family, release 10.0.
constexpr int kPlatformId = 2;
constexpr int kMajor = 10;
constexpr int kMinor = 0;

int& InitCount()
{
    static int count = 0;
    return count;
}

}  // namespace

void InitializeColorSettings()
{
    // The counter is compared before it goes up: the first call sees 0 and does the work, the
    // second sees 1 and returns.
    if (InitCount()++ > 0) return;
    HiColorDisplay = IsHiColorDisplay();
    XPColorScheme = ReadXPColorScheme();
}

bool IsSystemStyle()
{
    return true;
}

bool ThemeServicesEnabled()
{
    // Turning this on would bring kSchemes into use for gcsMSOffice, and would make
    // ThemedElementColor look at its kind argument.
    return false;
}

TColor StyleSystemColor(const ui::TControl*, TColor color)
{
    return color;
}

TColor StyleColorOrNone(const ui::TControl*, TStyleColor)
{
    return ui::clNone;
}

TColor StyleFontColorOrNone(const ui::TControl*, TStyleFont)
{
    return ui::clNone;
}

bool UseStyleClientColor(const ui::TControl*)
{
    return true;
}

bool UseStyleFontColor(const ui::TControl*)
{
    return true;
}

TColor ThemedElementColor(const ui::TControl*, int kind)
{
    if (!ThemeServicesEnabled()) return ui::clBtnFace;
    return kind >= 0 && kind <= 7 ? ui::clBtnFace : ui::clWhite;
}

std::uint8_t ReadXPColorScheme(const os::TUserSettingsStore& store)
{
    const auto value =
        store.ReadValue("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager", "ColorName");
    // The type is checked before Text is read, so a value stored as a number or binary data counts
    // as the default scheme.
    if (!value || (value->Type != os::TRegDataType::rdString && value->Type != os::TRegDataType::rdExpandString))
        return 0;
    const std::string name = rtl::UpperCase(value->Text);
    if (name == "HOMESTEAD") return 1;
    if (name == "METALLIC") return 2;
    return 0;
}

std::uint8_t ReadXPColorScheme()
{
    const os::TUserSettingsStore store;
    return ReadXPColorScheme(store);
}

void GetGradientColors(const ui::TControl* control, TRzGradientColorStyle style, TColor& startColor,
                       TColor& stopColor)
{
    if (style == TRzGradientColorStyle::gcsMSOffice && ThemeServicesEnabled()) {
        // An index past the table leaves both outputs as the caller passed them, so they should
        // hold usable colours beforehand.
        if (XPColorScheme < kSchemes.size()) {
            startColor = kSchemes[XPColorScheme].light;
            stopColor = kSchemes[XPColorScheme].dark;
        }
        return;
    }
    startColor = StyleSystemColor(control, ui::clWindow);
    stopColor = DarkenColor(StyleSystemColor(control, ui::clBtnFace), 10);
}

TColor GetGradientFrameColor(const ui::TControl* control, TRzGradientColorStyle style)
{
    if (style == TRzGradientColorStyle::gcsMSOffice && ThemeServicesEnabled())
        return XPColorScheme < kSchemes.size() ? kSchemes[XPColorScheme].frame : ui::clBtnShadow;
    return LightenColor(StyleSystemColor(control, ui::clBtnShadow), 30);
}

void GetGroupBoxGradientColors(const ui::TControl* control, TRzGradientColorStyle style, TColor& color1,
                               TColor& color2, TColor& color3)
{
    // Here the range check is part of the condition, so an unknown scheme falls through to the
    // system colours below and the three outputs are set on either path.
    if (style == TRzGradientColorStyle::gcsMSOffice && ThemeServicesEnabled() && XPColorScheme < kSchemes.size()) {
        color1 = kSchemes[XPColorScheme].dark;
        color2 = kSchemes[XPColorScheme].light;
        color3 = kSchemes[XPColorScheme].dark;
        return;
    }
    color1 = DarkenColor(StyleSystemColor(control, ui::clBtnFace), 20);
    color2 = StyleSystemColor(control, ui::clWindow);
    color3 = DarkenColor(StyleSystemColor(control, ui::clBtnFace), 40);
}

bool IsHiColorDisplay()
{
    return true;
}

bool IsWindowsVersionAtLeast(int index)
{
    const bool anyFamily = kPlatformId == 1 || kPlatformId == 2;
    const bool nt = kPlatformId == 2;
    switch (index) {
    case 0: return anyFamily && kMajor >= 4 && kMinor >= 0;
    case 1: return nt && kMajor >= 4;
    case 2: return anyFamily && kMajor >= 4 && kMinor >= 10;
    case 3: return anyFamily && ((kMajor >= 4 && kMinor >= 90) || kMajor >= 5);
    case 4: return nt && kMajor >= 5;
    // The minor number matters only for major 5; release 10.0 passes through the second half,
    // although its minor is 0.
    case 5: return nt && ((kMajor == 5 && kMinor >= 1) || kMajor >= 6);
    case 6: return nt && ((kMajor >= 5 && kMinor >= 2) || kMajor >= 6);
    case 7: return nt && kMajor >= 6;
    case 8: return nt && kMajor >= 6 && kMinor >= 1;
    case 9: return nt && kMajor >= 6 && kMinor >= 2;
    case 10: return nt && kMajor >= 10 && kMinor >= 0;
    default: return false;
    }
}

}  // namespace vxl
