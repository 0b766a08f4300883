#pragma once
// TCatalogATLAS2: the reader of the ATLAS2 reference catalog, stored as tiles
// of one degree by one degree under SourceDirectory:
// "<first column of the 15-degree band, 000>/<column 000><row +00;-00>.rc2",
// e.g. "120/123-45.rc2" (column 123 holds RA 123..124, row -45 Dec -45..-44).
// Folder and file names are found on disk without regard to case.
//
// A tile is a sequence of 47-byte little-endian records without header: a
// 32-bit identifier, a name (length byte and 6 characters), RA * 1e8 (double),
// RA motion (16-bit, 1/360000000 degree a year), Dec * 1e8 (double), Dec
// motion, then SG, SR, SI, SZ, B, V, R, I * 1000 (16-bit). A trailing partial
// record is ignored. Each star is moved by its proper motion from the
// catalog epoch (2015 July 2.5) to the clock's present, the RA motion added
// to RA as it is (without cos Dec); a star carried over a pole comes down on
// its far side. A record whose catalog position is off the sky (RA outside
// 0 .. 360, Dec outside -90 .. 90) is skipped.
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "catalogs/chart_catalog.h"
#include "platform/rtl/date_time.h"

namespace vxl {

inline constexpr std::size_t kATLAS2RecordSize = 47;

class TCatalogATLAS2 : public TChartCatalog {
public:
    TCatalogATLAS2();

    bool NoReportErrors() const { return FNoReportErrors; }
    void SetNoReportErrors(bool v) { FNoReportErrors = v; }
    // Full paths of the tiles of the last GetData's window, in reading order.
    const std::vector<std::string>& AreasList() const { return FAreasList; }
    // Not used by this reader.
    std::uint16_t OneArea = 0;
    // The local date and time proper motion is counted to (rtl::Now unless
    // replaced).
    std::function<rtl::TDateTime()> Clock;

    // Lists the existing tiles of the window and reads each whole, raising
    // OnCatalogProgress before each tile and 0 after the last. A listed tile
    // that has gone is prompted for ("Cannot find: " and its path; OK tests
    // again); after Abort, or with NoReportErrors, it is skipped.
    void GetData(TChartList& AList, double RACenter, double DCCenter, double RAMin, double RAMax,
                 double DCMin, double DCMax, std::int32_t MaxVal, std::int32_t XCenter, std::int32_t YCenter,
                 double Scale, double Up) override;

    // The chart object of one 47-byte record, YearsSinceEpoch years after
    // the catalog epoch; false when the record is skipped (outside
    // BrightestMag .. FaintestMag, or a catalog position off the sky or not
    // a number).
    bool ConvertRecord(std::span<const std::uint8_t> Rec, double YearsSinceEpoch, TChartObj& CO) const;
    // Years from the catalog epoch to the clock's present.
    double YearsSinceEpoch() const;
    // The tile's path relative to the catalog folder ("000/007+00.rc2").
    static std::string TilePath(int Column, int Row);

private:
    void FillAreasList(double RACenter, double DCCenter, double RAMax, double RAMin, double DCMax, double DCMin,
                       double HalfWidth);
    // The tile's full path when it exists under SourceDirectory (found
    // without regard to case), else "". The folders are listed once per
    // FillAreasList.
    std::string GetTilePath(double Column, double Row);
    bool WaitForTile(const std::string& path) const;

    bool FNoReportErrors = false;
    std::vector<std::string> FAreasList;
    // Folder listings of the current FillAreasList: band folder (lower case)
    // to its path and its files (lower case to name).
    struct TBandFolder {
        std::string Path;
        std::map<std::string, std::string> Files;
    };
    std::map<std::string, TBandFolder> FListing;
    std::vector<std::uint8_t> FBuffer;  // records being read, kept for the next call
    std::string FListedRoot;
};

}  // namespace vxl
