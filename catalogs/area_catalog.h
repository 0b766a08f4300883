#pragma once
// TAreaCatalog: the common reader of the area-indexed binary star catalogs
// (VXLSC3, CMC15, APASS).
//
// The sky is cut into 72 declination zones and 144 right-ascension bins of
// 2.5 degrees; area = zone * 144 + bin + 1 (1 .. 10368), zone 0 at the north
// pole. Each catalog is a pair of files in SourceDirectory: a data file of
// fixed-size little-endian star records grouped by area, and an index file of
// one 10-byte entry per area (a 16-bit word not used, the zero-based number of
// the area's first record as an unsigned 32-bit value, the record count as a
// signed 32-bit value).
//
// GetData lists the areas of the window in AreasArray, reads each area's
// records and hands every record the catalog converts (ConvertRecord) through
// the chart star limit to CheckData. What a damaged file holds is never
// trusted: an index entry that is missing or cut short reads as an empty area,
// a record count is limited to the whole records the data file holds from the
// first record on, a read that comes back short ends the area, and a record
// whose position is off the sky is skipped. No area is read twice in one
// call.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "catalogs/chart_catalog.h"

namespace vxl {

inline constexpr int kAreaZones = 72;
inline constexpr int kAreaBins = 144;
inline constexpr int kAreaCount = kAreaZones * kAreaBins;  // 10368
inline constexpr std::size_t kAreaIndexEntrySize = 10;

// Zone (0 .. 71) of a declination and bin (0 .. 143) of a right ascension,
// clamped to the grid: Dec -90 is zone 71 and RA 360 bin 143.
int AreaZoneOf(double Dec);
int AreaBinOf(double RA);

// True when a catalog position lies on the sky: 0 <= RA < 360 and
// -90 <= Dec <= 90 (degrees; a value that is not a number is not). A damaged
// record gives positions such as RA 4000 or Dec -400, which the projections
// would fold back onto some chart.
bool PositionOnSky(double RA, double Dec);

// True when a window's right ascensions take the whole circle: the window
// reaches a pole, RAMin = RAMax, a bound is not a number, or HalfWidth / cos
// of the pole-ward edge is at least 180 degrees.
bool WindowSpansAllRA(double RAMin, double RAMax, double DCMin, double DCMax, double HalfWidth);

// The areas that cover a chart window, each once: for the zones from the
// window's northern to its southern edge, the bins from RAMin to RAMax (across
// 0 h when RAMin > RAMax: bins 0 .. bin of RAMax first, then bin of RAMin ..
// 143), or every bin when the window spans all right ascensions. A
// declination bound that is not a number gives no area.
std::vector<std::uint16_t> AreasOfWindow(double RAMin, double RAMax, double DCMin, double DCMax,
                                         double HalfWidth);

class TAreaCatalog : public TChartCatalog {
public:
    // When set, a missing catalog file ends GetData at once without a prompt.
    bool NoReportErrors() const { return FNoReportErrors; }
    void SetNoReportErrors(bool v) { FNoReportErrors = v; }

    // The areas read by the last GetData, in reading order.
    const std::vector<std::uint16_t>& AreasArray() const { return FAreasArray; }

    // When not 0, GetData reads this one area only, whatever the window.
    std::uint16_t OneArea = 0;

    // Waits for both files (prompting unless NoReportErrors), lists the areas
    // and reads them, raising OnCatalogProgress after each area. A file that
    // exists but cannot be opened raises rtl::EInOutError.
    void GetData(TChartList& AList, double RACenter, double DCCenter, double RAMin, double RAMax,
                 double DCMin, double DCMax, std::int32_t MaxVal, std::int32_t XCenter, std::int32_t YCenter,
                 double Scale, double Up) override;

    // The chart object of one data record (RecordSize() bytes) under the
    // reader's current settings; false when the record is skipped (band not
    // given, missing magnitude, outside BrightestMag .. FaintestMag, a position
    // off the sky).
    bool ConvertRecord(std::span<const std::uint8_t> Rec, TChartObj& CO) const {
        return ConvertRecord(Rec, CO, true);
    }

    std::size_t RecordSize() const { return FLayout.RecordSize; }
    // The data and index file names as the catalog spells them.
    const std::string& DataFileName() const { return FLayout.DataFile; }
    const std::string& IndexFileName() const { return FLayout.IndexFile; }

protected:
    enum class TPromptBox : std::uint8_t { pbWarning, pbError };
    struct TLayout {
        std::string DataFile;
        std::string IndexFile;
        std::size_t RecordSize = 0;
        std::string PromptText;  // followed by the folder, '\r' and "Click OK when ready"
        TPromptBox PromptBox = TPromptBox::pbWarning;
        bool FinalProgressZero = true;  // progress 0 after the last area
    };
    explicit TAreaCatalog(TLayout Layout);

    // The conversion; unless Full only what CheckData reads (catalog,
    // priority, bands, magnitude, position), so that the names and the
    // extended magnitudes are made only for the objects it keeps.
    virtual bool ConvertRecord(std::span<const std::uint8_t> Rec, TChartObj& CO, bool Full) const = 0;

    // The chart magnitude word of DefMagBand among the seven bands a record
    // gives; false for a band the catalog does not give.
    struct TBandWords {
        std::int16_t B, V, R, I, SG, SR, SI;
    };
    static bool PickBand(TMagBand Band, const TBandWords& W, std::int16_t& Word);
public:
    // The digits HHMMSSss of the RA word (degrees * PerDegree) and the sign
    // and digits DDMMSSs of the Dec word: the texts of DegreesToHMSText and
    // DegreesToDMSText (no separator, 2 and 1 decimals) of word / PerDegree,
    // made from the integer words directly.
    static std::string RAName(std::uint32_t Word, std::uint32_t PerDegree);
    static std::string DecName(std::int32_t Word, std::uint32_t PerDegree);

protected:

private:
    // True when both files exist; the paths are then those found on disk.
    bool WaitForFiles(std::string& dataPath, std::string& indexPath) const;
    void FillAreasArray(double RACenter, double DCCenter, double RAMax, double RAMin, double DCMax, double DCMin,
                        double HalfWidth);

    TLayout FLayout;
    bool FNoReportErrors = false;
    std::vector<std::uint16_t> FAreasArray;
    std::vector<std::uint8_t> FBuffer;  // records being read, kept for the next call
};

}  // namespace vxl
