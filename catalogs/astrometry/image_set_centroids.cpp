/*
 * Gives the image sets a plain function that measures one star through TAstrometry::GetCentroid
 * and copies position and instrumental magnitude out of CentroidData.
 */
#include "catalogs/astrometry/image_set_centroids.h"

#include "catalogs/astrometry/astrometry.h"
#include "images/imagesets/image_data.h"

namespace vxl {

namespace {

bool MeasureImageSetStar(TAstrometry* AComponent, TCCDImage* ACCDImage, std::int32_t X, std::int32_t Y,
                         TStarCentroid& Result)
{
    // Result keeps its former values when no centroid is found.
    if (!AComponent->GetCentroid(X, Y, ACCDImage, false, TApertureMode::amTarget)) return false;
    Result.X = AComponent->CentroidData.XCentroid;
    Result.Y = AComponent->CentroidData.YCentroid;
    Result.InstMag = AComponent->CentroidData.ObjectInstMag;
    return true;
}

}  // namespace

void InstallImageSetCentroids() { SetImageSetCentroidRoutine(&MeasureImageSetStar); }

}  // namespace vxl
