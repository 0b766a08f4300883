#pragma once
// Coded errors of the support library (the TSt classes) and its message table.
//
// Every failure of the support library is an EStException descendant whose
// ErrorCode is a number of one fixed message table; the message text is the
// table's text of that number.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"

namespace vxl {

class EStException : public rtl::Exception {
public:
    explicit EStException(const std::string& msg) : rtl::Exception(msg) {}
    // The message code the exception was raised with; 0 when it was created
    // other than through RaiseStCodeError or the raise helpers of its unit.
    std::int32_t ErrorCode = 0;
};

class EStSortError : public EStException {
public:
    using EStException::EStException;
};

class EStVersionInfoError : public EStException {
public:
    using EStException::EStException;
};

class EStStatError : public EStException {
public:
    using EStException::EStException;
};

class EStSpawnError : public EStException {
public:
    using EStException::EStException;
};

// Message codes the system raises.
inline constexpr std::int32_t StCodeNoCompare = 51;
inline constexpr std::int32_t StCodeBadSize = 53;
inline constexpr std::int32_t StCodeFileOpen = 73;
inline constexpr std::int32_t StCodeNoVersionInfo = 100;
inline constexpr std::int32_t StCodeVersionInfoFail = 101;
inline constexpr std::int32_t StCodeVersionKeyMissing = 134;
inline constexpr std::int32_t StCodeBadCounts = 170;
inline constexpr std::int32_t StCodeBadParameter = 171;
inline constexpr std::int32_t StCodeSpawnNoFileName = 250;

// Number of entries of the message table (one code appears twice).
inline constexpr int StMessageTableSize = 175;

// The text of the last table entry whose code equals code; empty when no
// entry has that code. Never fails.
std::string StMessageForCode(std::int32_t code);

// An exception of class E with the table text of code as its message. The
// ErrorCode is left at 0, as for any exception not raised by code.
template <class E>
E CreateResTP(std::int32_t code)
{
    static_assert(std::is_base_of_v<EStException, E>);
    return E(StMessageForCode(code));
}

// The same with the table text of code formatted with Args (the run-time
// library's Format).
template <class E>
E CreateResFmtTP(std::int32_t code, const std::vector<rtl::TFormatArg>& Args)
{
    static_assert(std::is_base_of_v<EStException, E>);
    return E(rtl::Format(StMessageForCode(code), Args));
}

// Raises an exception of class E with the table text of code as its message
// and code as its ErrorCode.
template <class E>
[[noreturn]] void RaiseStCodeError(std::int32_t code)
{
    E e = CreateResTP<E>(code);
    e.ErrorCode = code;
    throw e;
}

}  // namespace vxl
