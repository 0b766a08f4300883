#pragma once
// Copy of one file that keeps the source's modification time and permission
// bits.
#include <cstdint>
#include <string>

namespace vxl {

// Result codes of CopyFileKeepDate.
inline constexpr std::int32_t CopyOk = 0;
inline constexpr std::int32_t CopySourceUnreadable = 1;  // missing or cannot be opened
inline constexpr std::int32_t CopyTargetNotCreated = 2;  // also: the target is the source itself
inline constexpr std::int32_t CopyReadError = 3;
inline constexpr std::int32_t CopyWriteError = 4;
inline constexpr std::int32_t CopyDateNotSet = 5;

// Copies Source to Target in blocks of 4096 bytes, replacing an existing
// target, then gives the target the source's modification time and
// permission bits. Never raises; on any failure a target it created is
// deleted, so no partial copy is left behind.
std::int32_t CopyFileKeepDate(const std::string& Source, const std::string& Target);

}  // namespace vxl
