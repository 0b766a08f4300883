/*
 * Hands a picture to Qt's clipboard, after checking that a GUI application exists, since Qt's
 * clipboard belongs to it.
 */
#include "platform/ui/clipboard_bitmap.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/ui/application.h"

namespace vxl::ui {

bool SetClipboardBitmap(const QImage& picture)
{
    if (!TApplication::HasGui() || picture.isNull()) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->setImage(picture);
    return true;
}

}  // namespace vxl::ui
