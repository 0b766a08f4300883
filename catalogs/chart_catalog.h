#pragma once
// TChartCatalog: the base of every star-catalog reader of the chart builder.
//
// One object per catalog holds that catalog's chart settings (magnitude
// limits and bands, source folder, use flag, priority, drawing colour) and
// offers the two steps all readers share: CheckData projects one catalog
// object onto the chart and keeps it when it lands on the chart and within
// the magnitude limits; AppendToChartList adds a copy to the chart list.
// Reading a catalog is the virtual GetData, which each file-based reader
// overrides; the base raises EAbstractError.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/types_chart.h"
#include "foundation/types_enums.h"
#include "platform/rtl/exceptions.h"

namespace vxl {

// A virtual operation called on a class that does not provide it.
class EAbstractError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// The chart's object list: each entry a separately allocated copy of one
// chart object, freed with the list.
using TChartList = std::vector<std::unique_ptr<TChartObj>>;

// What the chart star limit (ChartStarLimitOn, ChartStarLimitMag,
// ChartStarLimitMax, ChartStarCount) makes of one object a reader is about to
// hand to CheckData: hand it on, drop it, or drop it and leave the current
// area (tile, query) because the limit's count is exhausted. Each object
// handed on is counted, kept by CheckData or not.
enum class TStarLimitVerdict : std::uint8_t { slPass, slDrop, slEndArea };
TStarLimitVerdict ApplyChartStarLimit(const TChartObj& CO);

// The colour index of a chart object's extended magnitudes chosen by band;
// 0 for the bands the catalogs do not give (cibNone, cibPGR, cibPRI, cibPIZ).
double ColorIndexOfBand(const TCatalogMagsF& Mags, TCIBand Band);

// The twelve values of a chart window as GetData receives them.
struct TChartWindowArgs {
    double RACenter = 0, DCCenter = 0, RAMin = 0, RAMax = 0, DCMin = 0, DCMax = 0;
    std::int32_t MaxVal = 0, XCenter = 0, YCenter = 0;
    double Scale = 0, Up = 0;
};

class TChartCatalog {
public:
    // BrightestMag -10, FaintestMag 100, MagBand mbV, DrawingColor white,
    // ShowLabels and Used true, Priority 0; everything else zero, empty or
    // false (catalog tcVXLSC3, DefMagBand mbB, DefCIBand cibNone).
    TChartCatalog();
    virtual ~TChartCatalog() = default;
    TChartCatalog(const TChartCatalog&) = delete;
    TChartCatalog& operator=(const TChartCatalog&) = delete;

    // Copies the settings of Source: catalog, Priority, both magnitude
    // limits, DefCIBand, DefMagBand, DegreesPerSide, DrawingColor,
    // LimitChart, PixelsPerSide, ShowLabels, SourceDirectory,
    // SourceDirectoryOK and Used. MagBand takes Source's DefMagBand (not its
    // MagBand). The events stay as they are.
    void Assign(const TChartCatalog& Source);

    // Adds a copy of CO at the end of AList.
    void AppendToChartList(TChartList& AList, const TChartObj& CO) const;

    // Projects CO onto the chart and appends a copy carrying its chart X and
    // Y to AList when both lie within -MaxVal*sqrt(2)/4 .. MaxVal +
    // MaxVal*sqrt(2)/4 (cut toward zero, bounds included) and BrightestMag
    // <= magnitude < FaintestMag. Charts centred up to 85 degrees from the
    // equator use the conformal conic projection (scale in pixels per degree,
    // Up half the chart's height in degrees); up to 89.9 degrees the same
    // with Up reduced so that the chart stays below the pole; beyond that the
    // polar projection. DCMin and DCMax are not used here. The caller's
    // record is not changed.
    void CheckData(TChartList& AList, double RACenter, double DCCenter, double RAMin, double RAMax,
                   double DCMin, double DCMax, std::int32_t MaxVal, std::int32_t XCenter,
                   std::int32_t YCenter, double scale, double Up, const TChartObj& CO) const;

    // The catalogs whose readers start without the defaults above: limits
    // 0 and 0 (which admit nothing), colour 0, ShowLabels and Used false,
    // until their owner sets them.
    struct TWithoutDefaults {};
    explicit TChartCatalog(TWithoutDefaults);

