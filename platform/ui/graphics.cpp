/*
 * Resolves colours and fonts given in Windows terms into values Qt can draw with. A colour passes
 * through ColorToRGB, which looks up system colours in a fixed table, before it becomes a QColor.
 * TFont keeps its settings as plain fields, reports real changes through OnChange, and builds a
 * QFont on request, replacing Windows face names with DejaVu ones on the way. FontDisplayText
 * complements that replacement by turning Latin letters into Greek for the Symbol font. A brush
 * takes its pattern as a private copy of a bitmap.
 */
#include "platform/ui/graphics.h"

#include <QColor>
#include <QFont>
#include <QImage>

#include <array>
#include <cstdlib>

#include "platform/rtl/text.h"
#include "platform/ui/bitmap.h"

namespace vxl::ui {

namespace {

// The Windows default system colours as (R, G, B), by system colour index.
constexpr std::array<std::array<int, 3>, 31> kSysColors{{
    {0xC8, 0xC8, 0xC8},  // 0 scroll bar
    {0x00, 0x00, 0x00},  // 1 desktop background
    {0x99, 0xB4, 0xD1},  // 2 active caption
    {0xBF, 0xCD, 0xDB},  // 3 inactive caption
    {0xF0, 0xF0, 0xF0},  // 4 menu
    {0xFF, 0xFF, 0xFF},  // 5 window
    {0x64, 0x64, 0x64},  // 6 window frame
    {0x00, 0x00, 0x00},  // 7 menu text
    {0x00, 0x00, 0x00},  // 8 window text
    {0x00, 0x00, 0x00},  // 9 caption text
    {0xB4, 0xB4, 0xB4},  // 10 active border
    {0xF4, 0xF7, 0xFC},  // 11 inactive border
    {0xAB, 0xAB, 0xAB},  // 12 application workspace
    {0x00, 0x78, 0xD7},  // 13 highlight
    {0xFF, 0xFF, 0xFF},  // 14 highlight text
    {0xF0, 0xF0, 0xF0},  // 15 button face
    {0xA0, 0xA0, 0xA0},  // 16 button shadow
    {0x6D, 0x6D, 0x6D},  // 17 grey text
    {0x00, 0x00, 0x00},  // 18 button text
    {0x00, 0x00, 0x00},  // 19 inactive caption text
    {0xFF, 0xFF, 0xFF},  // 20 button highlight
    {0x69, 0x69, 0x69},  // 21 3-D dark shadow
    {0xE3, 0xE3, 0xE3},  // 22 3-D light
    {0x00, 0x00, 0x00},  // 23 tooltip text
    {0xFF, 0xFF, 0xE1},  // 24 tooltip background
    {0x00, 0x00, 0x00},  // 25 (unused)
    {0x00, 0x66, 0xCC},  // 26 hot-tracked item
    {0xB9, 0xD1, 0xEA},  // 27 active caption gradient
    {0xD7, 0xE4, 0xF2},  // 28 inactive caption gradient
    {0x33, 0x99, 0xFF},  // 29 menu highlight
    {0xF0, 0xF0, 0xF0},  // 30 menu bar
}};

// The name a caller may ask for and the face used in its place.
struct FontSubstitute {
    std::string_view name;
    std::string_view face;
};

constexpr std::string_view kSans = "DejaVu Sans";
constexpr std::string_view kMono = "DejaVu Sans Mono";
constexpr std::string_view kSerif = "DejaVu Serif";

// Matching is on the whole name, so the order of rows does not matter. Symbol maps to the sans
// face because FontDisplayText supplies the Greek letters. Keep the array size equal to the number
// of rows: surplus slots would hold empty names, which an empty font name would match.
constexpr std::array<FontSubstitute, 17> kFontSubstitutes{{
    {"Segoe UI", kSans},
    {"Tahoma", kSans},
    {"Verdana", kSans},
    {"Arial", kSans},
    {"MS Sans Serif", kSans},
    {"Microsoft Sans Serif", kSans},
    {"MS Shell Dlg", kSans},
    {"MS Shell Dlg 2", kSans},
    {"Calibri", kSans},
    {"Lucida Console", kMono},
    {"Courier New", kMono},
    {"Courier", kMono},
    {"Consolas", kMono},
    {"Fixedsys", kMono},
    {"Times New Roman", kSerif},
    {"Georgia", kSerif},
    {"Symbol", kSans},
}};

}  // namespace

// An index outside 0..30 gives black, so ColorToRGB can pass on any low byte unchecked.
TColor GetSysColor(int index)
{
    if (index < 0 || index >= static_cast<int>(kSysColors.size())) return clBlack;
    const auto& c = kSysColors[static_cast<std::size_t>(index)];
    return RGB(c[0], c[1], c[2]);
}

// A negative value, one with the top bit set, marks a system colour whose index is in the low
// byte: an index of 5 gives window white. Other values are returned as they are.
TColor ColorToRGB(TColor color)
{
    if (color < 0) return GetSysColor(static_cast<int>(static_cast<std::uint32_t>(color) & 0xFF));
    return color;
}

QColor ToQColor(TColor color)
{
    // Resolve first: the channel getters would otherwise read a system colour's index and marker
    // bits as red, green and blue.
    const TColor c = ColorToRGB(color);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Alpha is dropped, and the result is a plain RGB value even if the colour once came from a system
// colour.
TColor FromQColor(const QColor& color)
{
    return RGB(color.red(), color.green(), color.blue());
}

// A name without a substitute is returned trimmed but otherwise unchanged, so other fonts can
// still be requested by their own names.
std::string SubstituteFontName(std::string_view name)
{
    const std::string trimmed = rtl::Trim(name);
    for (const auto& s : kFontSubstitutes)
        if (rtl::SameText(s.name, trimmed)) return std::string(s.face);
    return trimmed;
}

std::string FontDisplayText(std::string_view fontName, std::string_view text)
{
    if (!rtl::SameText(rtl::Trim(fontName), "Symbol")) return std::string(text);
    // The Greek letters in the places of the Latin ones, A to Z and a to z.
    static constexpr std::array<char32_t, 26> kUpper = {
        U'\u0391', U'\u0392', U'\u03A7', U'\u0394', U'\u0395', U'\u03A6', U'\u0393', U'\u0397', U'\u0399',
        U'\u03D1', U'\u039A', U'\u039B', U'\u039C', U'\u039D', U'\u039F', U'\u03A0', U'\u0398', U'\u03A1',
        U'\u03A3', U'\u03A4', U'\u03A5', U'\u03C2', U'\u03A9', U'\u039E', U'\u03A8', U'\u0396'};
    // Both tables follow the letter positions of the Symbol font, not Greek alphabetical order: c
    // gives chi (U+03C7) and q gives theta (U+03B8).
    static constexpr std::array<char32_t, 26> kLower = {
        U'\u03B1', U'\u03B2', U'\u03C7', U'\u03B4', U'\u03B5', U'\u03C6', U'\u03B3', U'\u03B7', U'\u03B9',
        U'\u03D5', U'\u03BA', U'\u03BB', U'\u03BC', U'\u03BD', U'\u03BF', U'\u03C0', U'\u03B8', U'\u03C1',
        U'\u03C3', U'\u03C4', U'\u03C5', U'\u03D6', U'\u03C9', U'\u03BE', U'\u03C8', U'\u03B6'};
    std::string out;
    for (char ch : text) {
        char32_t cp = 0;
        if (ch >= 'A' && ch <= 'Z') cp = kUpper[static_cast<std::size_t>(ch - 'A')];
        if (ch >= 'a' && ch <= 'z') cp = kLower[static_cast<std::size_t>(ch - 'a')];
        // Digits, punctuation and the bytes of multi-byte UTF-8 characters have no table entry and
        // are copied unchanged.
        if (cp == 0) {
            out += ch;
            continue;
        }
        // Encodes the letter as two UTF-8 bytes, enough because every table entry lies between
        // U+0080 and U+07FF. For a, U+03B1 becomes 0xCE 0xB1.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// Multiplies in 64 bits so the product cannot overflow, then rounds to nearest with halves away
// from zero. MulDiv(-11, 72, 96) works on magnitudes, (792 + 48) / 96 = 8, and restores the sign
// to give -8. A zero divisor returns -1, which callers cannot tell from a real -1.
int MulDiv(int a, int b, int c)
{
    if (c == 0) return -1;
    const long long p = static_cast<long long>(a) * b;
    const long long d = std::llabs(static_cast<long long>(c));
    const long long q = (std::llabs(p) + d / 2) / d;
    return static_cast<int>((p < 0) != (c < 0) ? -q : q);
}

// Fills the fields directly, so no change is reported during construction. A height of -11 is size
// 8 at 96 pixels per inch.
TFont::TFont()
    : name_("Tahoma"), height_(-11), color_(clWindowText), pitch_(TFontPitch::fpDefault), charset_(1)
{
}

// The setters call this after storing the value, so a handler already reads the new one. They stay
// silent when nothing changed, which also ends the recursion if a handler sets the same value
// again.
void TFont::Changed()
{
    if (OnChange) OnChange();
}

void TFont::SetName(const std::string& value)
{
    // An empty name is ignored and the old one kept. The comparison is exact, so a change of case
    // alone counts as a change.
    if (value.empty() || value == name_) return;
    name_ = value;
    Changed();
}

void TFont::SetHeight(int value)
{
    if (value == height_) return;
    height_ = value;
    Changed();
}

// Derived from height_ with the sign reversed, so a positive height reads as a negative size.
int TFont::Size() const
{
    return -MulDiv(height_, 72, ScreenPixelsPerInch);
}

// Size is not stored: at 96 pixels per inch, 8 becomes a height of -11, which Size reads back as
// 8. Rounding to whole pixels happens here, and SetHeight does the comparison and the notice.
void TFont::SetSize(int value)
{
    SetHeight(-MulDiv(value, ScreenPixelsPerInch, 72));
}

void TFont::SetStyle(TFontStyles value)
{
    if (value == style_) return;
    style_ = value;
    Changed();
}

void TFont::SetColor(TColor value)
{
    if (value == color_) return;
    color_ = value;
    Changed();
}

void TFont::SetPitch(TFontPitch value)
{
    if (value == pitch_) return;
    pitch_ = value;
    Changed();
}

void TFont::SetCharset(int value)
{
    if (value == charset_) return;
    charset_ = value;
    Changed();
}

void TFont::SetOrientation(int value)
{
    if (value == orientation_) return;
    orientation_ = value;
    Changed();
}

// Covers the same seven fields that Assign copies; a new field must be added to both, or Assign
// may skip a real difference. OnChange is not compared.
bool TFont::SameAs(const TFont& o) const
{
    return name_ == o.name_ && height_ == o.height_ && style_ == o.style_ && color_ == o.color_ &&
           pitch_ == o.pitch_ && charset_ == o.charset_ && orientation_ == o.orientation_;
}

void TFont::Assign(const TPersistent& source)
{
    // Sources of other types go to the base class, which decides what happens to them.
    if (const auto* font = dynamic_cast<const TFont*>(&source))
        Assign(*font);
    else
        TPersistent::Assign(source);
}

void TFont::PublishProperties(TPropList& list) const
{
    TPersistent::PublishProperties(list);
    list.push_back(OrdProperty<TFont, int>("Charset", TTypeKind::tkInteger, &TFont::Charset, &TFont::SetCharset));
    list.push_back(OrdProperty<TFont, TColor>("Color", TTypeKind::tkInteger, &TFont::Color, &TFont::SetColor));
    list.push_back(OrdProperty<TFont, int>("Height", TTypeKind::tkInteger, &TFont::Height, &TFont::SetHeight));
    list.push_back(StrProperty<TFont>("Name", &TFont::Name, &TFont::SetName));
    list.push_back(OrdProperty<TFont, TFontPitch>("Pitch", TTypeKind::tkEnumeration, &TFont::Pitch, &TFont::SetPitch,
                                                  {"fpDefault", "fpVariable", "fpFixed"}));
    // Size and Height both write height_, so when both are set the later one wins.
    list.push_back(OrdProperty<TFont, int>("Size", TTypeKind::tkInteger, &TFont::Size, &TFont::SetSize));
    list.push_back(OrdProperty<TFont, TFontStyles>("Style", TTypeKind::tkSet, &TFont::Style, &TFont::SetStyle,
                                                   {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}));
}

// Copies the fields directly instead of through the setters, so a handler is called once and never
// sees a half-copied font. The target keeps its own OnChange.
void TFont::Assign(const TFont& source)
{
    if (&source == this || SameAs(source)) return;
    name_ = source.name_;
    height_ = source.height_;
    style_ = source.style_;
    color_ = source.color_;
    pitch_ = source.pitch_;
    charset_ = source.charset_;
    orientation_ = source.orientation_;
    Changed();
}

QFont TFont::ToQFont() const
{
    QFont f(QString::fromStdString(SubstituteFontName(name_)));
    // A negative height is the character height; a positive one the cell
    // height, of which the character takes about four fifths.
    int px = height_ < 0 ? -height_ : (height_ * 4 + 2) / 5;
    // A height of 0 comes out as 0 pixels, which Qt does not accept as a pixel size, so 11 is
    // used. For a positive height of 16 the line above gives (64 + 2) / 5 = 13.
    if (px <= 0) px = 11;
    f.setPixelSize(px);
    f.setBold(style_.contains(TFontStyle::fsBold));
    f.setItalic(style_.contains(TFontStyle::fsItalic));
    f.setUnderline(style_.contains(TFontStyle::fsUnderline));
    f.setStrikeOut(style_.contains(TFontStyle::fsStrikeOut));
    // Only fixed pitch is passed on; colour, charset and orientation do not enter the QFont, so
    // drawing code must take them from the TFont.
    if (pitch_ == TFontPitch::fpFixed) f.setFixedPitch(true);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// A null or empty bitmap removes the pattern. Otherwise the image is converted to RGB32, which
// carries no alpha, and copied deeply, because QImage shares its data implicitly and the pattern
// must not depend on the bitmap's pixels or lifetime.
void TBrush::SetBitmap(const TBitmap* bitmap)
{
    if (!bitmap || bitmap->Empty())
        Pattern.reset();
    else
        Pattern = std::make_shared<const QImage>(bitmap->Image().convertToFormat(QImage::Format_RGB32).copy());
}

}  // namespace vxl::ui
