// One astrometry result file read as the importer reads it: the bytes
// decoded as a text file, parsed as INI text, then taken as an observation
// or refused. A taken file names its asteroid (name, designation or number),
// has a date and holds only finite numbers and texts within their fields; a
// refused one says why in a line of readable length.
#include <cmath>
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_check.h"

#include "app/import/astrometry_importer.h"
#include "data/profile_data.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/text.h"
#include "platform/rtl/text_file.h"

namespace {

void Check(bool ok, const char* what) { vxl::fuzz::Check(ok, "astrometry file", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vxl;
    if (size > 1 << 16) return 0;
    static const TProfileData profile;
    const auto ini = rtl::TMemIniFile::FromText(rtl::DecodeText(std::string(reinterpret_cast<const char*>(data), size)));
    TAstrometryObservation o;
    std::string problem;
    if (!ReadAstrometryFile(*ini, profile, o, problem)) {
        Check(!problem.empty(), "a file refused without a cause");
        Check(problem.size() < 400, "a cause longer than a line");
        return 0;
    }
    Check(!rtl::Trim(o.AstName.str()).empty() || !rtl::Trim(o.AstDesig.str()).empty() || o.AstNumber > 0,
          "an observation of no asteroid");
    Check(o.ObsDate != 0, "an observation without a date");
    for (const double v : {double{o.ObsDate}, double{o.XPos}, double{o.YPos}, double{o.ImageCenterRA},
                           double{o.ImageCenterDC}, double{o.ComputedRA}, double{o.ComputedDC}, double{o.MeasuredRA},
                           double{o.MeasuredDC}, double{o.RMSRA}, double{o.RMSDC}, double{o.MCRA}, double{o.MCDC},
                           double{o.Mag}, double{o.logSNR}})
        Check(std::isfinite(v), "a number that is not finite");
    Check(o.HeaderID == 0 && o.ObsID == 0 && o.SubmitID == 0, "identifiers set by the reader");
    return 0;
}
