#pragma once
// TOvcCustomListBox: the list box of the entry controls.
//
// To the platform list box it adds an attached caption label (as the entry
// controls have), a controller (found on the form, or the default one, when
// the window is created), tab stops given in average character widths (used
// by the window and when measuring items) and a horizontal scroll bar whose
// extent follows the widest item.
#include <functional>
#include <memory>
#include <vector>

#include "controls/entry/component_bases.h"
#include "platform/ui/list_box.h"

namespace vxl {

class TOvcController;

class TOvcCustomListBox : public ui::TCustomListBox, public IOvcLabelHost {
public:
    explicit TOvcCustomListBox(ui::TComponent* AOwner);
    ~TOvcCustomListBox() override;

    std::string About() const { return OvcVersionText; }
    void SetAbout(const std::string&) {}
    TOvcController* Controller() const { return FController; }
    void SetController(TOvcController* Value);
    bool HorizontalScroll() const { return FHorizontalScroll; }
    void SetHorizontalScroll(bool Value);
    TOvcLabelInfo& LabelInfo() { return *FLabelInfo; }
    const TOvcLabelInfo& LabelInfo() const { return *FLabelInfo; }
    // The attached label; raises "Label not attached" when there is none.
    ui::TLabel* AttachedLabel() const;
    // One decimal integer per stop, in average character widths; a change
    // applies them. Setting checks every entry first (rtl::EConvertError,
    // nothing changed).
    ui::TStrings& TabStops() { return FTabStops; }
    const ui::TStrings& TabStops() const { return FTabStops; }
    void SetTabStops(const ui::TStrings& Value);
    void SetTabStopsArray(const std::vector<int>& Value);
    void ClearTabStops();
    // The stops as last applied: pixels and dialog units.
    const std::vector<int>& TabsPixels() const { return tlTabs; }
    const std::vector<int>& TabsDialogUnits() const { return tlTabsDU; }
    // The width in pixels of item Index (tabs expanded to the stops).
    int ItemTextWidth(int Index);
    void ResetHorizontalScrollbar() { AdjustHorizontalExtent(); }
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    void TakeLabel(ui::TLabel* Label) override { FLabels.Take(Label); }
    void RecordLabelPosition() override { FLabels.RecordPosition(); }

    ui::TNotifyEvent OnTabStopsChange;

    TOvcLabelPosition DefaultLabelPosition = TOvcLabelPosition::lpTopLeft;

protected:
    virtual void AdjustHorizontalExtent();
    virtual void DoOnTabStopsChange();
    void ApplyTabStops();
    void ItemsInserted() override;
    void CreateWnd() override;
    void FontChanged() override;
    void VisibleChanged() override;
    void Notification(ui::TComponent* AComponent, ui::TOperation Operation) override;
    void PublishProperties(ui::TPropList& list) const override;

private:
    // The published setter: nil empties the list.
    void SetTabStopsFrom(const ui::TStrings* Value);
    void TabStopsChanged();

    TOvcController* FController = nullptr;
    bool FHorizontalScroll = false;
    std::unique_ptr<TOvcLabelInfo> FLabelInfo;
    ui::TStrings FTabStops;
    // Set while a whole new list is put in (reported once afterwards).
    bool FSettingTabStops = false;
    struct TSettingTabStops {
        explicit TSettingTabStops(bool& flag) : flag_(flag) { flag_ = true; }
        ~TSettingTabStops() { flag_ = false; }
        TSettingTabStops(const TSettingTabStops&) = delete;
        TSettingTabStops& operator=(const TSettingTabStops&) = delete;
        bool& flag_;
    };
    std::vector<int> tlTabs;
    std::vector<int> tlTabsDU;
    // The list box's label keeps the size it is given.
    TOvcLabelAttachment FLabels{*this, *FLabelInfo, DefaultLabelPosition, /*TransparentLabel=*/false,
                                /*AutoSizeLabel=*/false};
};

}  // namespace vxl
