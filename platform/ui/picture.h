#pragma once
// A picture holder: the one picture of an image property, empty or a bitmap
// (pictures read from files and resources keep their alpha, see bitmap.h).
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/bitmap.h"

namespace vxl::ui {

class TPicture {
public:
    TPicture();
    ~TPicture();
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    // The picture, or nullptr when there is none.
    TBitmap* Graphic() const { return graphic_.get(); }
    // Holds a copy of the graphic (nullptr empties the holder).
    void SetGraphic(const TBitmap* graphic);
    // The picture as a bitmap, made (empty) when there is none.
    TBitmap& Bitmap();

    int Width() const { return graphic_ ? graphic_->Width() : 0; }
    int Height() const { return graphic_ ? graphic_->Height() : 0; }

    void Assign(const TPicture& source);
    // Raises as TBitmap::LoadFromFile does; the held picture then stays.
    void LoadFromFile(const std::string& fileName);
    // Raises rtl::EInOutError when there is no picture to write or the file
    // cannot be written.
    void SaveToFile(const std::string& fileName) const;

    // Runs after the picture was replaced or changed.
    std::function<void()> OnChange;

private:
    void Hold(std::unique_ptr<TBitmap> graphic);
    void Changed();
    std::unique_ptr<TBitmap> graphic_;
};

}  // namespace vxl::ui
