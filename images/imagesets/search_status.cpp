#include "images/imagesets/search_status.h"

#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/progress_bar.h"

namespace vxl::imagesets {

namespace {
// The longest a loop runs between two pumps, and how many steps pass
// between two looks at the clock.
constexpr auto kPumpInterval = std::chrono::milliseconds(20);
constexpr std::uint32_t kStepsPerClockRead = 64;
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
    if (!FBar || PerCent == FShown) return;
    FShown = PerCent;
    FBar->SetPosition(PerCent);
}

void TSearchStatus::Pump()
{
    ui::Application().ProcessMessages();
    FLastPump = std::chrono::steady_clock::now();
}

bool TSearchStatus::Tick()
{
    if (FAbort) return true;
    if (++FCalls % kStepsPerClockRead == 0 && std::chrono::steady_clock::now() - FLastPump >= kPumpInterval) Pump();
    return FAbort;
}

}  // namespace vxl::imagesets
