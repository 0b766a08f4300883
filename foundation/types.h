#pragma once
// The shared types: short strings, enumerations, sets, event types and the
// records the components exchange. Include the themed headers directly where
// only a part is needed.
#include "foundation/enum_set.h"
#include "foundation/short_string.h"
#include "foundation/types_chart.h"
#include "foundation/types_enums.h"
#include "foundation/types_records.h"
#include "foundation/types_session.h"
