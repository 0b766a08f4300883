/*
 * The overrides append a line to calls, and many also keep the full text or latest state in a
 * member of their own, so a test can check either the order of events or just the outcome. The
 * three kinds of message box meet in Box. The two question methods take their answers from the
 * front of separate queues, and ProcessMessages is the one point where a test's own code gets
 * control during an import.
 */
#pragma once
// A reporter for tests of the import engine: records every call as one
// line of text, answers questions from queues (Yes / Accept All when a
// queue is empty), and can run a hook each time the message queue runs
// (where a click on Abort would arrive).
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/import/import_engine.h"

namespace vxl::testing {

inline const char* MeterName(TImportMeter meter) {
    switch (meter) {
    case TImportMeter::CoreFiles: return "core";
    case TImportMeter::Exports: return "exports";
    case TImportMeter::Astrometry: return "astrometry";
    case TImportMeter::Profiles: return "profiles";
    }
    // Reached only by a value outside the cases above; without a default label the compiler can
    // warn when a new enumerator is left out.
    return "?";
}

class FakeImportReporter : public IImportReporter {
public:
    std::vector<std::string> calls;          // every call, in order
    std::vector<std::string> messages;       // texts of the message boxes
    std::vector<std::string> boxes;          // their kinds: error, information, plain
    std::vector<std::string> questions;      // AskYesNo texts
    std::vector<std::vector<std::string>> confirmations;  // ConfirmOptions lines
    std::vector<std::vector<std::string>> logsShown;      // ShowFailureLog lines
    std::deque<bool> yesNoAnswers;
    std::deque<bool> confirmAnswers;
    std::function<void()> onProcessMessages;
    bool windowShowing = false;
    // Stays -1 until the first SetProgress, so a reported 0 can be told from no report.
    int percent = -1;
    std::string status;
    std::string title;

    // For CoreFiles at 40 the line is "progress core 40". percent and status are shared by all
    // meters and hold the last report from whichever came last; only calls tells the meters apart.
    void SetProgress(TImportMeter meter, int p) override {
        percent = p;
        calls.push_back(std::string("progress ") + MeterName(meter) + " " + std::to_string(p));
    }
    void SetStatus(TImportMeter meter, const std::string& text) override {
        status = text;
        calls.push_back(std::string("status ") + MeterName(meter) + " " + text);
    }
    void ShowProgressWindow() override {
        windowShowing = true;
        calls.push_back("window show");
    }
    void SetProgressTitle(const std::string& t) override {
        title = t;
        calls.push_back("title " + t);
    }
    void CloseProgressWindow() override {
        windowShowing = false;
        calls.push_back("window close");
    }
    bool loadingShowing = false;
    void ShowLoadingWindow() override {
        loadingShowing = true;
        calls.push_back("loading show");
    }
    void CloseLoadingWindow() override {
        // A close without an open loading window leaves no line, whereas CloseProgressWindow
        // records each call.
        if (loadingShowing) calls.push_back("loading close");
        loadingShowing = false;
    }
    bool busyCursor = false;
    void SetBusyCursor(bool busy) override {
        busyCursor = busy;
        calls.push_back(busy ? "cursor busy" : "cursor normal");
    }
    void ProcessMessages() override {
        // Recorded before the hook runs, so whatever the hook sets off appears after its own
        // "pump" line.
        calls.push_back("pump");
        if (onProcessMessages) onProcessMessages();
    }
    void ShowMessage(const std::string& text) override { Box("error", text); }
    void ShowInformation(const std::string& text) override { Box("information", text); }
    void ShowPlainMessage(const std::string& text) override { Box("plain", text); }
    // messages and boxes grow together, so the same index gives a box's text and its kind.
    void Box(const char* kind, const std::string& text) {
        // The extra line comes just before the message line, so a test can detect a box shown
        // while the busy cursor was still set.
        if (busyCursor) calls.push_back("box under the hourglass");
        messages.push_back(text);
        boxes.push_back(kind);
        calls.push_back("message " + text);
    }
    bool AskYesNo(const std::string& question) override {
        questions.push_back(question);
        calls.push_back("ask " + question);
        // With yesNoAnswers holding a single false, the first question gets false and later ones
        // get true.
        if (yesNoAnswers.empty()) return true;
        const bool a = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return a;
    }
    bool ConfirmOptions(const std::vector<std::string>& lines) override {
        // calls receives only the bare word; the option lines themselves are found in
        // confirmations, one entry per call.
        confirmations.push_back(lines);
        calls.push_back("confirm");
        if (confirmAnswers.empty()) return true;
        const bool a = confirmAnswers.front();
        confirmAnswers.pop_front();
        return a;
    }
    void ShowFailureLog(const std::vector<std::string>& lines) override {
        logsShown.push_back(lines);
        calls.push_back("log shown");
    }
    void SetProcessing(bool processing) override {
        calls.push_back(processing ? "processing on" : "processing off");
    }
};

}  // namespace vxl::testing
