/*
 * Adds a search action to the line edit and leads both its click and a plain Enter to
 * InvokeSearch, which fires the event. A descendant that overrides InvokeSearch therefore catches
 * both ways.
 */
#include "platform/ui/search_box.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QStyle>

#include "platform/ui/application.h"

namespace vxl::ui {

TSearchBox::TSearchBox(TComponent* owner) : TCustomEdit(owner) {}

TDialogCodes TSearchBox::DialogCodes() const
{
    TDialogCodes codes = TCustomEdit::DialogCodes();
    codes.insert(TDialogCode::dcWantReturns);
    return codes;
}

void TSearchBox::KeyDown(std::uint16_t& key, TShiftState shift)
{
    TCustomEdit::KeyDown(key, shift);
    // The inherited handler has run by now and may have changed key. Enter together with any shift
    // state is left alone.
    if (key != VK_RETURN || !shift.empty()) return;
    // Cleared before the search runs, so the caller sees the key as used.
    key = 0;
    InvokeSearch();
}

void TSearchBox::HostedWidgetCreated(QWidget* widget)
{
    TCustomEdit::HostedWidgetCreated(widget);
    QLineEdit* edit = LineEdit();
    if (!edit) return;
    QAction* search = edit->addAction(QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                      QLineEdit::TrailingPosition);
    search->setObjectName("search");
    search->setToolTip("Search");
    // With edit as the context object the connection ends when the widget is destroyed.
    QObject::connect(search, &QAction::triggered, edit, [this] { Guarded(this, [this] { InvokeSearch(); }); });
}

void TSearchBox::InvokeSearch()
{
    FireEvent(OnInvokeSearch, this);
}

}  // namespace vxl::ui
