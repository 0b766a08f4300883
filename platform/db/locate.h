#pragma once
// Locating a row of a table by a condition on one of its fields, the value
// always bound (never written into the statement), so any text a user types
// is compared as it is: a quote is a quote, '%' and '_' are characters, and
// letters compared with a number field simply match nothing.
#include <cstdint>
#include <string>

#include "platform/db/value.h"

namespace vxl::db {

enum class TLocateOperator : std::uint8_t {
    loEqual,           // field = value
    loGreaterOrEqual,  // field >= value
    loContains         // the field's text holds the value's text (partial match)
};

struct TLocateCondition {
    std::string Field;
    TLocateOperator Operator = TLocateOperator::loEqual;
    TValue Value;
    // Texts compared without regard to the case of ASCII letters.
    bool IgnoreCase = true;
};

// Where the search starts, in the order the table shows its rows.
enum class TLocateFrom : std::uint8_t {
    lfTop,      // the first row shown
    lfForward,  // the row after the current one, towards the last
    lfBackward  // the row before the current one, towards the first
};

}  // namespace vxl::db
