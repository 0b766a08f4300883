/*
 * Owns one bitmap and passes its change notices on to the listener of the picture. Replacements go
 * through Hold, which takes the callback off the old bitmap, puts it on the new one and then
 * reports the change.
 */
#include "platform/ui/picture.h"

namespace vxl::ui {

TPicture::TPicture() = default;

TPicture::~TPicture()
{
    if (graphic_) graphic_->OnChange = nullptr;
}

void TPicture::Changed()
{
    if (OnChange) OnChange();
}

void TPicture::Hold(std::unique_ptr<TBitmap> graphic)
{
    if (graphic_) graphic_->OnChange = nullptr;
    graphic_ = std::move(graphic);
    if (graphic_) graphic_->OnChange = [this] { Changed(); };
    Changed();
}

void TPicture::SetGraphic(const TBitmap* graphic)
{
    if (graphic && graphic == graphic_.get()) return;
    std::unique_ptr<TBitmap> copy;
    if (graphic) {
        copy = std::make_unique<TBitmap>();
        copy->Assign(*graphic);
    }
    Hold(std::move(copy));
}

TBitmap& TPicture::Bitmap()
{
    // Making the bitmap counts as a change, so the first call on an empty holder fires OnChange.
    if (!graphic_) Hold(std::make_unique<TBitmap>());
    return *graphic_;
}

void TPicture::Assign(const TPicture& source)
{
    if (&source == this) return;
    SetGraphic(source.graphic_.get());
}

void TPicture::LoadFromFile(const std::string& fileName)
{
    // Reading into a separate bitmap means a failed read throws before Hold touches the old one.
    auto loaded = std::make_unique<TBitmap>();
    loaded->LoadFromFile(fileName);
    Hold(std::move(loaded));
}

void TPicture::SaveToFile(const std::string& fileName) const
{
    if (!graphic_ || graphic_->Empty()) throw rtl::EInOutError("No picture to write to \"" + fileName + "\"");
    graphic_->SaveToFile(fileName);
}

}  // namespace vxl::ui
