// Cropping the image and searching its brightest pixels.
#include <cmath>
#include <cstdio>
#include <new>
#include <utility>

#include "images/ccd_image.h"
#include "images/fits_format.h"
#include "images/pixel_format.h"

namespace vxl {

namespace {

// A reference pixel moved by the crop, written back into its card.
void ShiftReferenceCard(TImageHeaderData& header, const char* kw, double shift)
{
    // A missing card, or one that does not read as a number, stays as it is. With 512.5 in the
    // card and a shift of 100 it becomes 412.5.
    THeaderRecord* r = header.GetHeaderRecordByKeyword(kw);
    double v = 0;
    if (!r || !r->GetKWValueFloat(v)) return;
    char text[40];
    std::snprintf(text, sizeof text, "%.12G", v - shift);
    r->Data = text;
}

}  // namespace

// Copies the chosen rectangle into a new buffer, swaps it in, then brings sizes, reference pixel,
// axis cards and scaling data into line with it. The range checks and the allocation come before
// the first change to the image.
bool TCCDImage::CropImage(std::int32_t StartRow, std::int32_t StartCol, std::int32_t NumRows, std::int32_t NumCols)
{
    // The sums are taken in 64 bits so that large arguments cannot wrap past the test. Of 100
    // rows, start 90 with 10 rows passes and with 11 fails.
    if (StartRow < 0 || StartRow > FRows - 1 || StartCol < 0 || StartCol > FCols - 1 || NumRows <= 0 ||
        NumCols <= 0 || static_cast<std::int64_t>(StartRow) + NumRows > FRows ||
        static_cast<std::int64_t>(StartCol) + NumCols > FCols)
        return false;
    const int width = PixelWidth(FBitsPerPixel);
    if (width == 0) return false;
    if (static_cast<std::int64_t>(FRows) * FCols * width > FImageBuffer.Size()) return false;

    const std::int32_t oldCols = FCols;
    const std::int64_t rowBytes = static_cast<std::int64_t>(NumCols) * width;
    const std::int64_t bytes = rowBytes * NumRows;
    // Without memory for the cropped pixels the image stays as it is.
    TPixelBuffer cropped;
    try {
        cropped.SetSize(FITSPadded(bytes));
    } catch (const std::bad_alloc&) {
        return false;
    }
    cropped.ZeroFrom(0);
    for (std::int32_t r = 0; r < NumRows; ++r) {
        // Source rows keep the old length: 100 old columns, start row 2, start column 5 and 2
        // bytes a pixel give byte (200 + 5) * 2 = 410 for the first row.
        const std::int64_t from = ((static_cast<std::int64_t>(StartRow) + r) * oldCols + StartCol) * width;
        std::copy_n(FImageBuffer.Memory() + from, rowBytes, cropped.Memory() + r * rowBytes);
    }
    std::swap(FImageBuffer, cropped);
    FCols = NumCols;
    FRows = NumRows;
    FImageSize = static_cast<std::uint32_t>(bytes);
    FFileSize = static_cast<std::int64_t>(FHeaderData->Count()) * 80 + FImageSize;

    // The world coordinates keep pointing at the same sky.
    ShiftReferenceCard(*FHeaderData, "CRPIX1", StartCol);
    ShiftReferenceCard(*FHeaderData, "CRPIX2", StartRow);
    // The cards count pixels from 1 and these fields from 0, as in SetAstrometryData; the shift is
    // the same for both.
    FWCS->CRPix1 -= StartCol;
    FWCS->CRPix2 -= StartRow;
    FWCS->NXPix = FCols;
    FWCS->NYPix = FRows;

    THeaderRecord* naxis1 = FHeaderData->GetHeaderRecordByKeyword("NAXIS1");
    THeaderRecord* naxis2 = FHeaderData->GetHeaderRecordByKeyword("NAXIS2");
    if (!naxis1 || !naxis2) return false;
    naxis1->Data = std::to_string(FCols);
    naxis2->Data = std::to_string(FRows);
    RecomputeScalingData();
    return true;
}

// Starts below zero, so an all-zero image still yields its first pixel, and among equal values the
// first one met stays. HMax is written only when a pixel exceeds -1; the result tells whether one
// did.
bool TCCDImage::GetImageMaxXY(TAbsMaxPixel& HMax)
{
    FAbsMaxPos = {-1, -1, -1};
    for (std::int32_t r = 0; r < FRows; ++r)
        for (std::int32_t c = 0; c < FCols; ++c) {
            const double v = GetImageBufferValue(r, c);
            if (v > FAbsMaxPos.Value) {
                FAbsMaxPos = {c, r, v};
                HMax = FAbsMaxPos;
            }
        }
    return FAbsMaxPos.X >= 0 && FAbsMaxPos.Y >= 0 && FAbsMaxPos.Value > -1;
}

// The bounds are inclusive, and an empty range finds nothing. Only values above 0 count; without
// one MaxPix keeps the default record.
void TCCDImage::SearchMaxPixel(TAbsMaxPixel& MaxPix, std::int32_t Row0, std::int32_t Row1, std::int32_t Col0,
                               std::int32_t Col1) const
{
    MaxPix = TAbsMaxPixel{};
    if (FImageBuffer.Size() == 0 || (FBitsPerPixel > 0 && FBitsPerPixel <= 8)) return;
    double best = 0;
    for (std::int32_t r = Row0; r <= Row1; ++r)
        for (std::int32_t c = Col0; c <= Col1; ++c) {
            const double v = GetImageBufferValue(r, c);
            if (v > best) {
                best = v;
                MaxPix = {c, r, v};
            }
        }
}

void TCCDImage::PosMaxPixel(TAbsMaxPixel& MaxPix)
{
    // Halves go to the even neighbour in the default rounding mode: 100 rows give 12.5 and 87.5,
    // so rows 12 to 88.
    auto at = [](double f, std::int32_t n) { return static_cast<std::int32_t>(std::nearbyint(f * n)); };
    SearchMaxPixel(MaxPix, at(0.125, FRows), at(0.875, FRows), at(0.125, FCols), at(0.875, FCols));
}

void TCCDImage::PosMaxPixelGuiding(TAbsMaxPixel& MaxPix) { SearchMaxPixel(MaxPix, 1, FRows - 2, 1, FCols - 2); }

void TCCDImage::PosMaxPixelGuiding(TAbsMaxPixel& MaxPix, std::int32_t Offset)
{
    SearchMaxPixel(MaxPix, FRows / 2 - Offset, FRows / 2 + Offset, FCols / 2 - Offset, FCols / 2 + Offset);
}

void TCCDImage::ImageQuadSpots(std::int32_t ApSize)
{
    const std::int32_t a = ApSize, w = FCols / 2, h = FRows / 2, half = a / 2;
    FQuadSpots.fill(TAbsMaxPixel{});
    // Inclusive limits of four overlapping quadrants. For 100 columns, 80 rows and ApSize 10 the
    // first covers rows 10 to 50 and columns 40 to 89.
    const std::int32_t bounds[4][4] = {{a, h + a, w - a, FCols - a - 1},
                                       {a, h + a, a, w + a},
                                       {h - a, FRows - a - 1, a, w + a},
                                       {h - a, FRows - a - 1, w - a, FCols - a - 1}};
    auto boxSum = [&](std::int32_t i, std::int32_t j) {
        double sum = 0;
        for (std::int32_t r = std::max(i - half, 0); r <= std::min(i + half, FRows - 1); ++r)
            for (std::int32_t c = std::max(j - half, 0); c <= std::min(j + half, FCols - 1); ++c)
                sum += GetImageBufferValue(r, c);
        return sum;
    };
    for (int q = 0; q < 4; ++q) {
        double bestValue = 0, bestSum = 0;
        TAbsMaxPixel& spot = FQuadSpots[static_cast<std::size_t>(q)];
        for (std::int32_t i = bounds[q][0]; i <= bounds[q][1]; ++i)
            for (std::int32_t j = bounds[q][2]; j <= bounds[q][3]; ++j) {
                const double v = GetImageBufferValue(i, j);
                // A pixel dimmer than the spot so far is dropped before its costly box sum; one
                // that passes must still beat the best sum.
                if (v < bestValue) continue;
                const double sum = boxSum(i, j);
                if (sum > bestSum) {
                    spot = {j, i, v};
                    bestValue = v;
                    bestSum = sum;
                }
            }
        if (q == 0 || spot.Value > FAbsMaxPos.Value) FAbsMaxPos = spot;
    }
    // Sorts ascending by value, so the brightest spot ends last and the index no longer names a
    // quadrant.
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = i; j < 4; ++j)
            if (FQuadSpots[i].Value > FQuadSpots[j].Value) std::swap(FQuadSpots[i], FQuadSpots[j]);
}

}  // namespace vxl
