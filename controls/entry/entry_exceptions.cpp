/*
 * Builds the texts of the entry-field exceptions. The constructors look up their message before
 * the base class is built, and EInvalidRangeValue chooses by data type code, filling in bounds or
 * a date or time picture where that type has them.
 */
#include "controls/entry/entry_exceptions.h"

#include <limits>

#include "controls/entry/library_messages.h"

namespace vxl {

namespace {

// Calling an empty std::function throws std::bad_function_call, which would take the place of the
// exception being built, so a missing source gives an empty picture.
std::string Picture(const std::function<std::string()>& source)
{
    return source ? source() : std::string();
}

std::string RangeMessage(std::uint8_t dataType)
{
    // The bounds travel as 64-bit values, so one helper serves 0 to 255 for code 7 as well as the
    // full 32-bit range for code 4.
    const auto bounds = [](std::int64_t low, std::int64_t high) {
        return rtl::Format(GetLibraryMessage(SCInvalidRange), {low, high});
    };
    switch (dataType) {
    case 4: return bounds(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    case 5: return bounds(0, 65535);
    case 6: return bounds(-32768, 32767);
    case 7: return bounds(0, 255);
    case 8: return bounds(-128, 127);
    case 9: return GetLibraryMessage(SCInvalidRealRange);
    case 10: return GetLibraryMessage(SCInvalidExtendedRange);
    case 11: return GetLibraryMessage(SCInvalidDoubleRange);
    case 12: return GetLibraryMessage(SCInvalidSingleRange);
    case 13: return GetLibraryMessage(SCInvalidCompRange);
    case 14: return rtl::Format(GetLibraryMessage(SCInvalidDateRange), {Picture(RangePictures().Date)});
    case 15: return rtl::Format(GetLibraryMessage(SCInvalidTimeRange), {Picture(RangePictures().Time)});
    default: return GetLibraryMessage(SCInvalidRangeValue);
    }
}

}  // namespace

EOvcException::EOvcException(std::string_view format, const std::vector<rtl::TFormatArg>& args)
    : Exception(rtl::Format(format, args))
{
}

ENoTimersAvailable::ENoTimersAvailable() : EOvcException(GetLibraryMessage(SCNoTimersAvail)) {}

EDuplicateCommand::EDuplicateCommand() : ECmdProcessorError(GetLibraryMessage(SCDuplicateCommand)) {}

ETableNotFound::ETableNotFound() : ECmdProcessorError(GetLibraryMessage(SCTableNotFound)) {}

EInvalidDataType::EInvalidDataType() : EEntryFieldError(GetLibraryMessage(SCInvalidDataType)) {}

EInvalidRangeValue::EInvalidRangeValue(std::uint8_t dataType) : EEntryFieldError(RangeMessage(dataType)) {}

EInvalidTriggerHandle::EInvalidTriggerHandle() : ETimerPoolError(GetLibraryMessage(SCBadTriggerHandle)) {}

TRangePictures& RangePictures()
{
    // Built on first use, so pictures can be installed during static initialisation. Callers get
    // the shared object itself and may change it.
    static TRangePictures pictures;
    return pictures;
}

}  // namespace vxl
