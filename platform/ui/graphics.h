#pragma once
// Colours, fonts, pens and brushes of the visual framework.
//
// A colour is a TColor: either RGB as 0x00BBGGRR (red in the low byte) or a
// system colour 0xFF0000nn, nn being the Windows system colour index; the
// system colours come from one fixed table of the Windows defaults, so what
// is drawn never depends on the desktop the program runs on. clNone means no
// colour at all.
//
// Font names go through one substitution table (the Windows faces the
// windows are designed with map to faces a Debian system has); a font's
// Height in pixels is negative for the character height, as the designs
// give it, and Size is in points at 96 pixels per inch.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/component.h"
#include "platform/ui/types.h"

class QColor;
class QFont;
class QImage;

namespace vxl::ui {

using TColor = std::int32_t;

constexpr TColor MakeColor(std::uint32_t value) { return static_cast<TColor>(value); }
constexpr TColor RGB(int r, int g, int b)
{
    return MakeColor(static_cast<std::uint32_t>(r & 0xFF) | static_cast<std::uint32_t>(g & 0xFF) << 8 |
                     static_cast<std::uint32_t>(b & 0xFF) << 16);
}
constexpr int GetRValue(TColor c) { return static_cast<std::uint32_t>(c) & 0xFF; }
constexpr int GetGValue(TColor c) { return (static_cast<std::uint32_t>(c) >> 8) & 0xFF; }
constexpr int GetBValue(TColor c) { return (static_cast<std::uint32_t>(c) >> 16) & 0xFF; }

inline constexpr TColor clNone = MakeColor(0x1FFFFFFF);
inline constexpr TColor clDefault = MakeColor(0x20000000);

inline constexpr TColor clBlack = MakeColor(0x000000);
inline constexpr TColor clMaroon = MakeColor(0x000080);
inline constexpr TColor clGreen = MakeColor(0x008000);
inline constexpr TColor clOlive = MakeColor(0x008080);
inline constexpr TColor clNavy = MakeColor(0x800000);
inline constexpr TColor clPurple = MakeColor(0x800080);
inline constexpr TColor clTeal = MakeColor(0x808000);
inline constexpr TColor clGray = MakeColor(0x808080);
inline constexpr TColor clSilver = MakeColor(0xC0C0C0);
inline constexpr TColor clRed = MakeColor(0x0000FF);
inline constexpr TColor clLime = MakeColor(0x00FF00);
inline constexpr TColor clYellow = MakeColor(0x00FFFF);
inline constexpr TColor clBlue = MakeColor(0xFF0000);
inline constexpr TColor clFuchsia = MakeColor(0xFF00FF);
inline constexpr TColor clAqua = MakeColor(0xFFFF00);
inline constexpr TColor clWhite = MakeColor(0xFFFFFF);

// System colours (index in the low byte).
inline constexpr TColor clSystemColor = MakeColor(0xFF000000);
inline constexpr TColor clScrollBar = MakeColor(0xFF000000);
inline constexpr TColor clBackground = MakeColor(0xFF000001);
inline constexpr TColor clActiveCaption = MakeColor(0xFF000002);
inline constexpr TColor clInactiveCaption = MakeColor(0xFF000003);
inline constexpr TColor clMenu = MakeColor(0xFF000004);
inline constexpr TColor clWindow = MakeColor(0xFF000005);
inline constexpr TColor clWindowFrame = MakeColor(0xFF000006);
inline constexpr TColor clMenuText = MakeColor(0xFF000007);
inline constexpr TColor clWindowText = MakeColor(0xFF000008);
inline constexpr TColor clCaptionText = MakeColor(0xFF000009);
inline constexpr TColor clActiveBorder = MakeColor(0xFF00000A);
inline constexpr TColor clInactiveBorder = MakeColor(0xFF00000B);
inline constexpr TColor clAppWorkSpace = MakeColor(0xFF00000C);
inline constexpr TColor clHighlight = MakeColor(0xFF00000D);
inline constexpr TColor clHighlightText = MakeColor(0xFF00000E);
inline constexpr TColor clBtnFace = MakeColor(0xFF00000F);
inline constexpr TColor clBtnShadow = MakeColor(0xFF000010);
inline constexpr TColor clGrayText = MakeColor(0xFF000011);
inline constexpr TColor clBtnText = MakeColor(0xFF000012);
inline constexpr TColor clInactiveCaptionText = MakeColor(0xFF000013);
inline constexpr TColor clBtnHighlight = MakeColor(0xFF000014);
inline constexpr TColor cl3DDkShadow = MakeColor(0xFF000015);
inline constexpr TColor cl3DLight = MakeColor(0xFF000016);
inline constexpr TColor clInfoText = MakeColor(0xFF000017);
inline constexpr TColor clInfoBk = MakeColor(0xFF000018);
inline constexpr TColor clHotLight = MakeColor(0xFF00001A);
inline constexpr TColor clGradientActiveCaption = MakeColor(0xFF00001B);
inline constexpr TColor clGradientInactiveCaption = MakeColor(0xFF00001C);
inline constexpr TColor clMenuHighlight = MakeColor(0xFF00001D);
inline constexpr TColor clMenuBar = MakeColor(0xFF00001E);

// The RGB value of a system colour index from the fixed table (black for an
// index the table does not hold).
TColor GetSysColor(int index);
// A system colour resolved through the table; any other value unchanged.
TColor ColorToRGB(TColor color);
// The colour resolved and made a QColor (the low three bytes).
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

// The face used for a font name of the designs (case does not matter); a
// name the table does not know is used as it is.
std::string SubstituteFontName(std::string_view name);
// The text as it shows in a font of that name: for "Symbol" the letters
// become the Greek letters that font has in their places (a alpha, b beta,
// g gamma, ..., A Alpha ...), since its substitute is an ordinary face;
// other fonts show the text as it is.
std::string FontDisplayText(std::string_view fontName, std::string_view text);

enum class TFontStyle : std::uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
enum class TFontPitch : std::uint8_t { fpDefault, fpVariable, fpFixed };

inline constexpr int ScreenPixelsPerInch = 96;

// Integer a * b / c rounded to the nearest, halves away from zero.
int MulDiv(int a, int b, int c);

// Persistent: publishes Charset, Color, Height, Name, Pitch, Size and Style.
class TFont : public TPersistent {
public:
    TFont();

