#pragma once
// The planetary position file "PJ2000.DAT": fixed 104-byte records without a
// header, one every quarter day, each holding the Julian date and the
// heliocentric J2000 equatorial positions of the eight major planets in units
// of 1e-7 AU (layout in foundation/types_records.h).
//
// The reader keeps the file open and reads it in blocks of records
// (kPJ2000BlockRecords at a time, in the direction the dates go), so that
// walking the file record by record costs one read per block. A block is
// read again only when a record outside it is asked for; Close drops it. The name is looked up whatever its case, so
// "pj2000.dat" finds "PJ2000.DAT".
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "astro/solarsystem/solar_types.h"
#include "foundation/types_records.h"

namespace vxl {

// Number of bodies in a record: Mercury, Venus, the Earth-Moon barycentre,
// Mars, Jupiter, Saturn, Uranus, Neptune.
inline constexpr int PJ2000Bodies = 8;
// A stored coordinate divided by this gives AU.
inline constexpr double PJ2000UnitsPerAU = 1e7;

using TPlanetPositions = std::array<TRectangular, PJ2000Bodies>;

// Records read from the file at a time.
inline constexpr std::int64_t kPJ2000BlockRecords = 512;

class TPlanetaryFile {
public:
    TPlanetaryFile() = default;
    ~TPlanetaryFile();
    TPlanetaryFile(const TPlanetaryFile&) = delete;
    TPlanetaryFile& operator=(const TPlanetaryFile&) = delete;

    // Opens the file read-only (the name resolved whatever its case) and
    // reads record 0. False, with LastError set, when the file cannot be
    // opened, holds no whole record, or its first date is not a finite date
    // on the quarter-day grid within 1e9 days of JD 0. A file already open is
    // closed first.
    bool Open(const std::string& fileName);
    void Close();
    bool IsOpen() const { return FFd >= 0; }

    // The path actually opened (after case resolution).
    const std::string& FileName() const { return FFileName; }
    // Whole records in the file; a partial record at the end does not count.
    std::int64_t RecordCount() const { return FRecordCount; }
    // Date of record 0.
    double BaseJD() const { return FBaseJD; }
    // Date of the last whole record.
    double LastJD() const { return FBaseJD + double(FRecordCount - 1) / kPJ2000RecordsPerDay; }

    // Index of the record dated jd: Floor((jd - BaseJD) x 4); -1 outside the file.
    std::int64_t IndexOf(double jd) const;

    // Reads record index. False, with LastError set, for an index outside the
    // file, a read error, or a record whose date is not the one its place in
    // the file implies (a damaged file).
    bool ReadRecord(std::int64_t index, TPJ2000& rec);

    const std::string& LastError() const { return FLastError; }

    // The positions of a record in AU.
    static TPlanetPositions PlanetPositions(const TPJ2000& rec);

private:
    int FFd = -1;
    std::string FFileName;
    std::int64_t FRecordCount = 0;
    double FBaseJD = 0;
    std::string FLastError;
    // The block read last: records FBlockFirst .. FBlockFirst + FBlockCount - 1.
    std::vector<std::uint8_t> FBlock;
    std::int64_t FBlockFirst = 0;
    std::int64_t FBlockCount = 0;
    bool readBlock(std::int64_t index);
};

}  // namespace vxl
