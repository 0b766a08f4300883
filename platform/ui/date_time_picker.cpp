#include "platform/ui/date_time_picker.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextCharFormat>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vxl::ui {

namespace {

const QDate kDayZero(1899, 12, 30);

QDateTime ToQDateTime(rtl::TDateTime value)
{
    const double days = std::trunc(value);
    const double fraction = std::fabs(value - days);
    const QDate date = kDayZero.addDays(static_cast<qint64>(days));
    const int ms = static_cast<int>(std::llround(fraction * rtl::MSecsPerDay)) % 86'400'000;
    return QDateTime(date, QTime(0, 0).addMSecs(ms));
}

rtl::TDateTime FromQDateTime(const QDateTime& value)
{
    const double days = static_cast<double>(kDayZero.daysTo(value.date()));
    const double fraction = value.time().msecsSinceStartOfDay() / rtl::MSecsPerDay;
    return days >= 0 ? days + fraction : days - fraction;
}

// The picker's format tokens in Qt's notation (they agree but for the
// morning / afternoon marks).
QString QtFormat(const std::string& format, TDateTimeKind kind)
{
    if (format.empty()) return kind == TDateTimeKind::dtkDate ? "yyyy-MM-dd" : "HH:mm:ss";
    QString f = QString::fromStdString(format);
    f.replace("tt", "AP");
    return f;
}

// The calendar's today line under the month grid: "Today: " and the date,
// after the today mark when the calendar marks today. A click picks today
// as a click on its day does.
class TodayLine : public QWidget {
public:
    explicit TodayLine(QCalendarWidget* calendar) : QWidget(calendar), calendar_(calendar)
    {
        setObjectName("vxl_calendar_today_line");
    }
    void Configure(bool mark, const QColor& back, const QColor& text, const QColor& markColour)
    {
        mark_ = mark;
        back_ = back;
        text_ = text;
        markColour_ = markColour;
        updateGeometry();
        update();
    }
    QString Text() const { return "Today: " + QDate::currentDate().toString("yyyy-MM-dd"); }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(BoldFont());
        return {MarkWidth() + fm.horizontalAdvance(Text()) + 2 * kPad, fm.height() + 2 * kPad};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), back_);
        const QFontMetrics fm(BoldFont());
        int x = kPad;
        if (mark_) {
            const int h = fm.height() - 2;
            p.setPen(markColour_);
            p.setBrush(Qt::NoBrush);
            p.drawRect(x, (height() - h) / 2, kMarkWidth - 1, h - 1);
            x += MarkWidth();
        }
        p.setFont(BoldFont());
        p.setPen(text_);
        p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter, Text());
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton) return;
        const QDate today = QDate::currentDate();
        calendar_->setSelectedDate(today);
        Q_EMIT calendar_->clicked(today);
    }

private:
    static constexpr int kPad = 3;
    static constexpr int kMarkWidth = 16;
    int MarkWidth() const { return mark_ ? kMarkWidth + 6 : 0; }
    QFont BoldFont() const
    {
        QFont f = calendar_->font();
        f.setBold(true);
        return f;
    }

    QCalendarWidget* calendar_;
    bool mark_ = false;
    QColor back_ = Qt::white;
    QColor text_ = Qt::black;
    QColor markColour_ = Qt::red;
};

// The date field. A click on its text selects the field under it (year,
// month, day, hours ...), as a date picker does, so digits typed next
// replace that field; the plain Qt editor only places a caret there, and
// digits typed at a caret inside a full field are refused. A drag or a
// double click keeps the selection it made.
//
// With the drop-down calendar, the editor's border (the pixels around the
// text, outside the arrow button) is no step area: a press there selects
// the field nearest to it. Qt's editor reads the combo-box parts it finds
// under the pointer there as the spin box's step buttons, so a click on the
// frame would step the current field, and a held button repeat the step.
class SectionSelectingEdit : public QDateTimeEdit {
public:
    SectionSelectingEdit() { lineEdit()->installEventFilter(this); }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        const QPoint at = e->position().toPoint();
        if (!calendarPopup() || OnArrow(at)) {
            QDateTimeEdit::mousePressEvent(e);
            return;
        }
        e->accept();
        if (e->button() == Qt::LeftButton) SelectFieldNearest(at);
    }

    bool OnArrow(QPoint at) const
    {
        QStyleOptionComboBox option;
        option.initFrom(this);
        option.editable = true;
        option.subControls = QStyle::SC_All;
        return style()->hitTestComplexControl(QStyle::CC_ComboBox, &option, at, this) ==
               QStyle::SC_ComboBoxArrow;
    }

    void SelectFieldNearest(QPoint at)
    {
        QLineEdit* line = lineEdit();
        const QRect text = line->geometry();
        if (text.isEmpty()) return;
        const QPoint inside(std::clamp(at.x(), text.left(), text.right()),
                            std::clamp(at.y(), text.top(), text.bottom()));
        line->setCursorPosition(line->cursorPositionAt(line->mapFrom(this, inside)));
        if (currentSection() != NoSection) setSelectedSection(currentSection());
    }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == lineEdit() && e->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<const QMouseEvent*>(e);
            // The press placed the caret and made its field the current one.
            if (mouse->button() == Qt::LeftButton && mouse->modifiers() == Qt::NoModifier &&
                !lineEdit()->hasSelectedText() && currentSection() != NoSection)
                setSelectedSection(currentSection());
        }
        return QDateTimeEdit::eventFilter(o, e);
    }
};

}  // namespace

