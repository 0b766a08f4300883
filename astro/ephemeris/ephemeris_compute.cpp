// TEphemeris::ComputeEphemeris: the ephemeris of one request.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <exception>
#include <string>

#include "astro/ephemeris/ephemeris.h"
#include "astro/ephemeris/orbit_kernels.h"
#include "astro/ephemeris/planetary_file.h"
#include "astro/ephemeris/precession.h"
#include "foundation/st_date.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/rounding.h"

namespace vxl {

namespace {

void AnglesToDegrees(TOrbitalElements& el)
{
    el.ArgPer *= kDegreesPerRadian;
    el.AscNode *= kDegreesPerRadian;
    el.OrbInc *= kDegreesPerRadian;
}

bool ElementsFinite(const TOrbitalElements& el)
{
    for (double v : {el.H, el.G, el.MeanAnom, el.ArgPer, el.AscNode, el.OrbInc, el.OrbEc, el.SMAxis,
                     el.OscDate, el.PerihelionJD})
        if (!std::isfinite(v)) return false;
    return true;
}

// Integrator calls can raise (file errors, no handler): they become a
// failure with the integrator's or the exception's text.
bool Integrate(TOrbitIntegrator& integrator, double target, std::int32_t count, double interval,
               const TEphData& req, TOrbitalElements& elements, std::vector<TPositionRec>& out,
               std::string& error)
{
    try {
        if (integrator.DoOrbInt(target, count, interval, true, req.EphAMag, req.EphConst, elements,
                                out))
            return true;
        error = "Orbit integration failed: " + integrator.LastError();
    } catch (const std::exception& ex) {
        error = std::string("Orbit integration failed: ") + ex.what();
    }
    return false;
}

// The identity of the file at path, and the time of its last status change
// (a change of its permissions or links); an empty identity when it cannot
// be looked up.
TPlanetaryFileID PlanetaryFileID(const std::string& path, std::int64_t& changed)
{
    TPlanetaryFileID id;
    changed = 0;
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return id;
    id.Path = path;
    id.Size = std::int64_t(st.st_size);
    id.Time = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + std::int64_t(st.st_mtim.tv_nsec);
    id.Device = std::int64_t(st.st_dev);
    id.Inode = std::int64_t(st.st_ino);
    changed = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + std::int64_t(st.st_ctim.tv_nsec);
    return id;
}

// The same bits: a double that differs only in the sign of a zero, or a NaN,
// is not the same input.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

static_assert(std::is_trivially_copyable_v<TOrbitalElements>);
bool SameBits(const TOrbitalElements& a, const TOrbitalElements& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

bool TEphemeris::ComputeEphemeris()
{
    // 1. A fresh start.
    FPositions.clear();
    FLastError.clear();
    FPositionFault.clear();
    FPlaceFault = false;

    // 2. The planetary file, looked up whatever the case of its name. A file
    // opened and checked before under exactly the name asked for, and
    // unchanged since (the same identity and status change time), is not
    // opened again: one look-up of the name tells.
    bool known = false;
    if (FPlanetaryFileCheck.Valid && FPlanetaryFileCheck.ID.Path == FPJ2000FileName) {
        std::int64_t changed = 0;
        const TPlanetaryFileID id = PlanetaryFileID(FPJ2000FileName, changed);
        known = id == FPlanetaryFileCheck.ID && changed == FPlanetaryFileCheck.Changed;
        if (known) FPlanetaryFileID = id;
    }
    if (!known) {
        FPlanetaryFileCheck.Valid = false;
        TPlanetaryFile file;
        if (!file.Open(FPJ2000FileName)) {
            if (FMissingFileShown != FPJ2000FileName) {
                FMissingFileShown = FPJ2000FileName;
                Show("Can't find planetary tables in:\r\r" + FPJ2000FileName + "\r\r" +
                     "Insert VXL CD or change configuration");
            }
            return Fail("Can't find planetary tables in: " + FPJ2000FileName);
        }
        FMissingFileShown.clear();
        std::int64_t changed = 0;
        FPlanetaryFileID = PlanetaryFileID(file.FileName(), changed);
        // Only a name that needed no change of case: another file that
        // matches it better may appear later.
        if (!FPlanetaryFileID.Path.empty() && FPlanetaryFileID.Path == FPJ2000FileName) {
            FPlanetaryFileCheck.ID = FPlanetaryFileID;
            FPlanetaryFileCheck.Changed = changed;
            FPlanetaryFileCheck.Valid = true;
        }
    }

    const TEphData req = FEphemerisData;
    if (req.EphDate < kMinDayNumber || req.EphDate > kMaxDayNumber || req.EphUT < 0 ||
        req.EphUT > 86399)
        return Fail("Invalid ephemeris date or time");
    if (!std::isfinite(req.EphInt)) return Fail("Invalid ephemeris interval");

    // 3. The working elements.
    FWorkElements = FElements;
    if (!ElementsFinite(FWorkElements)) return Fail("Invalid orbital elements");

    // 4. The osculation date onto 0h UT (a fraction of .5 to below .6 stays).
    {
        const double osc = FWorkElements.OscDate;
        const double whole = std::trunc(osc);
        if (static_cast<int>(std::trunc((osc - whole) * 10.0)) != 5) {
            if (!(FWorkElements.SMAxis > 0))
                return Fail("Invalid orbital elements: semi-major axis must be positive");
            const double n = 0.9856076683 / std::pow(FWorkElements.SMAxis, 1.5);
            FWorkElements.MeanAnom += n * (whole + 0.5 - osc);
            FWorkElements.OscDate = whole + 0.5;
        }
    }

    // 5. One zero record per position.
    if (req.EphPos <= 0) return true;
    FPositions.assign(static_cast<std::size_t>(req.EphPos), TPositionRec{});

    const double jd0 = DayNumberToAJD(req.EphDate);
    const double start = req.EphUT != 0 ? jd0 + req.EphUT / 86400.0 : jd0;
    const double iv = req.EphDays ? req.EphInt : rtl::RoundTo(req.EphInt / 24.0, -7);

    // Faults of single positions are collected, not shown, while this runs.
    struct ComputingScope {
        bool& flag;
        explicit ComputingScope(bool& f) : flag(f) { flag = true; }
        ~ComputingScope() { flag = false; }
    };
    bool ok;
    {
        const ComputingScope scope(FComputing);
        if (req.EphIndex <= 0) {
            const double span = req.EphDays ? req.EphPos * req.EphInt
                                            : rtl::RoundTo(req.EphPos * req.EphInt / 24.0, -7);
            ok = ComputeElliptic(jd0, start, iv, span);
        } else {
            ok = ComputeOtherOrbits(start, iv);
        }
    }
    if (!ok) return false;
    if (FPlaceFault) return Fail(FPositionFault);
    if (!FPositionFault.empty()) return MagnitudesFailed();
    return true;
}

bool TEphemeris::MagnitudesFailed()
{
    FLastError = FPositionFault;
    return false;
}

bool TEphemeris::ComputeElliptic(double jd0, double start, double iv, double span)
{
    const TEphData req = FEphemerisData;
    if (!(FWorkElements.SMAxis > 0) || !(FWorkElements.OrbEc >= 0 && FWorkElements.OrbEc < 1))
        return Fail("Not an elliptic orbit: use the parabolic or hyperbolic road");
    TOrbitIntegrator& integrator = *FOrbitIntegrator;
    std::vector<TPositionRec> scratch(1);
    std::string error;

    // 1. Keep the integration that serves the dates at least g days away
    // from every one of them: first move the elements back by the margin.
    const double g = 4.0 * iv > 10.0 ? 4.0 * iv : 10.0;
    const double osc = FWorkElements.OscDate;
    const bool moveBack = (osc > jd0 - g && osc - g < jd0 + span) || std::fabs(start - osc) <= g;

    // The road of fractional intervals integrates (steps 1 and 3) from the
    // elements, the margin g when moving back, to 0h UT of the start date:
    // when all of these, the magnitude switch and constant and the
    // planetary file are those of the last such integration, its elements
    // are taken.
    const bool wholeDays = req.EphDays && std::trunc(req.EphInt) == req.EphInt &&
                           (req.EphInt > 0 || req.EphPos == 1);
    TIntegrationMemo& memo = FIntegrationMemo;
    const bool reuse = !wholeDays && memo.Valid && memo.Generation == integrator.Generation() &&
                       !FPlanetaryFileID.Path.empty() &&
                       memo.File == FPlanetaryFileID && SameBits(memo.From, FWorkElements) &&
                       SameBits(memo.Jd0, jd0) && memo.MoveBack == moveBack &&
                       (!moveBack || SameBits(memo.Margin, g)) && memo.UseAMag == req.EphAMag &&
                       SameBits(memo.MagConst, req.EphConst);
    if (reuse) {
        FWorkElements = memo.To;
    } else {
        memo.Valid = false;
        memo.From = FWorkElements;
    }

    if (!reuse && moveBack) {
        const double target = std::min(osc - g, jd0 - g);
        const bool pre = Integrate(integrator, target, 1, 1.0, req, FWorkElements, scratch, error);
        AnglesToDegrees(FWorkElements);
        if (!pre) return Fail(error);
    }

    // 2. Whole days: the integrator serves every date.
    if (wholeDays) {
        if (!Integrate(integrator, start, req.EphPos, req.EphInt, req, FWorkElements, FPositions,
                       error))
            return Fail(error);
    } else {
        // 3. Otherwise integrate to 0h UT of the start date and step from
        // there by two-body motion.
        if (!reuse) {
            if (!Integrate(integrator, jd0, 1, 1.0, req, FWorkElements, scratch, error))
                return Fail(error);
            if (FPositionFault.empty() && !FPlanetaryFileID.Path.empty()) {
                memo.Jd0 = jd0;
                memo.MoveBack = moveBack;
                memo.Margin = g;
                memo.UseAMag = req.EphAMag;
                memo.MagConst = req.EphConst;
                memo.File = FPlanetaryFileID;
                memo.To = FWorkElements;
                memo.Generation = integrator.Generation();
                memo.Valid = true;
            }
        }
        double t = start;
        for (std::size_t i = 0; i < FPositions.size(); ++i) {
            if (i > 0) t += iv;
            FPositions[i].JD = t;
            FindPositions(FPositions[i], FWorkElements, req.EphConst, 0, false, false, req.EphAMag,
                          false, false);
        }
    }
    if (FPlaceFault) return Fail(FPositionFault);

    // 5. Topocentric places.
    if (!FGeocentricPos) {
        for (TPositionRec& pr : FPositions) {
            if (!(pr.EDist > 0)) return Fail("Position: Floating point division by zero");
            const double parallax = 8.794 / pr.EDist / kArcSecondsPerRadian;
            double ra = pr.RA20 / kDegreesPerRadian;
            double dec = pr.DC20 / kDegreesPerRadian;
            if (!TopocentricPlace(pr.JD, parallax, FLatitude, FLongitude, FElevation, ra, dec))
                return Fail("Position: Invalid floating point operation");
            pr.RA20 = ra;
            pr.DC20 = dec;
        }
    }

    // 6. The caller's elements now osculate at the last integration target.
    AnglesToDegrees(FWorkElements);
    FElements = FWorkElements;

    // 7. Precessed places, horizon coordinates and magnitudes.
    return FinishPositions();
}

void TEphemeris::FinishPosition(TPositionRec& pr)
{
    PrecessTo1950(pr);
    PrecessToDate(pr.JD, pr);
    // ComputeAltAz of the J2000 place, without precessing it again.
    HorizonCoordinatesOfDate(pr.JD, pr.RAOD, pr.DCOD, FLatitude, FLongitude, pr.Alt, pr.Az);
    Magnitude(pr, FElements.H, FElements.G, FEphemerisData.EphConst, FEphemerisData.EphAMag);
}

bool TEphemeris::FinishPositions()
{
    for (TPositionRec& pr : FPositions) FinishPosition(pr);
    if (FPlaceFault) return Fail(FPositionFault);
    return true;
}

bool TEphemeris::ComputeOtherOrbits(double start, double iv)
{
    const double e = FWorkElements.OrbEc;
    if (!(e >= 0.93)) {
        return Fail("No orbit kernel for eccentricity " + rtl::FormatFloat("0.000000", e) +
                    " (0.93 or more needed)");
    }
    double t = start;
    for (std::size_t i = 0; i < FPositions.size(); ++i) {
        if (i > 0) t += iv;
        TPositionRec& pr = FPositions[i];
        pr.JD = t;
        bool ok;
        if (e < 1.0)
            ok = NearParabolicPositions(pr, FWorkElements, t);
        else if (e == 1.0)
            ok = ParabolicPositions(pr, FWorkElements, t);
        else
            ok = HyperbolicPositions(pr, FWorkElements, t);
        if (!ok) return Fail("Position: no finite position on this orbit at JD " +
                             rtl::FormatFloat("0.00000", t));
        // Finished at once, while the Sun of its date is the last one
        // computed: the magnitude takes it again. Nothing here reads
        // another record, and a fault of the finish is only noted (a later
        // position that fails still decides the error), so the result is
        // that of finishing all records after all positions.
        FinishPosition(pr);
    }
    if (FPlaceFault) return Fail(FPositionFault);
    return true;
}

}  // namespace vxl
