/*
 * Holds two fixed tables of eight slots, one reached through a mask digit and one through a
 * substitution code. An index is turned into a slot before an array is touched, so callers can
 * pass any character: getters answer a neutral value and setters return without writing.
 */
#include "controls/entry/user_mask_chars.h"

namespace vxl {
namespace {

// The slot of a user mask character '1'..'8', or -1.
int UserSlot(char index)
{
    // '1' gives slot 0 and '8' gives slot 7; '0', '9' and letters give -1, which callers test
    // before indexing.
    return index >= '1' && index <= '8' ? index - '1' : -1;
}

}  // namespace

TOvcUserData::TOvcUserData()
{
    TCharSet allButZero;
    allButZero.set();
    allButZero.reset(0);
    for (int i = 0; i < UserSetCount; ++i) {
        FUserCharSets[i] = allButZero;
        FForceCase[i] = TCaseChange::mcNoChange;
    }
    // Each substitution code starts out standing for itself: 241 reads back as 241.
    for (int i = 0; i < SubstCharCount; ++i) FSubstChars[i] = static_cast<unsigned char>(FirstSubstChar + i);
}

TCharSet TOvcUserData::GetUserCharSet(char Index) const
{
    const int slot = UserSlot(Index);
    return slot < 0 ? TCharSet{} : FUserCharSets[slot];
}

void TOvcUserData::SetUserCharSet(char Index, const TCharSet& Value)
{
    const int slot = UserSlot(Index);
    if (slot < 0) return;
    FUserCharSets[slot] = Value;
    FUserCharSets[slot].reset(0);
}

TCaseChange TOvcUserData::GetForceCase(char Index) const
{
    const int slot = UserSlot(Index);
    return slot < 0 ? TCaseChange::mcNoChange : FForceCase[slot];
}

void TOvcUserData::SetForceCase(char Index, TCaseChange Value)
{
    const int slot = UserSlot(Index);
    if (slot >= 0) FForceCase[slot] = Value;
}

unsigned char TOvcUserData::GetSubstChar(unsigned char Index) const
{
    if (Index < FirstSubstChar || Index >= FirstSubstChar + SubstCharCount) return 0;
    return FSubstChars[Index - FirstSubstChar];
}

void TOvcUserData::SetSubstChar(unsigned char Index, unsigned char Value)
{
    if (Index < FirstSubstChar || Index >= FirstSubstChar + SubstCharCount) return;
    FSubstChars[Index - FirstSubstChar] = Value;
}

TOvcUserData& DefaultUserData()
{
    // Built at the first call, so code that runs during static initialisation can use it.
    static TOvcUserData data;
    return data;
}

}  // namespace vxl
