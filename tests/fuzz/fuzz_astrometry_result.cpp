// One astrometry result file read back as the program reads it. A refused
// file leaves the record it was read into as it was; a taken file has one
// star per counted star and only finite numbers. What was taken, written
// again and read back, reads back the same a second time, and the plate
// solution and the target's measured place made from it stay finite.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/fuzz/fuzz_check.h"

#include "astro/ephemeris/astrometric_reductions.h"
#include "foundation/message_dialogs.h"

namespace {

void Check(bool ok, const char* what) { vxl::fuzz::Check(ok, "astrometry result", what); }

// The round trip is run for the star counts a reduction makes: a file that
// claims tens of thousands of stars takes a second to write twice under the
// sanitizers and would hold the fuzzer to a few runs a second.
constexpr std::uint16_t kWrittenStars = 2000;

std::string TempName(const char* what)
{
    return vxl::fuzz::TempPath("result", std::string("_") + what + ".ini").string();
}

bool Finite(const vxl::TAstrometryObservation& o)
{
    for (double v : {o.ObsDate, o.XPos, o.YPos, o.ImageCenterRA, o.ImageCenterDC, o.ComputedRA, o.ComputedDC,
                     o.MeasuredRA, o.MeasuredDC, o.RMSRA, o.RMSDC, o.MCRA, o.MCDC, o.Mag, o.logSNR})
        if (!std::isfinite(v)) return false;
    return true;
}

bool Finite(const vxl::TAstrometryStar& s)
{
    for (double v : {s.RA, s.RAPM, s.RAResidual, s.DC, s.DCPM, s.DCResidual, s.Mag, s.X, s.Y})
        if (!std::isfinite(v)) return false;
    return true;
}

// Everything the file holds (a star's IMag is not in it).
bool SameAsFile(const vxl::TAstrometryRecord& a, const vxl::TAstrometryRecord& b)
{
    const vxl::TAstrometryObservation& x = a.Obs;
    const vxl::TAstrometryObservation& y = b.Obs;
    if (x.ObsDate != y.ObsDate || x.AstNumber != y.AstNumber || x.AstName != y.AstName ||
        x.AstDesig != y.AstDesig || x.Mag != y.Mag || x.logSNR != y.logSNR || x.MeasuredFL != y.MeasuredFL ||
        x.XPos != y.XPos || x.YPos != y.YPos || x.RMSRA != y.RMSRA || x.RMSDC != y.RMSDC ||
        x.ImageCenterRA != y.ImageCenterRA || x.ImageCenterDC != y.ImageCenterDC ||
        x.ComputedRA != y.ComputedRA || x.ComputedDC != y.ComputedDC || x.MeasuredRA != y.MeasuredRA ||
        x.MeasuredDC != y.MeasuredDC || x.MCRA != y.MCRA || x.MCDC != y.MCDC || x.MPCNotes != y.MPCNotes ||
        x.MagBand != y.MagBand || x.AMTable != y.AMTable || x.AstCat != y.AstCat || x.PhotoCat != y.PhotoCat ||
        x.NumStars != y.NumStars || a.Stars.size() != b.Stars.size())
        return false;
    for (std::size_t i = 0; i < a.Stars.size(); ++i) {
        const vxl::TAstrometryStar& s = a.Stars[i];
        const vxl::TAstrometryStar& t = b.Stars[i];
        if (s.Use != t.Use || s.Name1 != t.Name1 || s.Name2 != t.Name2 || s.RA != t.RA || s.RAPM != t.RAPM ||
            s.RAResidual != t.RAResidual || s.DC != t.DC || s.DCPM != t.DCPM || s.DCResidual != t.DCResidual ||
            s.Mag != t.Mag || s.X != t.X || s.Y != t.Y)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vxl;
    if (size > 1 << 16) return 0;
    static const TScopedMessageDlgHandler quiet{[](const TMessageRequest&) { return TMessageReply(mrOk); }};
    const std::string fn = TempName("in"), again = TempName("again");
    fuzz::WriteBytes(fn, data, size);

    TAstrometricReductions red;
    TAstrometryRecord ar;
    ar.Obs.AstName = "before";
    ar.Obs.NumStars = 1;
    ar.Stars.resize(1);
    ar.Stars[0].Name1 = "kept";
    const TAstrometryRecord before = ar;
    if (!red.ReadResultFile(ar, fn)) {
        Check(SameAsFile(ar, before), "a refused file changed the record");
        std::filesystem::remove(fn);
        return 0;
    }
    Check(ar.Obs.NumStars > 0 && ar.Stars.size() == ar.Obs.NumStars, "stars not as counted");
    Check(Finite(ar.Obs), "an observation value that is not finite");
    for (const TAstrometryStar& s : ar.Stars) Check(Finite(s), "a star value that is not finite");

    // Written again it reads back; once written, it reads back unchanged.
    if (ar.Obs.NumStars <= kWrittenStars) {
        TAstrometryRecord second, third;
        Check(red.SaveData(again, ar), "a record read could not be written");
        Check(red.ReadResultFile(second, again), "a written record was refused");
        Check(red.SaveData(again, second), "a record read back could not be written");
        Check(red.ReadResultFile(third, again), "a record written twice was refused");
        Check(SameAsFile(second, third), "a record written twice reads back differently");
    }

    // What the program does next with a loaded file.
    red.SetAstrometryRecord(ar);
    red.ComputeReductionConstants();
    const TAstrometryObservation& o = red.AstrometryRecord().Obs;
    Check(std::isfinite(o.RMSRA) && std::isfinite(o.RMSDC), "a plate solution with a spread that is not finite");
    double ra = 0, dc = 0;
    if (red.GetRADec(o.XPos, o.YPos, red.AstrometryRecord(), ra, dc))
        Check(std::isfinite(ra) && std::isfinite(dc) && ra >= 0 && ra < 360, "a measured place out of range");
    red.ComputeDeltaPos(red.AstrometryRecord());

    std::filesystem::remove(fn);
    std::filesystem::remove(again);
    return 0;
}
