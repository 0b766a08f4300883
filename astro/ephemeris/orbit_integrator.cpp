#include "astro/ephemeris/orbit_integrator.h"

namespace vxl {

void TOrbitIntegrator::SetPJ2000FileName(const std::string& Value) { FPJ2000FileName = Value.substr(0, 255); }

bool TOrbitIntegrator::Fail(std::string text)
{
    FLastError = std::move(text);
    return false;
}

bool TOrbitIntegrator::DoOrbInt(double, std::int32_t, double, bool, bool, double, TOrbitalElements&,
                                std::vector<TPositionRec>&)
{
    return Fail("Not built yet");
}

bool TOrbitIntegrator::Kernel(TPlanetaryFile&, double, std::int32_t, double, bool, bool, double,
                              TOrbitalElements&, std::vector<TPositionRec>&)
{
    return false;
}

}  // namespace vxl
