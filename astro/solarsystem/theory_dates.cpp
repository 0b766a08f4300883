#include "astro/solarsystem/theory_dates.h"

namespace vxl {

bool ValidDayTime(TDayTimePair pair)
{
    return pair.Day >= 0 && pair.Day <= MaxTheoryDay && pair.Seconds >= 0 && pair.Seconds <= MaxDaySeconds;
}

double DateTimeToAJD(double dt)
{
    return dt + AJDOffset;
}

double AJDToDateTime(double jd)
{
    return jd - AJDOffset;
}

}  // namespace vxl
