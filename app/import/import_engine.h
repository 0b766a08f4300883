#pragma once
// What every importer shares with the main window, without touching a widget.
//
// - IImportReporter: the one seam through which a run shows anything or asks
//   anything: the percentage meters and their status labels, the modeless
//   progress window with its hourglass cursor, plain messages, Yes/No
//   questions, the options confirmation, the read-only memo window that shows
//   a saved failure log, and one run of the message queue (where a click on
//   Abort reaches the run). The main window implements it; tests fake it.
// - TRunOptions: the choices of one request, copied from the window's
//   controls when Import is pressed.
// - TImportMeter: which meter and status label a kind reports on.
//
// The run's own state (failure list, abort flag, progress, marking files as
// processed) is TRunBookkeeping in app/import/run_bookkeeping.h; the request
// (path checks, version 10 folders, confirmation, dispatch) is in
// app/import/import_request.h.
#include <cstdint>
#include <string>
#include <vector>

namespace vxl {

// The meters of the window, each with its status label.
enum class TImportMeter : std::uint8_t {
    CoreFiles,  // mtrCoreFile / lblCoreFile
    Exports,    // mtrCorvaneExports
    Astrometry, // mtrAstrometry
    Profiles,   // lblRegistry (no meter)
};

// The options of one request.
struct TRunOptions {
    // "Empty": delete the rows of the kind's tables before importing
    // (otherwise add new rows and overwrite existing ones).
    bool EmptyTables = false;
    // "Skip": leave out source files already marked processed (names ending
    // in "_P.INI" in any case); "Process" imports them again.
    bool SkipProcessed = true;
    // "Mark Processed": rename each consumed source file, "_P" before its
    // extension.
    bool MarkProcessed = true;
    // "Debug": parse everything and build every statement, execute and
    // commit nothing, delete nothing, rename nothing.
    bool Debug = false;
};

class IImportReporter {
public:
    virtual ~IImportReporter() = default;

    // --- meters and status labels
    // Percentage 0..100 on the kind's meter.
    virtual void SetProgress(TImportMeter meter, int percent) = 0;
    // Text of the meter's status label ("Waiting" when idle).
    virtual void SetStatus(TImportMeter meter, const std::string& text) = 0;

    // --- the modeless progress window of a running kind
    // Shows the window (title font 13 points, horizontally centred, one
    // eighth down the screen, in front) and the hourglass cursor.
    virtual void ShowProgressWindow() = 0;
    // New title; lines broken by '\r'. Only while the window shows.
    virtual void SetProgressTitle(const std::string& title) = 0;
    // Frees the window and restores the default cursor. Harmless when none shows.
    virtual void CloseProgressWindow() = 0;

    // --- the waiting window while a kind opens its tables
    // Shows the loading window (owned by the main window) and the hourglass.
    virtual void ShowLoadingWindow() = 0;
    // Frees it and gives the cursor back. Harmless when none shows.
    virtual void CloseLoadingWindow() = 0;

    // --- the cursor while statements run without a progress window
    // The hourglass (true); the cursor as it was before (false).
    virtual void SetBusyCursor(bool busy) { (void)busy; }

    // Lets the message queue run once (paints, and a click on Abort reaches
    // the run's flag).
    virtual void ProcessMessages() = 0;

    // --- messages and questions (lines broken by '\r')
    // A plain message: error type, OK button, centred.
    virtual void ShowMessage(const std::string& text) = 0;
    // An information box: OK button, centred. The error box when a reporter
    // knows no other.
    virtual void ShowInformation(const std::string& text) { ShowMessage(text); }
    // The platform's plain box (no icon, the program's title), centred.
    virtual void ShowPlainMessage(const std::string& text) { ShowMessage(text); }
    // A confirmation with Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& question) = 0;
    // A confirmation with OK and Cancel captioned Ok and Cancel, OK the
    // default; true for OK. Reporters without such a box ask Yes/No.
    virtual bool AskOkCancel(const std::string& question, const std::string& Ok, const std::string& Cancel)
    {
        (void)Ok;
        (void)Cancel;
        return AskYesNo(question);
    }
    // The options window: the lines in a read-only memo, "Accept All" (true)
    // or "Change" (false, also when the window is closed).
    virtual bool ConfirmOptions(const std::vector<std::string>& lines) = 0;
    // The memo window of failure logs, read-only and modal, holding lines.
    virtual void ShowFailureLog(const std::vector<std::string>& lines) = 0;

    // --- the window's run state
    // A core-files run started (true) or ended (false): the window disables
    // or enables its import boxes.
    virtual void SetProcessing(bool processing) = 0;
};

}  // namespace vxl
