/*
 * Implements the edit control, for one or several lines, over a hosted Qt widget that need not
 * exist at the moment. While it exists, the widget holds text and selection; otherwise text_,
 * selStart_ and selEnd_ do, handed over in HostedWidgetCreated and taken back in
 * HostedWidgetDestroying. Text changes by program and user alike end in WidgetTextChanged, which
 * applies the length limit to the user's and raises the change event. Positions count UTF-16
 * units, with a line break in multi-line text as one '\n'; strings cross the interface as UTF-8.
 */
#include "platform/ui/edit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>

#include "platform/ui/application.h"
#include "platform/ui/canvas.h"
#include "platform/ui/component_watch.h"
#include "platform/ui/control_hook.h"

namespace vxl::ui {

namespace {

QString ToQ(const std::u16string& s)
{
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

std::u16string ToU16(const std::string& s)
{
    return QString::fromStdString(s).toStdU16String();
}

std::string ToUtf8(const std::u16string& s)
{
    return ToQ(s).toStdString();
}

// Line breaks as the multi-line editor holds them: one '\n' each.
std::u16string OneBreakEach(const std::u16string& s)
{
    std::u16string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // "a\r\nb\rc" becomes "a\nb\nc": a '\r' stands for a break and swallows a '\n' right after
        // it.
        if (s[i] == u'\r') {
            out.push_back(u'\n');
            if (i + 1 < s.size() && s[i + 1] == u'\n') ++i;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// A multi-line editor whose margins can be set.
class TPlainEditor : public QPlainTextEdit {
public:
    void SetMargins(int left, int right) { setViewportMargins(left, 0, right, 0); }
};

Qt::Alignment QtAlignment(TAlignment a)
{
    switch (a) {
    case TAlignment::taRightJustify: return Qt::AlignRight;
    case TAlignment::taCenter: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

}  // namespace

// Marks what happens while it lives as a program change.
class TCustomEdit::TProgramChange {
public:
    // A count rather than a flag, since changes nest: an OnChange handler may call SetText while
    // an outer SetText is still running.
    explicit TProgramChange(TCustomEdit& edit) : edit_(edit) { ++edit_.programChanges_; }
    ~TProgramChange() { --edit_.programChanges_; }
    TProgramChange(const TProgramChange&) = delete;
    TProgramChange& operator=(const TProgramChange&) = delete;

private:
    TCustomEdit& edit_;
};

TCustomEdit::TCustomEdit(TComponent* owner) : THostControl(owner)
{
    SetParentColor(false);
    SetColor(clWindow);
    SetFrameWidth(2);
    SetBounds(Left(), Top(), 121, 21);
}

TCustomEdit::~TCustomEdit() = default;

QLineEdit* TCustomEdit::LineEdit() const
{
    return dynamic_cast<QLineEdit*>(HostedWidgetIfAllocated());
}

QPlainTextEdit* TCustomEdit::PlainEdit() const
{
    return dynamic_cast<QPlainTextEdit*>(HostedWidgetIfAllocated());
}

std::u16string TCustomEdit::WidgetText() const
{
    if (const QLineEdit* e = LineEdit()) return e->text().toStdU16String();
    if (const QPlainTextEdit* e = PlainEdit()) return e->toPlainText().toStdU16String();
    return text_;
}

std::string TCustomEdit::Text() const
{
    std::u16string s = WidgetText();
    if (LineEdit()) return ToUtf8(s);
    std::u16string out;
    for (char16_t c : s) {
        // Each break of multi-line text leaves as "\r\n", so the result can be longer than
        // GetTextLen says: "a\nb" counts 3 but is returned as 4 bytes.
        if (c == u'\n') out.push_back(u'\r');
        out.push_back(c);
    }
    return ToUtf8(out);
}

int TCustomEdit::GetTextLen() const
{
    return static_cast<int>(WidgetText().size());
}

// Bypasses MaxLength and clears Modified, which the change signal does not set again because a
// program change is marked. Without a widget no signal comes, so WidgetTextChanged is called
// directly.
void TCustomEdit::SetText(const std::string& value)
{
    const TProgramChange program(*this);
    std::u16string s = ToU16(value);
    modified_ = false;
    if (QLineEdit* e = LineEdit()) {
        e->setText(ToQ(s));
    } else if (QPlainTextEdit* e = PlainEdit()) {
        e->setPlainText(ToQ(OneBreakEach(s)));
    } else {
        if (s == text_) return;
        text_ = MultiLine() ? OneBreakEach(s) : s;
        selStart_ = selEnd_ = 0;
        WidgetTextChanged();
    }
}

// A negative end means the end of the text: with 10 characters, (0, -1) selects all and (4, 20)
// selects 4 to 10. An end before start is allowed; the readers use the smaller position and the
// distance, so (8, 3) reads as start 3, length 5.
void TCustomEdit::StoreSelection(int start, int end)
{
    const int len = GetTextLen();
    start = std::clamp(start, 0, len);
    end = end < 0 ? len : std::clamp(end, 0, len);
    if (QLineEdit* e = LineEdit()) {
        e->setSelection(start, end - start);
        if (start == end) e->setCursorPosition(start);
    } else if (QPlainTextEdit* e = PlainEdit()) {
        QTextCursor c = e->textCursor();
        c.setPosition(start);
        c.setPosition(end, QTextCursor::KeepAnchor);
        e->setTextCursor(c);
    } else {
        selStart_ = start;
        selEnd_ = end;
    }
}

int TCustomEdit::SelStart() const
{
    // QLineEdit::selectionStart gives -1 without a selection, so the caret position is used then.
    if (const QLineEdit* e = LineEdit())
        return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    if (const QPlainTextEdit* e = PlainEdit()) return e->textCursor().selectionStart();
    return std::min(selStart_, selEnd_);
}

int TCustomEdit::SelLength() const
{
    if (const QLineEdit* e = LineEdit()) return static_cast<int>(e->selectedText().size());
    if (const QPlainTextEdit* e = PlainEdit()) {
        const QTextCursor c = e->textCursor();
        return c.selectionEnd() - c.selectionStart();
    }
    return std::abs(selEnd_ - selStart_);
}

void TCustomEdit::SetSelStart(int value)
{
    StoreSelection(value, value);
}

void TCustomEdit::SetSelLength(int value)
{
    const int start = SelStart();
    // The lower bound matters: at start 0 a length of -1 would give end -1, which StoreSelection
    // takes as the end of the text.
    StoreSelection(start, start + std::max(value, 0));
}

void TCustomEdit::SetSel(int start, int end)
{
    StoreSelection(start, end);
}

void TCustomEdit::SelectAll()
{
    StoreSelection(0, -1);
}

std::string TCustomEdit::SelText() const
{
    const std::u16string s = WidgetText();
    const int start = std::min(SelStart(), static_cast<int>(s.size()));
    return ToUtf8(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(SelLength())));
}

// Replaces the selection and leaves the caret after the new text: in "hello world" with 6 to 11
// selected, "you" gives "hello you" and caret 9. Modified is neither set nor cleared here, and
// MaxLength does not apply.
void TCustomEdit::SetSelText(const std::string& value)
{
    const TProgramChange program(*this);
    const std::u16string insert = ToU16(value);
    const int start = SelStart();
    const int length = SelLength();
    if (QLineEdit* e = LineEdit()) {
        // insert() would drop line breaks and honour the widget's own limit.
        QString t = e->text();
        t.replace(start, length, ToQ(insert));
        e->setText(t);
        e->setCursorPosition(start + static_cast<int>(insert.size()));
        return;
    }
    if (QPlainTextEdit* e = PlainEdit()) {
        QTextCursor c = e->textCursor();
        c.setPosition(start);
        c.setPosition(start + length, QTextCursor::KeepAnchor);
        c.insertText(ToQ(OneBreakEach(insert)));
        e->setTextCursor(c);
        return;
    }
    const std::u16string piece = MultiLine() ? OneBreakEach(insert) : insert;
    text_.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(length), piece);
    selStart_ = selEnd_ = start + static_cast<int>(piece.size());
    WidgetTextChanged();
}

void TCustomEdit::SetMargins(int left, int right)
{
    left = std::max(left, 0);
    right = std::max(right, 0);
    if (left == leftMargin_ && right == rightMargin_) return;
    leftMargin_ = left;
    rightMargin_ = right;
    ApplyLook();
}

void TCustomEdit::SetAlignment(TAlignment value)
{
    if (value == alignment_) return;
    alignment_ = value;
    ApplyLook();
}

void TCustomEdit::SetPasswordChar(char16_t value)
{
    if (value == passwordChar_) return;
    passwordChar_ = value;
    ApplyLook();
}

void TCustomEdit::SetReadOnly(bool value)
{
    if (value == readOnly_) return;
    readOnly_ = value;
    ApplyLook();
}

void TCustomEdit::SetMaxLength(int value)
{
    // Only stored, with 0 meaning no limit: text already there is not cut, and the widget's own
    // limit is left alone. WidgetTextChanged enforces it on the user's changes.
    maxLength_ = std::max(value, 0);
}

void TCustomEdit::SetBorderStyle(TBorderStyle value)
{
    if (value == borderStyle_) return;
    borderStyle_ = value;
    SetFrameWidth(value == TBorderStyle::bsSingle ? 2 : 0);
    Invalidate();
}

// Pushes the stored look into the widget and does nothing without one. The setters may therefore
// run before there is a widget, since HostedWidgetCreated calls this again.
void TCustomEdit::ApplyLook()
{
    if (QLineEdit* e = LineEdit()) {
        e->setTextMargins(leftMargin_, 0, rightMargin_, 0);
        e->setAlignment(QtAlignment(alignment_) | Qt::AlignVCenter);
        e->setReadOnly(readOnly_);
        if (passwordChar_ != 0) {
            e->setEchoMode(QLineEdit::Password);
            e->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }")
                                 .arg(static_cast<int>(passwordChar_)));
        } else {
            e->setEchoMode(QLineEdit::Normal);
            e->setStyleSheet({});
        }
    } else if (QPlainTextEdit* e = PlainEdit()) {
        // Holds only because CreateHostedWidget makes a TPlainEditor for multi-line text; another
        // QPlainTextEdit class there would break this cast.
        static_cast<TPlainEditor*>(e)->SetMargins(leftMargin_, rightMargin_);
        QTextOption option = e->document()->defaultTextOption();
        option.setAlignment(QtAlignment(alignment_));
        e->document()->setDefaultTextOption(option);
        e->setReadOnly(readOnly_);
        e->setLineWrapMode(WrapLines() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    }
}

QWidget* TCustomEdit::CreateHostedWidget()
{
    if (MultiLine()) {
        auto* e = new TPlainEditor;
        e->setFrameShape(QFrame::NoFrame);
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        e->document()->setDocumentMargin(1);
        return e;
    }
    auto* e = new QLineEdit;
    e->setFrame(false);
    return e;
}

void TCustomEdit::HostedWidgetCreated(QWidget* widget)
{
    {
        // The stored text is put in with signals blocked and before the connections below, so
        // gaining a widget is not reported as a change.
        const TProgramChange program(*this);
        const QSignalBlocker quiet(widget);
        if (auto* e = dynamic_cast<QLineEdit*>(widget))
            e->setText(ToQ(text_));
        else if (auto* e = dynamic_cast<QPlainTextEdit*>(widget))
            e->setPlainText(ToQ(OneBreakEach(text_)));
    }
    ApplyLook();
    StoreSelection(selStart_, selEnd_);
    lastText_ = WidgetText();
    lastStart_ = SelStart();
    lastEnd_ = lastStart_ + SelLength();
    // Remembers where the user's selection stood, for WidgetTextChanged to put back when it
    // rejects typing. Marked program changes are skipped here; WidgetTextChanged records the
    // selection for them.
    const auto noteSelection = [this] {
        if (programChanges_ > 0 || undoing_) return;
        lastStart_ = SelStart();
        lastEnd_ = lastStart_ + SelLength();
    };
    if (auto* e = dynamic_cast<QLineEdit*>(widget)) {
        QObject::connect(e, &QLineEdit::textChanged, e, [this] { WidgetTextChanged(); });
        QObject::connect(e, &QLineEdit::cursorPositionChanged, e, noteSelection);
        QObject::connect(e, &QLineEdit::selectionChanged, e, noteSelection);
    } else if (auto* e = dynamic_cast<QPlainTextEdit*>(widget)) {
        QObject::connect(e, &QPlainTextEdit::textChanged, e, [this] { WidgetTextChanged(); });
        QObject::connect(e, &QPlainTextEdit::cursorPositionChanged, e, noteSelection);
        QObject::connect(e, &QPlainTextEdit::selectionChanged, e, noteSelection);
    }
}

void TCustomEdit::HostedWidgetDestroying(QWidget* widget)
{
    // Signals are cut first so that tearing down the widget raises no change. Text and selection
    // are then read while the widget can still be reached; later they would be lost.
    widget->disconnect();
    QObject::disconnect(widget, nullptr, nullptr, nullptr);
    text_ = WidgetText();
    selStart_ = SelStart();
    selEnd_ = selStart_ + SelLength();
}

void TCustomEdit::WidgetTextChanged()
{
    if (undoing_) return;
    const bool user = programChanges_ == 0;
    // Only growth past the limit is rejected. With limit 5 and "hello", typing a sixth character
    // is undone, and a paste that overshoots is undone whole. If the program set 8 characters, the
    // user may still delete one to reach 7.
    if (user && maxLength_ > 0 && GetTextLen() > maxLength_ && GetTextLen() > static_cast<int>(lastText_.size())) {
        // Typing beyond the limit: the change is undone.
        undoing_ = true;
        {
            // Setting the old text back signals again; undoing_ keeps that from re-entering here
            // and from overwriting the saved selection.
            const TProgramChange program(*this);
            if (QLineEdit* e = LineEdit())
                e->setText(ToQ(lastText_));
            else if (QPlainTextEdit* e = PlainEdit())
                e->setPlainText(ToQ(lastText_));
            StoreSelection(lastStart_, lastEnd_);
        }
        undoing_ = false;
        return;
    }
    if (user) modified_ = true;
    lastText_ = WidgetText();
    // A change handler may free this edit, so after each call out no member is touched unless the
    // watch still reports it alive.
    const TComponentWatch self(this);
    // Saved and restored for nesting: SetText called from a handler of user typing marks its own
    // change as the program's, and the outer value comes back afterwards.
    const bool wasUser = userChanging_;
    userChanging_ = user;
    const bool swallowed = NotifyControlChange(this);
    if (!self.Alive()) return;
    lastText_ = WidgetText();
    lastStart_ = SelStart();
    lastEnd_ = lastStart_ + SelLength();
    if (!swallowed) Change();
    if (self.Alive()) userChanging_ = wasUser;
}

void TCustomEdit::Change()
{
    FireEvent(OnChange, this);
}

// --- lines -------------------------------------------------------------------

int TCustomEdit::LineCount() const
{
    if (!MultiLine()) return 1;
    const std::u16string s = WidgetText();
    // An empty multi-line text has one line, and a trailing break opens another: "a\n" counts 2.
    return static_cast<int>(std::count(s.begin(), s.end(), u'\n')) + 1;
}

int TCustomEdit::LineIndex(int index) const
{
    if (index < 0) return -1;
    const std::u16string s = WidgetText();
    if (!MultiLine()) return index == 0 ? 0 : -1;
    int line = 0;
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (line == index) return static_cast<int>(i);
        if (i < s.size() && s[i] == u'\n') ++line;
    }
    return -1;
}

// Takes a character position, not a line number, and measures the line around it without its
// break: in "ab\ncd", position 4 scans back to 3 and on to 5, giving 2.
int TCustomEdit::LineLength(int pos) const
{
    const std::u16string s = WidgetText();
    pos = std::clamp(pos, 0, static_cast<int>(s.size()));
    std::size_t start = static_cast<std::size_t>(pos);
    while (start > 0 && s[start - 1] != u'\n') --start;
    std::size_t end = static_cast<std::size_t>(pos);
    while (end < s.size() && s[end] != u'\n') ++end;
    return static_cast<int>(end - start);
}

std::string TCustomEdit::GetLine(int index) const
{
    const int start = LineIndex(index);
    if (start < 0) return {};
    const std::u16string s = WidgetText();
    const int length = std::min(LineLength(start), MaxLineLength);
    return ToUtf8(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length)));
}

