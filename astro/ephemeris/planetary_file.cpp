#include "astro/ephemeris/planetary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <bit>

#include "platform/rtl/paths.h"

namespace vxl {

namespace {

// A record's date may differ from the one its index implies by this much
// (the dates are quarter days, exact in binary; this only absorbs a file
// written with rounded dates).
constexpr double kDateTolerance = 1e-6;
// Dates a file may start on: quarter days beyond about 1e9 days can no longer
// be told apart within the tolerance, nor the records' dates from each other.
constexpr double kMaxAbsJD = 1e9;

bool OnQuarterDayGrid(double jd)
{
    if (!std::isfinite(jd)) return false;
    const double q = jd * kPJ2000RecordsPerDay;
    return std::fabs(q - std::nearbyint(q)) <= kDateTolerance * kPJ2000RecordsPerDay;
}

}  // namespace

TPlanetaryFile::~TPlanetaryFile() { Close(); }

void TPlanetaryFile::Close()
{
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
    FRecordCount = 0;
    FBaseJD = 0;
    FBlock.clear();
    FBlock.shrink_to_fit();
    FBlockFirst = 0;
    FBlockCount = 0;
}

bool TPlanetaryFile::Open(const std::string& fileName)
{
    Close();
    FLastError.clear();
    FFileName = rtl::ResolvePathCase(fileName);
    if (FFileName.empty()) {
        FLastError = "No planetary file name given";
        return false;
    }
    const int fd = ::open(FFileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        FLastError = "Cannot open the planetary file " + FFileName + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        FLastError = "The planetary file " + FFileName + " is not a readable file";
        return false;
    }
    FFd = fd;
    FRecordCount = static_cast<std::int64_t>(st.st_size) / std::int64_t(kPJ2000RecordSize);
    if (FRecordCount < 1) {
        Close();
        FLastError = "The planetary file " + FFileName + " holds no record";
        return false;
    }
    // Record 0 gives the base date; ReadRecord checks later dates against it.
    std::uint8_t buf[kPJ2000RecordSize];
    if (::pread(FFd, buf, sizeof buf, 0) != static_cast<ssize_t>(sizeof buf)) {
        Close();
        FLastError = "Cannot read the planetary file " + FFileName;
        return false;
    }
    const TPJ2000 first = ReadPJ2000(std::span<const std::uint8_t, kPJ2000RecordSize>(buf));
    if (!(std::fabs(first.Date) < kMaxAbsJD)) {
        Close();
        FLastError = "The planetary file " + FFileName + " does not start on a usable date";
        return false;
    }
    if (!OnQuarterDayGrid(first.Date)) {
        Close();
        FLastError = "The planetary file " + FFileName + " does not start on a quarter day";
        return false;
    }
    FBaseJD = first.Date;
    return true;
}

std::int64_t TPlanetaryFile::IndexOf(double jd) const
{
    return PJ2000RecordIndex(jd, FBaseJD, FRecordCount);
}

bool TPlanetaryFile::ReadRecord(std::int64_t index, TPJ2000& rec)
{
    if (FFd < 0) {
        FLastError = "The planetary file is not open";
        return false;
    }
    if (index < 0 || index >= FRecordCount) {
        FLastError = "Date outside the planetary file " + FFileName;
        return false;
    }
    if (index < FBlockFirst || index >= FBlockFirst + FBlockCount) {
        if (!readBlock(index)) return false;
    }
    const std::uint8_t* buf = FBlock.data() + std::size_t(index - FBlockFirst) * kPJ2000RecordSize;
    if constexpr (std::endian::native == std::endian::little) {
        // The packed record has the file's layout: the bytes are the record.
        static_assert(sizeof(TPJ2000) == kPJ2000RecordSize);
        std::memcpy(&rec, buf, kPJ2000RecordSize);
    } else {
        rec = ReadPJ2000(std::span<const std::uint8_t, kPJ2000RecordSize>(buf, kPJ2000RecordSize));
    }
    const double expected = FBaseJD + double(index) / kPJ2000RecordsPerDay;
    if (!(std::fabs(rec.Date - expected) <= kDateTolerance)) {
        FLastError = "The planetary file " + FFileName + " is damaged (record " +
                     std::to_string(index) + ")";
        return false;
    }
    return true;
}

// Reads the block holding index: starting at it when the dates go forward
// (or nothing was read yet), ending at it when they go back.
bool TPlanetaryFile::readBlock(std::int64_t index)
{
    const bool backward = FBlockCount > 0 && index < FBlockFirst;
    std::int64_t first = backward ? index - kPJ2000BlockRecords + 1 : index;
    if (first < 0) first = 0;
    const std::int64_t count = std::min(kPJ2000BlockRecords, FRecordCount - first);
    FBlock.resize(std::size_t(count) * kPJ2000RecordSize);
    FBlockCount = 0;
    std::size_t done = 0;
    const off_t offset = static_cast<off_t>(first) * static_cast<off_t>(kPJ2000RecordSize);
    while (done < FBlock.size()) {
        const ssize_t got = ::pread(FFd, FBlock.data() + done, FBlock.size() - done, offset + off_t(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += std::size_t(got);
    }
    // A file cut short since it was opened keeps the whole records read.
    const std::int64_t whole = std::int64_t(done / kPJ2000RecordSize);
    if (index - first >= whole) {
        FLastError = "Cannot read the planetary file " + FFileName;
        return false;
    }
    FBlockFirst = first;
    FBlockCount = whole;
    return true;
}

TPlanetPositions TPlanetaryFile::PlanetPositions(const TPJ2000& rec)
{
    const std::int32_t c[PJ2000Bodies][3] = {
        {rec.X1, rec.Y1, rec.Z1}, {rec.X2, rec.Y2, rec.Z2}, {rec.X3, rec.Y3, rec.Z3},
        {rec.X4, rec.Y4, rec.Z4}, {rec.X5, rec.Y5, rec.Z5}, {rec.X6, rec.Y6, rec.Z6},
        {rec.X7, rec.Y7, rec.Z7}, {rec.X8, rec.Y8, rec.Z8}};
    TPlanetPositions out;
    for (int b = 0; b < PJ2000Bodies; ++b)
        out[b] = TRectangular{c[b][0] / PJ2000UnitsPerAU, c[b][1] / PJ2000UnitsPerAU,
                              c[b][2] / PJ2000UnitsPerAU};
    return out;
}

}  // namespace vxl
