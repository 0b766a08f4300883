#pragma once
// The routine library: angle texts, numeric texts and small helpers, and the
// astronomical naming and conversion routines.
#include "foundation/angles.h"
#include "foundation/astro_naming.h"
#include "foundation/number_text.h"