// Tells the picker when its calendar shows and hides. It also watches the
// edit: the calendar is made when first asked for or when the edit drops it
// down, and a new window is polished before it shows, so the watch is on it
// before its first Show.
class TDateTimePicker::TCalendarWatch : public QObject {
public:
    explicit TCalendarWatch(TDateTimePicker* picker) : picker_(picker) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == picker_->Edit()) {
            if (e->type() == QEvent::ChildPolished) picker_->WatchCalendar();
            return false;
        }
        if (e->type() == QEvent::Show) {
            picker_->ConfigureCalendar();
            picker_->DoDropDown();
        } else if (e->type() == QEvent::Hide) {
            picker_->calendarClosing_ = true;
            QTimer::singleShot(0, this, [this] { picker_->calendarClosing_ = false; });
            picker_->DoCloseUp();
        }
        return false;
    }

private:
    TDateTimePicker* picker_;
};

TDateTimePicker::TDateTimePicker(TComponent* owner) : THostControl(owner)
{
    SetBounds(Left(), Top(), 186, 21);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clWindow);
}

TDateTimePicker::~TDateTimePicker()
{
    if (QCalendarWidget* c = ExistingCalendar(); c && watch_) c->window()->removeEventFilter(watch_);
    if (QDateTimeEdit* edit = Edit(); edit && watch_) edit->removeEventFilter(watch_);
    delete watch_;
}

QWidget* TDateTimePicker::CreateHostedWidget()
{
    auto* edit = new SectionSelectingEdit();
    edit->setCalendarPopup(dateMode_ == TDateMode::dmComboBox);
    return edit;
}

QDateTimeEdit* TDateTimePicker::Edit() const
{
    return static_cast<QDateTimeEdit*>(HostedWidgetIfAllocated());
}

// Made on first use: a calendar costs as much as the rest of a picker, and
// most pickers of a window are never dropped down.
QCalendarWidget* TDateTimePicker::Calendar() const
{
    QDateTimeEdit* edit = Edit();
    if (!edit || !edit->calendarPopup()) return nullptr;
    QCalendarWidget* c = edit->calendarWidget();
    const_cast<TDateTimePicker*>(this)->WatchCalendar();
    return c;
}

QCalendarWidget* TDateTimePicker::ExistingCalendar() const
{
    QDateTimeEdit* edit = Edit();
    return edit && edit->calendarPopup() ? edit->findChild<QCalendarWidget*>() : nullptr;
}

void TDateTimePicker::WatchCalendar()
{
    QCalendarWidget* c = ExistingCalendar();
    if (!c || c == watched_) return;
    if (!watch_) watch_ = new TCalendarWatch(this);
    c->window()->installEventFilter(watch_);
    watched_ = c;
}

void TDateTimePicker::HostedWidgetCreated(QWidget* widget)
{
    auto* edit = static_cast<QDateTimeEdit*>(widget);
    ApplyToEdit();
    QObject::connect(edit, &QDateTimeEdit::dateTimeChanged, edit, [this] { EditChanged(); });
    if (!watch_) watch_ = new TCalendarWatch(this);
    edit->installEventFilter(watch_);
}

void TDateTimePicker::HostedWidgetDestroying(QWidget* widget)
{
    auto* edit = static_cast<QDateTimeEdit*>(widget);
    QObject::disconnect(edit, nullptr, edit, nullptr);
    if (watch_) {
        edit->removeEventFilter(watch_);
        if (QCalendarWidget* c = ExistingCalendar()) c->window()->removeEventFilter(watch_);
    }
    watched_ = nullptr;
    calendarClosing_ = false;
}

