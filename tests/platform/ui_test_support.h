#pragma once
// Test support of the visual framework: the one widget application of a test
// program (offscreen), rendering a widget to an image, pixel probes, and a
// helper that answers a real modal dialog from inside its event loop.
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "platform/os/program_file.h"
#include "platform/ui/application.h"
#include "platform/ui/graphics.h"
#include "platform/ui/test_support.h"

namespace vxl::ui::testing {

// Creates the application on first use (named after the test program, as
// the program's own application would be); every GUI test calls this first.
inline QApplication& TestApp()
{
    static QApplication* app = [] {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static std::string name = [] {
            const std::string exe = os::ProgramFileName();
            const auto slash = exe.find_last_of('/');
            return slash == std::string::npos ? exe : exe.substr(slash + 1);
        }();
        static int argc = 1;
        static char* argv[] = {name.data(), nullptr};
        auto* created = new QApplication(argc, argv);
        UseTestLook();
        return created;
    }();
    return *app;
}

// The widget and its children drawn into an image; pixels outside the
// widget's window region stay fully transparent.
inline QImage Render(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image);
    return image;
}

// The colour of a pixel as a TColor (0x00BBGGRR).
inline TColor PixelAt(const QImage& image, int x, int y)
{
    return FromQColor(QColor::fromRgba(image.pixel(x, y)));
}

inline bool IsTransparentAt(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y)) == 0;
}

// Text found in a rendered image: a pixel is ink when it is opaque and dark.
inline bool IsDark(const QImage& img, int x, int y)
{
    const QColor c = QColor::fromRgba(img.pixel(x, y));
    return c.alpha() > 0 && c.red() + c.green() + c.blue() < 3 * 128;
}

// The columns of ink in an image area: first and last, and the number of
// dark pixels.
struct Ink {
    int first = -1, last = -1, count = 0;
};

inline Ink InkColumns(const QImage& img, QRect area)
{
    Ink ink;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (IsDark(img, x, y)) {
                if (ink.first < 0) ink.first = x;
                ink.last = x;
                ++ink.count;
            }
    return ink;
}

// The bands of rows holding ink in an image area (lines of text).
inline int InkRowBands(const QImage& img, QRect area)
{
    int bands = 0;
    bool inBand = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        bool dark = false;
        for (int x = area.left(); x <= area.right() && !dark; ++x) dark = IsDark(img, x, y);
        if (dark && !inBand) ++bands;
        inBand = dark;
    }
    return bands;
}

// Runs action once the event loop of the next modal dialog runs (the dialog
// is then the active modal widget).
inline void WhenModalShows(std::function<void(QWidget* modal)> action)
{
    QTimer::singleShot(0, [action = std::move(action)] {
        QWidget* modal = QApplication::activeModalWidget();
        action(modal);
    });
}

// Synthetic input, delivered straight to a widget.
inline void SendMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint pos,
                      Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, held, mods);
    QApplication::sendEvent(w, &e);
}
inline void MouseClick(QWidget* w, Qt::MouseButton button, QPoint pos)
{
    SendMouse(w, QEvent::MouseButtonPress, button, pos);
    SendMouse(w, QEvent::MouseButtonRelease, button, pos);
}
inline void MouseDoubleClick(QWidget* w, QPoint pos)
{
    MouseClick(w, Qt::LeftButton, pos);
    SendMouse(w, QEvent::MouseButtonDblClick, Qt::LeftButton, pos);
    SendMouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, pos);
}
inline void KeyClick(QWidget* w, int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

// Collects the messages that reach the exception boundary while it lives.
// Given a widget, it also notes for each whether that widget was inside its
// paint event when the report came; whileReported runs inside each report,
// as a box's own event loop would run while it shows.
class CaughtExceptions {
public:
    explicit CaughtExceptions(const QWidget* painted = nullptr)
    {
        Application().OnException = [this, painted](TComponent*, const std::string& message) {
            messages.push_back(message);
            inPaint.push_back(painted && painted->testAttribute(Qt::WA_WState_InPaintEvent));
            if (whileReported) whileReported();
        };
    }
    ~CaughtExceptions() { Application().OnException = nullptr; }
    std::vector<std::string> messages;
    std::vector<bool> inPaint;
    std::function<void()> whileReported;
};

}  // namespace vxl::ui::testing
