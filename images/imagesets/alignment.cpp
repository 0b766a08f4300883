// Alignment of an image set on its first image and the differential
// magnitudes against fixed comparison stars.
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "foundation/astro_naming.h"
#include "images/ccd_image.h"
#include "images/imagesets/image_data.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/progress_bar.h"

namespace vxl {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

void PumpMessages() { ui::Application().ProcessMessages(); }

void ShowStatus(ui::TControl* pnlStatus, const std::string& Text)
{
    if (pnlStatus) pnlStatus->SetCaption(Text);
    PumpMessages();
}

void ShowProgress(ui::TProgressBar* pbStatus, int Position)
{
    if (!pbStatus) return;
    pbStatus->SetPosition(Position);
    PumpMessages();
}

// Direction of the vector (dx, dy) in degrees, 0 <= result < 360.
double Direction(double dx, double dy) { return ArcTan2Full(dy, dx) * kDegreesPerRadian; }

// The difference of two directions brought into [0, 180]: 359.5 and 0.5
// are 1 degree apart.
double DirectionDifference(double a0, double a1)
{
    // fmod keeps the sign of its first operand, so fabs comes after it: 0.5 - 359.5 = -359 becomes
    // 359, which exceeds 180 and folds to 1.
    const double d = std::fabs(std::fmod(a0 - a1, 360.0));
    return d > 180.0 ? 360.0 - d : d;
}

struct MeanAndSD {
    double Mean = 0;
    double SD = 0;
};

// Mean and sample standard deviation (divisor n - 1) of at least two values.
MeanAndSD Statistics(const std::vector<double>& Values)
{
    const double n = static_cast<double>(Values.size());
    double sum = 0;
    for (double v : Values) sum += v;
    MeanAndSD r;
    r.Mean = sum / n;
    double squares = 0;
    for (double v : Values) squares += (v - r.Mean) * (v - r.Mean);
    // A single value would give 0 / 0 here; ComputeXYOffset calls this only once it holds at least
    // MinPatternMatches offsets.
    r.SD = std::sqrt(squares / (n - 1));
    return r;
}

// The measured stars of Img that lie on the comparison positions, in list
// order: each position takes the first star within CompMatchTol (both
// coordinates, strictly) that no earlier position took, and a star counts
// once. The result holds the indexes of the stars taken.
std::vector<std::size_t> MatchCompPositions(const TImageData& Img, const TCompPosArray& Comps)
{
    std::vector<std::size_t> taken;
    std::vector<bool> positionTaken(Comps.size(), false);
    const std::vector<TDataStar>& stars = Img.DataStarList.StarList;
    // Stops once every position is taken. A result shorter than Comps therefore means that some
    // position found no star, which is how ComputeDifferentialMags decides to drop an image.
    for (std::size_t i = 0; i < stars.size() && taken.size() < Comps.size(); ++i) {
        for (std::size_t p = 0; p < Comps.size(); ++p) {
            if (positionTaken[p]) continue;
            if (std::fabs(stars[i].Image1X - Comps[p].X) < CompMatchTol &&
                std::fabs(stars[i].Image1Y - Comps[p].Y) < CompMatchTol) {
                positionTaken[p] = true;
                taken.push_back(i);
                // Leaving the position loop keeps one star from filling two positions: with
                // positions at X 10 and 11 on the same Y, a star at X 10.5 fills only the first.
                break;
            }
        }
    }
    return taken;
}

// Pixel nearest to a position, when it is a pixel at all.
bool NearestPixel(double X, double Y, std::int32_t& PX, std::int32_t& PY)
{
    constexpr double kLimit = std::numeric_limits<std::int32_t>::max();
    const double rx = std::nearbyint(X);
    const double ry = std::nearbyint(Y);
    // The negated form also turns away NaN, for which both comparisons are false. The test has to
    // precede the casts, because converting a double outside the integer's range is undefined.
    if (!(std::fabs(rx) < kLimit && std::fabs(ry) < kLimit)) return false;
    PX = static_cast<std::int32_t>(rx);
    PY = static_cast<std::int32_t>(ry);
    return true;
}

// Nothing is stored until the routine has succeeded, so a star whose position is no pixel or whose
// measurement fails keeps its old values. Image1X and Image1Y are not updated and have to be set
// afterwards.
template <class Star>
void Remeasure(TImageSetCentroidRoutine Routine, TAstrometry* AComponent, TCCDImage* ACCDImage, Star& S)
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (!NearestPixel(S.CurrentImageX, S.CurrentImageY, x, y)) return;
    TStarCentroid c;
    if (!Routine(AComponent, ACCDImage, x, y, c)) return;
    S.CurrentImageX = c.X;
    S.CurrentImageY = c.Y;
    S.InstMag = c.InstMag;
}

}  // namespace

