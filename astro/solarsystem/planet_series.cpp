/*
 * Evaluates the heliocentric series of Mercury to Neptune for a Julian date. A macro generates
 * three coordinate routines and one Compute routine for each planet; the Compute routine passes
 * the other three to ComputePlace, which forms the powers of time once and calls them in turn.
 */
#include "astro/solarsystem/planet_series.h"

#include "astro/solarsystem/planet_series_terms.h"
#include "astro/solarsystem/theory_math.h"

namespace vxl {

namespace {

using namespace solarsystem_detail;

THeliocentricPlace ComputePlace(double jd, double (*longitude)(double, double, double, double, double),
                                double (*latitude)(double, double, double, double, double),
                                double (*radius)(double, double, double, double, double))
{
    // Time is in millennia, so higher powers fade quickly near J2000: ten years after it t is 0.01
    // and t5 is 1e-10. The unit must stay in step with the term tables, whose C is a rate per
    // millennium.
    const double t = JulianMillennia(jd);
    const double t2 = t * t;
    const double t3 = t * t2;
    const double t4 = t2 * t2;
    const double t5 = t2 * t3;
    THeliocentricPlace place;
    place.Longitude = longitude(t, t2, t3, t4, t5);
    place.Latitude = latitude(t, t2, t3, t4, t5);
    place.Radius = radius(t, t2, t3, t4, t5);
    return place;
}

}  // namespace

// The argument is pasted into both function and table names: Mercury yields MercuryLongitude,
// reading kMercuryL, and ComputeMercury. A new planet therefore needs tables named with the L, B
// and R endings, and declarations in the header.
#define VXL_PLANET_SERIES(Planet)                                                    \
    double Planet##Longitude(double t, double t2, double t3, double t4, double t5)   \
    {                                                                                \
        return EvaluateSeries(k##Planet##L, t, t2, t3, t4, t5);                      \
    }                                                                                \
    double Planet##Latitude(double t, double t2, double t3, double t4, double t5)    \
    {                                                                                \
        return EvaluateSeries(k##Planet##B, t, t2, t3, t4, t5);                      \
    }                                                                                \
    double Planet##Radius(double t, double t2, double t3, double t4, double t5)      \
    {                                                                                \
        return EvaluateSeries(k##Planet##R, t, t2, t3, t4, t5);                      \
    }                                                                                \
    THeliocentricPlace Compute##Planet(double jd)                                    \
    {                                                                                \
        return ComputePlace(jd, Planet##Longitude, Planet##Latitude, Planet##Radius); \
    }

VXL_PLANET_SERIES(Mercury)
VXL_PLANET_SERIES(Venus)
VXL_PLANET_SERIES(Mars)
VXL_PLANET_SERIES(Jupiter)
VXL_PLANET_SERIES(Saturn)
VXL_PLANET_SERIES(Uranus)
VXL_PLANET_SERIES(Neptune)

#undef VXL_PLANET_SERIES

}  // namespace vxl
