#pragma once
// TOvcUserData: the picture-mask characters an application defines for
// itself.
//
// - The user mask characters '1' .. '8' each accept the character codes of
//   a set (codes 0..255) and may force the case of what is typed.
// - The substitution characters, codes 241 .. 248, each stand for another
//   character.
//
// Code 0 never belongs to a user set: writing a set holding it stores the
// set without it. Reading or writing outside the index ranges touches
// nothing (an empty set, mcNoChange or character 0 is read).
//
// DefaultUserData() is the process-wide instance every entry field without
// data of its own uses; changing it changes all of them.
#include <bitset>
#include <cstdint>

namespace vxl {

// A set of the character codes 0..255.
using TCharSet = std::bitset<256>;

enum class TCaseChange : std::uint8_t { mcNoChange, mcUpperCase, mcLowerCase, mcMixedCase };

class TOvcUserData {
public:
    TOvcUserData();

    TCharSet GetUserCharSet(char Index) const;
    void SetUserCharSet(char Index, const TCharSet& Value);
    TCaseChange GetForceCase(char Index) const;
    void SetForceCase(char Index, TCaseChange Value);
    // The character code for code 241..248; 0 for any other.
    unsigned char GetSubstChar(unsigned char Index) const;
    void SetSubstChar(unsigned char Index, unsigned char Value);

    TCharSet UserCharSet(char Index) const { return GetUserCharSet(Index); }
    TCaseChange ForceCase(char Index) const { return GetForceCase(Index); }
    unsigned char SubstChar(unsigned char Index) const { return GetSubstChar(Index); }

private:
    static constexpr int UserSetCount = 8;
    static constexpr unsigned char FirstSubstChar = 241;
    static constexpr int SubstCharCount = 8;

    TCharSet FUserCharSets[UserSetCount];
    TCaseChange FForceCase[UserSetCount];
    unsigned char FSubstChars[SubstCharCount];
};

// The process-wide user data, made on first use and kept until the program
// ends.
TOvcUserData& DefaultUserData();

}  // namespace vxl
