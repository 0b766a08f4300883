/*
 * Holds a picture as a 32-bit Qt image with a canvas attached to that same image, and builds the
 * copies used for drawing and saving. Code that replaces the image follows one order: detach the
 * canvas, swap the image, Reattach, then Changed, so that OnChange handlers see the finished
 * picture. File and resource loads both end in LoadFromImage, which picks the pixel and alpha
 * format from the picture. DrawingImage leaves the stored pixels alone and derives an opaque,
 * straight, premultiplied or colour-keyed image from them.
 */
#include "platform/ui/bitmap.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <algorithm>

#include "platform/ui/resources.h"

namespace vxl::ui {

namespace {

QImage::Format StorageFormat(TPixelFormat f)
{
    return f == TPixelFormat::pf32bit ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

// Premultiplied pixels as Qt may draw them: a colour byte above its alpha
// (which no premultiplied colour can have) is cut to the alpha, so that
// blending cannot overflow into the next byte.
QImage Premultiplied(const QImage& image)
{
    QImage out = image.copy();
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = row[x];
            const int a = qAlpha(p);
            // With alpha 0x40, a red of 0x80 becomes 0x40, while a red of 0x20 stays.
            row[x] = qRgba(std::min(qRed(p), a), std::min(qGreen(p), a), std::min(qBlue(p), a), a);
        }
    }
    // Only relabels the pixels. A convertToFormat here would multiply the colours by their alpha a
    // second time.
    out.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    return out;
}

}  // namespace

QImage OpaqueImage(const QImage& image)
{
    // 32-bit pixels of either kind are copied as they are, the alpha being
    // set below (a conversion would be one more pass over the picture, which
    // the windows draw at every paint). Other formats are converted; a
    // converted image is a fresh one.
    const bool thirtyTwo = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
    QImage out = thirtyTwo ? image.copy() : image.convertToFormat(QImage::Format_ARGB32);
    const int width = out.width(), height = out.height();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) row[x] |= 0xFF000000u;
    }
    out.reinterpretAsFormat(QImage::Format_RGB32);
    return out;
}

QImage KeyedImage(const QImage& image, TColor transparent)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    if (transparent == clNone) return out.copy();
    // The key has no alpha byte, and the loop masks each pixel the same way, so a pixel matches on
    // colour alone. A match becomes 0, which clears its colour as well as its alpha.
    const QRgb key = ToQColor(transparent).rgb() & 0xFFFFFFu;
    const int width = out.width(), height = out.height();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x)
            if ((row[x] & 0xFFFFFFu) == key) row[x] = 0;
    }
    return out;
}

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height)
{
    SetSize(width, height);
}

TBitmap::~TBitmap() = default;

// Negative sizes count as 0. When either side is 0 the image becomes null, and Width and Height
// then both read 0.
void TBitmap::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == Width() && height == Height()) return;
    // The canvas holds a pointer to image_, so it has to let go before the image is replaced.
    canvas_.Detach();
    QImage next;
    if (width > 0 && height > 0) {
        next = QImage(width, height, StorageFormat(pixelFormat_));
        next.fill(ToQColor(canvas_.Brush().Color));
        if (!image_.isNull()) {
            QPainter p(&next);
            // Source mode copies the old pixels with their alpha bytes. The default mode would
            // blend translucent pixels with the brush colour just filled in. Growing 4 x 4 to 6 x
            // 4 keeps columns 0 to 3 and leaves 4 and 5 in the brush colour. The painter's scope
            // ends before next is moved from.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(QPoint(0, 0), image_);
        }
    }
    image_ = std::move(next);
    Reattach();
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat value)
{
    if (value == pixelFormat_) return;
    const bool was32 = pixelFormat_ == TPixelFormat::pf32bit;
    pixelFormat_ = value;
    // pfDevice and pf24bit are stored alike, so a change between them only updates the field: no
    // pixel work and no OnChange.
    if (was32 == (value == TPixelFormat::pf32bit) || image_.isNull()) return;
    canvas_.Detach();
    image_ = OpaqueImage(image_);
    // OpaqueImage has set the alpha bytes to 255, so relabelling is enough to give an opaque
    // pf32bit picture.
    if (value == TPixelFormat::pf32bit) image_.reinterpretAsFormat(QImage::Format_ARGB32);
    Reattach();
    Changed();
}

