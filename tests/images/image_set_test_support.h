#pragma once
// Synthetic image sets for the alignment and search tests: a field of
// stable stars seen in a series of frames, each frame shifted by a known
// offset, optionally with a moving object and a variable star. The records
// are built the way the batch extraction builds them (measured stars and
// the 20 brightest as pattern stars, image-1 positions still 0), so the
// tests need no pixels.
//
// A frame's offset is what the alignment must find: a star at image-1
// position P stands at P - offset in that frame.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/types_records.h"
#include "images/imagesets/image_data.h"

namespace vxl::testing {

// A field of a packed record (TDataStar) as a value: the test macros take
// their arguments by reference, and a reference to a packed field may be
// misaligned.
inline double Num(double Value) { return Value; }

struct SequenceStar {
    double X = 0;   // image-1 position, pixels
    double Y = 0;
    double Mag = 0; // instrumental magnitude
};

struct ImageSequenceSpec {
    std::int32_t Width = 1024;
    std::int32_t Height = 1024;
    // Stable stars, positions in the frame of image 1.
    std::vector<SequenceStar> Field;
    // One entry per frame; the first is normally (0, 0).
    std::vector<TCompPos> Offsets;
    // A moving object: image-1 position in the first frame and its motion
    // per frame.
    bool HasMover = false;
    SequenceStar Mover;
    double MoverDX = 0;
    double MoverDY = 0;
    // A variable star: index into Field; odd frames are Amplitude fainter.
    std::int32_t VariableIndex = -1;
    double VariableAmplitude = 0;
    // Added to every magnitude of a frame (changing transparency); missing
    // entries add nothing.
    std::vector<double> FrameMagShift;
    double StartTime = 2460000.5;  // of the first frame
    double TimeStep = 0.01;        // between frames
    std::size_t PatternStars = 20;
    // Measuring error: every measured position of a frame is moved by up to
    // this much in each coordinate (drawn from NoiseSeed and the frame).
    double PositionNoise = 0;
    std::uint64_t NoiseSeed = 11;
    std::string NamePrefix = "/data/night/frame";
};

// Count stars spread evenly at random inside the image, at least Margin
// pixels from every edge, magnitudes from -12 to -6 (brightest first is
// not implied). The same Seed gives the same field everywhere (the raw
// 64-bit Mersenne twister is specified exactly).
inline std::vector<SequenceStar> MakeSequenceField(std::size_t Count, std::int32_t Width, std::int32_t Height,
                                                   double Margin, std::uint64_t Seed = 7)
{
    std::mt19937_64 rng(Seed);
    auto unit = [&rng] { return static_cast<double>(rng() >> 11) * 0x1.0p-53; };
    std::vector<SequenceStar> field;
    field.reserve(Count);
    for (std::size_t i = 0; i < Count; ++i) {
        SequenceStar s;
        s.X = Margin + unit() * (Width - 2 * Margin);
        s.Y = Margin + unit() * (Height - 2 * Margin);
        s.Mag = -12.0 + 6.0 * unit();
        field.push_back(s);
    }
    return field;
}

inline std::string SequenceFrameName(const ImageSequenceSpec& Spec, std::size_t Frame)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%03zu.fits", Frame + 1);
    return Spec.NamePrefix + buf;
}

// The image-1 positions and magnitudes of every star of a frame (the
// mover last).
inline std::vector<SequenceStar> SequenceFrameStars(const ImageSequenceSpec& Spec, std::size_t Frame)
{
    std::vector<SequenceStar> stars = Spec.Field;
    if (Spec.VariableIndex >= 0 && Frame % 2 == 1)
        stars[static_cast<std::size_t>(Spec.VariableIndex)].Mag += Spec.VariableAmplitude;
    if (Spec.HasMover) {
        SequenceStar m = Spec.Mover;
        m.X += Spec.MoverDX * static_cast<double>(Frame);
        m.Y += Spec.MoverDY * static_cast<double>(Frame);
        stars.push_back(m);
    }
    if (Frame < Spec.FrameMagShift.size())
        for (SequenceStar& s : stars) s.Mag += Spec.FrameMagShift[Frame];
    return stars;
}

// A measured or pattern star of an image as the batch records it.
template <class Star>
Star SequenceRecord(const TImageData& Img, double X, double Y, double Mag)
{
    Star s;
    s.CurrentImageX = X;
    s.CurrentImageY = Y;
    s.InstMag = Mag;
    s.ImageDateTime = Img.ImageDateTime;
    s.ImageName = Img.ImageName;
    return s;
}

// One frame as the batch records it: stars inside the image, brightest
// first, every one a measured star and the first PatternStars also pattern
// stars.
inline std::unique_ptr<TImageData> MakeSequenceFrame(const ImageSequenceSpec& Spec, std::size_t Frame)
{
    auto img = std::make_unique<TImageData>();
    img->ImageName = SequenceFrameName(Spec, Frame);
    img->ImageObjName = "Field";
    img->ImageDateTime = Spec.StartTime + Spec.TimeStep * static_cast<double>(Frame);
    img->ImageExposure = 60;
    img->ImageWidth = Spec.Width;
    img->ImageHeight = Spec.Height;
    const TCompPos offset = Frame < Spec.Offsets.size() ? Spec.Offsets[Frame] : TCompPos{};
    std::vector<SequenceStar> stars = SequenceFrameStars(Spec, Frame);
    std::stable_sort(stars.begin(), stars.end(),
                     [](const SequenceStar& a, const SequenceStar& b) { return a.Mag < b.Mag; });
    std::mt19937_64 rng(Spec.NoiseSeed * 1000 + Frame);
    auto noise = [&rng, &Spec] {
        return Spec.PositionNoise * (2.0 * static_cast<double>(rng() >> 11) * 0x1.0p-53 - 1.0);
    };
    for (const SequenceStar& s : stars) {
        const double x = s.X - offset.X + noise();
        const double y = s.Y - offset.Y + noise();
        if (x < 0 || y < 0 || x >= Spec.Width || y >= Spec.Height) continue;
        img->AddDataStar(SequenceRecord<TDataStar>(*img, x, y, s.Mag));
        if (img->ConstellationList.StarList.size() < Spec.PatternStars)
            img->AddConstellationStar(SequenceRecord<TConstellationStar>(*img, x, y, s.Mag));
    }
    return img;
}

// Every frame of Spec (one per entry of Offsets), in time order.
inline std::unique_ptr<TImageDataList> MakeImageSequence(const ImageSequenceSpec& Spec)
{
    auto list = std::make_unique<TImageDataList>();
    for (std::size_t f = 0; f < Spec.Offsets.size(); ++f) list->AddImage(MakeSequenceFrame(Spec, f));
    return list;
}

// The image-1 positions of the field stars at Indexes, as comparison
// positions.
inline TCompPosArray SequenceCompPositions(const ImageSequenceSpec& Spec, const std::vector<std::size_t>& Indexes)
{
    TCompPosArray comps;
    for (std::size_t i : Indexes) comps.push_back({Spec.Field[i].X, Spec.Field[i].Y});
    return comps;
}

}  // namespace vxl::testing
