/*
 * Shows an indexed picture or, once Surface has been called, a true-colour copy to draw on. The
 * copy is made on the first call and takes the place of picture_ in Paint and ShownImage until
 * SetPicture drops it.
 */
#include "platform/ui/picture_control.h"

#include <QPainter>

namespace vxl::ui {

TPictureControl::TPictureControl(TComponent* owner) : TGraphicControl(owner) {}

TPictureControl::~TPictureControl() = default;

void TPictureControl::SetPicture(const TIndexedBitmap& picture)
{
    picture_.Assign(picture);
    // A surface left in place would go on hiding the new picture. References obtained from Surface
    // earlier become invalid here.
    surface_.reset();
    Invalidate();
}

void TPictureControl::SetStretch(bool value)
{
    if (stretch_ == value) return;
    stretch_ = value;
    Invalidate();
}

TBitmap& TPictureControl::Surface()
{
    if (!surface_) {
        surface_ = std::make_unique<TBitmap>(picture_.Width(), picture_.Height());
        if (!picture_.Empty()) {
            const QImage rgb = picture_.Image().convertToFormat(QImage::Format_RGB32);
            if (QPainter* p = surface_->Canvas().Painter()) p->drawImage(0, 0, rgb);
        }
    }
    return *surface_;
}

QImage TPictureControl::ShownImage() const
{
    // The deep copy keeps later drawing on the surface out of an image already handed out.
    return surface_ ? surface_->Image().copy() : picture_.Image().copy();
}

void TPictureControl::Paint()
{
    QPainter* p = Canvas().Painter();
    if (!p) return;
    const QImage& shown = surface_ ? surface_->Image() : picture_.Image();
    if (shown.isNull()) return;
    if (stretch_)
        p->drawImage(QRect(0, 0, Width(), Height()), shown);
    else
        p->drawImage(0, 0, shown);
}

void TPictureControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseUp(button, shift, x, y);
    if (button == TMouseButton::mbRight && OnContextPopup) {
        bool handled = false;
        FireEvent(OnContextPopup, this, Point(x, y), handled);
    }
}

}  // namespace vxl::ui