    const std::string& Name() const { return name_; }
    void SetName(const std::string& value);
    int Height() const { return height_; }
    void SetHeight(int value);
    int Size() const;
    void SetSize(int value);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles value);
    TColor Color() const { return color_; }
    void SetColor(TColor value);
    TFontPitch Pitch() const { return pitch_; }
    void SetPitch(TFontPitch value);
    int Charset() const { return charset_; }
    void SetCharset(int value);
    // Angle of the text's baseline in tenths of a degree, counter-clockwise
    // from the x axis: 900 runs upward, 2700 downward.
    int Orientation() const { return orientation_; }
    void SetOrientation(int value);

    // Copies every attribute; OnChange fires once when anything differed.
    void Assign(const TFont& source);
    void Assign(const TPersistent& source) override;
    bool SameAs(const TFont& other) const;

    // The Qt font of this font (substituted face, pixel size).
    QFont ToQFont() const;

    std::function<void()> OnChange;

protected:
    void PublishProperties(TPropList& list) const override;

private:
    void Changed();
    std::string name_;
    int height_;
    TFontStyles style_;
    TColor color_;
    TFontPitch pitch_;
    int charset_;
    int orientation_ = 0;
};

enum class TPenStyle : std::uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum class TPenMode : std::uint8_t { pmCopy, pmNot, pmXor };

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = TPenStyle::psSolid;
    TPenMode Mode = TPenMode::pmCopy;
};

enum class TBrushStyle : std::uint8_t {
    bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross
};

class TBitmap;

struct TBrush {
    TBrush() = default;
    TBrush(TColor color, TBrushStyle style) : Color(color), Style(style) {}

    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
    // A pattern brush: the bitmap's pixels tiled from the device's origin,
    // in place of Color and a hatch Style (bsClear still paints nothing).
    // The brush keeps its own copy, so the bitmap may be freed at once.
    std::shared_ptr<const QImage> Pattern;
    void SetBitmap(const TBitmap* bitmap);
};

}  // namespace vxl::ui
