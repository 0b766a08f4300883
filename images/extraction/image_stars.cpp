#include "images/extraction/image_stars.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <sys/stat.h>

#include "foundation/global_vars.h"
#include "foundation/message_pump.h"
#include "foundation/st_errors.h"
#include "foundation/st_sort.h"
#include "platform/rtl/conversions.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/text.h"
#include "platform/ui/application.h"

namespace vxl {

namespace {

// The star file, one star a line, by 1-based inclusive columns.
struct Column {
    std::size_t First;
    std::size_t Last;
};
constexpr Column kColX{14, 21};
constexpr Column kColY{25, 32};
constexpr Column kColMag{34, 41};
constexpr Column kColFlag{43, 45};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Ticks of 55 ms waited before the start and after the completion.
constexpr std::int32_t kSettleTicks = 9;

std::string Field(const std::string& line, Column c)
{
    if (line.size() < c.First) return {};
    return rtl::Trim(line.substr(c.First - 1, c.Last - c.First + 1));
}

bool FieldNumber(const std::string& line, Column c, double& value)
{
    return rtl::TryStrToFloat(Field(line, c), value) && std::isfinite(value);
}

// One line of the star file as a star; false when a field does not read.
bool ParseStarLine(const std::string& line, TStarData& star)
{
    double x = 0, y = 0, mag = 0;
    if (!FieldNumber(line, kColX, x) || !FieldNumber(line, kColY, y) || !FieldNumber(line, kColMag, mag))
        return false;
    std::string flag = Field(line, kColFlag);
    std::erase(flag, '0');
    int flagValue = 0;
    if (!flag.empty() && !rtl::TryStrToInt(flag, flagValue)) return false;
    star.X = rtl::RoundTo(x, -4) - 1;
    star.Y = rtl::RoundTo(y, -4) - 1;
    star.Mag = rtl::RoundTo(mag, -4);
    star.RA = -1.0;
    star.DC = 0;
    star.Flag = flagValue;
    return true;
}

// A key rounded to a whole number once, so that comparing keys is a strict
// weak ordering. Values beyond the range of the key (a star file may hold
// "-1e300") take its ends; a value that is not a number takes 0.
std::int64_t Key(double value, double scale)
{
    constexpr double kLimit = 9.2e18;
    const double k = std::nearbyint(value * scale);
    if (std::isnan(k)) return 0;
    return static_cast<std::int64_t>(std::clamp(k, -kLimit, kLimit));
}

int Compare(std::int64_t a, std::int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

int ByMag(const TStarData& a, const TStarData& b) { return Compare(Key(a.Mag, 10000), Key(b.Mag, 10000)); }
int ByFaintest(const TStarData& a, const TStarData& b) { return -ByMag(a, b); }
int ByXY(const TStarData& a, const TStarData& b)
{
    const int byX = Compare(Key(a.X, 1000), Key(b.X, 1000));
    return byX != 0 ? byX : Compare(Key(a.Y, 1000), Key(b.Y, 1000));
}

// The star file's lines brightest first: lines whose magnitude reads by
// their key of hundred-thousandths, the others after them in file order.
void SortLinesByMagnitude(rtl::TStringList& lines)
{
    struct Entry {
        bool numeric;
        std::int64_t key;
        std::string text;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(lines.Count()));
    for (int i = 0; i < lines.Count(); ++i) {
        double mag = 0;
        const bool numeric = FieldNumber(lines[i], kColMag, mag) && std::fabs(mag) < 1e12;
        entries.push_back({numeric, numeric ? Key(mag, 100000) : 0, lines[i]});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.numeric != b.numeric) return a.numeric;
        return a.numeric && a.key < b.key;
    });
    lines.Clear();
    for (Entry& e : entries) lines.Add(std::move(e.text));
}

// Launchers live until the application ends, as their owner does.
class LauncherStore {
public:
    TStSpawnApplication* Make()
    {
        std::lock_guard guard(FLock);
        FLaunchers.push_back(std::make_unique<TStSpawnApplication>(&ui::Application()));
        return FLaunchers.back().get();
    }

private:
    std::mutex FLock;
    std::vector<std::unique_ptr<TStSpawnApplication>> FLaunchers;
};

LauncherStore& Launchers()
{
    static LauncherStore store;
    return store;
}

// One setup line with a new value. Lines of the tab form (key, tab, value,
// tab, comment) keep everything but the value; others (the extractor's own
// form: key, blanks, value, blanks, '#' comment) keep key, separator and
// comment. Padded values keep the old value's width.
std::string RewriteSetupLine(const std::string& line, const std::string& value, bool pad)
{
    const auto padded = [&](std::size_t width) {
        return pad && value.size() < width ? value + std::string(width - value.size(), ' ') : value;
    };
    const std::size_t tab1 = line.find('\t');
    const std::size_t tab2 = tab1 == std::string::npos ? std::string::npos : line.find('\t', tab1 + 1);
    if (tab2 != std::string::npos) {
        const std::size_t oldLength = tab2 - tab1 - 1;
        return line.substr(0, tab1 + 1) + padded(oldLength) + line.substr(tab2);
    }
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t keyEnd = 0;
    while (keyEnd < line.size() && !isBlank(line[keyEnd])) ++keyEnd;
    std::size_t valueStart = keyEnd;
    while (valueStart < line.size() && isBlank(line[valueStart])) ++valueStart;
    std::size_t comment = line.find('#', valueStart);
    if (comment == std::string::npos) comment = line.size();
    std::size_t valueEnd = comment;
    while (valueEnd > valueStart && isBlank(line[valueEnd - 1])) --valueEnd;
    const std::string separator = valueStart > keyEnd ? line.substr(keyEnd, valueStart - keyEnd) : " ";
    const std::string newValue = padded(valueEnd - valueStart);
    std::string rest = line.substr(valueEnd);
    // A longer value takes blanks before the comment, one blank staying,
    // so the comment keeps its column where it can.
    std::size_t blanks = 0;
    while (blanks < rest.size() && isBlank(rest[blanks])) ++blanks;
    const std::size_t longer = newValue.size() > valueEnd - valueStart ? newValue.size() - (valueEnd - valueStart) : 0;
    if (blanks > 1 && blanks < rest.size()) rest.erase(0, std::min(longer, blanks - 1));
    // A comment straight after the value stays apart from the new one.
    if (!rest.empty() && rest[0] == '#') rest = " " + rest;
    return line.substr(0, keyEnd) + separator + newValue + rest;
}

}  // namespace

