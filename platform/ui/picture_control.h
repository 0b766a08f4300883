#pragma once
// A control that shows an 8-bit picture through its colour table, drawn at
// the control's size when Stretch is set (otherwise at its own size from the
// top-left corner). Clicks, double clicks, the context request (the right
// button released) and the mouse events reach the control's events.
//
// Surface gives a true-colour copy of the picture to draw on; while it
// exists the control shows it instead of the picture. Setting a new picture
// drops the surface.
#include <functional>
#include <memory>

#include <QImage>

#include "platform/ui/bitmap.h"
#include "platform/ui/controls.h"
#include "platform/ui/indexed_bitmap.h"

namespace vxl::ui {

using TContextPopupEvent = std::function<void(TComponent* Sender, TPoint MousePos, bool& Handled)>;

class TPictureControl : public TGraphicControl {
public:
    explicit TPictureControl(TComponent* owner);
    ~TPictureControl() override;

    const TIndexedBitmap& Picture() const { return picture_; }
    void SetPicture(const TIndexedBitmap& picture);
    bool HasPicture() const { return !picture_.Empty(); }

    bool Stretch() const { return stretch_; }
    void SetStretch(bool value);

    TBitmap& Surface();
    bool HasSurface() const { return surface_ != nullptr; }
    // What the control shows, at the picture's size.
    QImage ShownImage() const;

    TContextPopupEvent OnContextPopup;

protected:
    void Paint() override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    TIndexedBitmap picture_;
    std::unique_ptr<TBitmap> surface_;
    bool stretch_ = true;
};

}  // namespace vxl::ui
