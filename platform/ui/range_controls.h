#pragma once
// Scroll bar, spin button and mask edit of the standard controls.
//
// TScrollBar: a horizontal or vertical scroll bar from Min to Max. The user's
// actions arrive through OnScroll with a scroll code and the position they
// lead to (the handler may change it): a line or page step, or a move to an
// end, is followed by scEndScroll; dragging the thumb gives scTrack at each
// move and scEndScroll when it is let go. Position set by the program
// fires nothing.
//
// TSpinButton: an up and a down arrow button; a click on one fires
// OnUpClick or OnDownClick. FocusControl names the control the buttons work
// for (the form focuses it when the buttons are clicked).
//
// TMaskEdit: the single-line edit of the mask-edit control; the windows
// here give it no mask, so it is the plain edit with its MaxLength.
#include <algorithm>
#include <cstdint>
#include <functional>

#include "platform/ui/edit.h"
#include "platform/ui/host_control.h"

namespace vxl::ui {

enum class TScrollBarKind : std::uint8_t { sbHorizontal, sbVertical };
enum class TScrollCode : std::uint8_t {
    scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll
};
using TScrollEvent = std::function<void(TComponent* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

class TScrollBar : public THostControl {
public:
    explicit TScrollBar(TComponent* owner);

    TScrollBarKind Kind() const { return kind_; }
    void SetKind(TScrollBarKind value);
    int Min() const { return min_; }
    int Max() const { return max_; }
    // Min and Max together (Min at most Max); Position is kept inside.
    void SetParams(int position, int min, int max);
    void SetMin(int value) { SetParams(position_, value, std::max(value, max_)); }
    void SetMax(int value) { SetParams(position_, std::min(min_, value), value); }
    int Position() const { return position_; }
    void SetPosition(int value) { SetParams(value, min_, max_); }
    int LargeChange() const { return largeChange_; }
    void SetLargeChange(int value);
    int SmallChange() const { return smallChange_; }
    void SetSmallChange(int value);

    TScrollEvent OnScroll;

    // A user's scroll action: OnScroll with code and the position it leads
    // to, then the position the handler left is taken.
    void Scroll(TScrollCode code, int pos);

protected:
    QWidget* CreateHostedWidget() override;
    void HostedWidgetCreated(QWidget* widget) override;
    TDialogCodes DialogCodes() const override;

private:
    void ShowRange();

    TScrollBarKind kind_ = TScrollBarKind::sbHorizontal;
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
    int largeChange_ = 1;
    int smallChange_ = 1;
};

class TSpinButton : public THostControl {
public:
    explicit TSpinButton(TComponent* owner);

    TWinControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(TWinControl* value);

    TNotifyEvent OnUpClick;
    TNotifyEvent OnDownClick;

    // A click on the up or the down button.
    void ClickUp();
    void ClickDown();

protected:
    QWidget* CreateHostedWidget() override;
    void HostedWidgetCreated(QWidget* widget) override;
    TDialogCodes DialogCodes() const override { return {}; }
    void Notification(TComponent* component, TOperation operation) override;

private:
    void Clicked(bool up);
    TWinControl* focusControl_ = nullptr;
};

class TMaskEdit : public TCustomEdit {
public:
    using TCustomEdit::TCustomEdit;
};

}  // namespace vxl::ui
