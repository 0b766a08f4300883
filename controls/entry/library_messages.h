#pragma once
// The library's messages: every user-visible text of the entry-field and
// state-storage controls is a numbered entry of one fixed table (error
// texts, captions, command names, colour names, field-type names and the
// sample picture masks). Numbers run from 30168 to 34541 with gaps; a number
// the table does not hold has no text.
#include <cstdint>
#include <string>

namespace vxl {

// Message numbers the controls use by name.
inline constexpr std::uint16_t SCUnknownError = 30168;
inline constexpr std::uint16_t SCDuplicateCommand = 30169;
inline constexpr std::uint16_t SCTableNotFound = 30170;
inline constexpr std::uint16_t SCNoTimersAvail = 30189;
inline constexpr std::uint16_t SCBadTriggerHandle = 30191;
inline constexpr std::uint16_t SCInvalidDataType = 30194;
inline constexpr std::uint16_t SCInvalidRange = 30203;
inline constexpr std::uint16_t SCInvalidRealRange = 30204;
inline constexpr std::uint16_t SCInvalidExtendedRange = 30205;
inline constexpr std::uint16_t SCInvalidDoubleRange = 30206;
inline constexpr std::uint16_t SCInvalidSingleRange = 30207;
inline constexpr std::uint16_t SCInvalidCompRange = 30208;
inline constexpr std::uint16_t SCInvalidDateRange = 30209;
inline constexpr std::uint16_t SCInvalidTimeRange = 30210;
inline constexpr std::uint16_t SCInvalidRangeValue = 30211;
inline constexpr std::uint16_t SCNoCollection = 30241;
inline constexpr std::uint16_t SCNotOvcDescendant = 30242;
inline constexpr std::uint16_t SCItemIncompatible = 30243;
inline constexpr std::uint16_t SCLabelNotAttached = 30244;
inline constexpr std::uint16_t SCClassNotSet = 30245;
inline constexpr std::uint16_t SCCollectionNotFound = 30246;
inline constexpr std::uint16_t SCOnlyOnForms = 30337;

// The text of the entry with that number, or "" when the table has none.
std::string LookupMessageNumber(std::uint16_t number);
// The same text, or "Unknown" when the table has none.
std::string GetLibraryMessage(std::uint16_t number);

}  // namespace vxl