void TCustomEdit::ReplaceLine(int index, const std::string& value)
{
    const int start = LineIndex(index);
    if (start < 0) return;
    SetSel(start, start + LineLength(start));
    SetSelText(value);
}

void TCustomEdit::DeleteLine(int index)
{
    const int start = LineIndex(index);
    if (start < 0) return;
    int end = LineIndex(index + 1);
    if (end < 0) end = start + LineLength(start);
    SetSel(start, end);
    SetSelText({});
}

void TCustomEdit::InsertText(int pos, const std::string& value)
{
    // An empty selection makes SetSelText insert without removing; a pos beyond the text is
    // clamped to its end.
    SetSel(pos, pos);
    SetSelText(value);
}

// --- look ----------------------------------------------------------------------

void TCustomEdit::Paint()
{
    TCanvas& c = PaintCanvas();
    const TRect r = ClientRect();
    c.Brush() = TBrush(Color(), TBrushStyle::bsSolid);
    c.FillRect(r);
    if (borderStyle_ != TBorderStyle::bsSingle) return;
    // The sunken edge: shadow outside, dark shadow inside, on the top and
    // left; highlight and light on the bottom and right.
    DrawEdgeLines(c, r, clBtnShadow, clBtnHighlight);
    DrawEdgeLines(c, InflateRect(r, -1, -1), cl3DDkShadow, cl3DLight);
}

