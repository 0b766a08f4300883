// One planetary position file opened and read the way the orbit integrator
// reads it. A refused file is closed with a cause; an opened one starts on a
// quarter day, counts its whole records only, finds each record's date in
// that record, and every record either reads with the date its place implies
// or is refused as damaged; nothing outside the file reads.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/fuzz/fuzz_check.h"

#include "astro/ephemeris/planetary_file.h"

namespace {

void Check(bool ok, const char* what) { vxl::fuzz::Check(ok, "planetary file", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vxl;
    if (size > 1 << 18) return 0;
    const std::string fn = fuzz::TempPath("pj2000", ".dat").string();
    fuzz::WriteBytes(fn, data, size);

    TPlanetaryFile file;
    if (!file.Open(fn)) {
        Check(!file.IsOpen() && !file.LastError().empty(), "a refused file left open or without a cause");
        std::filesystem::remove(fn);
        return 0;
    }
    const std::int64_t n = file.RecordCount();
    Check(n >= 1 && n == std::int64_t(size / kPJ2000RecordSize), "records not the whole records of the file");
    Check(std::isfinite(file.BaseJD()), "a start date that is not finite");

    TPJ2000 rec;
    Check(!file.ReadRecord(-1, rec) && !file.ReadRecord(n, rec), "a record outside the file read");
    Check(file.IndexOf(file.BaseJD() - 0.01) == -1 && file.IndexOf(file.BaseJD() + n / 4.0 + 0.01) == -1,
          "a date outside the file found in it");
    Check(file.IndexOf(std::nan("")) == -1, "a date that is not a number found in the file");
    for (std::int64_t i = 0; i < n; ++i) {
        Check(file.IndexOf(file.BaseJD() + (double(i) + 0.5) / 4.0) == i, "a date found in another record");
        const bool ok = file.ReadRecord(i, rec);
        if (i == 0) Check(ok, "the first record of an opened file refused");
        if (!ok) {
            Check(!file.LastError().empty(), "a record refused without a cause");
            continue;
        }
        Check(std::fabs(rec.Date - (file.BaseJD() + double(i) / 4.0)) <= 1e-6, "a record read with another date");
        for (const TRectangular& p : TPlanetaryFile::PlanetPositions(rec))
            Check(std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z) && std::fabs(p.X) < 215 &&
                      std::fabs(p.Y) < 215 && std::fabs(p.Z) < 215,
                  "a position beyond the 32-bit words");
    }

    std::filesystem::remove(fn);
    return 0;
}
