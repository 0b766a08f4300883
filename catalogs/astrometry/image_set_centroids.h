#pragma once
// The centroid the image sets re-measure their stars with (see
// images/imagesets/image_data.h): TAstrometry::GetCentroid at one pixel
// with the target aperture and without a catalog magnitude.
namespace vxl {

// Hands the routine to the image sets; every TAstrometry does it when it
// is created.
void InstallImageSetCentroids();

}  // namespace vxl
