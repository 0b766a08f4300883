#pragma once
// Image lists: numbered pictures of one fixed size, drawn by index.
//
// Pictures keep their alpha; the masked ways of adding leave out the pixels
// a mask or a colour names. Controls that show pictures of a list watch it
// through a change link.
#include <QImage>

#include <functional>
#include <vector>

#include "platform/ui/bitmap.h"
#include "platform/ui/component.h"

namespace vxl::ui {

class TCustomImageList;

// Tells its owner when the image list it is registered with changes; the
// link unregisters itself when it goes, and forgets a list that goes first.
class TChangeLink {
public:
    TChangeLink() = default;
    ~TChangeLink();
    TChangeLink(const TChangeLink&) = delete;
    TChangeLink& operator=(const TChangeLink&) = delete;

    TCustomImageList* Sender() const { return sender_; }
    TNotifyEvent OnChange;

private:
    friend class TCustomImageList;
    TCustomImageList* sender_ = nullptr;
};

class TCustomImageList : public TComponent {
public:
    // 16 x 16 pictures, as the framework's default.
    explicit TCustomImageList(TComponent* owner);
    ~TCustomImageList() override;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // A new size drops every picture (sizes below 1 are ignored).
    void SetSize(int width, int height);
    void SetWidth(int value) { SetSize(value, height_); }
    void SetHeight(int value) { SetSize(width_, value); }
    int Count() const { return static_cast<int>(images_.size()); }

    // The bitmap is cut into pictures of Width from its left edge on (a
    // bitmap as wide as three pictures adds three); a picture is cut to
    // Height, and a lower one is filled with transparent pixels. The white
    // pixels of a mask are left out. Returns the index of the first picture
    // added, or -1 when the bitmap is narrower than one picture.
    int Add(const TBitmap& image, const TBitmap* mask);
    // As Add, leaving out the pixels of maskColor.
    int AddMasked(const TBitmap& image, TColor maskColor);
    // An index outside the list changes nothing.
    void Delete(int index);
    void Clear();

    // Draws picture index with its top-left corner at (x, y); a disabled
    // picture is drawn in faded grey. An index outside the list draws
    // nothing.
    void Draw(TCanvas& canvas, int x, int y, int index, bool enabled = true) const;
    // The picture as a 32-bit bitmap with straight alpha (empty for an
    // index outside the list).
    void GetBitmap(int index, TBitmap& bitmap) const;

    void RegisterChanges(TChangeLink* link);
    void UnRegisterChanges(TChangeLink* link);
    TNotifyEvent OnChange;

protected:
    virtual void Change();

private:
    int AddPictures(const QImage& picture);

    int width_ = 16;
    int height_ = 16;
    std::vector<QImage> images_;
    std::vector<TChangeLink*> links_;
};

class TImageList : public TCustomImageList {
public:
    using TCustomImageList::TCustomImageList;
};

}  // namespace vxl::ui
