#pragma once
// Putting a bitmap on the clipboard.
#include <QImage>

namespace vxl::ui {

// Puts the picture on the clipboard as an image (an indexed picture keeps
// its colour table). False without a widget application or for an empty
// picture.
bool SetClipboardBitmap(const QImage& picture);

}  // namespace vxl::ui