// Starts from an empty list, so a repeated call replaces the earlier comparison stars. Sum is a
// total, 0 when nothing matches, and callers test the returned count before dividing by it.
// Matching reads image-1 positions, so these must be set first.
std::int32_t TImageDataList::FindCompStars(TImageData* AImg, const TCompPosArray& Comps, double& Sum)
{
    AImg->ClearCompStars();
    Sum = 0;
    for (std::size_t i : MatchCompPositions(*AImg, Comps)) {
        const TDataStar& star = AImg->DataStarList.StarList[i];
        Sum += star.InstMag;
        AImg->AddCompStar({{star.Image1X, star.Image1Y}, star.InstMag});
    }
    AImg->CompStarCount = AImg->CompStarListCount();
    return AImg->CompStarCount;
}

void TImageDataList::MatchToImage1(TAstrometry* AComponent, TCCDImage* ACCDImage, ui::TProgressBar* pbStatus)
{
    if (Images.empty()) throw rtl::EListError("List index out of bounds (0)");
    const bool remeasure = AComponent != nullptr && ACCDImage != nullptr;

    // Image 1 is measured first, so that its image-1 positions are the
    // positions the others are aligned on.
    TImageData* first = Images.front().get();
    first->ClearCompStars();
    if (remeasure) ConvertToAstCompMags(AComponent, ACCDImage, first);
    first->SetAsImage1();
    first->SortConstellationStarsByMag();
    first->ConstellationList.BuildConstellation();

    const std::size_t n = Images.size();
    std::size_t taken = 0;
    // Runs from the last image down, so erasing index i moves only images already handled. n keeps
    // the starting count as a fixed divisor for the progress: five images show 25, 50, 75 and 100.
    // A single image skips the loop, so n - 1 is never 0 inside it.
    for (std::size_t i = n - 1; i >= 1; --i) {
        TImageData* img = Images[i].get();
        img->ClearCompStars();
        ++taken;
        ShowProgress(pbStatus, static_cast<int>(std::nearbyint(static_cast<double>(taken) / static_cast<double>(n - 1) * 100.0)));
        // Re-measuring comes before the sort and the offset search, since it can change the
        // magnitudes the one reads and the positions the other compares.
        if (remeasure) ConvertToAstCompMags(AComponent, ACCDImage, img);
        img->SortConstellationStarsByMag();
        img->ConstellationList.BuildConstellation();

        double xOffset = 0;
        double yOffset = 0;
        double rotation = 0;
        if (ComputeXYOffset(first->ConstellationList, img->ConstellationList, xOffset, yOffset, rotation))
            ApplyXYOffset(img, xOffset, yOffset, rotation);
        else
            Images.erase(Images.begin() + static_cast<std::ptrdiff_t>(i));
    }
    ShowProgress(pbStatus, 0);
}