void TDateTimePicker::ApplyToEdit()
{
    QDateTimeEdit* edit = Edit();
    if (!edit) return;
    applying_ = true;
    edit->setDisplayFormat(QtFormat(format_, kind_));
    edit->setDateTime(ToQDateTime(dateTime_));
    applying_ = false;
}

void TDateTimePicker::EditChanged()
{
    if (applying_) return;
    const QDateTime shown = Edit()->dateTime();
    rtl::TDateTime value = FromQDateTime(shown);
    // What the format does not show keeps its value: a picked date keeps the
    // time of day, an edited time keeps the date.
    if (kind_ == TDateTimeKind::dtkDate)
        value = FromQDateTime(QDateTime(shown.date(), ToQDateTime(dateTime_).time()));
    else
        value = FromQDateTime(QDateTime(ToQDateTime(dateTime_).date(), shown.time()));
    if (value == dateTime_) return;
    dateTime_ = value;
    Change();
}

void TDateTimePicker::Change()
{
    FireEvent(OnChange, this);
}

void TDateTimePicker::DoDropDown()
{
    FireEvent(OnDropDown, this);
}

void TDateTimePicker::DoCloseUp()
{
    FireEvent(OnCloseUp, this);
}

void TDateTimePicker::SetDateTime(rtl::TDateTime value)
{
    if (value == dateTime_) return;
    dateTime_ = value;
    ApplyToEdit();
}

rtl::TDateTime TDateTimePicker::Date() const
{
    return std::trunc(dateTime_);
}

void TDateTimePicker::SetDate(rtl::TDateTime value)
{
    SetDateTime(FromQDateTime(QDateTime(ToQDateTime(value).date(), ToQDateTime(dateTime_).time())));
}

rtl::TDateTime TDateTimePicker::Time() const
{
    return std::fabs(dateTime_ - std::trunc(dateTime_));
}

void TDateTimePicker::SetTime(rtl::TDateTime value)
{
    SetDateTime(FromQDateTime(QDateTime(ToQDateTime(dateTime_).date(), ToQDateTime(value).time())));
}

void TDateTimePicker::SetKind(TDateTimeKind value)
{
    if (value == kind_) return;
    kind_ = value;
    ApplyToEdit();
}

void TDateTimePicker::SetDateMode(TDateMode value)
{
    if (value == dateMode_) return;
    dateMode_ = value;
    if (HandleAllocated()) RecreateWnd();
}

void TDateTimePicker::SetFormat(const std::string& value)
{
    format_ = value;
    HandleNeeded();
    ApplyToEdit();
}

std::string TDateTimePicker::DisplayText() const
{
    if (QDateTimeEdit* edit = Edit()) return edit->text().toStdString();
    return ToQDateTime(dateTime_).toString(QtFormat(format_, kind_)).toStdString();
}

bool TDateTimePicker::DroppedDown() const
{
    QCalendarWidget* c = ExistingCalendar();
    return c && c->window()->isVisible();
}

TDialogCodes TDateTimePicker::DialogCodes() const
{
    TDialogCodes codes = THostControl::DialogCodes();
    if (calendarClosing_ || DroppedDown()) codes.insert(TDialogCode::dcWantAllKeys);
    return codes;
}

