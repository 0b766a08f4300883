#include "app/ui/modless_msg_form.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QWidget>
#include <QWindow>

#include "platform/ui/application.h"

namespace vxl {

namespace {

// A window paints only once the window system has put it on screen, which
// it reports through the event queue: a step that runs no message queue
// would leave the window it just showed blank. This lets the window system's
// events through (a second at most, no user input) until the window is on
// screen; what else is queued by then runs too.
void WaitUntilOnScreen(QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    if (!handle || !window->isVisible() || handle->isExposed()) return;
    QElapsedTimer waited;
    waited.start();
    while (!handle->isExposed() && waited.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
}

}  // namespace

ui::TPoint TModlessProgress::Placement(int ScreenWidth, int ScreenHeight, int Width, int Height)
{
    return {(ScreenWidth - Width) / 2, (ScreenHeight - Height) / 8};
}

TfrmModlessMsg* TModlessProgress::Window() const
{
    return watch_ && watch_->Alive() ? window_ : nullptr;
}

void TModlessProgress::Show()
{
    if (Window()) return;
    window_ = ui::Construct<TfrmModlessMsg>(owner_);
    watch_ = std::make_unique<ui::TComponentWatch>(window_);
    ui::Screen().SetCursor(ui::crHourGlass);
    window_->lblTitle->Font().SetSize(13);
    window_->SetPosition(ui::TPosition::poDesigned);
    const ui::TPoint p =
        Placement(ui::Screen().Width(), ui::Screen().Height(), window_->Width(), window_->Height());
    window_->SetBounds(p.X, p.Y, window_->Width(), window_->Height());
    window_->Show();
}

void TModlessProgress::SetTitle(const std::string& Title)
{
    if (TfrmModlessMsg* w = Window()) {
        w->lblTitle->SetCaption(Title);
        w->lblTitle->Repaint();
    }
}

void TModlessProgress::Close()
{
    TfrmModlessMsg* w = Window();
    const bool shown = watch_ != nullptr;
    watch_.reset();
    window_ = nullptr;
    if (w) ui::TComponent::Free(w);
    if (shown) ui::Screen().SetCursor(ui::crDefault);
}

TSessionWorkingWindow::TSessionWorkingWindow(ui::TComponent* Owner)
{
    window_ = ui::Construct<TfrmModlessMsg>(Owner);
    watch_ = std::make_unique<ui::TComponentWatch>(window_);
    // Shown now, without the designed placeholder text; the first line waits
    // for the window to be on screen, so that a step that runs no message
    // queue (the star matching) still shows the window and each line it
    // paints.
    window_->lblTitle->SetCaption("");
    window_->Show();
    window_->BringToFront();
}

TSessionWorkingWindow::~TSessionWorkingWindow()
{
    TfrmModlessMsg* w = Window();
    watch_.reset();
    if (w) ui::TComponent::Free(w);
}

TfrmModlessMsg* TSessionWorkingWindow::Window() const
{
    return watch_ && watch_->Alive() ? window_ : nullptr;
}

void TSessionWorkingWindow::SetFontSize(int points)
{
    if (TfrmModlessMsg* w = Window()) w->lblTitle->Font().SetSize(points);
}

void TSessionWorkingWindow::ShowText(const std::string& text)
{
    if (TfrmModlessMsg* w = Window()) {
        w->lblTitle->SetCaption(text);
        WaitUntilOnScreen(w->Widget());
        if (Window()) w->lblTitle->Repaint();
    }
}

void TSessionWorkingWindow::ProcessMessages() { ui::Application().ProcessMessages(); }

TSessionServices ProgramSessionServices()
{
    TSessionServices services;
    services.CreateWorkingView = []() -> std::unique_ptr<ISessionWorkingView> {
        if (!ui::TApplication::HasGui()) return nullptr;
        return std::make_unique<TSessionWorkingWindow>(ui::Application().MainForm());
    };
    return services;
}

}  // namespace vxl