// For (0, 0, 10, 10) the first colour runs from (0, 9) up to (0, 0) and along the top; the second
// goes down from (9, 1) and left along the bottom. Drawn last, the second takes the bottom left
// corner. The canvas pen is left changed.
void DrawEdgeLines(TCanvas& canvas, const TRect& r, TColor topLeft, TColor bottomRight)
{
    canvas.Pen().Width = 1;
    canvas.Pen().Style = TPenStyle::psSolid;
    canvas.Pen().Color = topLeft;
    canvas.MoveTo(r.Left, r.Bottom - 1);
    canvas.LineTo(r.Left, r.Top);
    canvas.LineTo(r.Right, r.Top);
    canvas.Pen().Color = bottomRight;
    canvas.MoveTo(r.Right - 1, r.Top + 1);
    canvas.LineTo(r.Right - 1, r.Bottom - 1);
    canvas.LineTo(r.Left - 1, r.Bottom - 1);
}

void TCustomEdit::DoEnter(TFocusReason reason, TWinControl* other)
{
    // A mouse click places the caret itself, which selecting everything would override.
    if (autoSelect_ && reason != TFocusReason::frMouse) SelectAll();
    THostControl::DoEnter(reason, other);
}

void TCustomEdit::PublishProperties(TPropList& list) const
{
    THostControl::PublishProperties(list);
    // Names are matched to values by position, so these lists must follow the ordinal order.
    const std::vector<std::string> booleans{"False", "True"};
    list.push_back(OrdProperty<TCustomEdit, bool>("AutoSelect", TTypeKind::tkEnumeration, &TCustomEdit::AutoSelect,
                                                  &TCustomEdit::SetAutoSelect, booleans));
    list.push_back(OrdProperty<TCustomEdit, TBorderStyle>("BorderStyle", TTypeKind::tkEnumeration,
                                                          &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle,
                                                          {"bsNone", "bsSingle"}));
    list.push_back(OrdProperty<TCustomEdit, int>("MaxLength", TTypeKind::tkInteger, &TCustomEdit::MaxLength,
                                                 &TCustomEdit::SetMaxLength));
    list.push_back(CharProperty<TCustomEdit, char16_t>("PasswordChar", &TCustomEdit::PasswordChar,
                                                       &TCustomEdit::SetPasswordChar));
    list.push_back(OrdProperty<TCustomEdit, bool>("ReadOnly", TTypeKind::tkEnumeration, &TCustomEdit::ReadOnly,
                                                  &TCustomEdit::SetReadOnly, booleans));
}

}  // namespace vxl::ui
