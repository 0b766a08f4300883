#pragma once
// Image data sets: the star content of a series of images of one field,
// one TImageData per image (time, size, target, pattern stars, measured
// stars and the comparison stars found in it) gathered in a TImageDataList.
//
// The batch extraction fills a set (images/extraction); the alignment and
// differential magnitudes (alignment.cpp), the moving-object search
// (moving_objects.cpp) and the variable-star search (variables.cpp) work on
// it; the variables file stores it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/types_records.h"
#include "images/imagesets/image_star_lists.h"

namespace vxl {

namespace ui {
class TControl;
class TProgressBar;
}  // namespace ui

class TAstrometry;
class TCCDImage;
class TMovingObjectList;
class TVariableList;

// Alignment and comparison-star tolerances.
// A measured star lies on a comparison position when both coordinate
// differences are below this (strictly), pixels.
inline constexpr double CompMatchTol = 2.0;
// Largest difference between the magnitude differences of two matched pairs.
inline constexpr double MagMatchTol = 0.5;
// Largest difference between the X (and the Y) components of two matched
// pair vectors, pixels; also the distance at which two stars of a set stand
// at the same place.
inline constexpr double XYMatchTol = 2.0;
// Largest difference between the directions of two matched pair vectors,
// degrees.
inline constexpr double AngleMatchTol = 2.0;
// Largest standard deviation of the per-match offsets of an accepted
// alignment, pixels.
inline constexpr double MaxOffsetSD = 4.0;
// Fewest matched pairs of an accepted alignment.
inline constexpr std::int32_t MinPatternMatches = 5;

class TImageData {
public:
    TImageData() = default;
    ~TImageData();
    TImageData(const TImageData&) = delete;
    TImageData& operator=(const TImageData&) = delete;

    std::string ImageName;      // file name of the image
    std::string ImageObjName;   // name of the target object
    double ImageDateTime = 0;   // the searches use only its order and differences
    double ImageExposure = 0;
    std::int32_t ImageWidth = 0;
    std::int32_t ImageHeight = 0;
    double ImageRA = 0;
    double ImageDC = 0;
    TConstellationStarList ConstellationList;  // pattern stars
    TDataStarList DataStarList;                // measured stars
    // Average instrumental magnitude of the comparison stars found in this
    // image (a sum while they are gathered).
    double CompStarSum = 0;
    // Number of comparison stars found.
    std::int32_t CompStarCount = 0;
    // A magnitude relation; 0 from the batch, not used by the searches.
    double MIRSlope = 0;
    double MIRIntercept = 0;
    double MIRCorrelation = 0;

    void AddConstellationStar(const TConstellationStar& AStar);
    void AddDataStar(const TDataStar& AStar);
    // Appends a comparison star (reading a stored set); CompStarCount is
    // left to the caller.
    void AddCompStar(const TCompStar& AStar);
    std::int32_t CompStarListCount() const { return FCompStars.Count(); }

    // Copy of the record at the 0-based Idx; false, and the result left as
    // it was, for an index outside the list.
    bool GetConstellationStar(std::int32_t Idx, TConstellationStar& Star) const;
    bool GetDataStars(std::int32_t Idx, TDataStar& Star) const;
    bool GetCompStar(std::int32_t Idx, TCompStar& Star) const;
    // Replace the record at a valid index; otherwise nothing.
    void SetConstellationStar(std::int32_t Idx, const TConstellationStar& Value);
    void SetDataStars(std::int32_t Idx, const TDataStar& Value);
    void SetCompStar(std::int32_t Idx, const TCompStar& Value);

    // Makes this image the reference of its set: every star's image-1
    // position becomes its own position, and it takes the image's name and
    // time.
    void SetAsImage1();
    // Pattern stars brightest first.
    void SortConstellationStarsByMag();

private:
    friend class TImageDataList;
    void ClearCompStars();

