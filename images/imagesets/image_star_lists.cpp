#include "images/imagesets/image_star_lists.h"

#include "foundation/astro_naming.h"

namespace vxl {

namespace {

template <class T>
bool ValidIndex(const std::vector<T>& list, std::int32_t Idx)
{
    return Idx >= 0 && static_cast<std::size_t>(Idx) < list.size();
}

}  // namespace

bool TConstellationStarList::GetStar(std::int32_t Idx, TConstellationStar& Star) const
{
    if (!ValidIndex(StarList, Idx)) return false;
    Star = StarList[static_cast<std::size_t>(Idx)];
    return true;
}

void TConstellationStarList::SetStar(std::int32_t Idx, const TConstellationStar& Value)
{
    if (ValidIndex(StarList, Idx)) StarList[static_cast<std::size_t>(Idx)] = Value;
}

void TConstellationStarList::BuildConstellation()
{
    constexpr double kDegreesPerRadian = 57.29577951308232;
    const std::size_t n = StarList.size();
    for (std::size_t i = 0; i < n; ++i) {
        TConstellationStar& star = StarList[i];
        const TConstellationStar& neighbour = StarList[i == 0 ? n - 1 : i - 1];
        star.DeltaNextX = neighbour.CurrentImageX - star.CurrentImageX;
        star.DeltaNextY = neighbour.CurrentImageY - star.CurrentImageY;
        // Image Y grows downwards; the direction is taken with Y upwards.
        star.AngleNextPoint = ArcTan2Full(-star.DeltaNextY, star.DeltaNextX) * kDegreesPerRadian;
    }
}

bool TDataStarList::GetStar(std::int32_t Idx, TDataStar& Star) const
{
    if (!ValidIndex(StarList, Idx)) return false;
    Star = StarList[static_cast<std::size_t>(Idx)];
    return true;
}

void TDataStarList::SetStar(std::int32_t Idx, const TDataStar& Value)
{
    if (ValidIndex(StarList, Idx)) StarList[static_cast<std::size_t>(Idx)] = Value;
}

}  // namespace vxl