    // Reads the catalog's objects of one chart window into AList (passing
    // each to CheckData with these arguments unchanged). RAMin > RAMax means
    // the window spans 0 h. The base raises EAbstractError.
    virtual void GetData(TChartList& AList, double RACenter, double DCCenter, double RAMin, double RAMax,
                         double DCMin, double DCMax, std::int32_t MaxVal, std::int32_t XCenter,
                         std::int32_t YCenter, double Scale, double Up);

    // --- settings, read and written as they are
    TCatalogs Catalog() const { return FCatalog; }
    void SetCatalog(TCatalogs v) { FCatalog = v; }
    std::int32_t BrightestMag() const { return FBrightestMag; }
    void SetBrightestMag(std::int32_t v) { FBrightestMag = v; }
    TCIBand DefCIBand() const { return FDefCIBand; }
    void SetDefCIBand(TCIBand v) { FDefCIBand = v; }
    TMagBand DefMagBand() const { return FDefMagBand; }
    void SetDefMagBand(TMagBand v) { FDefMagBand = v; }
    double DegreesPerSide() const { return FDegreesPerSide; }
    void SetDegreesPerSide(double v) { FDegreesPerSide = v; }
    std::uint32_t DrawingColor() const { return FDrawingColor; }
    void SetDrawingColor(std::uint32_t v) { FDrawingColor = v; }
    std::int32_t FaintestMag() const { return FFaintestMag; }
    void SetFaintestMag(std::int32_t v) { FFaintestMag = v; }
    bool LimitChart() const { return FLimitChart; }
    void SetLimitChart(bool v) { FLimitChart = v; }
    TMagBand MagBand() const { return FMagBand; }
    void SetMagBand(TMagBand v) { FMagBand = v; }
    std::int32_t PixelsPerSide() const { return FPixelsPerSide; }
    void SetPixelsPerSide(std::int32_t v) { FPixelsPerSide = v; }
    std::int32_t Priority() const { return FPriority; }
    void SetPriority(std::int32_t v) { FPriority = v; }
    bool ShowLabels() const { return FShowLabels; }
    void SetShowLabels(bool v) { FShowLabels = v; }
    const std::string& SourceDirectory() const { return FSourceDir; }
    void SetSourceDirectory(std::string v) { FSourceDir = std::move(v); }
    bool SourceDirectoryOK() const { return FSourceDirOK; }
    void SetSourceDirectoryOK(bool v) { FSourceDirOK = v; }
    bool Used() const { return FUsed; }
    void SetUsed(bool v) { FUsed = v; }

    // --- events (progress 0..100 and status lines of a reader)
    const TOnProgressEvent& OnCatalogProgress() const { return FOnProgress; }
    void SetOnCatalogProgress(TOnProgressEvent v) { FOnProgress = std::move(v); }
    const TOnStatusEvent& OnCatalogStatus() const { return FOnStatus; }
    void SetOnCatalogStatus(TOnStatusEvent v) { FOnStatus = std::move(v); }

protected:
    // Passes CO through the chart star limit to CheckData with the window's
    // values; false when the limit ends the current area, tile or query.
    bool HandOn(TChartList& AList, const TChartWindowArgs& W, const TChartObj& CO) const;

private:
    std::int32_t FBrightestMag = -10;
    TCatalogs FCatalog = TCatalogs::tcVXLSC3;
    TCIBand FDefCIBand = TCIBand::cibNone;
    TMagBand FDefMagBand = TMagBand::mbB;
    double FDegreesPerSide = 0;
    std::uint32_t FDrawingColor = 0xFFFFFF;
    std::int32_t FFaintestMag = 100;
    bool FLimitChart = false;
    TMagBand FMagBand = TMagBand::mbV;
    std::int32_t FPixelsPerSide = 0;
    std::int32_t FPriority = 0;
    bool FShowLabels = true;
    std::string FSourceDir;
    bool FSourceDirOK = false;
    bool FUsed = true;
    TOnProgressEvent FOnProgress;
    TOnStatusEvent FOnStatus;
};

}  // namespace vxl
