/*
 * Paints a control's widget into an image and reads single pixels back.
 */
#include "platform/ui/render.h"

#include <QWidget>

namespace vxl::ui {

QImage RenderControl(TControl& control, TColor background)
{
    QWidget* w = control.Widget();
    // The null image has no valid pixel, so PixelColor answers clNone for it.
    if (w->width() <= 0 || w->height() <= 0) return {};
    QImage image(w->size(), QImage::Format_RGB32);
    image.fill(ToQColor(background));
    // DrawWindowBackground is left out, so the fill shows wherever nothing is painted.
    w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TColor PixelColor(const QImage& image, int x, int y)
{
    if (!image.valid(x, y)) return clNone;
    return FromQColor(QColor::fromRgb(image.pixel(x, y)));
}

}  // namespace vxl::ui
