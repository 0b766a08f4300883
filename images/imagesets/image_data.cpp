/*
 * Stores the star records of each image and the images of a set, and prepares both for alignment.
 * Access by index is forgiving: an index outside the image list yields a null pointer or no
 * change, so callers test the result instead of catching an error. Both sorts compare rounded keys
 * and are stable, so near-equal entries keep their order. The centroid routine is one pointer
 * shared by all sets, null until installed, and alignment fetches it each time it re-measures an
 * image.
 */
#include "images/imagesets/image_data.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vxl {

namespace {

template <class T>
bool ValidIndex(const std::vector<T>& list, std::int32_t Idx)
{
    return Idx >= 0 && static_cast<std::size_t>(Idx) < list.size();
}

// A sort key: Value scaled and rounded to a whole number, so that values
// closer than half a unit of the scale compare equal. A value that is not a
// number sorts last.
double SortKey(double Value, double Scale)
{
    // Rounding keeps equality transitive, which a plain tolerance test would not. At scale 1000,
    // 12.3456 and 12.3461 both become 12346 and tie, while 12.3454 becomes 12345 and sorts ahead.
    const double key = std::nearbyint(Value * Scale);
    // NaN compares false with everything, which would break the strict ordering std::stable_sort
    // requires.
    return std::isnan(key) ? std::numeric_limits<double>::infinity() : key;
}

TImageSetCentroidRoutine gCentroidRoutine = nullptr;

}  // namespace

// ----------------------------------------------------------------- TImageData

TImageData::~TImageData() { ClearCompStars(); }

void TImageData::AddConstellationStar(const TConstellationStar& AStar) { ConstellationList.StarList.push_back(AStar); }

void TImageData::AddDataStar(const TDataStar& AStar) { DataStarList.StarList.push_back(AStar); }

void TImageData::AddCompStar(const TCompStar& AStar) { FCompStars.StarList.push_back(AStar); }

bool TImageData::GetConstellationStar(std::int32_t Idx, TConstellationStar& Star) const
{
    return ConstellationList.GetStar(Idx, Star);
}

bool TImageData::GetDataStars(std::int32_t Idx, TDataStar& Star) const { return DataStarList.GetStar(Idx, Star); }

bool TImageData::GetCompStar(std::int32_t Idx, TCompStar& Star) const { return FCompStars.GetStar(Idx, Star); }

void TImageData::SetConstellationStar(std::int32_t Idx, const TConstellationStar& Value)
{
    ConstellationList.SetStar(Idx, Value);
}

void TImageData::SetDataStars(std::int32_t Idx, const TDataStar& Value) { DataStarList.SetStar(Idx, Value); }

void TImageData::SetCompStar(std::int32_t Idx, const TCompStar& Value) { FCompStars.SetStar(Idx, Value); }

// Empties the list and its count together so that they agree. CompStarSum keeps its old value
// until a caller sets it.
void TImageData::ClearCompStars()
{
    FCompStars.StarList.clear();
    CompStarCount = 0;
}

void TImageData::SetAsImage1()
{
    // Copies the positions as they are now, so any re-measuring has to come first; later changes
    // to the current position do not carry over.
    for (TConstellationStar& star : ConstellationList.StarList) {
        star.Image1X = star.CurrentImageX;
        star.Image1Y = star.CurrentImageY;
        star.ImageName = ImageName;
        star.ImageDateTime = ImageDateTime;
    }
    const S255 name(ImageName);  // cut to the record's 255 characters
    for (TDataStar& star : DataStarList.StarList) {
        star.Image1X = star.CurrentImageX;
        star.Image1Y = star.CurrentImageY;
        star.ImageName = name;
        star.ImageDateTime = ImageDateTime;
    }
}

void TImageData::SortConstellationStarsByMag()
{
    std::stable_sort(ConstellationList.StarList.begin(), ConstellationList.StarList.end(),
                     [](const TConstellationStar& a, const TConstellationStar& b) {
                         return SortKey(a.InstMag, 1000) < SortKey(b.InstMag, 1000);
                     });
}

// ------------------------------------------------------- the centroid routine

void SetImageSetCentroidRoutine(TImageSetCentroidRoutine Routine) { gCentroidRoutine = Routine; }

TImageSetCentroidRoutine ImageSetCentroidRoutine() { return gCentroidRoutine; }

// ------------------------------------------------------------- TImageDataList

void TImageDataList::AddImage(std::unique_ptr<TImageData> AImg)
{
    // A null image is dropped here because the sort and the alignment dereference entries without
    // a test.
    if (AImg) Images.push_back(std::move(AImg));
}

TImageData* TImageDataList::GetImageData(std::int32_t Idx) const
{
    // The pointer is borrowed and dangles once the image is replaced, erased or cleared.
    return ValidIndex(Images, Idx) ? Images[static_cast<std::size_t>(Idx)].get() : nullptr;
}

void TImageDataList::SetImageData(std::int32_t Idx, std::unique_ptr<TImageData> Value)
{
    if (ValidIndex(Images, Idx) && Value) Images[static_cast<std::size_t>(Idx)] = std::move(Value);
}

void TImageDataList::Clear() { Images.clear(); }

void TImageDataList::SortImagesByDate()
{
    // Sorting can change which image stands first, and MatchToImage1 takes the first as its
    // reference, so sort before aligning.
    std::stable_sort(Images.begin(), Images.end(),
                     [](const std::unique_ptr<TImageData>& a, const std::unique_ptr<TImageData>& b) {
                         return SortKey(a->ImageDateTime, 1000000) < SortKey(b->ImageDateTime, 1000000);
                     });
}

}  // namespace vxl
