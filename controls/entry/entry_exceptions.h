#pragma once
// Exceptions of the entry-field and state-storage controls. All descend
// from EOvcException; those with a fixed meaning take their text from the
// library's message table.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"

namespace vxl {

class EOvcException : public rtl::Exception {
public:
    explicit EOvcException(const std::string& message) : Exception(message) {}
    EOvcException(std::string_view format, const std::vector<rtl::TFormatArg>& args);
};

class ENoTimersAvailable : public EOvcException {
public:
    ENoTimersAvailable();
};

class ECmdProcessorError : public EOvcException {
public:
    using EOvcException::EOvcException;
};

class EDuplicateCommand : public ECmdProcessorError {
public:
    EDuplicateCommand();
};

class ETableNotFound : public ECmdProcessorError {
public:
    ETableNotFound();
};

class EEntryFieldError : public EOvcException {
public:
    using EOvcException::EOvcException;
};

class EInvalidDataType : public EEntryFieldError {
public:
    EInvalidDataType();
};

// The range of an entry field's data type (codes 4 LongInt to 15 Time) as
// a message: the integer types give their bounds, the float types their
// fixed texts, date and time the pictures to type them in.
class EInvalidRangeValue : public EEntryFieldError {
public:
    explicit EInvalidRangeValue(std::uint8_t dataType);
};

class ETimerPoolError : public EOvcException {
public:
    using EOvcException::EOvcException;
};

class EInvalidTriggerHandle : public ETimerPoolError {
public:
    EInvalidTriggerHandle();
};

// Where EInvalidRangeValue takes the date picture (four-digit year) and the
// time picture (no seconds) from. The process-wide international support
// installs its pictures here; while nothing is installed both are empty.
struct TRangePictures {
    std::function<std::string()> Date;
    std::function<std::string()> Time;
};
TRangePictures& RangePictures();

}  // namespace vxl
