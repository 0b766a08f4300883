#pragma once
// Small helpers of the entry-field controls: mouse buttons and the shift
// state, the top margin that centres a line of text in an edit, words of a
// text split at a set of delimiter characters, the default century and a
// free name for a new component.
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/ui/component.h"
#include "platform/ui/graphics.h"

namespace vxl {

// A set of the character codes 0..255; a wider character is never in it.
class TCharSet {
public:
    TCharSet() = default;
    TCharSet(std::initializer_list<char16_t> members)
    {
        for (char16_t c : members) Include(c);
    }
    void Include(char16_t c)
    {
        if (c < 256) bits_.set(c);
    }
    bool Contains(char16_t c) const { return c < 256 && bits_.test(c); }

private:
    std::bitset<256> bits_;
};

// Shift flags as the command tables store them.
inline constexpr std::uint8_t ss_Shift = 2;
inline constexpr std::uint8_t ss_Ctrl = 4;
inline constexpr std::uint8_t ss_Alt = 8;

inline constexpr int VK_LBUTTON = 1;
inline constexpr int VK_RBUTTON = 2;

// The virtual key whose state tells whether the physical left button is
// down. The window system already applies a left-handed button mapping
// before events reach the program, so this is always VK_LBUTTON.
int GetLeftButton();
// ss_Ctrl, ss_Shift and ss_Alt of the keys held down now, added together.
std::uint8_t GetShiftFlags();
// The top offset that centres a line of Font in an edit-like control of
// Height pixels (with or without a border, sunken or flat).
int GetTopTextMargin(const ui::TFont& Font, bool HasBorder, int Height, bool Ctl3D);

int MinInteger(int A, int B);
int MaxInteger(int A, int B);

// Words are maximal runs of characters that are not in Delims.
int WordCount(std::u16string_view S, const TCharSet& Delims);
// The one-based position of the first character of word N (from 1), or 0.
int WordPosition(int N, std::u16string_view S, const TCharSet& Delims);
// Word N, or "" when there are fewer words.
std::u16string ExtractWord(int N, std::u16string_view S, const TCharSet& Delims);

// The current year rounded down to its century (2000 for 2000 .. 2099).
int DefaultEpoch();

// The first of BaseName1, BaseName2, ... that Owner holds no component of.
// BaseName must be an identifier; ui::EComponentError otherwise.
std::string GenerateComponentName(const ui::TComponent* Owner, const std::string& BaseName);

}  // namespace vxl
