/*
 * Holds colour and line settings that owners can watch, copy and publish as properties. Apart from
 * SetUseDefault, the setters skip a value already held, store a new one and then fire the object's
 * event, so a handler reads the new state. The group types own their parts and copy by handing
 * Assign on to each part, which goes back through the setters. References to a part and handlers
 * attached to it therefore survive a copy, and each changed value is reported separately.
 */
#include "controls/entry/color_pairs.h"

namespace vxl {

using ui::TColor;

TOvcColors::TOvcColors(TColor TextColor, TColor BackColor)
    : FBackColor(BackColor), FTextColor(TextColor), cDefBackColor(BackColor), cDefTextColor(TextColor)
{
}

void TOvcColors::SetBackColor(TColor Value)
{
    if (Value == FBackColor) return;
    // Only a departure from the default touches the flag; coming back to the default colour does
    // not raise it again, which takes SetUseDefault(true). With a black default, setting red and
    // then black ends with the flag still false.
    if (Value != cDefBackColor) FUseDefault = false;
    FBackColor = Value;
    ColorChanged();
}

void TOvcColors::SetTextColor(TColor Value)
{
    if (Value == FTextColor) return;
    // Both colours share one flag, so a change to either is enough to clear it.
    if (Value != cDefTextColor) FUseDefault = false;
    FTextColor = Value;
    ColorChanged();
}

void TOvcColors::SetUseDefault(bool Value)
{
    FUseDefault = Value;
    // False just clears the flag and leaves the colours alone. True restores both and reports
    // once, even when they were already the defaults.
    if (!Value) return;
    RestoreDefaultColors();
    ColorChanged();
}

void TOvcColors::RestoreDefaultColors()
{
    // The fields are written directly: going through the setters would fire the event for each
    // colour, the first time with only one of them restored.
    FBackColor = cDefBackColor;
    FTextColor = cDefTextColor;
}

void TOvcColors::ColorChanged()
{
    ui::FireEvent(OnColorChange, nullptr);
}

void TOvcColors::Assign(const ui::TPersistent& Source)
{
    // A source of another type is left to the base class; the other Assign methods begin with the
    // same test.
    const auto* other = dynamic_cast<const TOvcColors*>(&Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    // The defaults of the source are not copied, so the flag is judged against this object's own:
    // colours that were defaults in the source can clear UseDefault here.
    SetBackColor(other->FBackColor);
    SetTextColor(other->FTextColor);
}

void TOvcColors::PublishProperties(ui::TPropList& list) const
{
    TPersistent::PublishProperties(list);
    list.push_back(ui::OrdProperty<TOvcColors, TColor>("BackColor", ui::TTypeKind::tkInteger, &TOvcColors::BackColor,
                                                       &TOvcColors::SetBackColor));
    list.push_back(ui::OrdProperty<TOvcColors, TColor>("TextColor", ui::TTypeKind::tkInteger, &TOvcColors::TextColor,
                                                       &TOvcColors::SetTextColor));
    // Settable through a description but never written: the colours say it.
    ui::TPropInfo useDefault = ui::OrdProperty<TOvcColors, bool>(
        "UseDefault", ui::TTypeKind::tkEnumeration, &TOvcColors::UseDefault, &TOvcColors::SetUseDefault,
        {"False", "True"});
    useDefault.Stored = [](const ui::TPersistent&) { return false; };
    list.push_back(std::move(useDefault));
}

// ---------------------------------------------------------------------------

TOvcEfColors::TOvcEfColors()
    : FDisabled(std::make_unique<TOvcColors>(ui::clGrayText, ui::clWindow)),
      FError(std::make_unique<TOvcColors>(ui::clBlack, ui::clRed)),
      FHighlight(std::make_unique<TOvcColors>(ui::clHighlightText, ui::clHighlight))
{
}

void TOvcEfColors::Assign(const ui::TPersistent& Source)
{
    const auto* other = dynamic_cast<const TOvcEfColors*>(&Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    FDisabled->Assign(*other->FDisabled);
    FError->Assign(*other->FError);
    FHighlight->Assign(*other->FHighlight);
}

void TOvcEfColors::PublishProperties(ui::TPropList& list) const
{
    using E = TOvcEfColors;
    TPersistent::PublishProperties(list);
    // Only an accessor is given and no setter, so the property leads to the existing part and
    // offers no way to replace it.
    list.push_back(ui::ObjectProperty<E, TOvcColors>("Disabled", &E::Disabled));
    list.push_back(ui::ObjectProperty<E, TOvcColors>("Error", &E::Error));
    list.push_back(ui::ObjectProperty<E, TOvcColors>("Highlight", &E::Highlight));
}

// ---------------------------------------------------------------------------

void TOvcBorder::DoOnChange()
{
    ui::FireEvent(OnChange, nullptr);
}

void TOvcBorder::SetBorderStyle(TOvcBorderStyle Value)
{
    if (Value == FBorderStyle) return;
    FBorderStyle = Value;
    DoOnChange();
}

void TOvcBorder::SetEnabled(bool Value)
{
    if (Value == FEnabled) return;
    FEnabled = Value;
    DoOnChange();
}

void TOvcBorder::SetPenColor(TColor Value)
{
    if (Value == FPenColor) return;
    FPenColor = Value;
    DoOnChange();
}

void TOvcBorder::SetPenStyle(ui::TPenStyle Value)
{
    if (Value == FPenStyle) return;
    FPenStyle = Value;
    DoOnChange();
}

void TOvcBorder::SetPenWidth(int Value)
{
    // A refused width leaves the old one in place and fires nothing, so the width stays at 1 or
    // more.
    if (Value == FPenWidth || Value <= 0) return;
    FPenWidth = Value;
    DoOnChange();
}

void TOvcBorder::Assign(const ui::TPersistent& Source)
{
    const auto* other = dynamic_cast<const TOvcBorder*>(&Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    // Up to four events can fire here, and a handler called by an early one sees the later fields
    // with their old values.
    SetEnabled(other->FEnabled);
    SetPenColor(other->FPenColor);
    SetPenStyle(other->FPenStyle);
    SetPenWidth(other->FPenWidth);
}

void TOvcBorder::PublishProperties(ui::TPropList& list) const
{
    using B = TOvcBorder;
    using ui::TTypeKind;
    TPersistent::PublishProperties(list);
    // A line that is off keeps only Enabled in a description.
    list.push_back(ui::StoredWhen(ui::OrdProperty<B, TOvcBorderStyle>("BorderStyle", TTypeKind::tkEnumeration,
                                                                      &B::BorderStyle, &B::SetBorderStyle,
                                                                      {"bpsSolid"}),
                                  &B::Enabled));
    list.push_back(ui::OrdProperty<B, bool>("Enabled", TTypeKind::tkEnumeration, &B::Enabled, &B::SetEnabled,
                                            {"False", "True"}));
    list.push_back(ui::StoredWhen(
        ui::OrdProperty<B, TColor>("PenColor", TTypeKind::tkInteger, &B::PenColor, &B::SetPenColor), &B::Enabled));
    list.push_back(ui::StoredWhen(
        ui::OrdProperty<B, ui::TPenStyle>(
            "PenStyle", TTypeKind::tkEnumeration, &B::PenStyle, &B::SetPenStyle,
            {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"}),
        &B::Enabled));
    list.push_back(ui::StoredWhen(
        ui::OrdProperty<B, int>("PenWidth", TTypeKind::tkInteger, &B::PenWidth, &B::SetPenWidth), &B::Enabled));
}

// ---------------------------------------------------------------------------

TOvcBorders::TOvcBorders()
    : FBottomBorder(std::make_unique<TOvcBorder>()),
      FLeftBorder(std::make_unique<TOvcBorder>()),
      FRightBorder(std::make_unique<TOvcBorder>()),
      FTopBorder(std::make_unique<TOvcBorder>())
{
}

TOvcBorders::~TOvcBorders()
{
    // The order is bottom, left, right, top. Without these lines the members would go in reverse
    // order of declaration, top first.
    FBottomBorder.reset();
    FLeftBorder.reset();
    FRightBorder.reset();
    FTopBorder.reset();
}

void TOvcBorders::Assign(const ui::TPersistent& Source)
{
    const auto* other = dynamic_cast<const TOvcBorders*>(&Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    FBottomBorder->Assign(*other->FBottomBorder);
    FLeftBorder->Assign(*other->FLeftBorder);
    FRightBorder->Assign(*other->FRightBorder);
    FTopBorder->Assign(*other->FTopBorder);
}

void TOvcBorders::PublishProperties(ui::TPropList& list) const
{
    using B = TOvcBorders;
    TPersistent::PublishProperties(list);
    list.push_back(ui::ObjectProperty<B, TOvcBorder>("BottomBorder", &B::BottomBorder));
    list.push_back(ui::ObjectProperty<B, TOvcBorder>("LeftBorder", &B::LeftBorder));
    list.push_back(ui::ObjectProperty<B, TOvcBorder>("RightBorder", &B::RightBorder));
    list.push_back(ui::ObjectProperty<B, TOvcBorder>("TopBorder", &B::TopBorder));
}

}  // namespace vxl