// For each reference star j and a partner k, looks for a pair l, m in the other pattern with
// nearly the same vector and magnitude difference. A pure shift leaves the vector unchanged, so j
// and l are taken as the same star and their position difference becomes one offset sample. A star
// matched as j or l is not used again, even as a partner, so n stars give at most n - 1 samples
// and five matches need six stars in both patterns.
bool TImageDataList::ComputeXYOffset(const TConstellationStarList& CList0, const TConstellationStarList& CList,
                                     double& XOffset, double& YOffset, double& Rotation)
{
    const std::vector<TConstellationStar>& ref = CList0.StarList;
    const std::vector<TConstellationStar>& cur = CList.StarList;
    std::vector<bool> refUsed(ref.size(), false);
    std::vector<bool> curUsed(cur.size(), false);
    std::vector<double> xOffsets;
    std::vector<double> yOffsets;

    for (std::size_t j = 0; j < ref.size(); ++j) {
        for (std::size_t k = 0; k < ref.size(); ++k) {
            if (k == j || refUsed[k]) continue;
            const double dx0 = ref[j].CurrentImageX - ref[k].CurrentImageX;
            const double dy0 = ref[j].CurrentImageY - ref[k].CurrentImageY;
            const double a0 = Direction(dx0, dy0);
            // Taking differences cancels a constant brightness change between images: 10.2 - 11.0
            // = -0.8 and 12.5 - 13.4 = -0.9 are only 0.1 apart, within MagMatchTol.
            const double dm0 = ref[j].InstMag - ref[k].InstMag;

            // The closest pair: better in direction and in both components.
            double bestAngle = 1000000;
            double bestX = 1000000;
            double bestY = 1000000;
            std::size_t bestL = cur.size();
            for (std::size_t l = 0; l < cur.size(); ++l) {
                if (curUsed[l]) continue;
                for (std::size_t m = 0; m < cur.size(); ++m) {
                    if (m == l || curUsed[m]) continue;
                    const double dx1 = cur[l].CurrentImageX - cur[m].CurrentImageX;
                    const double dy1 = cur[l].CurrentImageY - cur[m].CurrentImageY;
                    const double ex = std::fabs(dx0 - dx1);
                    const double ey = std::fabs(dy0 - dy1);
                    // Both components must improve on the best pair so far: after errors of (1.0,
                    // 0.2), a pair with (0.5, 0.3) is passed over although its X is closer. A NaN
                    // coordinate fails here too.
                    if (!(ex <= XYMatchTol && ey <= XYMatchTol && ex < bestX && ey < bestY)) continue;
                    if (!(std::fabs(dm0 - (cur[l].InstMag - cur[m].InstMag)) <= MagMatchTol)) continue;
                    const double ea = DirectionDifference(a0, Direction(dx1, dy1));
                    if (!(ea <= AngleMatchTol && ea < bestAngle)) continue;
                    bestAngle = ea;
                    bestX = ex;
                    bestY = ey;
                    bestL = l;
                }
            }
            if (bestL < cur.size()) {
                xOffsets.push_back(ref[j].CurrentImageX - cur[bestL].CurrentImageX);
                yOffsets.push_back(ref[j].CurrentImageY - cur[bestL].CurrentImageY);
                refUsed[j] = true;
                curUsed[bestL] = true;
                break;
            }
        }
    }

    if (xOffsets.size() < static_cast<std::size_t>(MinPatternMatches)) return false;
    const MeanAndSD x = Statistics(xOffsets);
    const MeanAndSD y = Statistics(yOffsets);
    // Wrong pairs can meet the tolerances, but their offsets disagree with the rest: 5, 5, 5, 5
    // and 25 have mean 9 and deviation 8.9, above MaxOffsetSD, so the alignment is refused.
    if (!(x.SD <= MaxOffsetSD && y.SD <= MaxOffsetSD)) return false;
    XOffset = x.Mean;
    YOffset = y.Mean;
    // The pairs are matched on direction, so the frames share their
    // orientation: the alignment is a pure shift.
    Rotation = 0;
    return true;
}

