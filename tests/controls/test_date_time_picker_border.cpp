// Mouse presses on the Review page's start-date picker that land off its
// text: on the border around the text, and drags across its fields.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMouseEvent>

#include <string>

#include "controls/panels/date_time_picker.h"
#include "platform/rtl/date_time.h"
#include "tests/controls/date_field_clicks.h"
#include "tests/controls/panels_test_support.h"

namespace vxl {
namespace {

class PickerBorderTest : public testing::PanelsTest {
protected:
    void SetUp() override
    {
        PanelsTest::SetUp();
        other = new ui::TCustomControl(form.get());
        other->SetParent(form.get());
        other->SetTabStop(true);
        other->SetBounds(200, 10, 40, 20);
        picker = new TRzDateTimePicker(form.get());
        picker->SetParent(form.get());
        picker->SetBounds(10, 10, 97, 25);
        picker->SetFormat("yyyy-MM-dd");
        picker->SetDateTime(start);
        picker->OnChange = [this](ui::TComponent*) { ++changes; };
        ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
        field = picker->HostedWidget();
        ASSERT_NE(field, nullptr);
        line = field->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
    }

    // Where a press lands in the field's own coordinates, and what is
    // under it there: the field itself (its border), not its text.
    QPoint BorderPoint(const std::string& edge) const
    {
        const QRect text = line->geometry();
        const QPoint centre = text.center();
        if (edge == "top") return {centre.x(), text.top() - 1};
        if (edge == "bottom") return {centre.x(), text.bottom() + 1};
        if (edge == "left") return {text.left() - 1, centre.y()};
        if (edge == "top-left corner") return {0, 0};
        return {};
    }

    static void Send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }

    const rtl::TDateTime start = rtl::EncodeDate(2024, 1, 13) + rtl::EncodeTime(13, 30, 0, 0);
    TRzDateTimePicker* picker = nullptr;
    ui::TCustomControl* other = nullptr;
    QWidget* field = nullptr;
    QLineEdit* line = nullptr;
    int changes = 0;
};

// One click on an edge of the picker, with the year current (as a fresh
// picker has it) or after the day was edited, leaves the date as it was
// and selects the field nearest to the click, so digits typed next replace
// that field. A double click there does no more.
TEST_F(PickerBorderTest, AClickOnTheBorderStepsNoFieldAndSelectsTheNearestOne)
{
    struct Case {
        const char* edge;
        bool dayEdited;  // the day was typed over before the click
        bool doubleClick;
        const char* selected;  // the field the click selects, "" when any one
    };
    const Case cases[] = {
        {"top", false, false, ""},           {"left", false, false, "2024"},
        {"bottom", false, false, ""},        {"top-left corner", false, false, "2024"},
        {"top", true, false, ""},            {"left", true, false, "2024"},
        {"bottom", true, false, ""},         {"left", false, true, "2024"},
        {"bottom", true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edge) + (c.dayEdited ? ", day edited" : "") +
                     (c.doubleClick ? ", double click" : ""));
        other->SetFocus();
        picker->SetDateTime(start);
        rtl::TDateTime before = start;
        if (c.dayEdited) {
            ASSERT_TRUE(ui::testing::ClickDateField(*picker, 9));
            ui::testing::TypeDigits("13");
            before = picker->DateTime();
        }
        changes = 0;
        const QPoint at = BorderPoint(c.edge);
        ASSERT_TRUE(field->rect().contains(at));
        ASSERT_NE(field->childAt(at), line);
        picker->SetFocus();
        if (c.doubleClick)
            ui::testing::MouseDoubleClick(field, at);
        else
            ui::testing::MouseClick(field, Qt::LeftButton, at);
        QApplication::processEvents();
        EXPECT_DOUBLE_EQ(picker->DateTime(), before);
        EXPECT_EQ(picker->DisplayText(), "2024-01-13");
        EXPECT_EQ(changes, 0);
        EXPECT_FALSE(picker->DroppedDown());
        const std::string selected = line->selectedText().toStdString();
        if (*c.selected) {
            EXPECT_EQ(selected, c.selected);
        } else {
            EXPECT_TRUE(selected == "2024" || selected == "01" || selected == "13") << selected;
        }
    }
    // The selected field takes the digits typed next.
    picker->SetFocus();
    ui::testing::MouseClick(field, Qt::LeftButton, BorderPoint("left"));
    ui::testing::TypeDigits("1999");
    EXPECT_EQ(picker->DisplayText(), "1999-01-13");
}

// The arrow button keeps dropping the calendar down.
TEST_F(PickerBorderTest, APressOnTheArrowStillDropsTheCalendarDown)
{
    picker->SetFocus();
    const QPoint arrow(field->width() - 4, field->height() / 2);
    ui::testing::SendMouse(field, QEvent::MouseButtonPress, Qt::LeftButton, arrow);
    EXPECT_TRUE(picker->DroppedDown());
    picker->CloseUp();
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(picker->DateTime(), start);
    EXPECT_EQ(changes, 0);
}

// A drag across the text keeps the selection it made: the release does not
// narrow it to one field as a plain click does.
TEST_F(PickerBorderTest, ADragAcrossTheFieldsKeepsItsSelection)
{
    picker->SetFocus();
    const QPoint from = ui::testing::CaretPoint(line, 0);
    const QPoint to = ui::testing::CaretPoint(line, 7);
    ASSERT_GE(from.x(), 0);
    ASSERT_GE(to.x(), 0);
    Send(line, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int x = from.x() + 1; x <= to.x(); ++x)
        Send(line, QEvent::MouseMove, {x, from.y()}, Qt::NoButton, Qt::LeftButton);
    Send(line, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(line->selectedText().toStdString(), "2024-01");
    EXPECT_DOUBLE_EQ(picker->DateTime(), start);
    EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace vxl
