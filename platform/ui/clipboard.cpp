/*
 * Passes text between UTF-8 strings and Qt's clipboard through one shared object that holds no
 * text itself; every call looks up the system clipboard anew and, without a GUI, does nothing or
 * reports no text.
 */
#include "platform/ui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/ui/application.h"

namespace vxl::ui {
namespace {

QClipboard* SystemClipboard()
{
    return TApplication::HasGui() ? QGuiApplication::clipboard() : nullptr;
}

}  // namespace

void TClipboard::SetAsText(const std::string& text)
{
    if (QClipboard* c = SystemClipboard()) c->setText(QString::fromStdString(text));
}

std::string TClipboard::AsText() const
{
    QClipboard* c = SystemClipboard();
    return c ? c->text().toStdString() : std::string();
}

bool TClipboard::HasText() const
{
    QClipboard* c = SystemClipboard();
    // The MIME data can be null too, so it is checked before use.
    const QMimeData* data = c ? c->mimeData() : nullptr;
    return data && data->hasText();
}

void TClipboard::Clear()
{
    if (QClipboard* c = SystemClipboard()) c->clear();
}

TClipboard& Clipboard()
{
    static TClipboard clipboard;
    return clipboard;
}

}  // namespace vxl::ui