    TStarRecordList<TCompStar> FCompStars;
};

// The centroid of the automatic astrometry component as the alignment uses
// it to re-measure a star: measured at pixel (X, Y) of ACCDImage with the
// target aperture, giving the centroid and the instrumental magnitude. The
// astrometry component sits above the images and installs the routine when
// it is created; without one, re-measuring finds nothing and the stars
// keep their values.
struct TStarCentroid {
    double X = 0;
    double Y = 0;
    double InstMag = 0;
};
using TImageSetCentroidRoutine = bool (*)(TAstrometry* AComponent, TCCDImage* ACCDImage, std::int32_t X,
                                          std::int32_t Y, TStarCentroid& Result);
void SetImageSetCentroidRoutine(TImageSetCentroidRoutine Routine);
TImageSetCentroidRoutine ImageSetCentroidRoutine();

class TImageDataList {
public:
    TImageDataList() = default;
    ~TImageDataList() = default;
    TImageDataList(const TImageDataList&) = delete;
    TImageDataList& operator=(const TImageDataList&) = delete;

    // The images of the set; the list owns them.
    std::vector<std::unique_ptr<TImageData>> Images;
    // Set by the caller to stop a search.
    bool Abort = false;

    std::int32_t Count() const { return static_cast<std::int32_t>(Images.size()); }
    // The list takes the image over.
    void AddImage(std::unique_ptr<TImageData> AImg);
    // The image at a valid 0-based index, otherwise none.
    TImageData* GetImageData(std::int32_t Idx) const;
    // Replaces the image at a valid index, releasing the one it held;
    // otherwise nothing (Value is released).
    void SetImageData(std::int32_t Idx, std::unique_ptr<TImageData> Value);
    // Releases every image.
    void Clear();
    // Images by time, earliest first, compared as times rounded to a
    // millionth of a day: times of one rounded value (up to 1e-6 days apart)
    // keep their order, times closer still may fall on either side of a
    // rounding boundary.
    void SortImagesByDate();

    // ---- alignment and differential magnitudes (alignment.cpp)

    // Brings every image into the frame of the first: pattern pairs are
    // matched against image 1 and the image is shifted by the mean offset;
    // an image that cannot be aligned is released and removed. With both
    // AComponent and ACCDImage the stars are first re-measured on the image
    // pixels. pbStatus (optional) shows the progress. An empty set raises
    // the list's index error.
    void MatchToImage1(TAstrometry* AComponent, TCCDImage* ACCDImage, ui::TProgressBar* pbStatus);
    // The shift (XOffset, YOffset) that carries the pattern CList onto the
    // reference pattern CList0, and the rotation (always 0: the alignment
    // is a pure shift). False, the outputs untouched, when too few pairs
    // match or the matched offsets scatter too much.
    bool ComputeXYOffset(const TConstellationStarList& CList0, const TConstellationStarList& CList,
                         double& XOffset, double& YOffset, double& Rotation);
    // Sets the image-1 position of every pattern and measured star of AImg.
    void ApplyXYOffset(TImageData* AImg, double XOffset, double YOffset, double Rotation);
    // Re-measures the stars of AImg on its pixels, loaded into ACCDImage.
    void ConvertToAstCompMags(TAstrometry* AComponent, TCCDImage* ACCDImage, TImageData* AImg);
    // Finds the comparison stars (positions in the frame of image 1) in
    // every image, drops the images that lack one, and sets each measured
    // star's differential magnitude. pnlStatus shows the phase.
    void ComputeDifferentialMags(const TCompPosArray& Comps, ui::TControl* pnlStatus);
    // Finds the comparison stars of one image again and recomputes its
    // average.
    void ResetCompAverage(TImageData* AImg, const TCompPosArray& Comps);

    // ---- moving-object search (moving_objects.cpp)

    void FindMovingObjects(TMovingObjectList* MObjList, double Tolerance, std::int32_t MaxMotion,
                           ui::TControl* pnlStatus, ui::TProgressBar* pbStatus);

    // ---- variable-star search (variables.cpp)

    void FindVariables(TVariableList* Variables, TAstrometry* AComponent, TCCDImage* ACCDImage, double MinAmp,
                       double MinSD, double MaxSD, double MinPercent, const TCompPosArray& Comps,
                       ui::TControl* pnlStatus, ui::TProgressBar* pbStatus, bool ReCompute);
    void ResetDifferentials(TVariableList* VL, const TCompPosArray& Comps);

private:
    // Finds the comparison stars of AImg: each position takes the first
    // measured star (in list order) within CompMatchTol that no other
    // position took. Returns the number of positions found; Sum receives
    // the sum of their magnitudes.
    std::int32_t FindCompStars(TImageData* AImg, const TCompPosArray& Comps, double& Sum);
};

}  // namespace vxl
