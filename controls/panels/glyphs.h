#pragma once
// Glyphs and text helpers of the panel controls: arrow and close symbols at
// any scale (1.0 at 96 dots per inch), a one-pixel gradient frame, the
// radio-button glyph composed of three tinted masks, rotated fonts, font
// queries, accelerator stripping and text drawing.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "controls/panels/colors.h"
#include "controls/panels/gradients.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"

namespace vxl {

// Arrow directions; any other value draws nothing.
inline constexpr std::uint8_t adUp = 0;
inline constexpr std::uint8_t adDown = 1;
inline constexpr std::uint8_t adLeft = 2;
inline constexpr std::uint8_t adRight = 3;

// How the themed symbol routines choose their colour: 0 classic, 1 as a
// drop-down button, 2 as a spin button, 3 the canvas pen's colour, 4 the
// text colour of the visual style. Without visual styles (always here) the
// drop-down, spin and style looks give the classic colour: black (the dark
// 3D shadow on a background close to black), grey when disabled.
inline constexpr std::uint8_t slClassic = 0;
inline constexpr std::uint8_t slDropDown = 1;
inline constexpr std::uint8_t slSpin = 2;
inline constexpr std::uint8_t slPenColor = 3;
inline constexpr std::uint8_t slStyleText = 4;

enum class TRadioGlyphState : std::uint8_t { rgsNormal, rgsPressed, rgsHot, rgsDisabled };

// A filled triangle of pen lines centred in rect: 4 lines of widths 1, 3,
// 5, 7 at scale 1 (3 when compact).
void DrawArrowGlyph(ui::TCanvas& canvas, const ui::TRect& rect, TColor color, std::uint8_t direction, bool compact,
                    float scale);
void DrawStateArrowGlyph(ui::TCanvas& canvas, const ui::TRect& rect, TColor color, TColor disabledColor,
                         std::uint8_t direction, bool compact, bool enabled, float scale);
void DrawThemedArrowGlyph(const ui::TControl* control, ui::TCanvas& canvas, const ui::TRect& rect, std::uint8_t look,
                          std::uint8_t direction, bool compact, bool enabled, float scale);
// An X of round(3 x scale) diagonal line pairs, each round(6 x scale) + 1
// pixels long, centred in rect.
void DrawCloseGlyph(ui::TCanvas& canvas, const ui::TRect& rect, TColor color, float scale);
void DrawThemedCloseGlyph(const ui::TControl* control, ui::TCanvas& canvas, const ui::TRect& rect, std::uint8_t look,
                          bool enabled, float scale);

// A one-pixel frame along rect whose colour runs as the gradient does
// (nothing on a display of 256 colours or fewer). The canvas's clipping is
// as it was afterwards.
void DrawGradientFrame(ui::TCanvas& canvas, const ui::TRect& rect, TGradientDirection direction, TColor startColor,
                       TColor stopColor);

// Resource names of the radio glyph's three 26 x 26 alpha masks.
inline constexpr std::string_view kRadioBackgroundResource = "RZCOMMON_RADIOBKGND";
inline constexpr std::string_view kRadioFrameResource = "RZCOMMON_RADIOFRAME";
inline constexpr std::string_view kRadioCheckmarkResource = "RZCOMMON_RADIOCHECKMARK";

// Loads the three masks once; they stay for the rest of the run.
void LoadRadioGlyphImages();
// One layer of the glyph: the mask scaled smoothly to round(13 x scale)
// pixels square, tinted with color: a pf32bit bitmap of premultiplied
// pixels (every colour byte is the tint's times the mask's alpha).
std::unique_ptr<ui::TBitmap> TintRadioLayer(std::string_view resource, TColor color, float scale);
// The radio glyph at rect's top-left corner: the disc in the fill colour
// the state asks for, the ring in the frame colour and, when checked, the
// dot in the check colour. hotInteriorColor, controlColor, transparent and
// spareColor do not change the drawing.
void DrawRadioGlyph(ui::TCanvas& canvas, const ui::TRect& rect, bool checked, TRadioGlyphState state, bool focused,
                    TRzButtonHotTrackStyle hotTrackStyle, TColor frameColor, TColor checkColor, TColor fillColor,
                    TColor focusColor, TColor disabledColor, TColor hotInteriorColor, TColor hotFrameColor,
                    TColor controlColor, bool transparent, TColor spareColor, bool readOnly, bool readOnlyColorOnFocus,
                    TColor readOnlyColor, float scale);

// A copy of the font whose text runs at angle degrees (counter-clockwise).
ui::TFont CreateRotatedFont(const ui::TFont& font, int angle);
bool IsTrueTypeFont(const ui::TFont& font);
// The font's cell height plus 2.
int GetFontHeight(const ui::TFont& font);
// The text without accelerator marks: "&&" becomes "&", an '&' before a
// character disappears, a trailing '&' stays.
std::string StripAccelerators(std::string_view text);
// The canvas's DrawText (the height of the text).
int CanvasDrawText(ui::TCanvas& canvas, std::string_view text, ui::TRect& rect, unsigned flags);

}  // namespace vxl
