#pragma once
// An off-screen bitmap with a canvas. New pixels are filled with the canvas's
// brush colour (white unless changed).
//
// Every pixel format keeps four bytes per pixel in memory, in the order
// blue, green, red, alpha (what ScanLine hands out); only pf32bit bitmaps
// give the alpha byte a meaning, and AlphaFormat says which: none
// (afIgnored, drawn opaque), straight alpha (afDefined) or colours already
// multiplied by their alpha (afPremultiplied).
#include <QImage>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/rtl/exceptions.h"
#include "platform/ui/canvas.h"
#include "platform/ui/component.h"

namespace vxl::ui {

enum class TPixelFormat : std::uint8_t { pfDevice, pf24bit, pf32bit };
enum class TAlphaFormat : std::uint8_t { afIgnored, afDefined, afPremultiplied };
// tmAuto takes the transparent colour from the bottom-left pixel.
enum class TTransparentMode : std::uint8_t { tmAuto, tmFixed };

// A picture file or resource that cannot be read as a picture.
class EInvalidGraphic : public rtl::Exception {
public:
    using Exception::Exception;
};

// The pixels with every alpha byte set (Format_RGB32).
QImage OpaqueImage(const QImage& image);
// The pixels as Format_ARGB32, those of the colour (whatever their alpha)
// fully transparent; clNone keys nothing.
QImage KeyedImage(const QImage& image, TColor transparent);

// A picture property of a control is a bitmap sub-object (it has no
// published properties of its own).
class TBitmap : public TPersistent {
public:
    TBitmap();
    TBitmap(int width, int height);
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    bool Empty() const { return image_.isNull(); }
    // Resizes; the old picture is kept in the part both sizes share.
    void SetSize(int width, int height);
    void SetWidth(int width) { SetSize(width, Height()); }
    void SetHeight(int height) { SetSize(Width(), height); }

    TPixelFormat PixelFormat() const { return pixelFormat_; }
    // Changing to or from pf32bit keeps the colours; a bitmap made pf32bit
    // starts fully opaque.
    void SetPixelFormat(TPixelFormat value);
    TAlphaFormat AlphaFormat() const { return alphaFormat_; }
    // Says how the alpha bytes are read when the bitmap is drawn; no pixel
    // changes.
    void SetAlphaFormat(TAlphaFormat value) { alphaFormat_ = value; }
    // Row y: Width() pixels of four bytes (blue, green, red, alpha); nullptr
    // for a row outside the bitmap.
    std::uint8_t* ScanLine(int y);

    // With Transparent set, Draw and StretchDraw leave out the pixels of
    // TransparentColor.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value) { transparent_ = value; }
    // The bottom-left pixel's colour with tmAuto (clNone for an empty
    // bitmap); setting a colour switches to tmFixed.
    TColor TransparentColor() const;
    void SetTransparentColor(TColor value);
    TTransparentMode TransparentMode() const { return transparentMode_; }
    void SetTransparentMode(TTransparentMode value) { transparentMode_ = value; }

    // The canvas draws on the pixels whenever the bitmap has any.
    TCanvas& Canvas();
    // Copies the pixels and every setting.
    void Assign(const TBitmap& source);
    // Another bitmap as above; anything else as TPersistent says.
    void Assign(const TPersistent& source) override;

    // Pictures Qt reads (BMP, PNG, JPEG...). One with an alpha channel
    // becomes pf32bit with straight alpha, any other pfDevice. Raise
    // rtl::EInOutError for a file that cannot be opened and EInvalidGraphic
    // for one that holds no readable picture; the bitmap is then unchanged.
    void LoadFromFile(const std::string& fileName);
    // Written in the format of the name's extension (BMP when it has none
    // Qt knows); raises rtl::EInOutError when it cannot be written.
    void SaveToFile(const std::string& fileName) const;
    // A PNG picture compiled into the program (resources.h); raises
    // EResNotFound when there is none of that name.
    void LoadFromResourceName(std::string_view name);
    // The picture of a Qt image, as LoadFromFile takes it.
    void LoadFromImage(const QImage& image);

    const QImage& Image() const { return image_; }
    // The pixels as they are drawn: opaque, with straight or premultiplied
    // alpha as AlphaFormat says, and the transparent colour left out.
    QImage DrawingImage() const;

    // Runs after the picture was replaced, resized or reformatted.
    std::function<void()> OnChange;

private:
    void Reattach();
    void Changed();
    QImage image_;
    TCanvas canvas_;
    TPixelFormat pixelFormat_ = TPixelFormat::pfDevice;
    TAlphaFormat alphaFormat_ = TAlphaFormat::afIgnored;
    bool transparent_ = false;
    TTransparentMode transparentMode_ = TTransparentMode::tmAuto;
    TColor transparentColor_ = clNone;
};

}  // namespace vxl::ui
