#pragma once
// Test support: a user's single click on a character place of a date-time
// picker's text, and digits typed where the keyboard focus is.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include <string_view>

#include "platform/ui/date_time_picker.h"
#include "tests/platform/ui_test_support.h"

namespace vxl::ui::testing {

// The point where a click puts the caret before character index at, in
// the coordinates of the line edit the click lands in.
inline QPoint CaretPoint(QLineEdit* line, int at)
{
    const int y = line->height() / 2;
    int first = -1, last = -1;
    for (int x = 0; x < line->width(); ++x)
        if (line->cursorPositionAt({x, y}) == at) {
            if (first < 0) first = x;
            last = x;
        }
    return {(first + last) / 2, y};
}

// Presses and releases the left button on the picker's text before
// character index at. False when the text has no such place.
inline bool ClickDateField(TDateTimePicker& picker, int at)
{
    QWidget* field = picker.HostedWidget();
    auto* line = field ? field->findChild<QLineEdit*>() : nullptr;
    if (!line) return false;
    const QPoint point = CaretPoint(line, at);
    if (point.x() < 0 || field->childAt(line->mapTo(field, point)) != line) return false;
    // The focus first, as a press from the window system gives it (Qt gives
    // none for a press sent by a program).
    for (QWidget* w = line; w; w = w->parentWidget())
        if (w->focusPolicy() & Qt::ClickFocus) {
            if (!w->hasFocus()) w->setFocus(Qt::MouseFocusReason);
            break;
        }
    MouseClick(line, Qt::LeftButton, point);
    return true;
}

inline void TypeDigits(std::string_view digits)
{
    for (const char d : digits)
        KeyClick(QApplication::focusWidget(), Qt::Key_0 + (d - '0'), QString(QChar(d)));
}

}  // namespace vxl::ui::testing