std::string ExtractErrorText(std::int32_t Code)
{
    if (Code >= 0 && Code < static_cast<std::int32_t>(ExtractErrors.size()))
        return ExtractErrors[static_cast<std::size_t>(Code)].ErrStr;
    return "Extractor error " + std::to_string(Code) + ": " + std::strerror(Code);
}

std::string QuoteCommandArgument(const std::string& Arg)
{
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (const char c : Arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            out.append(backslashes * 2 + 1, '\\');
            out += '"';
        } else {
            out.append(backslashes, '\\');
            out += c;
        }
        backslashes = 0;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

TImageStars::TImageStars(ui::TComponent* AOwner, double AUTDays)
    : ui::TComponent(AOwner), FExtractEXE(VXLProgramsExtractFile), FUTDays(AUTDays), FSpawn(Launchers().Make())
{
    FSpawn->SetNotifyWhenDone(true);
    FSpawn->SetSpawnCommand(TStSpawnCommand::scOpen);
    FSpawn->SetTimeOut(240);
    FSpawn->OnCompleted = [this](void*) { SpawnCompleted(); };
    FSpawn->OnTimeOut = [this](void*) { SpawnTimeOut(); };
    FSpawn->OnSpawnError = [this](void*, std::uint16_t error) { SpawnError(error); };
}

TImageStars::~TImageStars()
{
    // The launcher outlives this component: nothing it reports later may
    // reach it.
    FSpawn->OnCompleted = nullptr;
    FSpawn->OnTimeOut = nullptr;
    FSpawn->OnSpawnError = nullptr;
}

void TImageStars::Assign(const ui::TPersistent& Source)
{
    Assign(dynamic_cast<const TImageStars*>(&Source));
}

void TImageStars::Assign(const ui::TComponent* Source)
{
    const auto* other = dynamic_cast<const TImageStars*>(Source);
    if (!other || other == this) return;
    FAbortBatch = other->FAbortBatch;
    FAbortWait = other->FAbortWait;
    FAbortOnError = other->FAbortOnError;
    FBatchFiles = other->FBatchFiles;
    FBatchMode = other->FBatchMode;
    SetCCDImage(other->FCCDImage);
    FErrorList = other->FErrorList;
    FExtractEXE = other->FExtractEXE;
    FExtractThreshold = other->FExtractThreshold;
    FLastError = other->FLastError;
    FSearchFloor = other->FSearchFloor;
    FShowWaitForm = other->FShowWaitForm;
    FStarDataFile = other->FStarDataFile;
    FStars = other->FStars;
    FSpawn->SetTimeOut(other->FSpawn->TimeOut());
}

void TImageStars::SetCCDImage(TCCDImage* Value)
{
    if (Value == FCCDImage) return;
    if (FCCDImage) RemoveFreeNotification(FCCDImage);
    FCCDImage = Value;
    if (FCCDImage) FreeNotification(FCCDImage);
}

void TImageStars::Notification(ui::TComponent* AComponent, ui::TOperation Operation)
{
    ui::TComponent::Notification(AComponent, Operation);
    if (Operation == ui::TOperation::opRemove && AComponent == FCCDImage) {
        FCCDImage = nullptr;
    } else if (Operation == ui::TOperation::opInsert && !FCCDImage) {
        if (auto* image = dynamic_cast<TCCDImage*>(AComponent)) SetCCDImage(image);
    }
}

std::int32_t TImageStars::Timeout() const { return FSpawn->TimeOut(); }

void TImageStars::SetTimeout(std::int32_t Value) { FSpawn->SetTimeOut(Value); }

std::string TImageStars::ExtractorFolder() const { return rtl::ExtractFilePath(FExtractEXE); }

void TImageStars::ExtractStars(const std::string& SetupFile)
{
    if (FExtracting) return;
    FLastError = 0;
    // A run that fails leaves no stars of an earlier image behind.
    FStars.clear();
    if (!FCCDImage || !FCCDImage->ImageLoaded() || rtl::Trim(FCCDImage->FileName()).empty()) {
        SpawnError(3);
        return;
    }
    if (!rtl::FileExists(FExtractEXE)) {
        SpawnError(4);
        return;
    }
    FExtracting = true;
    try {
        const std::string folder = ExtractorFolder();
        const std::string imagePath = FCCDImage->FileName();
        if (!rtl::FileExists(imagePath)) {
            SpawnError(3);
            return;
        }
        FStarDataFile = folder + kStarDataFileName;
        // Whatever stands under the star file's name now would be read as
        // this run's stars should the extractor leave none: only a name
        // known to be free lets the run start.
        rtl::DeleteFile(FStarDataFile);
        struct stat left {};
        if (::lstat(FStarDataFile.c_str(), &left) == 0 || errno != ENOENT) {
            ExtractorFailure(kExtractStartFailure, "The star file of an earlier run could not be removed (" +
                                                       FStarDataFile + "). Remove it and extract again.");
            return;
        }

        std::string parameters = QuoteCommandArgument(imagePath);
        if (!SetupFile.empty()) parameters += " -c " + QuoteCommandArgument(folder + SetupFile);
        FSpawn->SetFileName(FExtractEXE);
        FSpawn->SetRunParameters(parameters);
        FSpawn->SetDefaultDir(folder);
        FSpawn->SetShowState(TStShowState::ssMinimized);

        PumpMessage();
        DelayTicks(kSettleTicks, true);
        // The wait above may have seen an abort.
        if (!FExtracting) return;
        FSpawnHandle = FSpawn->Execute();
    } catch (const EStException& e) {
        ExtractorFailure(e.ErrorCode > 10 ? e.ErrorCode : kExtractStartFailure, e.what());
    } catch (const std::exception& e) {
        ExtractorFailure(kExtractStartFailure, e.what());
    }
}

void TImageStars::ExtractorFailure(std::int32_t Code, const std::string& What)
{
    SpawnError(Code, "Extractor error " + std::to_string(Code) + ": " + What);
}

void TImageStars::SpawnError(std::int32_t Code) { SpawnError(Code, ExtractErrorText(Code)); }

void TImageStars::SpawnError(std::int32_t Code, const std::string& Text)
{
    FStarDataFile.clear();
    FExtracting = false;
    FLastError = Code;
    if (FSpawnHandle != 0) StTerminateProcess(FSpawnHandle);
    if (OnSpawnError) {
        const TOnSpawnErrorEvent handler = OnSpawnError;
        handler(this, static_cast<std::uint16_t>(Code), Text);
    }
}

void TImageStars::SpawnCompleted()
{
    struct EndRun {
        bool& extracting;
        ~EndRun() { extracting = false; }
    } endRun{FExtracting};
    const std::int32_t status = FSpawn->ExitCode();
    PumpMessage();
    DelayTicks(kSettleTicks, true);
    // A failed extractor's star file (an old one, or half written) is not
    // this run's result.
    if (FLastError == 0 && status != 0) {
        ExtractorFailure(kExtractProgramFailure,
                         "The extractor ended with status " + std::to_string(status) + "; no stars were read.");
    } else if (FLastError != 0) {
        if (OnSpawnError) {
            const TOnSpawnErrorEvent handler = OnSpawnError;
            handler(this, static_cast<std::uint16_t>(FLastError), ExtractErrorText(FLastError));
        }
    } else {
        ReadStarData();
    }
    ui::FireEvent(OnSpawnEnd, this);
}

void TImageStars::SpawnTimeOut()
{
    FExtracting = false;
    FStarDataFile.clear();
    FLastError = 9;
    if (FSpawnHandle != 0) StTerminateProcess(FSpawnHandle);
    ui::FireEvent(OnSpawnTimeout, this);
}

void TImageStars::SetAbortWait(bool Value)
{
    FAbortWait = Value;
    if (!Value) return;
    // Recorded before the queue runs, so the completion the cancelled wait
    // posts finds it whenever it arrives.
    FLastError = 10;
    FSpawn->CancelWait();
    PumpMessage();
    SpawnError(10);
}

void TImageStars::ReadStarData()
{
    FLastError = 0;
    FStars.clear();
    if (FStarDataFile.empty() || !rtl::FileExists(FStarDataFile)) {
        SpawnError(7);
        return;
    }
    rtl::TStringList lines;
    try {
        lines.LoadFromFile(FStarDataFile);
    } catch (const std::exception& e) {
        // Present but unreadable (no permission, a folder by that name): a
        // failed run with its reason, not an exception out of the
        // completion handler.
        SpawnError(7, "Batch Error: STAR.DAT file could not be read: " + std::string(e.what()));
        return;
    }
    if (lines.Count() == 0) {
        SpawnError(8);
        return;
    }
    // A star file joined from pieces may carry a piece's byte-order mark at
    // the start of a line (the file's own first one is gone already); it is
    // no part of the columns, and the rewritten file must not put it first.
    for (int i = 0; i < lines.Count(); ++i) {
        std::string_view line = lines[i];
        if (!line.starts_with(kByteOrderMark)) continue;
        while (line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
        lines.SetStrings(i, std::string(line));
    }
    SortLinesByMagnitude(lines);
    lines.SetLineBreak("\r\n");
    // The sorted copy is written back for whoever reads the file next; the
    // stars themselves come from the lines in hand, so a file that cannot be
    // rewritten (read-only folder) still gives them.
    try {
        lines.SaveToFile(FStarDataFile);
    } catch (const std::exception&) {
    }

    for (int i = 0; i < lines.Count(); ++i) {
        TStarData star;
        if (!ParseStarLine(lines[i], star)) continue;
        if ((!FZeroFlagOnly || star.Flag == 0) && star.Mag <= FSearchFloor) FStars.push_back(star);
    }
    if (!FStars.empty()) SortStarsByMag();
}

void TImageStars::ExcludeNonZeroFlags()
{
    std::erase_if(FStars, [](const TStarData& s) { return s.Flag != 0; });
}

void TImageStars::SortStars(int (*Compare)(const TStarData&, const TStarData&))
{
    // An empty list raises "Bad size parameter" from the record sort itself.
    ui::TScreen& screen = ui::Screen();
    const ui::TCursor saved = screen.Cursor();
    screen.SetCursor(ui::crHourGlass);
    struct Restore {
        ui::TScreen& screen;
        ui::TCursor cursor;
        ~Restore() { screen.SetCursor(cursor); }
    } restore{screen, saved};
    SortRecords(FStars.data(), sizeof(TStarData), static_cast<std::int32_t>(FStars.size()),
                [Compare](const void* a, const void* b) {
                    TStarData sa, sb;
                    std::memcpy(&sa, a, sizeof sa);
                    std::memcpy(&sb, b, sizeof sb);
                    return Compare(sa, sb);
                });
}

void TImageStars::SortStarsByMag() { SortStars(ByMag); }

void TImageStars::SortStarsByFaintest() { SortStars(ByFaintest); }

void TImageStars::SortStarsByXY() { SortStars(ByXY); }

bool TImageStars::ModifySEXFile(const std::string& FN, double Detection_Thresh, double Analysis_Thresh,
                                std::int32_t Aperture, double /*Pixel_Scale*/, double Seeing_FWHM)
{
    const std::string fileName = ExtractorFolder() + FN;
    if (!rtl::FileExists(fileName)) return false;
    rtl::TFormatSettings fs;
    fs.DecimalSeparator = '.';
    struct Setting {
        const char* key;
        std::string value;
        bool pad;
    };
    const Setting settings[] = {
        {"DETECT_THRESH", rtl::FormatFloat("0.00", Detection_Thresh, fs), true},
        {"ANALYSIS_THRESH", rtl::FormatFloat("0.00", Analysis_Thresh, fs), true},
        {"PHOT_APERTURES", std::to_string(Aperture), false},
        {"SEEING_FWHM", rtl::FormatFloat("##0.0", Seeing_FWHM, fs), true},
    };
    rtl::TStringList lines;
    lines.LoadFromFile(fileName);
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string upper = rtl::UpperCase(lines[i]);
        for (const Setting& s : settings) {
            if (upper.rfind(s.key, 0) != 0) continue;
            lines.SetStrings(i, RewriteSetupLine(lines[i], s.value, s.pad));
            break;
        }
    }
    lines.SaveToFile(fileName);
    return true;
}

void TImageStars::AddErrorMessage(const std::string& S)
{
    if (FErrorList) FErrorList->Add(S);
}

}  // namespace vxl
