/*
 * Shows a search's progress and keeps the interface alive by running waiting messages, timed from
 * the last pump.
 */
#include "images/imagesets/search_status.h"

#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/progress_bar.h"

namespace vxl::imagesets {

namespace {
// The longest a loop runs between two pumps.
constexpr auto kPumpInterval = std::chrono::milliseconds(20);
}  // namespace

TSearchStatus::TSearchStatus(ui::TControl* Panel, ui::TProgressBar* Bar, const bool& Abort)
    : FPanel(Panel), FBar(Bar), FAbort(Abort), FLastPump(std::chrono::steady_clock::now())
{
    ui::Screen().SetCursor(ui::crHourGlass);
}

TSearchStatus::~TSearchStatus() { ui::Screen().SetCursor(ui::crDefault); }

void TSearchStatus::Caption(const std::string& Text)
{
    if (FPanel) FPanel->SetCaption(Text);
    Pump();
}

void TSearchStatus::Bar(std::int32_t PerCent)
{
    // FShown starts at -1, so a first value of 0 still reaches the bar.
    if (!FBar || PerCent == FShown) return;
    FShown = PerCent;
    FBar->SetPosition(PerCent);
}

void TSearchStatus::Pump()
{
    ui::Application().ProcessMessages();
    // The clock is read after the messages have run, so time spent in their handlers does not
    // count towards the next interval.
    FLastPump = std::chrono::steady_clock::now();
}

void TSearchStatus::PumpIfDue()
{
    if (std::chrono::steady_clock::now() - FLastPump >= kPumpInterval) Pump();
}

}  // namespace vxl::imagesets
