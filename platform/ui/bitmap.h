#pragma once
// An off-screen bitmap with a canvas. New pixels are filled with the canvas's
// brush colour (white unless changed).
#include <QImage>

#include "platform/ui/canvas.h"

namespace vxl::ui {

class TBitmap {
public:
    TBitmap();
    TBitmap(int width, int height);
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    bool Empty() const { return image_.isNull(); }
    // Resizes; the old picture is kept in the part both sizes share.
    void SetSize(int width, int height);
    void SetWidth(int width) { SetSize(width, Height()); }
    void SetHeight(int height) { SetSize(Width(), height); }

    // The canvas draws on the pixels whenever the bitmap has any.
    TCanvas& Canvas();
    void Assign(const TBitmap& source);

    const QImage& Image() const { return image_; }

private:
    void Reattach();
    QImage image_;
    TCanvas canvas_;
};

}  // namespace vxl::ui
