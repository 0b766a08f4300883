#pragma once
// The orbit integrator: carries the osculating elements of a minor planet or
// comet from their osculation date to a target date by integrating the
// heliocentric equation of motion with the attraction of the eight major
// planets, read from the planetary position file "PJ2000.DAT". The method is
// a sixth-order Stormer-Cowell predictor-corrector on a difference table,
// started from seven two-body positions around the osculation date. The step
// is 1 day when the perihelion distance exceeds 1.7 AU, else a quarter day.
//
// Two roads:
//  - per-date: when InDays is set and Interval is a whole number of days, the
//    osculating elements of each of NumPos output dates are handed to
//    OnFindPositions, which fills the matching entry of Positions;
//  - otherwise only WkAst is carried to the target date.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "astro/ephemeris/planetary_file.h"
#include "foundation/types_records.h"

namespace vxl {

// The output handler: (PR, AElements, MConst, OffSetJD, IntPos, OffSetOK,
// UseAstMag, DoLightTime, DoShort). The elements are osculating at PR.JD's
// 0h UT date: ArgPer, AscNode, OrbInc in radians, MeanAnom in degrees.
using TOnFindPositionsEvent =
    std::function<void(TPositionRec& PR, TOrbitalElements AElements, double MConst,
                       double OffSetJD, bool IntPos, bool OffSetOK, bool UseAstMag,
                       bool DoLightTime, bool DoShort)>;

// Masses of the planets of the planetary file (fractions of the Sun's), in
// record order.
inline constexpr std::array<double, PJ2000Bodies> PlanetMassesJ2000 = {
    1.660136795e-7, 2.447839598e-6, 3.040432738e-6, 3.227149362e-7,
    9.547906621e-4, 2.858776444e-4, 4.355400697e-5, 5.177591384e-5};

// Gaussian gravitational constant of the integration (radians per day) and
// the obliquity between its ecliptic elements and equatorial vectors.
inline constexpr double IntegratorGaussK = 0.01720209895;
inline constexpr double IntegratorObliquity = 0.4090928040284;

class TOrbitIntegrator {
public:
    TOrbitIntegrator() = default;

    // Integrates WkAst (angles in degrees on entry) from its OscDate to
    // EphemStart (the first output date) or, on the per-date road, over
    // NumPos output dates Interval apart, handing each to OnFindPositions.
    // UseAMag and MC go to the handler. On the per-date road Positions must
    // hold at least NumPos entries.
    //
    // True when the integration reached its target: WkAst then osculates at
    // the target (OscDate) with SMAxis, OrbEc, MeanAnom (degrees),
    // PerihelionJD recomputed and ArgPer, AscNode, OrbInc in RADIANS (the
    // caller converts them back). On the per-date road True also means that
    // every output date was handed out.
    //
    // False, with LastError, when the elements are not those of an elliptic
    // orbit, a date lies outside the planetary file, a state along the way is
    // not elliptic (a < 1e-4 or e >= 1) or not finite, the corrector does not
    // converge, or too few steps lie between the osculation date and an output
    // date for the table to have a position there (keep 10 days apart).
    // WkAst then holds the elements of the last output handed out, or its old
    // elements with the three angles in radians.
    //
    // Throws rtl::Exception "Find Positions event handler not assigned"
    // when OnFindPositions is empty, and rtl::EInOutError when the planetary
    // file cannot be opened or its first record read.
    bool DoOrbInt(double EphemStart, std::int32_t NumPos, double Interval, bool InDays,
                  bool UseAMag, double MC, TOrbitalElements& WkAst,
                  std::vector<TPositionRec>& Positions);

    // True while (and after) a run on the per-date road.
    bool IntegratePosition() const { return FIntegratePos; }
    // Index of the next Positions entry to fill on the per-date road.
    std::int32_t PC() const { return FPC; }

    // Path of the planetary file; cut to 255 characters.
    const std::string& PJ2000FileName() const { return FPJ2000FileName; }
    void SetPJ2000FileName(const std::string& Value);

    const TOnFindPositionsEvent& OnFindPositions() const { return FOnFindPositions; }
    void SetOnFindPositions(TOnFindPositionsEvent Value)
    {
        FOnFindPositions = std::move(Value);
        ++FGeneration;
    }

    // Why the last run returned False (empty after a successful run).
    const std::string& LastError() const { return FLastError; }

    // Masses of the perturbing planets; PlanetMassesJ2000 unless changed
    // (all zero gives pure two-body motion).
    const std::array<double, PJ2000Bodies>& PlanetMasses() const { return FPlanetMasses; }
    void SetPlanetMasses(const std::array<double, PJ2000Bodies>& Value)
    {
        FPlanetMasses = Value;
        ++FGeneration;
    }

    // Date of record 0 of the planetary file in the last run.
    double BaseJD() const { return FBaseJD; }
    // Integration step of the last run, days (1 or 0.25).
    double StepDays() const { return FStep; }
    // Steps taken in the last run.
    std::int64_t StepsTaken() const { return FStepsTaken; }

    // Moves on with every run and every change of the file's name, the
    // handler or the masses: whoever keeps what a run gave can tell that
    // the integrator still stands where that run left it.
    std::uint64_t Generation() const { return FGeneration; }

private:
    bool Kernel(TPlanetaryFile& file, double EphemStart, std::int32_t NumPos, double Interval,
                bool InDays, bool UseAMag, double MC, TOrbitalElements& WkAst,
                std::vector<TPositionRec>& Positions);
    bool Fail(std::string text);

    std::int32_t FPC = 0;
    bool FIntegratePos = false;
    std::string FPJ2000FileName;
    TOnFindPositionsEvent FOnFindPositions;
    std::array<double, PJ2000Bodies> FPlanetMasses = PlanetMassesJ2000;
    std::string FLastError;

    double FBaseJD = 0;
    double FStep = 0;
    std::int64_t FStepsTaken = 0;
    std::uint64_t FGeneration = 0;
};

}  // namespace vxl
