#pragma once
// List helpers of the routine library that work on check lists, queries and
// toggle switches.
#include <cstdint>
#include <string>

#include "platform/db/query.h"
#include "platform/rtl/string_list.h"

namespace vxl {

// Number of ticked items of a check list, or -1 when none is ticked. Any list
// with Items().Count() and Selected(index) serves.
template <typename TCheckList>
int CheckedCount(const TCheckList& List)
{
    int count = 0;
    const int n = List.Items().Count();
    for (int i = 0; i < n; ++i)
        if (List.Selected(i)) ++count;
    return count == 0 ? -1 : count;
}

// Fills Items with the FieldName values of the query's rows (trimmed); when
// SecondField is not blank each item is the first value padded with blanks to
// Width characters, Gap blanks, then the SecondField value. Returns the index
// of the last item whose first value equals SelectText (trimmed, ignoring
// case), or -1. A failure is shown as "Error getting list" and the index
// found so far is returned. The query is always closed, and its SQL text
// cleared when ClearSQL.
int FillListFromQuery(db::TQuery& Query, const std::string& FieldName, const std::string& SecondField, int Width,
                      int Gap, const std::string& SelectText, rtl::TStringList& Items, bool ClearSQL);

// State of a two-position toggle switch.
enum class TToggleSwitchState : std::uint8_t { tssOff, tssOn };

inline TToggleSwitchState BoolToToggleState(bool Value)
{
    return Value ? TToggleSwitchState::tssOn : TToggleSwitchState::tssOff;
}

inline bool ToggleStateToBool(TToggleSwitchState State) { return State == TToggleSwitchState::tssOn; }

}  // namespace vxl
