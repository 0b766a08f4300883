#pragma once
// The standard list box and the check list box, on the platform list box.
//
// TCheckListBox: a single-selection list whose entries each carry a tick
// box (Checked) and may carry one object that the list owns. An owned
// object is freed as soon as no entry refers to it any more (the entry was
// deleted, the list cleared, the entry's object replaced) and when the list
// goes; an object shared by two entries is freed once. A click on an
// entry's box or the Space key on the selected entry toggles its tick.
// Ticks follow their entries when entries are inserted, deleted or moved.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/list_box.h"

namespace vxl::ui {

class TListBox : public TCustomListBox {
public:
    explicit TListBox(TComponent* owner) : TCustomListBox(owner) {}
    using TCustomListBox::SetBounds;
};

// An object of any class, with the deleter that frees it as its own class.
using TOwnedObject = std::unique_ptr<void, void (*)(void*)>;

template <class T>
TOwnedObject OwnObject(std::unique_ptr<T> object)
{
    return TOwnedObject(object.release(), [](void* p) { delete static_cast<T*>(p); });
}

class TCheckListBox : public TCustomListBox {
public:
    explicit TCheckListBox(TComponent* owner);
    ~TCheckListBox() override;
    using TCustomListBox::SetBounds;

    // Index errors raise rtl::EListError.
    bool Checked(int index) const;
    void SetChecked(int index, bool value);

    // Adds an entry carrying object, which the list then owns (Objects(i)
    // of Items gives it back). Returns the entry's index.
    int AddObject(std::string text, TOwnedObject object);
    template <class T>
    int AddObject(std::string text, std::unique_ptr<T> object)
    {
        return AddObject(std::move(text), OwnObject(std::move(object)));
    }

protected:
    void DrawItem(int index, const TRect& rect, TOwnerDrawState state) override;
    void ButtonDown(TShiftState shift, int x, int y) override;
    void KeyDown(std::uint16_t& key, TShiftState shift) override;

private:
    struct Entry {
        std::string text;
        void* object = nullptr;
        bool checked = false;
    };
    void EntriesChanged();
    void FreeUnreferenced();
    TRect CheckRect(const TRect& itemRect) const;
    void Toggle(int index);
    void RedrawItems();

    std::vector<Entry> entries_;
    std::vector<TOwnedObject> owned_;
};

}  // namespace vxl::ui
