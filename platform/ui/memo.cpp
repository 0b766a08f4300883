/*
 * Keeps one text in two places, the string list lines_ and a hosted QPlainTextEdit, and copies it
 * across when either side changes. A change of the list runs LinesChanged, which refills the
 * editor; a change in the editor runs EditorChanged, which rewrites the list. The shared flag
 * syncing_ is up during these copies so that the answering notification is ignored. The other
 * settings live in fields and are pushed to the editor by ApplySettings once it exists.
 */
#include "platform/ui/memo.h"

#include <QPlainTextEdit>

#include <algorithm>

#include "platform/ui/frames.h"

namespace vxl::ui {

namespace {

// The break stands between lines only: "a" and "b" give "a\nb", and an empty list gives an empty
// text.
QString JoinLines(const TStrings& lines)
{
    QStringList list;
    for (const std::string& line : lines) list << QString::fromStdString(line);
    return list.join('\n');
}

// The editor, with the viewport margins that hold the text margins.
class TMemoEditor : public QPlainTextEdit {
public:
    TMemoEditor()
    {
        // TMemo::Paint draws the border, so the editor must not add a frame of its own.
        setFrameStyle(QFrame::NoFrame);
        // The margins show the text background, not the window's.
        setBackgroundRole(QPalette::Base);
        setAutoFillBackground(true);
    }
    // setViewportMargins is protected in Qt, so this subclass is what lets TMemo reach it.
    void SetMargins(int left, int right) { setViewportMargins(left, 0, right, 0); }
};

}  // namespace

TMemo::TMemo(TComponent* owner) : THostControl(owner)
{
    SetFrameWidth(2);
    SetColor(clWindow);
    SetParentColor(false);
    lines_.OnChange = [this] { LinesChanged(); };
    SetBounds(Left(), Top(), 185, 89);
}

TMemo::~TMemo()
{
    // The handler captures this; dropping it first keeps a late change of lines_ from calling into
    // a memo that is being destroyed.
    lines_.OnChange = nullptr;
}

QPlainTextEdit* TMemo::Editor()
{
    return static_cast<QPlainTextEdit*>(HostedWidget());
}

QWidget* TMemo::CreateHostedWidget()
{
    return new TMemoEditor;
}

void TMemo::HostedWidgetCreated(QWidget* widget)
{
    auto* edit = static_cast<QPlainTextEdit*>(widget);
    syncing_ = true;
    edit->setPlainText(JoinLines(lines_));
    syncing_ = false;
    ApplySettings();
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this] { EditorChanged(); });
}

void TMemo::HostedWidgetDestroying(QWidget* widget)
{
    // Finds the textChanged connection because it was made with the editor as receiver;
    // afterwards, changes during teardown leave lines_ alone.
    QObject::disconnect(static_cast<QPlainTextEdit*>(widget), nullptr, widget, nullptr);
}

void TMemo::ApplySettings()
{
    auto* edit = static_cast<QPlainTextEdit*>(HostedWidgetIfAllocated());
    // Without an editor the fields just keep the values; HostedWidgetCreated calls this again and
    // applies them.
    if (!edit) return;
    edit->setReadOnly(readOnly_);
    edit->setLineWrapMode(wordWrap_ ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    const bool h = scrollBars_ == TScrollStyle::ssHorizontal || scrollBars_ == TScrollStyle::ssBoth;
    const bool v = scrollBars_ == TScrollStyle::ssVertical || scrollBars_ == TScrollStyle::ssBoth;
    edit->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    ApplyMargins();
}

void TMemo::SetMargins(int left, int right)
{
    // Clamped before the comparison, so (-5, 0) on a memo with margins 0 and 0 returns early.
    left = std::max(left, 0);
    right = std::max(right, 0);
    if (left == leftMargin_ && right == rightMargin_) return;
    leftMargin_ = left;
    rightMargin_ = right;
    ApplyMargins();
}

void TMemo::ApplyMargins()
{
    if (auto* edit = static_cast<TMemoEditor*>(HostedWidgetIfAllocated())) edit->SetMargins(leftMargin_, rightMargin_);
}

void TMemo::SetReadOnly(bool value)
{
    if (value == readOnly_) return;
    readOnly_ = value;
    ApplySettings();
}

void TMemo::SetWordWrap(bool value)
{
    if (value == wordWrap_) return;
    wordWrap_ = value;
    ApplySettings();
}

void TMemo::SetScrollBars(TScrollStyle value)
{
    if (value == scrollBars_) return;
    scrollBars_ = value;
    ApplySettings();
}

TDialogCodes TMemo::DialogCodes() const
{
    TDialogCodes codes{TDialogCode::dcWantArrows, TDialogCode::dcWantChars, TDialogCode::dcWantReturns};
    if (wantTabs_) codes.insert(TDialogCode::dcWantTab);
    return codes;
}

void TMemo::LinesChanged()
{
    if (syncing_) return;
    modified_ = false;
    if (auto* edit = static_cast<QPlainTextEdit*>(HostedWidgetIfAllocated())) {
        // setPlainText emits textChanged before it returns; without the flag EditorChanged would
        // write the text back and set modified_ again.
        syncing_ = true;
        edit->setPlainText(JoinLines(lines_));
        syncing_ = false;
    }
    FireEvent(OnChange, this);
}

void TMemo::EditorChanged()
{
    if (syncing_) return;
    auto* edit = static_cast<QPlainTextEdit*>(HostedWidgetIfAllocated());
    // Without the flag, a notification from lines_ would make LinesChanged refill the editor
    // during typing, losing the caret position and undo history.
    syncing_ = true;
    lines_.SetText(edit->toPlainText().toStdString());
    syncing_ = false;
    modified_ = true;
    FireEvent(OnChange, this);
}

void TMemo::Paint()
{
    Draw3DBorder(PaintCanvas(), ClientRect(), true);
}

void TMemo::PublishProperties(TPropList& list) const
{
    THostControl::PublishProperties(list);
    using C = TMemo;
    list.push_back(ObjectProperty<C, TStrings>("Lines", static_cast<const TStrings& (C::*)() const>(&C::Lines)));
    list.push_back(OrdProperty<C, bool>("ReadOnly", TTypeKind::tkEnumeration, &C::ReadOnly, &C::SetReadOnly,
                                        {"False", "True"}));
    list.push_back(OrdProperty<C, bool>("WordWrap", TTypeKind::tkEnumeration, &C::WordWrap, &C::SetWordWrap,
                                        {"False", "True"}));
    list.push_back(OrdProperty<C, TScrollStyle>("ScrollBars", TTypeKind::tkEnumeration, &C::ScrollBars,
                                                &C::SetScrollBars, {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"}));
}

}  // namespace vxl::ui
