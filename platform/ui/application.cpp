#include "platform/ui/application.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QMetaObject>
#include <QScreen>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/os/program_file.h"
#include "platform/ui/forms.h"

namespace vxl::ui {

namespace {

std::unique_ptr<QApplication>& OwnedQApp()
{
    static std::unique_ptr<QApplication> app;
    return app;
}

bool DisplayAvailable()
{
    for (const char* var : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(var);
        if (v && *v) return true;
    }
    return false;
}

Qt::CursorShape CursorShape(TCursor c)
{
    switch (c) {
    case crHourGlass: return Qt::WaitCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

}  // namespace

TApplication& Application()
{
    static TApplication app;
    return app;
}

TScreen& Screen()
{
    static TScreen screen;
    return screen;
}

bool TApplication::HasGui()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

bool TApplication::Initialize()
{
    if (HasGui()) return true;
    if (QCoreApplication::instance()) return false;
    if (!DisplayAvailable()) return false;
    static int argc = 1;
    static char name[] = "carryover";
    static char* argv[] = {name, nullptr};
    OwnedQApp() = std::make_unique<QApplication>(argc, argv);
    // QApplication has set the process locale from the desktop session; a
    // German session would give every printf and strtod of the process a
    // decimal comma. Numbers are written and read in the program culture.
    std::setlocale(LC_NUMERIC, "C");
    return true;
}

std::string TApplication::Title() const
{
    if (!title_.empty()) return title_;
    const std::string exe = os::ProgramFileName();
    const auto slash = exe.find_last_of('/');
    std::string base = slash == std::string::npos ? exe : exe.substr(slash + 1);
    const auto dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    return base;
}

void TApplication::AdoptForm(TCustomForm* form)
{
    forms_.push_back(form);
    if (!mainForm_) mainForm_ = form;
}

void TApplication::DestroyForms()
{
    while (!forms_.empty()) {
        TComponent* f = forms_.back();
        forms_.pop_back();
        if (f == mainForm_) mainForm_ = nullptr;
        TComponent::Free(f);
    }
    mainForm_ = nullptr;
}

void TApplication::Run()
{
    if (terminated_ || !HasGui()) return;
    if (mainForm_ && !mainForm_->Visible()) mainForm_->Show();
    if (!terminated_) QApplication::exec();
    DestroyForms();
}

void TApplication::ProcessMessages()
{
    if (!QCoreApplication::instance()) return;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::HandleMessage()
{
    if (!QCoreApplication::instance()) return;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TApplication::Terminate()
{
    terminated_ = true;
    if (QCoreApplication::instance()) QCoreApplication::exit(0);
}

void TApplication::HandleException(TComponent* sender, const std::string& message) noexcept
{
    try {
        if (OnException) {
            OnException(sender, message);
            return;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Error while reporting an error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Error while reporting an error\n");
    }
    std::fprintf(stderr, "%s\n", message.c_str());
}

namespace {

QScreen* PrimaryScreen()
{
    return QGuiApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
}

}  // namespace

int TScreen::Width() const
{
    const QScreen* s = PrimaryScreen();
    return s ? s->geometry().width() : 1024;
}

int TScreen::Height() const
{
    const QScreen* s = PrimaryScreen();
    return s ? s->geometry().height() : 768;
}

TRect TScreen::WorkAreaRect() const
{
    const QScreen* s = PrimaryScreen();
    if (!s) return Rect(0, 0, 1024, 768);
    const QRect g = s->availableGeometry();
    return Bounds(g.x(), g.y(), g.width(), g.height());
}

void TScreen::SetCursor(TCursor value)
{
    if (value == cursor_) return;
    const bool hadOverride = cursor_ != crDefault;
    cursor_ = value;
    if (!TApplication::HasGui()) return;
    if (value == crDefault) {
        if (hadOverride) QApplication::restoreOverrideCursor();
    } else if (hadOverride) {
        QApplication::changeOverrideCursor(QCursor(CursorShape(value)));
    } else {
        QApplication::setOverrideCursor(QCursor(CursorShape(value)));
    }
}

TCustomForm* TScreen::ActiveForm() const
{
    if (!TApplication::HasGui()) return nullptr;
    const QWidget* active = QApplication::activeWindow();
    for (TCustomForm* f : forms_)
        if (f->Widget() == active) return f;
    return nullptr;
}

void TScreen::AddForm(TCustomForm* form)
{
    if (std::find(forms_.begin(), forms_.end(), form) == forms_.end()) forms_.push_back(form);
}

void TScreen::RemoveForm(TCustomForm* form)
{
    forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
}

bool PostCall(std::function<void()> call)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !call) return false;
    QMetaObject::invokeMethod(
        app, [call = std::move(call)] { Guarded(nullptr, call); }, Qt::QueuedConnection);
    return true;
}

}  // namespace vxl::ui
