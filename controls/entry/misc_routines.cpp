/*
 * Helpers for the entry controls, independent of one another except for the word functions.
 * WordCount, WordPosition and ExtractWord all run on ForEachWord, which finds the words and lets a
 * callback decide when to stop, so the three agree on what a word is.
 */
#include "controls/entry/misc_routines.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>

#include "platform/rtl/date_time.h"
#include "platform/rtl/format.h"
#include "platform/ui/application.h"

namespace vxl {

namespace {

int TextHeightOf(const ui::TFont& font)
{
    return QFontMetrics(font.ToQFont()).height();
}

// Calls visit(start, length) for each word until it returns false.
template <class F>
void ForEachWord(std::u16string_view s, const TCharSet& delims, F&& visit)
{
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && delims.Contains(s[i])) ++i;
        // Delimiters at the end of the text lead here, so no empty word is reported. With space
        // and comma as delimiters, " ab, cd" yields (1, 2) and (5, 2).
        if (i == s.size()) return;
        const std::size_t start = i;
        while (i < s.size() && !delims.Contains(s[i])) ++i;
        if (!visit(start, i - start)) return;
    }
}

}  // namespace

int GetLeftButton()
{
    return VK_LBUTTON;
}

std::uint8_t GetShiftFlags()
{
    // Without a GUI application the keyboard is not queried and no key counts as held.
    if (!ui::TApplication::HasGui()) return 0;
    const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    std::uint8_t flags = 0;
    // The flags are separate bits, so adding them loses nothing: Ctrl with Shift gives 6.
    if (m & Qt::ControlModifier) flags += ss_Ctrl;
    if (m & Qt::ShiftModifier) flags += ss_Shift;
    if (m & Qt::AltModifier) flags += ss_Alt;
    return static_cast<std::uint8_t>(flags);
}

int GetTopTextMargin(const ui::TFont& Font, bool HasBorder, int Height, bool Ctl3D)
{
    // The screen's default font is the platform's default font.
    const int t = std::min(TextHeightOf(ui::TFont()), TextHeightOf(Font));
    const int lowBit = (Height - t) & 1;  // two's complement: 1 for odd values, negatives too
    // Text clearly lower than the control gets a fixed offset, 0 without a border and 1 with one.
    // Once t comes within 2 or 4 pixels of Height the offset is computed, and is then zero or
    // negative.
    if (!HasBorder) return t >= Height - 2 ? (Height - t - 2) / 2 - lowBit : 0;
    if (Ctl3D) return t >= Height - 4 ? (Height - t - 4) / 2 - 1 : 1;
    return t >= Height - 4 ? (Height - t - 4) / 2 - lowBit : 1;
}

int MinInteger(int A, int B) { return std::min(A, B); }
int MaxInteger(int A, int B) { return std::max(A, B); }

int WordCount(std::u16string_view S, const TCharSet& Delims)
{
    int count = 0;
    ForEachWord(S, Delims, [&](std::size_t, std::size_t) {
        ++count;
        return true;
    });
    return count;
}

int WordPosition(int N, std::u16string_view S, const TCharSet& Delims)
{
    int position = 0;
    int index = 0;
    ForEachWord(S, Delims, [&](std::size_t start, std::size_t) {
        if (++index < N) return true;
        // With N below 1 the first word already ends the walk without a match, so the result stays
        // 0. The + 1 turns the index into a one-based position.
        if (index == N) position = static_cast<int>(start) + 1;
        return false;
    });
    return position;
}

std::u16string ExtractWord(int N, std::u16string_view S, const TCharSet& Delims)
{
    std::u16string word;
    int index = 0;
    ForEachWord(S, Delims, [&](std::size_t start, std::size_t length) {
        if (++index < N) return true;
        // The word is copied, so the result does not depend on the text behind S.
        if (index == N) word = std::u16string(S.substr(start, length));
        return false;
    });
    return word;
}

int DefaultEpoch()
{
    int year = 0;
    int month = 0;
    int day = 0;
    rtl::DecodeDate(rtl::Date(), year, month, day);
    return year - year % 100;
}

std::string GenerateComponentName(const ui::TComponent* Owner, const std::string& BaseName)
{
    // Checked once up front, since appending digits keeps an identifier valid.
    if (!ui::IsValidIdent(BaseName))
        throw ui::EComponentError(rtl::Format("''%s'' is not a valid component name", {BaseName}));
    for (int i = 1;; ++i) {
        std::string name = BaseName + std::to_string(i);
        // Gaps are filled: with Edit1 and Edit3 taken, the result is Edit2. Without an owner the
        // first candidate is returned.
        if (!Owner || !Owner->FindComponent(name)) return name;
    }
}

}  // namespace vxl
