#pragma once
// Basic value types of the visual framework: small sets over enumerations,
// points, sizes and rectangles (Right and Bottom exclusive), and the shift,
// mouse-button and alignment enumerations every control shares.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace vxl::ui {

// A set over an enumeration whose values are 0 .. 31: member n is bit n.
template <typename E>
class TSet {
public:
    static_assert(std::is_enum_v<E>, "TSet is a set of an enumeration");
    using Bits = std::uint32_t;

    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> members)
    {
        for (E e : members) insert(e);
    }
    static constexpr TSet FromBits(Bits bits)
    {
        TSet s;
        s.bits_ = bits;
        return s;
    }
    constexpr Bits bits() const { return bits_; }

    constexpr bool contains(E e) const { return (bits_ & mask(e)) != 0; }
    constexpr TSet& insert(E e)
    {
        bits_ |= mask(e);
        return *this;
    }
    constexpr TSet& erase(E e)
    {
        bits_ &= ~mask(e);
        return *this;
    }
    constexpr TSet& set(E e, bool on) { return on ? insert(e) : erase(e); }
    constexpr bool empty() const { return bits_ == 0; }

    friend constexpr TSet operator+(TSet a, TSet b) { return FromBits(a.bits_ | b.bits_); }
    friend constexpr TSet operator-(TSet a, TSet b) { return FromBits(a.bits_ & ~b.bits_); }
    friend constexpr TSet operator*(TSet a, TSet b) { return FromBits(a.bits_ & b.bits_); }
    constexpr TSet& operator+=(TSet o) { return *this = *this + o; }
    constexpr TSet& operator-=(TSet o) { return *this = *this - o; }
    friend constexpr bool operator==(const TSet&, const TSet&) = default;

private:
    static constexpr Bits mask(E e)
    {
        const auto n = static_cast<std::size_t>(static_cast<std::underlying_type_t<E>>(e));
        return n < 32 ? Bits{1} << n : 0;
    }
    Bits bits_ = 0;
};

struct TPoint {
    int X = 0;
    int Y = 0;
    friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
    int cx = 0;
    int cy = 0;
    friend constexpr bool operator==(const TSize&, const TSize&) = default;
};

// A rectangle in the Windows sense: the pixels Left .. Right-1 and
// Top .. Bottom-1.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    constexpr int Width() const { return Right - Left; }
    constexpr int Height() const { return Bottom - Top; }
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    constexpr bool Contains(TPoint p) const
    {
        return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom;
    }
    friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

constexpr TRect Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }
constexpr TRect Bounds(int left, int top, int width, int height)
{
    return {left, top, left + width, top + height};
}
constexpr TPoint Point(int x, int y) { return {x, y}; }
// Grows the rectangle by dx on the left and right and by dy on the top and
// bottom (negative values shrink it).
constexpr TRect InflateRect(TRect r, int dx, int dy)
{
    return {r.Left - dx, r.Top - dy, r.Right + dx, r.Bottom + dy};
}
constexpr TRect OffsetRect(TRect r, int dx, int dy)
{
    return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

enum class TShiftStateItem : std::uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem>;

enum class TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };

enum class TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };

// Reading order and layout of a control. bdRightToLeft mirrors the layout
// (UseRightToLeftAlignment) and reads right to left; bdRightToLeftNoAlign
// and bdRightToLeftReadingOnly only read right to left.
enum class TBiDiMode : std::uint8_t { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };

// The alignment seen from the other side: left and right swap, centre stays.
constexpr TAlignment ChangeBiDiModeAlignment(TAlignment a)
{
    if (a == TAlignment::taLeftJustify) return TAlignment::taRightJustify;
    if (a == TAlignment::taRightJustify) return TAlignment::taLeftJustify;
    return a;
}
enum class TVerticalAlignment : std::uint8_t { taAlignTop, taAlignBottom, taVerticalCenter };
enum class TTextLayout : std::uint8_t { tlTop, tlCenter, tlBottom };

enum class TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
// The border of an edit or a list box.
enum class TBorderStyle : std::uint8_t { bsNone, bsSingle };

// Cursor identities of the framework.
using TCursor = int;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeAll = -22;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crHandPoint = -21;

// Modal results.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrClose = 8;
inline constexpr TModalResult mrHelp = 9;
inline constexpr TModalResult mrTryAgain = 10;
inline constexpr TModalResult mrContinue = 11;
inline constexpr TModalResult mrAll = 12;
inline constexpr TModalResult mrNoToAll = 13;
inline constexpr TModalResult mrYesToAll = 14;

// Windows virtual-key codes the key handlers receive.
inline constexpr std::uint16_t VK_BACK = 0x08;
inline constexpr std::uint16_t VK_TAB = 0x09;
inline constexpr std::uint16_t VK_RETURN = 0x0D;
inline constexpr std::uint16_t VK_SHIFT = 0x10;
inline constexpr std::uint16_t VK_CONTROL = 0x11;
inline constexpr std::uint16_t VK_MENU = 0x12;
inline constexpr std::uint16_t VK_PAUSE = 0x13;
inline constexpr std::uint16_t VK_CAPITAL = 0x14;
inline constexpr std::uint16_t VK_ESCAPE = 0x1B;
inline constexpr std::uint16_t VK_SPACE = 0x20;
inline constexpr std::uint16_t VK_PRIOR = 0x21;
inline constexpr std::uint16_t VK_NEXT = 0x22;
inline constexpr std::uint16_t VK_END = 0x23;
inline constexpr std::uint16_t VK_HOME = 0x24;
inline constexpr std::uint16_t VK_LEFT = 0x25;
inline constexpr std::uint16_t VK_UP = 0x26;
inline constexpr std::uint16_t VK_RIGHT = 0x27;
inline constexpr std::uint16_t VK_DOWN = 0x28;
inline constexpr std::uint16_t VK_INSERT = 0x2D;
inline constexpr std::uint16_t VK_DELETE = 0x2E;
inline constexpr std::uint16_t VK_NUMPAD0 = 0x60;
inline constexpr std::uint16_t VK_NUMPAD9 = 0x69;
inline constexpr std::uint16_t VK_MULTIPLY = 0x6A;
inline constexpr std::uint16_t VK_ADD = 0x6B;
inline constexpr std::uint16_t VK_SEPARATOR = 0x6C;
inline constexpr std::uint16_t VK_SUBTRACT = 0x6D;
inline constexpr std::uint16_t VK_DECIMAL = 0x6E;
inline constexpr std::uint16_t VK_DIVIDE = 0x6F;
inline constexpr std::uint16_t VK_F1 = 0x70;
inline constexpr std::uint16_t VK_F12 = 0x7B;

}  // namespace vxl::ui
