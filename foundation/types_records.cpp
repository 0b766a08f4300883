/*
 * Converts planetary position records to and from their 104-byte file form, field by field, so the
 * result does not hang on the host's byte order. Writer and reader must keep the same coordinate
 * order. The index function only computes which record to read and touches no file.
 */
#include "foundation/types_records.h"

#include <cmath>

#include "foundation/byte_order.h"

namespace vxl {

void WritePJ2000(const TPJ2000& rec, std::span<std::uint8_t, kPJ2000RecordSize> out) {
    LEWriter w(out);
    w.put(double{rec.Date});
    // Order here is file order; 8 + 24 x 4 bytes fill the record exactly.
    const std::int32_t coords[] = {rec.X1, rec.Y1, rec.Z1, rec.X2, rec.Y2, rec.Z2,
                                   rec.X3, rec.Y3, rec.Z3, rec.X4, rec.Y4, rec.Z4,
                                   rec.X5, rec.Y5, rec.Z5, rec.X6, rec.Y6, rec.Z6,
                                   rec.X7, rec.Y7, rec.Z7, rec.X8, rec.Y8, rec.Z8};
    for (const std::int32_t c : coords) w.put(c);
}

TPJ2000 ReadPJ2000(std::span<const std::uint8_t, kPJ2000RecordSize> in) {
    LEReader r(in);
    TPJ2000 rec;
    rec.Date = r.getDouble();
    std::int32_t coords[24];
    // Reads are sequential, so coords[12] (X5) comes from offset 8 + 12 x 4 = 56.
    for (std::int32_t& c : coords) c = r.get<std::int32_t>();
    rec.X1 = coords[0];  rec.Y1 = coords[1];  rec.Z1 = coords[2];
    rec.X2 = coords[3];  rec.Y2 = coords[4];  rec.Z2 = coords[5];
    rec.X3 = coords[6];  rec.Y3 = coords[7];  rec.Z3 = coords[8];
    rec.X4 = coords[9];  rec.Y4 = coords[10]; rec.Z4 = coords[11];
    rec.X5 = coords[12]; rec.Y5 = coords[13]; rec.Z5 = coords[14];
    rec.X6 = coords[15]; rec.Y6 = coords[16]; rec.Z6 = coords[17];
    rec.X7 = coords[18]; rec.Y7 = coords[19]; rec.Z7 = coords[20];
    rec.X8 = coords[21]; rec.Y8 = coords[22]; rec.Z8 = coords[23];
    return rec;
}

std::int64_t PJ2000RecordIndex(double jd, double baseJD, std::int64_t recordCount) {
    if (recordCount <= 0) return -1;
    // 10.3 days after baseJD gives 41.2, so record 41. Floor, unlike truncation, turns -0.4 into
    // -1, which is then rejected instead of becoming record 0.
    const double pos = std::floor((jd - baseJD) * kPJ2000RecordsPerDay);
    // Compare as doubles first: a far-off date must not overflow the integer.
    if (!std::isfinite(pos) || pos < 0 || pos >= static_cast<double>(recordCount)) return -1;
    return static_cast<std::int64_t>(pos);
}

}  // namespace vxl
