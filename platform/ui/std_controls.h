#pragma once
// Standard controls of the windows: the label.
#include "platform/ui/controls.h"

namespace vxl::ui {

// A text on its parent's surface. With AutoSize the label takes the size of
// its text; with WordWrap lines break at word boundaries inside the label's
// width (a word wider than that widens the label when it sizes itself); '&' marks an access key unless
// ShowAccelChar is off; '\r' breaks lines.
class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* owner);

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout value);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool value);
    TWinControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(TWinControl* value);

protected:
    void Paint() override;
    // Its accelerator focuses FocusControl.
    bool DialogChar(char16_t ch, TShiftState shift) override;
    void TextChanged() override;
    void FontChanged() override;
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    void PublishProperties(TPropList& list) const override;
    unsigned TextFlags() const;
    void AdjustBounds();

private:
    TAlignment alignment_ = TAlignment::taLeftJustify;
    TTextLayout layout_ = TTextLayout::tlTop;
    bool autoSize_ = true;
    bool wordWrap_ = false;
    bool transparent_ = false;
    bool showAccelChar_ = true;
    TWinControl* focusControl_ = nullptr;
};

}  // namespace vxl::ui
