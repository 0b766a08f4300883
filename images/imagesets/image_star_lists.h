#pragma once
// The two star lists every image of an image set carries: its pattern stars
// (the brightest stars, which align the image on the first image of the
// set) and its measured stars (every usable star, which the searches
// examine). Both hold their records by value.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/types_records.h"

namespace vxl {

// One pattern star. The variables file stores it as a 92-byte record with
// the name in a separate text table; in memory it is an ordinary value.
struct TConstellationStar {
    // Direction in degrees, 0 <= angle < 360, of the vector to the
    // neighbouring pattern star, with the Y axis turned upwards.
    double AngleNextPoint = 0;
    double CurrentImageX = 0;
    double CurrentImageY = 0;
    // The vector to the neighbouring pattern star, pixels.
    double DeltaNextX = 0;
    double DeltaNextY = 0;
    // Position in the frame of the set's first image.
    double Image1X = 0;
    double Image1Y = 0;
    double ImageDateTime = 0;
    std::string ImageName;
    std::int32_t Flag = 0;
    double DiffMag = 0;
    double InstMag = 0;

    friend bool operator==(const TConstellationStar&, const TConstellationStar&) = default;
};

// A list of star records held by value, read and written by 0-based index.
template <class TStar>
class TStarRecordList {
public:
    std::vector<TStar> StarList;

    std::int32_t Count() const { return static_cast<std::int32_t>(StarList.size()); }
    // Copies the star at Idx into Star; false (Star untouched) for an index
    // outside the list.
    bool GetStar(std::int32_t Idx, TStar& Star) const
    {
        if (!Valid(Idx)) return false;
        Star = StarList[static_cast<std::size_t>(Idx)];
        return true;
    }
    // Replaces the star at Idx; nothing for an index outside the list.
    void SetStar(std::int32_t Idx, const TStar& Value)
    {
        if (Valid(Idx)) StarList[static_cast<std::size_t>(Idx)] = Value;
    }

private:
    bool Valid(std::int32_t Idx) const { return Idx >= 0 && static_cast<std::size_t>(Idx) < StarList.size(); }
};

class TConstellationStarList : public TStarRecordList<TConstellationStar> {
public:
    // Sets every star's vector and direction to its neighbour: the star
    // before it in the list, for the first star the last one.
    void BuildConstellation();
};

class TDataStarList : public TStarRecordList<TDataStar> {};

}  // namespace vxl
