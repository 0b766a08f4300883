#pragma once
// TCatalogUCAC4: the place of the UCAC4 catalog among the chart readers. Only
// the zone-path lookup exists; reading the published zone files is not part
// of this program, so GetData appends nothing and never fails.
#include <string>

#include "catalogs/chart_catalog.h"

namespace vxl {

class TCatalogUCAC4 : public TChartCatalog {
public:
    bool NoReportErrors() const { return FNoReportErrors; }
    void SetNoReportErrors(bool v) { FNoReportErrors = v; }

    // Appends nothing.
    void GetData(TChartList& AList, double RACenter, double DCCenter, double RAMin, double RAMax, double DCMin,
                 double DCMax, std::int32_t MaxVal, std::int32_t XCenter, std::int32_t YCenter, double Scale,
                 double Up) override;

    // The path of a zone file: for a name beginning with "z" or "Z",
    // SourceDirectory (with a '/' added when missing), "U4B/" and the name,
    // when that file exists (found without regard to case); else "".
    std::string GetZonePath(const std::string& S) const;

private:
    bool FNoReportErrors = false;
};

}  // namespace vxl