void TDateTimePicker::DropDown()
{
    HandleNeeded();
    QDateTimeEdit* edit = Edit();
    if (!edit || !edit->calendarPopup() || DroppedDown()) return;
    // A press on the arrow button at the right end.
    const QPointF at(edit->width() - 4, edit->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, edit->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(edit, &press);
}

void TDateTimePicker::CloseUp()
{
    if (DroppedDown()) ExistingCalendar()->window()->hide();
}

int TDateTimePicker::CalendarFirstDay() const
{
    return firstDay_;
}

void TDateTimePicker::GetCalendarSettings(TMonthCalendarSettings&) {}

void TDateTimePicker::ConfigureCalendar()
{
    QCalendarWidget* c = ExistingCalendar();
    if (!c) return;
    TMonthCalendarSettings s = calendar_;
    GetCalendarSettings(s);
    firstDay_ = s.FirstDayOfWeek == TCalDayOfWeek::dowLocaleDefault
                    ? static_cast<int>(QLocale().firstDayOfWeek())
                    : static_cast<int>(s.FirstDayOfWeek) + 1;
    c->setFirstDayOfWeek(static_cast<Qt::DayOfWeek>(firstDay_));
    c->setVerticalHeaderFormat(s.ShowWeekNumbers ? QCalendarWidget::ISOWeekNumbers
                                                 : QCalendarWidget::NoVerticalHeader);
    // Today: marked (bold, framed in the title colour) only with the circle;
    // the grid has no line of its own for it.
    QTextCharFormat today;
    if (s.ShowTodayCircle) {
        today.setFontWeight(QFont::Bold);
        today.setForeground(ToQColor(s.Colors[mccTitleBackground]));
    }
    c->setDateTextFormat(QDate::currentDate(), today);
    // Every day of the month in the text colour, the weekend too.
    QTextCharFormat weekday;
    weekday.setForeground(ToQColor(s.Colors[mccText]));
    c->setWeekdayTextFormat(Qt::Saturday, weekday);
    c->setWeekdayTextFormat(Qt::Sunday, weekday);
    QPalette pal = c->palette();
    pal.setColor(QPalette::Base, ToQColor(s.Colors[mccMonthBackground]));
    pal.setColor(QPalette::Window, ToQColor(s.Colors[mccBackground]));
    pal.setColor(QPalette::Text, ToQColor(s.Colors[mccText]));
    pal.setColor(QPalette::WindowText, ToQColor(s.Colors[mccText]));
    // The days of the months before and after are drawn with the disabled
    // text colour of the calendar's palette.
    pal.setColor(QPalette::Disabled, QPalette::Text, ToQColor(s.Colors[mccTrailingText]));
    c->setPalette(pal);
    // By name: the line has no meta-object of its own to be found by type.
    auto* line = dynamic_cast<TodayLine*>(c->findChild<QWidget*>("vxl_calendar_today_line"));
    if (!line) {
        line = new TodayLine(c);
        if (auto* layout = qobject_cast<QBoxLayout*>(c->layout()))
            layout->addWidget(line);
    }
    line->Configure(s.ShowTodayCircle, ToQColor(s.Colors[mccMonthBackground]), ToQColor(s.Colors[mccText]),
                    ToQColor(s.Colors[mccTitleBackground]));
    line->setVisible(s.ShowToday);
    if (QWidget* bar = c->findChild<QWidget*>("qt_calendar_navigationbar")) {
        QPalette p = bar->palette();
        p.setColor(QPalette::Window, ToQColor(s.Colors[mccTitleBackground]));
        p.setColor(QPalette::ButtonText, ToQColor(s.Colors[mccTitleText]));
        p.setColor(QPalette::WindowText, ToQColor(s.Colors[mccTitleText]));
        bar->setPalette(p);
        bar->setAutoFillBackground(true);
    }
    // One month at its smallest plus a border, times the months asked for;
    // the today line adds its height and widens the month to its own width
    // (the calendar's smallest size knows only its title and days).
    QSize one = c->minimumSizeHint();
    if (s.ShowToday) {
        one.setWidth(std::max(one.width(), line->sizeHint().width()));
        one.setHeight(one.height() + line->sizeHint().height());
    }
    const int border = 4;
    const int columns = std::clamp(s.Columns, 1, 4);
    const int rows = std::clamp(s.Rows, 1, 4);
    c->window()->resize((one.width() + border) * columns, (one.height() + border) * rows);
}

void TDateTimePicker::PublishProperties(TPropList& list) const
{
    THostControl::PublishProperties(list);
    using C = TDateTimePicker;
    list.push_back(FloatProperty<C, rtl::TDateTime>("DateTime", TFloatType::ftDouble, &C::DateTime, &C::SetDateTime));
    list.push_back(StrProperty<C, const std::string&>("Format", &C::Format, &C::SetFormat));
    list.push_back(OrdProperty<C, TDateTimeKind>("Kind", TTypeKind::tkEnumeration, &C::Kind, &C::SetKind,
                                                 {"dtkDate", "dtkTime"}));
    list.push_back(OrdProperty<C, TDateMode>("DateMode", TTypeKind::tkEnumeration, &C::DateMode, &C::SetDateMode,
                                             {"dmComboBox", "dmUpDown"}));
    list.push_back(OrdProperty<C, TCalDayOfWeek>(
        "FirstDayOfWeek", TTypeKind::tkEnumeration, &C::FirstDayOfWeek, &C::SetFirstDayOfWeek,
        {"dowMonday", "dowTuesday", "dowWednesday", "dowThursday", "dowFriday", "dowSaturday", "dowSunday",
         "dowLocaleDefault"}));
}

}  // namespace vxl::ui