// Reads the current positions and writes only the image-1 positions, so a second call replaces the
// earlier placement instead of adding another shift.
void TImageDataList::ApplyXYOffset(TImageData* AImg, double XOffset, double YOffset, double Rotation)
{
    if (!AImg) return;
    const double r = Rotation / kDegreesPerRadian;
    const double c = std::cos(r);
    const double s = std::sin(r);
    const double cx = AImg->ImageWidth / 2.0;
    const double cy = AImg->ImageHeight / 2.0;
    auto place = [&](auto& star) {
        const double x = star.CurrentImageX + XOffset;
        const double y = star.CurrentImageY + YOffset;
        if (Rotation == 0) {
            star.Image1X = x;
            star.Image1Y = y;
        } else {
            // The shift is already in x and y; the turn about the image centre follows. In a 100
            // by 100 image with Rotation 90, a shifted point (60, 50) lands on (50, 40).
            star.Image1X = cx + (x - cx) * c + (y - cy) * s;
            star.Image1Y = cy - (x - cx) * s + (y - cy) * c;
        }
    };
    for (TConstellationStar& star : AImg->ConstellationList.StarList) place(star);
    for (TDataStar& star : AImg->DataStarList.StarList) place(star);
}

void TImageDataList::ConvertToAstCompMags(TAstrometry* AComponent, TCCDImage* ACCDImage, TImageData* AImg)
{
    if (!AComponent || !ACCDImage || !AImg) return;
    const TImageSetCentroidRoutine routine = ImageSetCentroidRoutine();
    if (!routine) return;
    ACCDImage->SetFileName(AImg->ImageName);
    // Stars are never measured on the pixels of some other image.
    if (!ACCDImage->ImageLoaded()) return;
    for (TConstellationStar& star : AImg->ConstellationList.StarList) Remeasure(routine, AComponent, ACCDImage, star);
    for (TDataStar& star : AImg->DataStarList.StarList) Remeasure(routine, AComponent, ACCDImage, star);
}

void TImageDataList::ComputeDifferentialMags(const TCompPosArray& Comps, ui::TControl* pnlStatus)
{
    ShowStatus(pnlStatus, "Finding comp stars in each image");
    // Counts down so that an erase never moves an image still to be checked. The comparison
    // precedes the decrement: three images give i = 2, then 1, and stop. Index 0 is not tested, so
    // the reference image stays even when it lacks a comparison star, and its average covers those
    // it has.
    for (std::size_t i = Images.size(); i-- > 1;) {
        if (MatchCompPositions(*Images[i], Comps).size() < Comps.size())
            Images.erase(Images.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (Images.empty()) return;

    ShowStatus(pnlStatus, "Setting base comp stars value");
    TImageData* first = Images.front().get();
    double sum = 0;
    const std::int32_t found = FindCompStars(first, Comps, sum);
    first->CompStarSum = found > 0 ? sum / found : sum;

    for (std::size_t i = 1; i < Images.size(); ++i) {
        TImageData* img = Images[i].get();
        ShowStatus(pnlStatus, "Computing mags in: " + rtl::ExtractFileBaseName(rtl::ExtractFileName(img->ImageName)));
        const std::int32_t k = FindCompStars(img, Comps, sum);
        img->CompStarSum = sum;
        // Without comparison positions there is nothing to measure against.
        if (k == 0 || static_cast<std::size_t>(k) != Comps.size()) continue;
        // Images that remain after the first loop matched every position, so the check above skips
        // only when Comps is empty; it also keeps k from being 0 in this division.
        img->CompStarSum = sum / k;
        for (TDataStar& star : img->DataStarList.StarList) {
            // Positive means fainter than the comparison average: magnitudes 10.0 and 11.0 average
            // 10.5, so a star of 12.3 gets 1.8.
            star.DiffMag = star.InstMag - img->CompStarSum;
            star.CompAvg = img->CompStarSum;
        }
    }
}

void TImageDataList::ResetCompAverage(TImageData* AImg, const TCompPosArray& Comps)
{
    if (!AImg) return;
    double sum = 0;
    const std::int32_t k = FindCompStars(AImg, Comps, sum);
    // With no match the previous average stays, although FindCompStars has already emptied the
    // list and the count. DiffMag and CompAvg of the stars are not recomputed here.
    if (k > 0) AImg->CompStarSum = sum / k;
}

}  // namespace vxl
