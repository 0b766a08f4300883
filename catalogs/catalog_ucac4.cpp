/*
 * Builds the path of a zone file under the source directory, and fills the reader's place in the
 * chart without adding objects.
 */
#include "catalogs/catalog_ucac4.h"

#include "platform/rtl/paths.h"

namespace vxl {

void TCatalogUCAC4::GetData(TChartList&, double, double, double, double, double, double, std::int32_t,
                            std::int32_t, std::int32_t, double, double) {}

std::string TCatalogUCAC4::GetZonePath(const std::string& S) const {
    // The empty test must stay first, because S[0] is read next.
    if (S.empty() || (S[0] != 'z' && S[0] != 'Z')) return {};
    const std::string path = rtl::IncludeTrailingPathDelimiter(SourceDirectory()) + "U4B/" + S;
    return rtl::FileExistsAnyCase(path) ? rtl::ResolvePathCase(path) : std::string();
}

}  // namespace vxl
