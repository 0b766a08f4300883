#pragma once
// The base of the flexible edit: an edit that can carry an attached label
// (as the control bases do), and the drawn frame (TO32Borders) it paints
// over its own 2-pixel edge when the frame is Active.
//
// Frame styles and their two colours (light and dark line):
//   bstyNone     clWindow / clWindow              (nothing but the clearing)
//   bstyRaised   clBtnHighlight / clBtnShadow
//   bstyLowered  clBtnShadow / clBtnHighlight
//   bstyFlat     FlatColor lines on the shown sides
//   bstyChannel  clBtnShadow / clBtnHighlight     (an etched double line)
//   bstyRidge    clBtnHighlight / clBtnShadow     (an etched double line)
// Before any style the whole band is cleared in the control's colour.
#include <cstdint>
#include <memory>

#include "controls/entry/component_bases.h"
#include "platform/ui/canvas.h"
#include "platform/ui/edit.h"

namespace vxl {

class TO32Borders;

// Which sides of the frame are drawn (all four by default).
class TO32BorderSet : public ui::TPersistent {
public:
    explicit TO32BorderSet(TO32Borders* AOwner) : FOwner(AOwner) {}

    bool ShowLeft() const { return FLeft; }
    void SetShowLeft(bool Value) { SetSide(FLeft, Value); }
    bool ShowTop() const { return FTop; }
    void SetShowTop(bool Value) { SetSide(FTop, Value); }
    bool ShowRight() const { return FRight; }
    void SetShowRight(bool Value) { SetSide(FRight, Value); }
    bool ShowBottom() const { return FBottom; }
    void SetShowBottom(bool Value) { SetSide(FBottom, Value); }

protected:
    void PublishProperties(ui::TPropList& list) const override;

private:
    void SetSide(bool& Side, bool Value);

    TO32Borders* FOwner;
    bool FLeft = true;
    bool FTop = true;
    bool FRight = true;
    bool FBottom = true;
};

enum class TO32BorderStyle : std::uint8_t { bstyNone, bstyRaised, bstyLowered, bstyFlat, bstyChannel, bstyRidge };

class TO32Borders : public ui::TPersistent {
public:
    explicit TO32Borders(ui::TWinControl* AControl);
    ~TO32Borders() override;

    TO32BorderSet& BorderSet() { return *FBorderSet; }
    const TO32BorderSet& BorderSet() const { return *FBorderSet; }
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    ui::TColor FlatColor() const { return FFlatColor; }
    // Repaints only when the style is bstyFlat (active or not).
    void SetFlatColor(ui::TColor Value);
    TO32BorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TO32BorderStyle Value);
    int BorderWidth() const { return FBorderWidth; }

    // Paints the frame on a canvas whose origin is the control's top-left
    // corner; Color is the control's present colour.
    void DrawBorders(ui::TCanvas& Canvas, ui::TColor Color) const;
    // A side switch changed: Changed when Active.
    void BordersChanged();

protected:
    // Repaints the control.
    virtual void Changed();
    void PublishProperties(ui::TPropList& list) const override;

private:
    bool Creating = true;
    ui::TWinControl* FControl;
    std::unique_ptr<TO32BorderSet> FBorderSet;
    bool FActive = false;
    ui::TColor FFlatColor = ui::clLime;
    int FBorderWidth = 2;
    TO32BorderStyle FBorderStyle = TO32BorderStyle::bstyRidge;
};

class TO32CustomEdit : public ui::TCustomEdit, public IOvcLabelHost {
public:
    explicit TO32CustomEdit(ui::TComponent* AOwner);
    ~TO32CustomEdit() override;

    // The label; raises "Label not attached" when there is none.
    ui::TLabel* AttachedLabel() const;
    TOvcLabelInfo& LabelInfo() { return *FLabelInfo; }
    const TOvcLabelInfo& LabelInfo() const { return *FLabelInfo; }

    std::string About() const { return OvcVersionText; }
    void SetAbout(const std::string&) {}

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    TOvcLabelPosition DefaultLabelPosition = TOvcLabelPosition::lpTopLeft;

protected:
    void Notification(ui::TComponent* AComponent, ui::TOperation Operation) override;
    void VisibleChanged() override;
    void TakeLabel(ui::TLabel* Label) override { FLabels.Take(Label); }
    void RecordLabelPosition() override { FLabels.RecordPosition(); }

    std::unique_ptr<TOvcLabelInfo> FLabelInfo;
    // An edit's label is transparent.
    TOvcLabelAttachment FLabels{*this, *FLabelInfo, DefaultLabelPosition, true};
};

}  // namespace vxl
