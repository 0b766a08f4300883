#pragma once
// TOvcMeter: a bar that shows a percentage.
//
// The used part runs from the start edge (the left, or the bottom when
// vertical), the unused part after it; each is filled with a colour or
// covered by a picture, inside an optional plain or three-dimensional frame,
// with an optional centred percent text that is drawn plainly or inverted
// against the bar. The control paints into an off-screen bitmap it keeps
// between paints and copies it in one step; a new percent repaints at once,
// so progress shows during long work that pumps no messages.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "controls/entry/component_bases.h"
#include "platform/ui/bitmap.h"

namespace vxl {

enum class TMeterOrientation : std::uint8_t { moHorizontal, moVertical };
enum class TMeterBorderStyle : std::uint8_t { bsNone, bsSingle };

using TOvcOwnerDrawMeterEvent = std::function<void(ui::TCanvas& Canvas, const ui::TRect& Rect)>;

class TOvcCustomMeter : public TOvcGraphicControl {
public:
    explicit TOvcCustomMeter(ui::TComponent* AOwner);
    ~TOvcCustomMeter() override;

    TMeterBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TMeterBorderStyle Value);
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value);
    bool InvertPercent() const { return FInvertPercent; }
    void SetInvertPercent(bool Value);
    TMeterOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TMeterOrientation Value);
    // Reads back the value as set; drawing and the text clamp it to 0..100.
    int Percent() const { return FPercent; }
    void SetPercent(int Value);
    bool ShowPercent() const { return FShowPercent; }
    void SetShowPercent(bool Value);
    ui::TColor UsedColor() const { return FUsedColor; }
    void SetUsedColor(ui::TColor Value);
    ui::TColor UnusedColor() const { return FUnusedColor; }
    void SetUnusedColor(ui::TColor Value);
    // The pictures covering the parts (empty: the colours fill them).
    const ui::TBitmap& UsedImage() const { return FUsedImage; }
    void SetUsedImage(const ui::TBitmap& Value);
    const ui::TBitmap& UnusedImage() const { return FUnusedImage; }
    void SetUnusedImage(const ui::TBitmap& Value);
    // The percent text ("42%").
    const std::string& ValueString() const { return FValueString; }

    // Called after the bar is drawn, while ShowPercent is off.
    TOvcOwnerDrawMeterEvent OnOwnerDraw;

protected:
    void Paint() override;
    void PublishProperties(ui::TPropList& list) const override;

private:
    int ClampedPercent() const;
    void SetImage(ui::TBitmap& Target, const ui::TBitmap& Value);
    void DrawHorizontal(ui::TCanvas& C, const ui::TRect& R, int W, int H, int L, int u, int n);
    void DrawVertical(ui::TCanvas& C, const ui::TRect& R, int W, int H, int L, int u, int n);
    void DrawPercentText(const ui::TRect& R, int W, int H);

    TMeterBorderStyle FBorderStyle = TMeterBorderStyle::bsSingle;
    bool FCtl3D = true;
    bool FInvertPercent = true;
    TMeterOrientation FOrientation = TMeterOrientation::moHorizontal;
    int FPercent = 33;
    bool FShowPercent = false;
    ui::TColor FUsedColor = ui::clLime;
    ui::TColor FUnusedColor = ui::clWindow;
    ui::TBitmap FUnusedImage;
    ui::TBitmap FUsedImage;
    // Made again (white) whenever the client size changed.
    std::unique_ptr<ui::TBitmap> MemBM;
    std::unique_ptr<ui::TBitmap> TxtBM;
    std::string FValueString = "33%";
};

class TOvcMeter : public TOvcCustomMeter {
public:
    using TOvcCustomMeter::TOvcCustomMeter;
};

}  // namespace vxl
