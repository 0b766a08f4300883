/*
 * Gives each pattern star the vector and angle to its neighbour, worked out from the current image
 * positions, so a moved or reordered star needs another run.
 */
#include "images/imagesets/image_star_lists.h"

#include "foundation/astro_naming.h"

namespace vxl {

void TConstellationStarList::BuildConstellation()
{
    constexpr double kDegreesPerRadian = 57.29577951308232;
    const std::size_t n = StarList.size();
    for (std::size_t i = 0; i < n; ++i) {
        TConstellationStar& star = StarList[i];
        // A list of one star makes it its own neighbour, with a zero vector.
        const TConstellationStar& neighbour = StarList[i == 0 ? n - 1 : i - 1];
        star.DeltaNextX = neighbour.CurrentImageX - star.CurrentImageX;
        star.DeltaNextY = neighbour.CurrentImageY - star.CurrentImageY;
        // Image Y grows downwards; the direction is taken with Y upwards.
        star.AngleNextPoint = ArcTan2Full(-star.DeltaNextY, star.DeltaNextX) * kDegreesPerRadian;
    }
}

}  // namespace vxl
