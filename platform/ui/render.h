#pragma once
// A control drawn into an image, and the colours of its pixels: what a check
// of the drawing (or a picture of a window) looks at.
#include <QImage>

#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"

namespace vxl::ui {

// The control with its child controls, painted as on the screen into an
// opaque image of its size whose pixels start as background. Works for a
// control that is not showing too.
QImage RenderControl(TControl& control, TColor background = clWhite);

// The colour of a pixel (clNone outside the image).
TColor PixelColor(const QImage& image, int x, int y);

}  // namespace vxl::ui
