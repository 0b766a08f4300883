#pragma once
// TImageStars: the stars of a FITS image, found by an external extractor
// program run on the image file and read back from the star file it leaves
// in its folder ("STAR.DAT").
//
// The run is started by ExtractStars and awaited through a program launcher
// (foundation/st_spawn.h); its outcome arrives on the user-interface thread
// while the message queue is pumped: OnSpawnEnd after a completed run (the
// stars read, or the recorded failure reported), OnSpawnTimeout after a
// time-out, OnSpawnError with a code of the table ExtractErrors for every
// failure. A caller that needs the result at once pumps messages until
// Extracting is false.
//
// The extractor is started in its own folder with the image path and, when
// a setup file is named, "-c" and the setup file's path, each path one
// quoted argument (the launcher splits them by the Windows rules and no
// shell reads them). Codes 0 to 10 are those of ExtractErrors; the launcher's
// system error numbers above 10 read "Extractor error N: <system text>".
//
// The launcher lives as long as the application (it is not freed with the
// component); a component that goes unbinds it first, so a late outcome of
// its run reaches no one.
//
// A batch (batch_process.cpp) extracts a list of images one after the
// other on the calling thread, pumping the message queue while it waits,
// keeps a numbered copy of each image's star file and, for the image sets,
// one TImageData per image.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/st_spawn.h"
#include "foundation/types_enums.h"
#include "foundation/types_records.h"
#include "images/ccd_image.h"
#include "platform/rtl/string_list.h"
#include "platform/ui/component.h"

namespace vxl {

// The code a start that raised is reported with when the exception carries
// no code of its own, and a start refused because the star file of an
// earlier run could not be removed.
inline constexpr std::uint16_t kExtractStartFailure = 255;
// The code of a run whose extractor ended with a failure status: whatever
// star file it left is not read.
inline constexpr std::uint16_t kExtractProgramFailure = 254;
// The star file, as the extractor writes it into its folder.
inline constexpr const char* kStarDataFileName = "STAR.DAT";

// The text of an extraction error code: the table's text for 0 to 10,
// "Extractor error N: " and the system's text of N otherwise.
std::string ExtractErrorText(std::int32_t Code);

// The command-line form of one argument that SplitCommandLine reads back as
// exactly Arg (quoted, quotes and the backslashes before them escaped).
std::string QuoteCommandArgument(const std::string& Arg);

class TImageData;
class TImageDataList;

// The setup file a batch runs the extractor with (in its folder).
inline constexpr const char* kBatchSetupFile = "SEARCH.SEX";
// Pattern stars a batch keeps per image: the brightest.
inline constexpr std::int32_t kBatchPatternStars = 20;

class TImageStars : public ui::TComponent {
public:
    TImageStars(ui::TComponent* AOwner, double AUTDays);
    ~TImageStars() override;

    // Copies the settings and results of another TImageStars (not UTDays,
    // ZeroFlagOnly, the events, or the source's run: Extracting and
    // SpawnHandle stay this component's own); anything else, or nothing,
    // changes nothing.
    void Assign(const ui::TPersistent& Source) override;
    void Assign(const ui::TComponent* Source);

    TCCDImage* CCDImage() const { return FCCDImage; }
    void SetCCDImage(TCCDImage* Value);
    const std::string& ExtractEXE() const { return FExtractEXE; }
    void SetExtractEXE(const std::string& Value) { FExtractEXE = Value; }
    const std::string& StarDataFile() const { return FStarDataFile; }
    void SetStarDataFile(const std::string& Value) { FStarDataFile = Value; }
    std::vector<TStarData>& Stars() { return FStars; }
    const std::vector<TStarData>& Stars() const { return FStars; }
    double SearchFloor() const { return FSearchFloor; }
    void SetSearchFloor(double Value) { FSearchFloor = Value; }
    bool ZeroFlagOnly() const { return FZeroFlagOnly; }
    void SetZeroFlagOnly(bool Value) { FZeroFlagOnly = Value; }
    double ExtractThreshold() const { return FExtractThreshold; }
    void SetExtractThreshold(double Value) { FExtractThreshold = Value; }
    bool ShowWaitForm() const { return FShowWaitForm; }
    void SetShowWaitForm(bool Value) { FShowWaitForm = Value; }
    bool Extracting() const { return FExtracting; }
    std::int32_t LastError() const { return FLastError; }
    void SetLastError(std::int32_t Value) { FLastError = Value; }
    TStProcessHandle SpawnHandle() const { return FSpawnHandle; }
    // Seconds the launcher waits for the extractor (negative values ignored).
    std::int32_t Timeout() const;
    void SetTimeout(std::int32_t Value);
    double UTDays() const { return FUTDays; }
    void SetUTDays(double Value) { FUTDays = Value; }
    // A caller's list for batch failure lines; not owned.
    rtl::TStringList* ErrorList() const { return FErrorList; }
    void SetErrorList(rtl::TStringList* Value) { FErrorList = Value; }
    std::vector<TExtractBatchFilesRec>& BatchFiles() { return FBatchFiles; }
    bool BatchMode() const { return FBatchMode; }
    void SetBatchMode(bool Value) { FBatchMode = Value; }
    bool AbortBatch() const { return FAbortBatch; }
    void SetAbortBatch(bool Value) { FAbortBatch = Value; }
    bool AbortOnError() const { return FAbortOnError; }
    void SetAbortOnError(bool Value) { FAbortOnError = Value; }
    bool AbortWait() const { return FAbortWait; }
    // True stops waiting for the running extractor, ends it and reports code
    // 10 (again when the completion that follows arrives); false only stores.
    void SetAbortWait(bool Value);

