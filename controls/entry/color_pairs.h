#pragma once
// Colour settings the entry controls publish as sub-objects:
// - TOvcColors: a text and background colour pair that remembers the
//   defaults it was made with (UseDefault stays true while both colours
//   are their defaults, and setting it true puts them back);
// - TOvcEfColors: the pairs an entry field paints with when it is disabled
//   (grey on window), invalid (black on red) or selected (highlight);
// - TOvcBorder: one drawn border line, and TOvcBorders, the four lines of
//   a control.
// Each reports a change through its event; setting a value a property
// already has reports nothing.
#include <memory>

#include "platform/ui/component.h"
#include "platform/ui/graphics.h"

namespace vxl {

class TOvcColors : public ui::TPersistent {
public:
    TOvcColors(ui::TColor TextColor, ui::TColor BackColor);

    ui::TColor BackColor() const { return FBackColor; }
    void SetBackColor(ui::TColor Value);
    ui::TColor TextColor() const { return FTextColor; }
    void SetTextColor(ui::TColor Value);
    // Not published: a stored form keeps the colours themselves.
    bool UseDefault() const { return FUseDefault; }
    void SetUseDefault(bool Value);

    void Assign(const ui::TPersistent& Source) override;

    ui::TNotifyEvent OnColorChange;

protected:
    virtual void ColorChanged();
    virtual void RestoreDefaultColors();
    void PublishProperties(ui::TPropList& list) const override;

    ui::TColor FBackColor;
    ui::TColor FTextColor;
    bool FUseDefault = true;
    ui::TColor cDefBackColor;
    ui::TColor cDefTextColor;
};

class TOvcEfColors : public ui::TPersistent {
public:
    TOvcEfColors();

    TOvcColors& Disabled() { return *FDisabled; }
    const TOvcColors& Disabled() const { return *FDisabled; }
    TOvcColors& Error() { return *FError; }
    const TOvcColors& Error() const { return *FError; }
    TOvcColors& Highlight() { return *FHighlight; }
    const TOvcColors& Highlight() const { return *FHighlight; }

    void Assign(const ui::TPersistent& Source) override;

protected:
    void PublishProperties(ui::TPropList& list) const override;

    std::unique_ptr<TOvcColors> FDisabled;
    std::unique_ptr<TOvcColors> FError;
    std::unique_ptr<TOvcColors> FHighlight;
};

enum class TOvcBorderStyle : std::uint8_t { bpsSolid };

class TOvcBorder : public ui::TPersistent {
public:
    TOvcBorder() = default;

    TOvcBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TOvcBorderStyle Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    ui::TColor PenColor() const { return FPenColor; }
    void SetPenColor(ui::TColor Value);
    ui::TPenStyle PenStyle() const { return FPenStyle; }
    void SetPenStyle(ui::TPenStyle Value);
    // Widths of 0 or less are ignored.
    int PenWidth() const { return FPenWidth; }
    void SetPenWidth(int Value);

    // Copies Enabled, PenColor, PenStyle and PenWidth (not BorderStyle).
    void Assign(const ui::TPersistent& Source) override;

    ui::TNotifyEvent OnChange;

protected:
    void PublishProperties(ui::TPropList& list) const override;
    void DoOnChange();

    bool FEnabled = false;
    TOvcBorderStyle FBorderStyle = TOvcBorderStyle::bpsSolid;
    ui::TColor FPenColor = 0;
    ui::TPenStyle FPenStyle = ui::TPenStyle::psSolid;
    int FPenWidth = 2;
};

class TOvcBorders : public ui::TPersistent {
public:
    TOvcBorders();
    ~TOvcBorders() override;

    TOvcBorder& BottomBorder() { return *FBottomBorder; }
    const TOvcBorder& BottomBorder() const { return *FBottomBorder; }
    TOvcBorder& LeftBorder() { return *FLeftBorder; }
    const TOvcBorder& LeftBorder() const { return *FLeftBorder; }
    TOvcBorder& RightBorder() { return *FRightBorder; }
    const TOvcBorder& RightBorder() const { return *FRightBorder; }
    TOvcBorder& TopBorder() { return *FTopBorder; }
    const TOvcBorder& TopBorder() const { return *FTopBorder; }

    void Assign(const ui::TPersistent& Source) override;

protected:
    void PublishProperties(ui::TPropList& list) const override;

    std::unique_ptr<TOvcBorder> FBottomBorder;
    std::unique_ptr<TOvcBorder> FLeftBorder;
    std::unique_ptr<TOvcBorder> FRightBorder;
    std::unique_ptr<TOvcBorder> FTopBorder;
};

}  // namespace vxl
