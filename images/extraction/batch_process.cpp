// Batch star extraction: a list of images extracted one after the other,
// each star file kept as a numbered copy and, for the image sets, each
// image's stars kept as one TImageData.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "foundation/astro_naming.h"
#include "foundation/file_copy.h"
#include "foundation/message_pump.h"
#include "foundation/st_strl.h"
#include "images/extraction/image_stars.h"
#include "images/imagesets/image_data.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/text.h"

namespace vxl {

namespace {

// Largest magnitude (in absolute value) of a star a batch keeps; the
// extractor gives 99 for a star it could not measure.
constexpr double kBatchMagLimit = 90;

std::string ThreeDigits(int n)
{
    std::string s = std::to_string(n);
    return s.size() < 3 ? std::string(3 - s.size(), '0') + s : s;
}

// The first free name SaveDir/BaseName_<JD>_NNN.DAT, taken by creating it
// empty, so that no other copy can land on it; false (Name the first
// candidate) when none could be created.
bool ReserveStarFile(const std::string& SaveDir, const std::string& BaseName, double JD, std::string& Name)
{
    const std::string stem = AddBackslash(SaveDir) + BaseName + "_" + rtl::FormatFloat("#######.000000", JD) + "_";
    Name = stem + ThreeDigits(1) + ".DAT";
    for (int counter = 1; counter < 1000000; ++counter) {
        const std::string candidate = stem + ThreeDigits(counter) + ".DAT";
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            Name = candidate;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

}  // namespace

bool TImageStars::BatchProcess(const std::string& BaseName, const std::string& SaveDir, const TObjInfoRec& ObjInf,
                               const rtl::TStringList& FileList, TImageDataList& ImgDataList, bool UseImgDT)
{
    return RunBatch(BaseName, SaveDir, ObjInf, FileList, &ImgDataList, UseImgDT);
}

bool TImageStars::BatchProcess(const std::string& BaseName, const std::string& SaveDir, const TObjInfoRec& ObjInf,
                               const rtl::TStringList& FileList, bool UseImgDT)
{
    return RunBatch(BaseName, SaveDir, ObjInf, FileList, nullptr, UseImgDT);
}

// Both forms of BatchProcess; without ImgDataList no image record is built
// and an image without stars is copied like any other.
bool TImageStars::RunBatch(const std::string& BaseName, const std::string& SaveDir, const TObjInfoRec& ObjInf,
                           const rtl::TStringList& FileList, TImageDataList* ImgDataList, bool UseImgDT)
{
    const bool records = ImgDataList != nullptr;
    // The caller's list may change while the queue is pumped.
    std::vector<std::string> files;
    files.reserve(static_cast<std::size_t>(FileList.Count()));
    for (int i = 0; i < FileList.Count(); ++i) files.push_back(FileList[i]);
    const std::size_t n = files.size();

    FBatchMode = true;
    FAbortBatch = false;
    if (records) {
        FLastError = 0;
        FSpawnHandle = 0;
        FStars.clear();
    }
    FBatchFiles.clear();
    const auto aborted = [this] {
        AddErrorMessage("User aborted batch processing");
        return false;
    };

    for (std::size_t i = 0; i < n; ++i) {
        const std::string& file = files[i];
        if (FAbortBatch) {
            if (!records) AddErrorMessage("User aborted batch procssing");
            return false;
        }
        BatchProgress(i, n);
        // No star of the image before may be taken for this one.
        FStars.clear();
        if (!LoadBatchImage(file, records)) {
            AddErrorMessage(records ? "Batch error: (1): " + file : "Batch error (not loaded): " + file);
            if (FAbortOnError) {
                SpawnError(1);
                return false;
            }
            continue;
        }

        FLastError = 0;
        BatchFileMessage("Starting: " + rtl::ExtractFileName(file) + " (" + std::to_string(i + 1) + "/" +
                         std::to_string(n) + ")");
        // A run the caller started before the batch ends first: its stars
        // are not this image's.
        WaitWhileExtracting(false);
        FStars.clear();
        FLastError = 0;
        ExtractStars(kBatchSetupFile);
        WaitWhileExtracting(true);
        // The image may have gone while the queue ran.
        if (FLastError == 0 && !FCCDImage) FLastError = 3;
        if (FLastError > 0) {
            const std::string code = std::to_string(FLastError);
            AddErrorMessage(records ? "Batch error (" + code + ") :" + file : "Batch error: (" + code + ") " + file);
            if (FAbortOnError) return false;
            FLastError = 0;
            continue;
        }
        if (records && FStars.empty()) {
            FLastError = 0;
            AddErrorMessage("Batch error (no stars): " + file);
            continue;
        }
        FLastError = 0;
        if (FAbortBatch) return aborted();

        const double jd = BatchJulianDate();
        std::string copy;
        const bool reserved = ReserveStarFile(SaveDir, BaseName, jd, copy);
        BatchFileMessage("Copying to: " + copy);
        if (!reserved || CopyFileKeepDate(ExtractorFolder() + kStarDataFileName, copy) != CopyOk) {
            // The reserved name goes again (a failed copy removes only a
            // target it made itself).
            if (reserved) rtl::DeleteFile(copy);
            FLastError = 2;
            AddErrorMessage("Batch error (2): " + file);
            if (FAbortOnError) {
                SpawnError(2);
                return false;
            }
            FLastError = 0;
            continue;
        }
        FLastError = 0;
        if (FAbortBatch) return aborted();

        FBatchFiles.push_back({copy, records ? file : FCCDImage->FileName()});
        if (records) ImgDataList->AddImage(MakeImageRecord(ObjInf, UseImgDT ? FCCDImage->ImageDateTime() : jd));
    }
    if (FAbortBatch) return aborted();
    FinishBatch();
    return true;
}

bool TImageStars::BatchProcessDATFiles(const std::string& /*BaseName*/, const TObjInfoRec& ObjInf,
                                       const rtl::TStringList& FileList, TImageDataList& ImgDataList)
{
    // Copied when the batch starts: the caller's list and the records it
    // carries may change while the queue is pumped.
    std::vector<TExtractBatchFilesRec> entries;
    entries.reserve(static_cast<std::size_t>(FileList.Count()));
    for (int i = 0; i < FileList.Count(); ++i) {
        const auto* entry = static_cast<const TExtractBatchFilesRec*>(FileList.Objects(i));
        entries.push_back(entry ? *entry : TExtractBatchFilesRec{});
    }
    const std::size_t n = entries.size();

    FBatchMode = true;
    FAbortBatch = false;
    FBatchFiles.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const TExtractBatchFilesRec& entry = entries[i];
        if (FAbortBatch) return false;
        BatchProgress(i, n);
        if (entry.IMGFile.empty() || !LoadBatchImage(entry.IMGFile, false)) continue;
        if (FAbortBatch) return false;

        FBatchFiles.push_back(entry);
        FStarDataFile = entry.DATFile;
        ReadStarData();
        if (FLastError != 0) continue;
        if (!FCCDImage) continue;
        // Every star filtered out: the image has nothing to record.
        if (FStars.empty()) {
            AddErrorMessage("Batch error (no stars): " + entry.IMGFile);
            continue;
        }
        ImgDataList.AddImage(MakeImageRecord(ObjInf, BatchJulianDate()));
    }
    // An abort during the last entry (its progress or its star file's
    // failure report) ends the batch as one during any other.
    if (FAbortBatch) return false;
    FinishBatch();
    return true;
}

bool TImageStars::LoadBatchImage(const std::string& FileName, bool Pump)
{
    if (!FCCDImage) return false;
    FCCDImage->SetFileName(FileName);
    if (Pump) PumpMessage();
    // The queue may have unlinked the image.
    return FCCDImage && FCCDImage->ImageLoaded();
}

// Pumps the queue a tick at a time while the extractor runs (and, with
// UntilError, until a failure is recorded).
void TImageStars::WaitWhileExtracting(bool UntilError)
{
    if (!UntilError && !FExtracting) return;
    do {
        PumpMessage();
        DelayTicks(1, true);
    } while (FExtracting && !(UntilError && FLastError != 0));
}

double TImageStars::BatchJulianDate() const { return DateTimeToJD(FCCDImage->ImageDateTime() - FUTDays); }

// The record of the loaded image from Stars (not empty), which are sorted
// brightest first on the way.
std::unique_ptr<TImageData> TImageStars::MakeImageRecord(const TObjInfoRec& ObjInf, double DateTime)
{
    SortStarsByMag();
    auto image = std::make_unique<TImageData>();
    image->ImageDateTime = DateTime;
    image->ImageExposure = FCCDImage->Exposure();
    image->ImageRA = ObjInf.RA;
    image->ImageDC = ObjInf.DC;
    image->ImageObjName = ObjInf.Name;
    image->ImageName = FCCDImage->FileName();
    image->ImageHeight = FCCDImage->ImageHeight();
    image->ImageWidth = FCCDImage->ImageWidth();
    image->MIRSlope = image->MIRIntercept = image->MIRCorrelation = 0;
    const S255 name(image->ImageName);  // cut to the record's 255 characters
    // What a measured and a pattern star take of an extracted one.
    const auto take = [DateTime](auto& star, const TStarData& s) {
        star.CurrentImageX = s.X;
        star.CurrentImageY = s.Y;
        star.InstMag = s.Mag;
        star.DiffMag = 0;
        star.Flag = s.Flag;
        star.ImageDateTime = DateTime;
    };
    for (const TStarData& s : FStars) {
        if (!(std::fabs(s.Mag) < kBatchMagLimit)) continue;
        TDataStar measured;
        take(measured, s);
        measured.ImageName = name;
        image->AddDataStar(measured);
        if (image->ConstellationList.Count() >= kBatchPatternStars) continue;
        TConstellationStar pattern;
        take(pattern, s);
        pattern.ImageName = name.str();
        image->AddConstellationStar(pattern);
    }
    return image;
}

void TImageStars::BatchProgress(std::size_t Index, std::size_t Count)
{
    if (!OnBatchProgress) return;
    const double percent =
        Count == 0 ? 0 : static_cast<double>(rtl::Round(static_cast<double>(Index) / static_cast<double>(Count) * 100));
    const TOnBatchProgressEvent handler = OnBatchProgress;
    handler(this, percent);
}

void TImageStars::BatchFileMessage(const std::string& Msg)
{
    if (!OnBatchFile) return;
    const TOnBatchFileEvent handler = OnBatchFile;
    handler(this, Msg);
}

// The end of a batch that went through its list: the pairs by copy name,
// and the progress back to 0.
void TImageStars::FinishBatch()
{
    std::stable_sort(FBatchFiles.begin(), FBatchFiles.end(),
                     [](const TExtractBatchFilesRec& a, const TExtractBatchFilesRec& b) {
                         return rtl::CompareText(a.DATFile, b.DATFile) < 0;
                     });
    if (OnBatchProgress) {
        const TOnBatchProgressEvent handler = OnBatchProgress;
        handler(this, 0);
    }
    BatchFileMessage("Batch process finished");
}

}  // namespace vxl
