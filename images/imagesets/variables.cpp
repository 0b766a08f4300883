/*
 * Finds variable stars in a set of images, keeps their measurements and statistics, and stores the
 * result in one binary file. A search pools stars from the images, sorts them by position, gathers
 * those at one place into a candidate and keeps it when its magnitude scatter or range meets the
 * caller's limits. Comparison averages must be current before the pooling, because the pool and
 * the candidates hold copies. Saving and loading follow one field order, so a change to either
 * side must be made to both.
 */
#include "images/imagesets/variables.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <span>
#include <string_view>
#include <cmath>
#include <tuple>

#include "foundation/byte_order.h"
#include "images/imagesets/image_data.h"
#include "images/imagesets/search_status.h"
#include "images/imagesets/search_support.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/text_file.h"

namespace vxl {

using imagesets::kMagKeyScale;
using imagesets::kPositionKeyScale;
using imagesets::kTimeKeyScale;
using imagesets::ScaledKey;
using imagesets::ValidIndex;

namespace {

// The border, pixels, inside which the variable-star search takes no star.
constexpr double EdgeMargin = 10;

// The value cut toward zero to four decimals.
double Cut4(double v) { return std::trunc(v * 10000.0) / 10000.0; }

}  // namespace

void TVariable::AddObservation(const TDataStar& AStar)
{
    TVariableStar v;
    v.CurrentImageX = AStar.CurrentImageX;
    v.CurrentImageY = AStar.CurrentImageY;
    v.Image1X = AStar.Image1X;
    v.Image1Y = AStar.Image1Y;
    v.ImageDateTime = AStar.ImageDateTime;
    v.InstMag = AStar.InstMag;
    v.CompAvg = AStar.CompAvg;
    // The difference is derived here and AStar.DiffMag is not consulted: an InstMag of 12.5 with a
    // CompAvg of 11.2 gives 1.3.
    v.DiffMag = AStar.InstMag - AStar.CompAvg;
    v.ImageName = AStar.ImageName.str();
    DataList.push_back(std::move(v));
}

bool TVariable::GetObservation(int Idx, TVariableStar& Value) const
{
    if (!ValidIndex(Idx, DataList.size())) return false;
    Value = DataList[static_cast<std::size_t>(Idx)];
    return true;
}

void TVariable::SetObservation(int Idx, const TVariableStar& Value)
{
    if (ValidIndex(Idx, DataList.size())) DataList[static_cast<std::size_t>(Idx)] = Value;
}

// Compares the place alone, not the image or time. Coordinates are cut to six decimals, so
// 100.1234561 and 100.1234567 match, while two values just either side of a cut do not, however
// close they are.
bool TVariable::FindObservation(const TDataStar& AStar) const
{
    auto cut6 = [](double v) { return std::trunc(v * 1000000.0); };
    return std::any_of(DataList.begin(), DataList.end(), [&](const TVariableStar& o) {
        return cut6(o.Image1X) == cut6(AStar.Image1X) && cut6(o.Image1Y) == cut6(AStar.Image1Y);
    });
}

// Drops the first and last entries, which are the extremes only while the list is in SortByMag
// order. Two or fewer observations are left alone, and the stored statistics are not refreshed.
void TVariable::FilterHighLow()
{
    if (DataList.size() <= 2) return;
    DataList.pop_back();
    DataList.erase(DataList.begin());
}

// Leaves DataList in descending order of magnitude difference as a side effect. Differences of
// 1.10, 0.90 and 1.30 give MaxMag 1.30, MinMag 0.90 and an amplitude of 0.40. With fewer than two
// observations the amplitude is -1 and MaxMag and MinMag keep their former values.
void TVariable::FindAmplitude()
{
    SortByMag();
    if (DataList.size() < 2) {
        Amplitude = -1;
        return;
    }
    // The sort puts the differences that are no number last; the range is
    // that of the numbers before them.
    const auto firstNaN = std::find_if(DataList.begin(), DataList.end(),
                                       [](const TVariableStar& o) { return std::isnan(o.DiffMag); });
    // No difference is a number, so there is no last number for std::prev to reach. The resulting
    // amplitude fails every >= comparison.
    if (firstNaN == DataList.begin()) {
        MaxMag = MinMag = Amplitude = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    // The sort keys are rounded to thousandths, so an end of the list can miss the true extreme by
    // at most 0.001.
    MaxMag = DataList.front().DiffMag;
    MinMag = std::prev(firstNaN)->DiffMag;
    Amplitude = std::fabs(MaxMag - MinMag);
}

// Computes the mean and the sample standard deviation (divisor n - 1), both cut to four decimals.
// Differences of 1.0, 1.1 and 1.3 have a mean of 1.13333 and squares summing to 0.046667, giving
// 1.1333 and 0.1527. Among two or more observations, one difference that is no number makes both
// results no number.
void TVariable::FindMeanAndStdDev()
{
    const std::size_t n = DataList.size();
    if (n == 0) {
        MeanMag = 0;
        MeanMagSD = 0;
        return;
    }
    if (n == 1) {
        MeanMag = Cut4(DataList.front().DiffMag);
        MeanMagSD = 0;
        return;
    }
    double sum = 0;
    for (const TVariableStar& o : DataList) sum += o.DiffMag;
    // The uncut mean is kept for the squares; cutting it first would carry the loss into the
    // deviation.
    const double mean = sum / double(n);
    double squares = 0;
    for (const TVariableStar& o : DataList) squares += (o.DiffMag - mean) * (o.DiffMag - mean);
    MeanMag = Cut4(mean);
    MeanMagSD = Cut4(std::sqrt(squares / double(n - 1)));
}

void TVariable::SortByDate()
{
    // A key unit is about 0.086 seconds; the stable sort keeps the order of observations whose
    // times round alike.
    std::stable_sort(DataList.begin(), DataList.end(), [](const TVariableStar& a, const TVariableStar& b) {
        return ScaledKey(a.ImageDateTime, kTimeKeyScale) < ScaledKey(b.ImageDateTime, kTimeKeyScale);
    });
}

void TVariable::SortByMag()
{
    // Descending, so the key that is no number is placed by hand: last.
    std::stable_sort(DataList.begin(), DataList.end(), [](const TVariableStar& a, const TVariableStar& b) {
        // ScaledKey does not serve here: it turns a value that is no number into infinity, which a
        // descending order would put first.
        const double ka = std::nearbyint(a.DiffMag * kMagKeyScale), kb = std::nearbyint(b.DiffMag * kMagKeyScale);
        // Two keys that are no number tie, and a number comes before one that is not. A plain ka >
        // kb would make such a key tie with every number, breaking the strict weak ordering
        // std::stable_sort requires.
        if (std::isnan(ka) || std::isnan(kb)) return !std::isnan(ka) && std::isnan(kb);
        return ka > kb;
    });
}

void TVariableList::AddObservation(const TDataStar& AStar) { StarsList.push_back(AStar); }

bool TVariableList::GetDataStar(int Idx, TDataStar& AStar) const
{
    if (!ValidIndex(Idx, StarsList.size())) return false;
    AStar = StarsList[static_cast<std::size_t>(Idx)];
    return true;
}

void TVariableList::SortDataStarsByXY() { imagesets::SortStarsByImage1XY(StarsList); }

void TVariableList::AddVariable(std::unique_ptr<TVariable> AVar)
{
    if (AVar) Variables.push_back(std::move(AVar));
}

// The list keeps ownership; the pointer is good until that variable is replaced, deleted or
// cleared.
TVariable* TVariableList::GetVariable(int Idx) const
{
    return ValidIndex(Idx, Variables.size()) ? Variables[static_cast<std::size_t>(Idx)].get() : nullptr;
}

void TVariableList::SetVariable(int Idx, std::unique_ptr<TVariable> Value)
{
    // A successful replacement destroys the former variable. With a bad index or a null Value the
    // list is unchanged, and Value is destroyed with the parameter.
    if (ValidIndex(Idx, Variables.size()) && Value) Variables[static_cast<std::size_t>(Idx)] = std::move(Value);
}

void TVariableList::DeleteVariable(int Idx)
{
    if (ValidIndex(Idx, Variables.size())) Variables.erase(Variables.begin() + Idx);
}

void TVariableList::Clear()
{
    Variables.clear();
    StarsList.clear();
    ReferenceImage.clear();
}

// ------------------------------------------------------ the variable search

void TImageDataList::FindVariables(TVariableList* Variables, TAstrometry* AComponent, TCCDImage* ACCDImage,
                                   double MinAmp, double MinSD, double MaxSD, double MinPercent,
                                   const TCompPosArray& Comps, ui::TControl* pnlStatus, ui::TProgressBar* pbStatus,
                                   bool ReCompute)
{
    if (!Variables) return;
    imagesets::TSearchStatus status(pnlStatus, pbStatus, Abort);
    // Only the star pool of this local list is used; accepted variables go straight into the
    // caller's list.
    TVariableList work;

    if (ReCompute) {
        status.Caption("Matching images to Image 1");
        if (!Images.empty()) MatchToImage1(AComponent, ACCDImage, pbStatus);
    }
    status.Caption("Computing differential magnitudes");
    // Without ReCompute no search takes place: the variables already found get fresh differences
    // and statistics, and the amplitude, deviation and percentage limits play no part.
    if (!ReCompute) {
        ResetDifferentials(Variables, Comps);
        return;
    }
    // This must come before the pooling below, since the pool copies each star together with its
    // comparison average.
    ComputeDifferentialMags(Comps, pnlStatus);
    SortImagesByDate();

    // Images from index 1 up feed the pool; the stars of image 0 are not added.
    for (std::size_t k = 1; k < Images.size(); ++k) {
        const TImageData& img = *Images[k];
        // Both limits are inclusive: on an image 1000 pixels wide, X from 10 through 990 passes. A
        // position that is no number fails the comparisons and is left out.
        for (const TDataStar& s : img.DataStarList.StarList)
            if (s.CurrentImageX >= EdgeMargin && s.CurrentImageX <= img.ImageWidth - EdgeMargin &&
                s.CurrentImageY >= EdgeMargin && s.CurrentImageY <= img.ImageHeight - EdgeMargin)
                work.AddObservation(s);
    }
    work.SortDataStarsByXY();

    status.Caption("Finding matched stars");
    // Each star not yet taken seeds a group of the stars at its place (within
    // XYMatchTol in X and Y) and is the group's first observation. The list
    // is in image-1 X order, so the partners follow the seed within the
    // tolerance in X (with a margin for the rounded sort keys).
    const std::vector<TDataStar>& stars = work.StarsList;
    const std::size_t n = stars.size();
    // Rounding the sort keys to 0.00001 pixel can leave two stars out of true X order by up to
    // that much. The margin of 0.00002 keeps the scan from stopping before a partner that still
    // lies within tolerance.
    const double reach = XYMatchTol + 2.0 / imagesets::kPositionKeyScale;
    const double imageCount = static_cast<double>(Images.size());
    std::vector<bool> taken(n, false);
    std::vector<std::size_t> partners;
    // Grouping is greedy: a star joins the first seed that reaches it. Partners are measured
    // against the seed and not against each other, so two of them may lie up to twice the
    // tolerance apart.
    for (std::size_t j = 0; j < n; ++j) {
        if (taken[j]) continue;
        status.Bar(static_cast<std::int32_t>(rtl::Round(double(j) / double(n) * 100.0)));
        status.Pump();
        const TDataStar& seed = stars[j];
        partners.clear();
        // The loop condition may rely on X alone because of the sort. The exact tolerance is
        // tested again inside, as reach is slightly wider.
        for (std::size_t k = j + 1; k < n && stars[k].Image1X - seed.Image1X <= reach; ++k)
            if (!taken[k] && std::fabs(stars[k].Image1X - seed.Image1X) <= XYMatchTol &&
                std::fabs(stars[k].Image1Y - seed.Image1Y) <= XYMatchTol)
                partners.push_back(k);
        auto v = std::make_unique<TVariable>();
        v->AddObservation(seed);
        taken[j] = true;
        // Partners are added from the back: a seed at 4 with partners 5, 7 and 8 yields the order
        // 4, 8, 7, 5. The stable magnitude sort later keeps this order among equal keys.
        for (auto k = partners.rbegin(); k != partners.rend(); ++k) {
            v->AddObservation(stars[*k]);
            taken[*k] = true;
        }
        // The share is a whole percentage before it meets the limit: 7 observations over 9 images
        // are 77.78 percent, which counts as 78.
        const double percent = imageCount > 0 ? double(rtl::Round(v->ObservationCount() / imageCount * 100.0)) : 0.0;
        // The stars of a rejected group stay taken, so they neither seed nor join a later one.
        if (percent < MinPercent) continue;
        // Both calls must precede the test below, which reads the MeanMagSD and Amplitude they
        // set.
        v->FindMeanAndStdDev();
        v->FindAmplitude();
        // The number follows the caller's list, so a search that starts with four variables
        // present names its first find VAR000005. A rejected candidate uses up no number.
        v->Name = "VAR" + rtl::FormatFloat("000000", Variables->VariableCount() + 1);
        // Either test is enough: with limits of 0.05 to 0.5 for the deviation and 0.3 for the
        // amplitude, a star with deviation 0.02 and amplitude 0.35 is kept. A single observation
        // has deviation 0 and amplitude -1.
        if ((MinSD <= v->MeanMagSD && v->MeanMagSD <= MaxSD) || v->Amplitude >= MinAmp)
            Variables->AddVariable(std::move(v));
    }
    status.Bar(0);
    status.Pump();
}

// Refreshes the comparison average of each image, then the observations that carry that image's
// name. Observations whose image is not in the set keep their old values. A null VL still
// refreshes the images.
void TImageDataList::ResetDifferentials(TVariableList* VL, const TCompPosArray& Comps)
{
    SortImagesByDate();
    for (const auto& img : Images) {
        ResetCompAverage(img.get(), Comps);
        if (!VL) continue;
        for (const auto& v : VL->Variables) {
            for (TVariableStar& o : v->DataList)
                if (imagesets::SameImageName(o.ImageName, img->ImageName)) {
                    // Both fields change together so that DiffMag stays InstMag minus CompAvg:
                    // 14.2 against an average of 12.0 becomes 2.2.
                    o.DiffMag = o.InstMag - img->CompStarSum;
                    o.CompAvg = img->CompStarSum;
                }
            // This runs once per image, so the figures mix old and new differences until the last
            // image is done. FindAmplitude reorders DataList, which is why it stays outside the
            // loop over the observations.
            v->FindMeanAndStdDev();
            v->FindAmplitude();
        }
    }
}

// ------------------------------------------------------ the variables file
//
// Little-endian, no padding. A 16-byte header (NumVariables, NumImages,
// reference image text slot); per variable an 80-byte record and its 72-byte
// observations; per image a 100-byte record, its 92-byte pattern stars,
// 324-byte measured stars and 24-byte comparison stars. Then the text table
// and a 16-byte tag: "VXVARTXT", the table's offset in the file, the version.
// A text slot holds the text's offset in the table and its length in bytes.

namespace {

// Each size must equal the bytes its writer puts and its reader gets. Here two 4-byte counts and
// an 8-byte text slot make 16.
constexpr std::size_t kHeaderSize = 16;
// Eight doubles, two 4-byte integers and one text slot: 64 + 8 + 8 = 80.
constexpr std::size_t kVariableSize = 80;
constexpr std::size_t kObservationSize = 72;
// Five 4-byte integers, eight doubles and two text slots: 20 + 64 + 16 = 100.
constexpr std::size_t kImageSize = 100;
constexpr std::size_t kPatternSize = 92;
// Eight doubles, a 4-byte flag and a 256-byte short string: 64 + 4 + 256 = 324.
constexpr std::size_t kMeasuredSize = 324;
constexpr std::size_t kCompSize = 24;
constexpr std::size_t kTagSize = 16;
constexpr std::string_view kTag = "VXVARTXT";
// The reader accepts this number alone, so a changed layout needs a new one to keep older files
// from being misread.
constexpr std::uint32_t kFileVersion = 1;

// The texts of a file being written, each distinct text once.
class TTextTable {
public:
    // Returns the text's offset and length, appending its bytes only at first sight. In an empty
    // table "VAR000001" gets (0, 9), then "a.fit" gets (9, 5), and a second "a.fit" gets (9, 5)
    // again.
    std::pair<std::uint32_t, std::uint32_t> Add(const std::string& Text)
    {
        // The offset is the table's size before the text is appended. The cast to 32 bits relies
        // on SaveVariablesToFile refusing a set that is too large before it writes.
        const auto [it, added] = FAt.try_emplace(Text, static_cast<std::uint32_t>(FBytes.size()));
        if (added) FBytes += Text;
        return {it->second, static_cast<std::uint32_t>(Text.size())};
    }
    const std::string& Bytes() const { return FBytes; }

private:
    std::map<std::string, std::uint32_t> FAt;
    std::string FBytes;
};

// Collects the records in memory in file order, while their texts gather in the shared table. The
// table is held by reference and must outlive the writer.
class TFileWriter {
public:
    explicit TFileWriter(TTextTable& Texts) : FTexts(Texts) {}

    template <std::size_t N>
    void Record(const std::array<std::uint8_t, N>& Bytes)
    {
        FOut.append(reinterpret_cast<const char*>(Bytes.data()), N);
    }
    // Puts only the 8-byte slot into the record, so the call must stand at the slot's place in the
    // field order.
    void Text(LEWriter& W, const std::string& Text)
    {
        const auto [offset, length] = FTexts.Add(Text);
        W.put(offset);
        W.put(length);
    }
    // Appends the text table and the tag, then moves the buffer out, so it is called once, after
    // the last record.
    std::string Finish()
    {
        std::array<std::uint8_t, kTagSize> tag{};
        LEWriter w(tag);
        for (char c : kTag) w.put(static_cast<std::uint8_t>(c));
        // The size is taken before the table is appended, which makes it the table's offset.
        w.put(static_cast<std::uint32_t>(FOut.size()));
        w.put(kFileVersion);
        FOut += FTexts.Bytes();
        Record(tag);
        return std::move(FOut);
    }
    std::size_t Size() const { return FOut.size(); }

private:
    TTextTable& FTexts;
    std::string FOut;
};

// A fault that makes the file unreadable as a whole.
struct TFileFault {
    // Worded to follow the colon in the message LoadVariablesFromFile builds.
    std::string Reason;
};

// Checks the tag at the end of the file first, then hands out records from the front. It holds
// views into the string it was given, which must outlive it.
class TFileReader {
public:
    explicit TFileReader(const std::string& Bytes)
        : FBytes(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size())
    {
        // At least 32 bytes are needed; this also keeps the subtractions of kTagSize below from
        // wrapping around.
        if (FBytes.size() < kHeaderSize + kTagSize) throw TFileFault{"it is not a variables file or it is incomplete"};
        LEReader tag(FBytes.subspan(FBytes.size() - kTagSize));
        for (char c : kTag)
            if (tag.get<std::uint8_t>() != static_cast<std::uint8_t>(c))
                throw TFileFault{"it is not a variables file or it is incomplete"};
        const std::uint32_t tableAt = tag.get<std::uint32_t>();
        const std::uint32_t version = tag.get<std::uint32_t>();
        if (version != kFileVersion) throw TFileFault{"its version (" + std::to_string(version) + ") is not known"};
        // An empty table is allowed: in a 1000-byte file the offset may be anything from 16 to
        // 984.
        if (tableAt < kHeaderSize || tableAt > FBytes.size() - kTagSize)
            throw TFileFault{"its text table lies outside the file"};
        FEnd = tableAt;
        FTable = FBytes.subspan(tableAt, FBytes.size() - kTagSize - tableAt);
    }

    // Bytes left before the text table.
    std::size_t Left() const { return FEnd - FPos; }
    // Refuses the file unless Count records of Size bytes (and Reserve more
    // bytes after them) fit before the text table.
    void Need(std::int64_t Count, std::size_t Size, std::size_t Reserve, const char* What) const
    {
        // Tested before the cast below, which would turn a negative count into a huge one.
        if (Count < 0) throw TFileFault{std::string("it holds a negative count of ") + What};
        // Dividing the room avoids the overflow a product of count and size could cause, and
        // std::min keeps the subtraction from going below zero. With 1000 bytes left, 280 reserved
        // and 72-byte records, 10 records pass and 11 are refused.
        if (static_cast<std::uint64_t>(Count) > (Left() - std::min(Left(), Reserve)) / Size)
            throw TFileFault{std::string("its count of ") + What + " exceeds the file's size"};
    }
    // The next record of Size bytes (already checked to fit).
    LEReader Record(std::size_t Size)
    {
        // FPos therefore never passes FEnd, which Left relies on for its unsigned subtraction.
        if (Size > Left()) throw TFileFault{"it ends inside a record"};
        LEReader r(FBytes.subspan(FPos, Size));
        FPos += Size;
        return r;
    }
    std::string Text(LEReader& R) const
    {
        const std::uint32_t offset = R.get<std::uint32_t>();
        const std::uint32_t length = R.get<std::uint32_t>();
        // The sum is formed in 64 bits, since two large 32-bit values could wrap around and appear
        // to fit.
        if (std::uint64_t(offset) + length > FTable.size()) throw TFileFault{"a text lies outside its text table"};
        return std::string(reinterpret_cast<const char*>(FTable.data()) + offset, length);
    }
    void Done() const
    {
        // Bytes left over mean that the counts and the records disagree, even though each record
        // could be read.
        if (FPos != FEnd) throw TFileFault{"its records do not end where its text table begins"};
    }

private:
    std::span<const std::uint8_t> FBytes;
    std::span<const std::uint8_t> FTable;
    std::size_t FPos = 0;
    // Offset of the text table, where the records must end.
    std::size_t FEnd = 0;
};

// Caps the count so that the cast cannot yield a negative number.
std::int32_t Count32(std::size_t n) { return static_cast<std::int32_t>(std::min<std::size_t>(n, INT32_MAX)); }

// The record comes first and carries the observation count, which ReadVariable needs before it can
// read the observations that follow.
void WriteVariable(TFileWriter& F, const TVariable& V)
{
    std::array<std::uint8_t, kVariableSize> b{};
    LEWriter w(b);
    w.put(V.Amplitude);
    w.put(V.ChartIndex);
    w.put(V.CompAvg);
    w.put(Count32(V.DataList.size()));
    w.put(V.DC);
    w.put(V.MaxMag);
    w.put(V.MeanMag);
    w.put(V.MeanMagSD);
    w.put(V.MinMag);
    F.Text(w, V.Name);
    w.put(V.RA);
    F.Record(b);
    for (const TVariableStar& o : V.DataList) {
        std::array<std::uint8_t, kObservationSize> ob{};
        LEWriter ow(ob);
        for (double d : {o.CurrentImageX, o.CurrentImageY, o.Image1X, o.Image1Y, o.ImageDateTime, o.DiffMag,
                         o.InstMag, o.CompAvg})
            ow.put(d);
        F.Text(ow, o.ImageName);
        F.Record(ob);
    }
}

void WriteImage(TFileWriter& F, const TImageData& Img)
{
    std::array<std::uint8_t, kImageSize> b{};
    LEWriter w(b);
    // The counts stand in the order pattern, comparison, measured, while the blocks below follow
    // as pattern, measured, comparison; ReadImage depends on both orders.
    w.put(Count32(Img.ConstellationList.StarList.size()));
    w.put(Img.CompStarListCount());
    w.put(Count32(Img.DataStarList.StarList.size()));
    w.put(Img.ImageHeight);
    w.put(Img.ImageWidth);
    for (double d : {Img.CompStarSum, Img.ImageDC, Img.ImageDateTime, Img.ImageExposure, Img.ImageRA}) w.put(d);
    F.Text(w, Img.ImageObjName);
    F.Text(w, Img.ImageName);
    for (double d : {Img.MIRCorrelation, Img.MIRIntercept, Img.MIRSlope}) w.put(d);
    F.Record(b);
    for (const TConstellationStar& c : Img.ConstellationList.StarList) {
        std::array<std::uint8_t, kPatternSize> cb{};
        LEWriter cw(cb);
        for (double d : {c.AngleNextPoint, c.CurrentImageX, c.CurrentImageY, c.DeltaNextX, c.DeltaNextY, c.Image1X,
                         c.Image1Y, c.ImageDateTime})
            cw.put(d);
        F.Text(cw, c.ImageName);
        cw.put(c.Flag);
        cw.put(c.DiffMag);
        cw.put(c.InstMag);
        F.Record(cb);
    }
    for (const TDataStar& s : Img.DataStarList.StarList) {
        std::array<std::uint8_t, kMeasuredSize> sb{};
        LEWriter sw(sb);
        for (double d : {s.CurrentImageX, s.CurrentImageY, s.Image1X, s.Image1Y, s.ImageDateTime}) sw.put(d);
        sw.put(s.Flag);
        for (double d : {s.DiffMag, s.InstMag, s.CompAvg}) sw.put(d);
        // This name is stored inside the record, not in the text table, and fills the last 256
        // bytes.
        sw.put(s.ImageName);
        F.Record(sb);
    }
    for (std::int32_t i = 0; i < Img.CompStarListCount(); ++i) {
        TCompStar c;
        Img.GetCompStar(i, c);
        std::array<std::uint8_t, kCompSize> cb{};
        LEWriter cw(cb);
        cw.put(c.Position.X);
        cw.put(c.Position.Y);
        cw.put(c.Mag);
        F.Record(cb);
    }
}

// The statistics are taken as stored and not computed again from the observations.
std::unique_ptr<TVariable> ReadVariable(TFileReader& F)
{
    auto v = std::make_unique<TVariable>();
    LEReader r = F.Record(kVariableSize);
    v->Amplitude = r.getDouble();
    v->ChartIndex = r.get<std::int32_t>();
    v->CompAvg = r.getDouble();
    const std::int32_t obsCount = r.get<std::int32_t>();
    v->DC = r.getDouble();
    v->MaxMag = r.getDouble();
    v->MeanMag = r.getDouble();
    v->MeanMagSD = r.getDouble();
    v->MinMag = r.getDouble();
    v->Name = F.Text(r);
    v->RA = r.getDouble();
    // Refuses a false count before any observation is read.
    F.Need(obsCount, kObservationSize, 0, "observations");
    for (std::int32_t i = 0; i < obsCount; ++i) {
        LEReader o = F.Record(kObservationSize);
        TDataStar s;
        s.CurrentImageX = o.getDouble();
        s.CurrentImageY = o.getDouble();
        s.Image1X = o.getDouble();
        s.Image1Y = o.getDouble();
        s.ImageDateTime = o.getDouble();
        s.DiffMag = o.getDouble();
        s.InstMag = o.getDouble();
        s.CompAvg = o.getDouble();
        s.ImageName = F.Text(o);
        s.Flag = 0;
        // AddObservation derives the difference again, so the loaded DiffMag follows from the
        // stored InstMag and CompAvg.
        v->AddObservation(s);
    }
    return v;
}

std::unique_ptr<TImageData> ReadImage(TFileReader& F)
{
    auto img = std::make_unique<TImageData>();
    LEReader r = F.Record(kImageSize);
    const std::int32_t cCount = r.get<std::int32_t>();
    const std::int32_t compCount = r.get<std::int32_t>();
    const std::int32_t dCount = r.get<std::int32_t>();
    img->ImageHeight = r.get<std::int32_t>();
    img->ImageWidth = r.get<std::int32_t>();
    img->CompStarSum = r.getDouble();
    img->ImageDC = r.getDouble();
    img->ImageDateTime = r.getDouble();
    img->ImageExposure = r.getDouble();
    img->ImageRA = r.getDouble();
    img->ImageObjName = F.Text(r);
    img->ImageName = F.Text(r);
    // Each check reserves room for the blocks checked before it, so the three counts must fit
    // together; it also proves a count non-negative before it enters the next reserve. With 1000
    // bytes left, 5 comparison stars take 120, at most 2 measured stars take 648, and the
    // remaining 232 hold at most 2 pattern stars.
    F.Need(compCount, kCompSize, 0, "comparison stars");
    F.Need(dCount, kMeasuredSize, std::size_t(compCount) * kCompSize, "measured stars");
    F.Need(cCount, kPatternSize, std::size_t(compCount) * kCompSize + std::size_t(dCount) * kMeasuredSize,
           "pattern stars");
    for (std::int32_t i = 0; i < cCount; ++i) {
        LEReader c = F.Record(kPatternSize);
        TConstellationStar star;
        star.AngleNextPoint = c.getDouble();
        star.CurrentImageX = c.getDouble();
        star.CurrentImageY = c.getDouble();
        star.DeltaNextX = c.getDouble();
        star.DeltaNextY = c.getDouble();
        star.Image1X = c.getDouble();
        star.Image1Y = c.getDouble();
        star.ImageDateTime = c.getDouble();
        star.ImageName = F.Text(c);
        star.Flag = c.get<std::int32_t>();
        star.DiffMag = c.getDouble();
        star.InstMag = c.getDouble();
        img->AddConstellationStar(star);
    }
    for (std::int32_t i = 0; i < dCount; ++i) {
        LEReader d = F.Record(kMeasuredSize);
        TDataStar star;
        star.CurrentImageX = d.getDouble();
        star.CurrentImageY = d.getDouble();
        star.Image1X = d.getDouble();
        star.Image1Y = d.getDouble();
        star.ImageDateTime = d.getDouble();
        star.Flag = d.get<std::int32_t>();
        star.DiffMag = d.getDouble();
        star.InstMag = d.getDouble();
        star.CompAvg = d.getDouble();
        star.ImageName = d.getShortString<255>();
        img->AddDataStar(star);
    }
    for (std::int32_t i = 0; i < compCount; ++i) {
        LEReader c = F.Record(kCompSize);
        TCompStar star;
        star.Position.X = c.getDouble();
        star.Position.Y = c.getDouble();
        star.Mag = c.getDouble();
        img->AddCompStar(star);
    }
    img->CompStarCount = compCount;
    return img;
}

}  // namespace

void TVariableList::SaveVariablesToFile(const std::string& FN, const TImageDataList& Images) const
{
    // With no variables nothing is written, and a file already at FN stays as it is.
    if (Variables.empty()) return;
    TTextTable texts;
    TFileWriter file(texts);
    std::array<std::uint8_t, kHeaderSize> header{};
    LEWriter w(header);
    w.put(Count32(Variables.size()));
    w.put(Images.Count());
    file.Text(w, ReferenceImage);
    file.Record(header);
    for (const auto& v : Variables) WriteVariable(file, *v);
    for (const auto& img : Images.Images) WriteImage(file, *img);
    // Text and table offsets are 32-bit values, so the size is tested before Finish stores them
    // and before anything is written to FN.
    if (file.Size() + texts.Bytes().size() > UINT32_MAX)
        throw rtl::EInOutError("Cannot write variables file \"" + FN + "\": the set is too large");
    rtl::WriteFileAtomic(FN, file.Finish());
}

// Parses the whole file into local lists and changes the caller's objects only afterwards, so a
// refused file leaves this list and Images as they were.
void TVariableList::LoadVariablesFromFile(const std::string& FN, TImageDataList& Images)
{
    const std::string bytes = rtl::ReadFileBytes(FN);
    std::vector<std::unique_ptr<TVariable>> variables;
    std::vector<std::unique_ptr<TImageData>> images;
    std::string reference;
    try {
        TFileReader file(bytes);
        LEReader header = file.Record(kHeaderSize);
        const std::int32_t numVariables = header.get<std::int32_t>();
        const std::int32_t numImages = header.get<std::int32_t>();
        reference = file.Text(header);
        // Images are checked first because their count, once known not to be negative, sets the
        // room reserved in the variables check.
        file.Need(numImages, kImageSize, 0, "images");
        file.Need(numVariables, kVariableSize, std::size_t(numImages) * kImageSize, "variables");
        for (std::int32_t i = 0; i < numVariables; ++i) variables.push_back(ReadVariable(file));
        // Checked again because the observations, whose number was unknown at the first check,
        // have since used up part of the room.
        file.Need(numImages, kImageSize, 0, "images");
        for (std::int32_t i = 0; i < numImages; ++i) images.push_back(ReadImage(file));
        file.Done();
    } catch (const TFileFault& fault) {
        throw rtl::EInOutError("Cannot read variables file \"" + FN + "\": " + fault.Reason);
    }
    // Clear empties this list alone; the loaded images are added to whatever Images already holds.
    Clear();
    ReferenceImage = std::move(reference);
    Variables = std::move(variables);
    for (auto& img : images) Images.AddImage(std::move(img));
}

}  // namespace vxl
