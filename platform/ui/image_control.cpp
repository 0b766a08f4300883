/*
 * Shows one picture inside a control. A change of the picture or of a placement flag just
 * invalidates the control; Paint then asks DestRect for the target and scales the bitmap into it
 * when stretched, or draws it unscaled from the target's corner.
 */
#include "platform/ui/image_control.h"

#include "platform/ui/bool_property.h"

namespace vxl::ui {

TImage::TImage(TComponent* owner) : TGraphicControl(owner)
{
    SetBounds(0, 0, 105, 105);
    picture_.OnChange = [this] { Invalidate(); };
}

TImage::~TImage()
{
    // The callback holds this, and picture_ is destroyed after this body has run.
    picture_.OnChange = nullptr;
}

void TImage::SetCenter(bool value)
{
    if (value == center_) return;
    center_ = value;
    Invalidate();
}

void TImage::SetStretch(bool value)
{
    if (value == stretch_) return;
    stretch_ = value;
    Invalidate();
}

TRect TImage::DestRect() const
{
    const TRect client = ClientRect();
    if (stretch_) return client;
    const int w = picture_.Width();
    const int h = picture_.Height();
    if (!center_) return Rect(0, 0, w, h);
    // A picture wider than the control gets a negative left: (105 - 205) / 2 = -50 cuts both sides
    // alike.
    const int left = (client.Width() - w) / 2;
    const int top = (client.Height() - h) / 2;
    return Rect(left, top, left + w, top + h);
}

void TImage::Paint()
{
    const TBitmap* graphic = picture_.Graphic();
    if (!graphic || graphic->Empty()) return;
    const TRect dest = DestRect();
    if (stretch_)
        Canvas().StretchDraw(dest, *graphic);
    else
        Canvas().Draw(dest.Left, dest.Top, *graphic);
}

void TImage::PublishProperties(TPropList& list) const
{
    TGraphicControl::PublishProperties(list);
    list.push_back(BoolProperty<TImage>("Center", &TImage::Center, &TImage::SetCenter));
    list.push_back(BoolProperty<TImage>("Stretch", &TImage::Stretch, &TImage::SetStretch));
}

}  // namespace vxl::ui