    // Starts one run on the linked image's file; does nothing while a run is
    // in progress. An empty SetupFile runs the extractor without "-c". The
    // star file of an earlier run is removed first; when it cannot be, the
    // run fails with kExtractStartFailure and nothing is started. A run whose
    // extractor ends with a status other than 0 fails with
    // kExtractProgramFailure.
    void ExtractStars(const std::string& SetupFile);
    // Reads StarDataFile into Stars (see the star file layout in the source);
    // leaves the file sorted brightest first with CR LF line ends.
    void ReadStarData();
    void ExcludeNonZeroFlags();
    // In-place sorts by keys rounded to whole numbers (magnitudes x 10000,
    // positions x 1000). An empty Stars raises EStSortError 53.
    void SortStarsByMag();
    void SortStarsByFaintest();
    void SortStarsByXY();
    // Rewrites DETECT_THRESH, ANALYSIS_THRESH, PHOT_APERTURES and
    // SEEING_FWHM in the setup file FN of the extractor's folder; false when
    // it does not exist. Pixel_Scale is not written.
    bool ModifySEXFile(const std::string& FN, double Detection_Thresh, double Analysis_Thresh,
                       std::int32_t Aperture, double Pixel_Scale, double Seeing_FWHM);
    void AddErrorMessage(const std::string& S);

    // ---- batch extraction (batch_process.cpp)
    //
    // The file names are taken when the batch starts. Each image is loaded
    // into CCDImage and extracted; its star file is copied into SaveDir as
    // BaseName_<Julian date>_NNN.DAT (a free number, never over an existing
    // file) and the pair (copy, image) goes into BatchFiles, which ends
    // sorted by copy name. Failures go to ErrorList, one line each; with
    // AbortOnError the first ends the batch. True when every file was
    // worked through without an abort (AbortBatch, seen between steps).
    //
    // This form also appends one image record per image with stars to
    // ImgDataList: its measured stars (every star with |magnitude| < 90,
    // brightest first) and the brightest 20 of them as pattern stars, at the
    // image's own date-time with UseImgDT, else at its Julian date.
    bool BatchProcess(const std::string& BaseName, const std::string& SaveDir, const TObjInfoRec& ObjInf,
                      const rtl::TStringList& FileList, TImageDataList& ImgDataList, bool UseImgDT);
    // The copies alone; ObjInf and UseImgDT are not used.
    bool BatchProcess(const std::string& BaseName, const std::string& SaveDir, const TObjInfoRec& ObjInf,
                      const rtl::TStringList& FileList, bool UseImgDT);
    // The image records again from the star files an earlier batch left:
    // each entry of FileList carries a TExtractBatchFilesRec (the star file
    // and its image; the entry's text is not used). An entry without one,
    // or whose image does not load, is skipped. No extractor runs; BaseName
    // is not used.
    bool BatchProcessDATFiles(const std::string& BaseName, const TObjInfoRec& ObjInf,
                              const rtl::TStringList& FileList, TImageDataList& ImgDataList);

    TOnBatchFileEvent OnBatchFile;
    TOnBatchProgressEvent OnBatchProgress;
    TOnSpawnErrorEvent OnSpawnError;
    ui::TNotifyEvent OnSpawnEnd;
    ui::TNotifyEvent OnSpawnTimeout;

    // The launcher (owned by the application's lifetime, not by this).
    TStSpawnApplication& Launcher() const { return *FSpawn; }

protected:
    void Notification(ui::TComponent* AComponent, ui::TOperation Operation) override;

private:
    void SpawnCompleted();
    void SpawnTimeOut();
    void SpawnError(std::int32_t Code);
    void SpawnError(std::int32_t Code, const std::string& Text);
    // SpawnError with the text "Extractor error <Code>: " + What.
    void ExtractorFailure(std::int32_t Code, const std::string& What);
    void SortStars(int (*Compare)(const TStarData&, const TStarData&));
    std::string ExtractorFolder() const;
    bool RunBatch(const std::string& BaseName, const std::string& SaveDir, const TObjInfoRec& ObjInf,
                  const rtl::TStringList& FileList, TImageDataList* ImgDataList, bool UseImgDT);
    bool LoadBatchImage(const std::string& FileName, bool Pump);
    void WaitWhileExtracting(bool UntilError);
    double BatchJulianDate() const;
    std::unique_ptr<TImageData> MakeImageRecord(const TObjInfoRec& ObjInf, double DateTime);
    void BatchProgress(std::size_t Index, std::size_t Count);
    void BatchFileMessage(const std::string& Msg);
    void FinishBatch();

    TCCDImage* FCCDImage = nullptr;
    std::string FExtractEXE;
    std::string FStarDataFile;
    std::vector<TStarData> FStars;
    double FSearchFloor = 0;
    bool FZeroFlagOnly = false;
    double FExtractThreshold = 2.0;
    bool FShowWaitForm = true;
    bool FExtracting = false;
    std::int32_t FLastError = 0;
    TStProcessHandle FSpawnHandle = 0;
    double FUTDays = 0;
    rtl::TStringList* FErrorList = nullptr;
    std::vector<TExtractBatchFilesRec> FBatchFiles;
    bool FBatchMode = false;
    bool FAbortBatch = false;
    bool FAbortOnError = false;
    bool FAbortWait = false;
    TStSpawnApplication* FSpawn = nullptr;
};

}  // namespace vxl