// The pointer is good only until the image is replaced, as by SetSize, Assign or a load; fetch it
// again afterwards.
std::uint8_t* TBitmap::ScanLine(int y)
{
    if (y < 0 || y >= Height()) return nullptr;
    // Never shared: a copy of an image that is being painted on is a deep
    // one, so these are the pixels the canvas draws on. What is written
    // there is not known to the canvas.
    canvas_.DrawnElsewhere();
    return image_.scanLine(y);
}

TColor TBitmap::TransparentColor() const
{
    if (transparentMode_ == TTransparentMode::tmFixed) return transparentColor_;
    if (image_.isNull()) return clNone;
    return FromQColor(QColor::fromRgb(image_.pixel(0, image_.height() - 1)));
}

void TBitmap::SetTransparentColor(TColor value)
{
    transparentColor_ = value;
    transparentMode_ = TTransparentMode::tmFixed;
}

// An empty bitmap leaves the canvas detached, as there are no pixels to draw on.
void TBitmap::Reattach()
{
    if (!image_.isNull()) canvas_.Attach(&image_);
}

void TBitmap::Changed()
{
    if (OnChange) OnChange();
}

TCanvas& TBitmap::Canvas()
{
    if (!canvas_.Active()) Reattach();
    return canvas_;
}

void TBitmap::Assign(const TPersistent& source)
{
    // The cast picks the TBitmap overload below, so this does not call itself.
    if (const auto* bitmap = dynamic_cast<const TBitmap*>(&source)) Assign(*bitmap);
    else TPersistent::Assign(source);
}

void TBitmap::Assign(const TBitmap& source)
{
    if (&source == this) return;
    canvas_.Detach();
    // A deep copy, so later drawing on one bitmap does not show in the other. OnChange is not
    // copied: it stays with the bitmap that owns it.
    image_ = source.image_.copy();
    pixelFormat_ = source.pixelFormat_;
    alphaFormat_ = source.alphaFormat_;
    transparent_ = source.transparent_;
    transparentMode_ = source.transparentMode_;
    transparentColor_ = source.transparentColor_;
    Reattach();
    Changed();
}

void TBitmap::LoadFromImage(const QImage& image)
{
    canvas_.Detach();
    if (image.isNull()) {
        image_ = QImage();
    } else if (image.hasAlphaChannel()) {
        // The conversion turns premultiplied colours into straight ones, which is what afDefined
        // states. An image already in ARGB32 would come back sharing its pixels, hence the copy.
        image_ = image.convertToFormat(QImage::Format_ARGB32).copy();
        pixelFormat_ = TPixelFormat::pf32bit;
        alphaFormat_ = TAlphaFormat::afDefined;
    } else {
        image_ = OpaqueImage(image);
        pixelFormat_ = TPixelFormat::pfDevice;
        alphaFormat_ = TAlphaFormat::afIgnored;
    }
    Reattach();
    Changed();
}

void TBitmap::LoadFromFile(const std::string& fileName)
{
    const QString path = QString::fromStdString(fileName);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw rtl::EInOutError("Cannot open file \"" + fileName + "\". " + file.errorString().toStdString());
    QImageReader reader(&file);
    QImage image = reader.read();
    // Both checks throw before LoadFromImage touches any member, which is what keeps the old
    // picture on failure.
    if (image.isNull()) throw EInvalidGraphic("\"" + fileName + "\" holds no picture that can be read");
    LoadFromImage(image);
}

void TBitmap::SaveToFile(const std::string& fileName) const
{
    const QString path = QString::fromStdString(fileName);
    // A pf32bit bitmap is written with its alpha bytes as stored, whatever AlphaFormat says.
    const QImage out = pixelFormat_ == TPixelFormat::pf32bit ? image_ : OpaqueImage(image_);
    // The first save picks the format from the extension; BMP is tried only after that fails. An
    // empty bitmap fails both and raises.
    if (!out.save(path) && !out.save(path, "BMP"))
        throw rtl::EInOutError("Cannot write file \"" + fileName + "\"");
}

void TBitmap::LoadFromResourceName(std::string_view name)
{
    LoadFromImage(LoadPngResource(name));
}

QImage TBitmap::DrawingImage() const
{
    if (image_.isNull()) return {};
    QImage out;
    if (pixelFormat_ != TPixelFormat::pf32bit || alphaFormat_ == TAlphaFormat::afIgnored)
        out = OpaqueImage(image_);
    else if (alphaFormat_ == TAlphaFormat::afPremultiplied)
        out = Premultiplied(image_);
    else
        out = image_;
    // The key colour is read from the stored image_, not from out. A keyed result is ARGB32 even
    // when out was opaque.
    return transparent_ ? KeyedImage(out, TransparentColor()) : out;
}

}  // namespace vxl::ui
