/*
 * Keeps one set of colour and frame settings and copies it into every registered control through
 * the controls' published properties, found by name. A setter stores its value and calls
 * NotifyControls, which runs UpdateControl on each control in the list; fcpAll stands for the
 * whole set. Between BeginUpdate and EndUpdate nothing is sent through NotifyControls, and the
 * outermost EndUpdate sends everything once. Load and Save move the settings to and from a section
 * of the attached TRzRegIniFile. Controls and that file are not owned, so free notifications drop
 * them from here when they go away.
 */
#include "controls/panels/frame_controller.h"

#include <algorithm>
#include <string>

#include "controls/panels/published.h"
#include "platform/rtl/text.h"

namespace vxl {

namespace {

using enum TRzFrameControllerProperty;

// The published property each setting is written into.
const char* PropertyName(TRzFrameControllerProperty p)
{
    // These strings are looked up in the controls' property lists, so they must match the
    // published names. fcpAll stands for no single property, and UpdateControl handles it before
    // any lookup.
    switch (p) {
    case fcpColor: return "Color";
    case fcpFocusColor: return "FocusColor";
    case fcpDisabledColor: return "DisabledColor";
    case fcpReadOnlyColor: return "ReadOnlyColor";
    case fcpReadOnlyColorOnFocus: return "ReadOnlyColorOnFocus";
    case fcpParentColor: return "ParentColor";
    case fcpFlatButtonColor: return "FlatButtonColor";
    case fcpFlatButtons: return "FlatButtons";
    case fcpFrameColor: return "FrameColor";
    case fcpFrameHotColor: return "FrameHotColor";
    case fcpFrameHotTrack: return "FrameHotTrack";
    case fcpFrameHotStyle: return "FrameHotStyle";
    case fcpFrameSides: return "FrameSides";
    case fcpFrameStyle: return "FrameStyle";
    case fcpFrameVisible: return "FrameVisible";
    case fcpFramingPreference: return "FramingPreference";
    case fcpAll: break;
    }
    return "";
}

// A stored frame style that names no style of TFrameStyle reads as the
// default.
TFrameStyle FrameStyleOf(int ordinal, TFrameStyle fallback)
{
    // The range is checked before the cast because the number comes from a file; -1, for example,
    // yields the fallback.
    return ordinal >= 0 && ordinal <= static_cast<int>(TFrameStyle::fsFlatBold) ? static_cast<TFrameStyle>(ordinal)
                                                                                   : fallback;
}

}  // namespace

TRzFrameController::TRzFrameController(ui::TComponent* AOwner) : ui::TComponent(AOwner) {}

TRzFrameController::~TRzFrameController() = default;

void TRzFrameController::SetColor(TColor Value)
{
    if (Value == FColor) return;
    // The focus colour follows the normal colour as long as the two are equal, so the comparison
    // has to come before FColor is overwritten. With both at clWindow, setting clInfoBk changes
    // both; a focus colour that already differs is kept.
    if (FFocusColor == FColor) FFocusColor = Value;
    FColor = Value;
    // Choosing an explicit colour ends the use of the parent's. Setting the colour already held
    // returns above and leaves the flag as it was.
    FParentColor = false;
    NotifyControls(fcpColor);
}

void TRzFrameController::SetParentColor(bool Value)
{
    if (Value == FParentColor) return;
    FParentColor = Value;
    NotifyControls(fcpParentColor);
    // Controls that were following their parent need the controller's own colour again once the
    // flag is off.
    if (!Value) NotifyControls(fcpColor);
}

void TRzFrameController::SetFlatButtonColor(TColor Value)
{
    if (Value == FFlatButtonColor) return;
    FFlatButtonColor = Value;
    NotifyControls(fcpFlatButtonColor);
}

void TRzFrameController::SetFlatButtons(bool Value)
{
    if (Value == FFlatButtons) return;
    FFlatButtons = Value;
    NotifyControls(fcpFlatButtons);
}

void TRzFrameController::SetDisabledColor(TColor Value)
{
    if (Value == FDisabledColor) return;
    FDisabledColor = Value;
    NotifyControls(fcpDisabledColor);
}

void TRzFrameController::SetReadOnlyColor(TColor Value)
{
    if (Value == FReadOnlyColor) return;
    FReadOnlyColor = Value;
    NotifyControls(fcpReadOnlyColor);
}

void TRzFrameController::SetReadOnlyColorOnFocus(bool Value)
{
    if (Value == FReadOnlyColorOnFocus) return;
    FReadOnlyColorOnFocus = Value;
    NotifyControls(fcpReadOnlyColorOnFocus);
}

void TRzFrameController::SetFocusColor(TColor Value)
{
    if (Value == FFocusColor) return;
    FFocusColor = Value;
    NotifyControls(fcpFocusColor);
}

void TRzFrameController::SetFrameColor(TColor Value)
{
    if (Value == FFrameColor) return;
    FFrameColor = Value;
    NotifyControls(fcpFrameColor);
}

void TRzFrameController::SetFrameHotColor(TColor Value)
{
    if (Value == FFrameHotColor) return;
    FFrameHotColor = Value;
    NotifyControls(fcpFrameHotColor);
}

void TRzFrameController::SetFrameHotTrack(bool Value)
{
    if (Value == FFrameHotTrack) return;
    FFrameHotTrack = Value;
    // Hot tracking needs a frame to show, so turning it on also makes the frame visible; turning
    // it off leaves the frame visible. While loading, the sides are left alone so that a stored
    // FrameSides is not overwritten, whichever of the two is read first.
    if (Value) {
        SetFrameVisible(true);
        if (!IsLoading()) FFrameSides = ui::sdAllSides;
    }
    NotifyControls(fcpFrameHotTrack);
}

void TRzFrameController::SetFrameHotStyle(TFrameStyle Value)
{
    if (Value == FFrameHotStyle) return;
    FFrameHotStyle = Value;
    NotifyControls(fcpFrameHotStyle);
}

void TRzFrameController::SetFrameSides(TSides Value)
{
    if (Value == FFrameSides) return;
    FFrameSides = Value;
    NotifyControls(fcpFrameSides);
}

void TRzFrameController::SetFrameStyle(TFrameStyle Value)
{
    if (Value == FFrameStyle) return;
    FFrameStyle = Value;
    NotifyControls(fcpFrameStyle);
}

void TRzFrameController::SetFrameVisible(bool Value)
{
    if (Value == FFrameVisible) return;
    FFrameVisible = Value;
    NotifyControls(fcpFrameVisible);
}

void TRzFrameController::SetFramingPreference(TFramingPreference Value)
{
    if (Value == FFramingPreference) return;
    FFramingPreference = Value;
    NotifyControls(fcpFramingPreference);
}

void TRzFrameController::SetRegIniFile(TRzRegIniFile* Value)
{
    if (Value == FRegIniFile) return;
    // The file is not owned: watch it so that Load and Save never reach a
    // file that has gone away.
    if (FRegIniFile) RemoveFreeNotification(FRegIniFile);
    FRegIniFile = Value;
    if (FRegIniFile) FreeNotification(FRegIniFile);
}

// Writes the fields directly, without setters, so no control is notified here; Loaded sends the
// full set later. A known name returns true even when its value has the wrong type, in which case
// the value is passed over and nothing changes.
bool TRzFrameController::ReadOldProperty(std::string_view Name, const ui::TPropValue& Value)
{
    if (rtl::SameText(Name, "FrameFlat")) {
        if (const auto* flag = std::get_if<std::int64_t>(&Value)) {
            FFrameHotTrack = *flag != 0;
            // The old flag implied a fixed pair of styles, which replaces the current ones only
            // when the flag is set.
            if (FFrameHotTrack) {
                FFrameStyle = TFrameStyle::fsStatus;
                FFrameHotStyle = TFrameStyle::fsLowered;
            }
        }
        return true;
    }
    if (rtl::SameText(Name, "FrameFocusStyle")) {
        // An unknown style name changes nothing.
        if (const auto* text = std::get_if<std::string>(&Value)) {
            // The index of a name is taken as the style's ordinal, so the name table must follow
            // the order of TFrameStyle and reach fsFlatBold.
            const auto& names = published::FrameStyleNames();
            for (std::size_t i = 0; i <= static_cast<std::size_t>(TFrameStyle::fsFlatBold); ++i)
                if (rtl::SameText(names[i], *text)) FFrameHotStyle = static_cast<TFrameStyle>(i);
        }
        return true;
    }
    // This name is recognised so that the caller counts it as handled, but its value is dropped.
    return rtl::SameText(Name, "FrameFlatStyle");
}

// Null and already registered controls are ignored. The list is created with the first control, so
// a null FFrameList means that there are none.
void TRzFrameController::AddControl(ui::TControl* Control)
{
    if (!Control) return;
    if (!FFrameList) FFrameList = std::make_unique<std::vector<ui::TControl*>>();
    if (std::find(FFrameList->begin(), FFrameList->end(), Control) != FFrameList->end()) return;
    FFrameList->push_back(Control);
    // A registered control that goes away without unregistering must not
    // stay in the list.
    FreeNotification(Control);
    // Goes to the control directly instead of through NotifyControls, so a new control gets the
    // full set at once even inside BeginUpdate.
    UpdateControl(Control, fcpAll);
}

// A control that is not in the list is ignored, and its free notification is left untouched.
// Settings already written into the control stay as they are.
void TRzFrameController::RemoveControl(ui::TControl* Control)
{
    if (!FFrameList) return;
    const auto it = std::find(FFrameList->begin(), FFrameList->end(), Control);
    if (it == FFrameList->end()) return;
    FFrameList->erase(it);
    RemoveFreeNotification(Control);
    // Restores the state in which a null list means no controls.
    if (FFrameList->empty()) FFrameList.reset();
}

void TRzFrameController::BeginUpdate()
{
    ++FUpdateCount;
}

// Calls nest: after two BeginUpdate calls the first EndUpdate leaves the count at 1 and sends
// nothing, and the second reaches 0 and sends the whole set. The set is sent even when nothing has
// changed. An EndUpdate without a partner is clamped to 0, so it cannot cancel a later
// BeginUpdate, but it still sends.
void TRzFrameController::EndUpdate()
{
    --FUpdateCount;
    if (FUpdateCount <= 0) {
        FUpdateCount = 0;
        NotifyControls(fcpAll);
    }
}

void TRzFrameController::UpdateControls()
{
    NotifyControls(fcpAll);
}

// A change made while updates are held back is not queued; it reaches the controls with the fcpAll
// of the last EndUpdate.
void TRzFrameController::NotifyControls(TRzFrameControllerProperty Prop)
{
    if (FUpdateCount > 0 || !FFrameList) return;
    // Works on a copy because a control's property setter may run code that registers or
    // unregisters controls, which would invalidate an iteration over the list itself.
    const std::vector<ui::TControl*> controls = *FFrameList;
    for (ui::TControl* c : controls) UpdateControl(c, Prop);
}

// Writes one setting, or all of them for fcpAll, into one control. It does not look at
// FUpdateCount; holding back is the business of NotifyControls.
void TRzFrameController::UpdateControl(ui::TControl* Control, TRzFrameControllerProperty Prop)
{
    if (!Control) return;
    const ui::TPropList props = Control->PublishedProperties();
    // A control accepts every setting unless it publishes a FrameControllerNotifications property,
    // whose bits then name the ones it takes.
    TRzFrameControllerNotifications accepted = fccAll;
    if (const ui::TPropInfo* n = ui::FindPropInfo(props, "FrameControllerNotifications")) {
        const ui::TPropValue v = n->Get(*Control);
        if (const auto* bits = std::get_if<std::int64_t>(&v))
            accepted = TRzFrameControllerNotifications::FromBits(static_cast<std::uint16_t>(*bits));
    }
    // A control with this interface fetches what it needs itself: it is told once, whichever
    // setting changed, and no property is written for it, so the accepted set plays no part.
    if (auto* custom = dynamic_cast<IRzCustomFramingNotification*>(Control)) {
        custom->CustomFramingChanged();
        return;
    }
    // Every setting travels as one integer: colours as they are, booleans as 0 or 1, styles as
    // ordinals and the sides as their bits. A new setting needs a case here as well as in
    // PropertyName and in the fcpAll list below.
    auto valueOf = [this](TRzFrameControllerProperty p) -> std::int64_t {
        switch (p) {
        case fcpColor: return FColor;
        case fcpFocusColor: return FFocusColor;
        case fcpDisabledColor: return FDisabledColor;
        case fcpReadOnlyColor: return FReadOnlyColor;
        case fcpReadOnlyColorOnFocus: return FReadOnlyColorOnFocus;
        case fcpParentColor: return FParentColor;
        case fcpFlatButtonColor: return FFlatButtonColor;
        case fcpFlatButtons: return FFlatButtons;
        case fcpFrameColor: return FFrameColor;
        case fcpFrameHotColor: return FFrameHotColor;
        case fcpFrameHotTrack: return FFrameHotTrack;
        case fcpFrameHotStyle: return static_cast<std::int64_t>(FFrameHotStyle);
        case fcpFrameSides: return FFrameSides.bits();
        case fcpFrameStyle: return static_cast<std::int64_t>(FFrameStyle);
        case fcpFrameVisible: return FFrameVisible;
        case fcpFramingPreference: return static_cast<std::int64_t>(FFramingPreference);
        case fcpAll: break;
        }
        return 0;
    };
    auto write = [&](TRzFrameControllerProperty p) {
        if (!accepted.contains(p)) return;
        const ui::TPropInfo* info = ui::FindPropInfo(props, PropertyName(p));
        // Controls of different classes share one controller, so a property that the control
        // lacks, or that has no setter, is passed over silently.
        if (!info || !info->Set) return;
        info->Set(*Control, ui::TPropValue{valueOf(p)});
    };
    if (Prop != fcpAll) {
        write(Prop);
        return;
    }
    // Color is sent only when the parent's colour is not in use; writing it after ParentColor
    // would put the controller's own colour in place of the parent's.
    write(fcpParentColor);
    if (!FParentColor) write(fcpColor);
    // FrameSides and FrameVisible come after FrameHotTrack. A hot-track setter may change both, as
    // SetFrameHotTrack does here, and the values written last are the ones that stay. FocusColor
    // follows Color for the same reason.
    for (TRzFrameControllerProperty p :
         {fcpDisabledColor, fcpReadOnlyColor, fcpReadOnlyColorOnFocus, fcpFocusColor, fcpFlatButtonColor,
          fcpFlatButtons, fcpFrameColor, fcpFrameHotColor, fcpFrameHotTrack, fcpFrameHotStyle, fcpFrameSides,
          fcpFrameStyle, fcpFrameVisible, fcpFramingPreference})
        write(p);
}

// Copies the settings but neither the registered controls nor the attached file. The order of the
// setters matters, because several of them change other settings too.
void TRzFrameController::Assign(const TRzFrameController& Source)
{
    if (&Source == this) return;
    BeginUpdate();
    // Ends the update on every way out, an exception included; otherwise the count would stay
    // raised and the controls would get no more changes.
    struct End {
        TRzFrameController* c;
        ~End() { c->EndUpdate(); }
    } end{this};
    SetColor(Source.FColor);
    // Has to follow SetColor, which clears the parent flag whenever it changes the colour.
    SetParentColor(Source.FParentColor);
    SetFlatButtonColor(Source.FFlatButtonColor);
    SetFlatButtons(Source.FFlatButtons);
    SetDisabledColor(Source.FDisabledColor);
    SetReadOnlyColor(Source.FReadOnlyColor);
    SetReadOnlyColorOnFocus(Source.FReadOnlyColorOnFocus);
    // Has to follow SetColor, which can drag the focus colour along. Say both colours here are
    // clWindow and the source has Color clInfoBk with FocusColor clWindow: SetColor turns both to
    // clInfoBk, and this call brings the focus colour back to clWindow. Called first, it would
    // find no difference and the result would be clInfoBk.
    SetFocusColor(Source.FFocusColor);
    SetFrameColor(Source.FFrameColor);
    SetFrameHotColor(Source.FFrameHotColor);
    SetFrameHotTrack(Source.FFrameHotTrack);
    SetFrameHotStyle(Source.FFrameHotStyle);
    // Sides and visibility are set after hot tracking, which may have switched on all sides and
    // the frame.
    SetFrameSides(Source.FFrameSides);
    SetFrameStyle(Source.FFrameStyle);
    SetFrameVisible(Source.FFrameVisible);
    SetFramingPreference(Source.FFramingPreference);
}

// Sources of other classes are left to the base class.
void TRzFrameController::Assign(const ui::TPersistent& Source)
{
    if (const auto* controller = dynamic_cast<const TRzFrameController*>(&Source))
        Assign(*controller);
    else
        ui::TComponent::Assign(Source);
}

// Reads the section into the fields directly, so the side effects of the setters stay out: a
// stored FrameHotTrack does not force the frame visible, and FocusColor is taken as stored. A
// missing key gets the default given in its call, not the current value. ParentColor is not stored
// and keeps its value.
void TRzFrameController::Load(const std::string& Section)
{
    // Checked before BeginUpdate, so the exception leaves the update count as it was.
    if (!FRegIniFile)
        throw ENoRegIniFile("Cannot load Custom Framing settings--No TRzRegIniFile component specified");
    BeginUpdate();
    // When this goes out of scope, the controls get the whole new set in a single pass, after the
    // last field has been read.
    struct End {
        TRzFrameController* c;
        ~End() { c->EndUpdate(); }
    } end{this};
    TRzRegIniFile& ini = *FRegIniFile;
    FColor = ini.ReadInteger(Section, "Color", ui::clWindow);
    FFlatButtonColor = ini.ReadInteger(Section, "FlatButtonColor", ui::clBtnFace);
    FFlatButtons = ini.ReadBool(Section, "FlatButtons", true);
    FDisabledColor = ini.ReadInteger(Section, "DisabledColor", ui::clWindow);
    FReadOnlyColor = ini.ReadInteger(Section, "ReadOnlyColor", ui::clInfoBk);
    FReadOnlyColorOnFocus = ini.ReadBool(Section, "ReadOnlyColorOnFocus", false);
    FFocusColor = ini.ReadInteger(Section, "FocusColor", ui::clWindow);
    FFrameColor = ini.ReadInteger(Section, "FrameColor", ui::clBtnShadow);
    FFrameHotColor = ini.ReadInteger(Section, "FrameHotColor", ui::clBtnShadow);
    FFrameHotStyle =
        FrameStyleOf(ini.ReadInteger(Section, "FrameHotStyle", static_cast<int>(TFrameStyle::fsFlatBold)),
                     TFrameStyle::fsFlatBold);
    FFrameHotTrack = ini.ReadBool(Section, "FrameHotTrack", false);
    // The set is stored as four booleans, one per side: with Left and Top stored as false and the
    // other keys missing, the result is right and bottom.
    TSides sides;
    sides.set(TSide::sdLeft, ini.ReadBool(Section, "FrameSides_Left", true));
    sides.set(TSide::sdTop, ini.ReadBool(Section, "FrameSides_Top", true));
    sides.set(TSide::sdRight, ini.ReadBool(Section, "FrameSides_Right", true));
    sides.set(TSide::sdBottom, ini.ReadBool(Section, "FrameSides_Bottom", true));
    FFrameSides = sides;
    FFrameStyle = FrameStyleOf(ini.ReadInteger(Section, "FrameStyle", static_cast<int>(TFrameStyle::fsFlat)),
                               TFrameStyle::fsFlat);
    FFrameVisible = ini.ReadBool(Section, "FrameVisible", false);
    const int pref = ini.ReadInteger(Section, "FramingPreference", 1);
    // Only 0 selects custom framing; any other number, such as 7, reads as fpXPThemes, so no
    // invalid value of the enumeration can arise.
    FFramingPreference = pref == 0 ? TFramingPreference::fpCustomFraming : TFramingPreference::fpXPThemes;
}

// Writes the same keys that Load reads, with styles and the framing preference as ordinals. A key
// renamed or added here must change in Load too, or the setting falls back to its default at the
// next Load.
void TRzFrameController::Save(const std::string& Section)
{
    if (!FRegIniFile)
        throw ENoRegIniFile("Cannot save Custom Framing settings--No TRzRegIniFile component specified");
    TRzRegIniFile& ini = *FRegIniFile;
    ini.WriteInteger(Section, "Color", FColor);
    ini.WriteInteger(Section, "FlatButtonColor", FFlatButtonColor);
    ini.WriteBool(Section, "FlatButtons", FFlatButtons);
    ini.WriteInteger(Section, "DisabledColor", FDisabledColor);
    ini.WriteInteger(Section, "ReadOnlyColor", FReadOnlyColor);
    ini.WriteBool(Section, "ReadOnlyColorOnFocus", FReadOnlyColorOnFocus);
    ini.WriteInteger(Section, "FocusColor", FFocusColor);
    ini.WriteInteger(Section, "FrameColor", FFrameColor);
    ini.WriteInteger(Section, "FrameHotColor", FFrameHotColor);
    ini.WriteInteger(Section, "FrameHotStyle", static_cast<int>(FFrameHotStyle));
    ini.WriteBool(Section, "FrameHotTrack", FFrameHotTrack);
    ini.WriteBool(Section, "FrameSides_Left", FFrameSides.contains(TSide::sdLeft));
    ini.WriteBool(Section, "FrameSides_Top", FFrameSides.contains(TSide::sdTop));
    ini.WriteBool(Section, "FrameSides_Right", FFrameSides.contains(TSide::sdRight));
    ini.WriteBool(Section, "FrameSides_Bottom", FFrameSides.contains(TSide::sdBottom));
    ini.WriteInteger(Section, "FrameStyle", static_cast<int>(FFrameStyle));
    ini.WriteBool(Section, "FrameVisible", FFrameVisible);
    ini.WriteInteger(Section, "FramingPreference", static_cast<int>(FFramingPreference));
}

// Sends the full set once the component has been read, which also covers the fields that
// ReadOldProperty filled without notifying. If an update is still open, the sending waits for its
// EndUpdate.
void TRzFrameController::Loaded()
{
    ui::TComponent::Loaded();
    UpdateControls();
}

void TRzFrameController::Notification(ui::TComponent* AComponent, ui::TOperation Operation)
{
    ui::TComponent::Notification(AComponent, Operation);
    if (Operation == ui::TOperation::opRemove && FFrameList) {
        auto& list = *FFrameList;
        // The departing component may be a registered control, the file or something unrelated;
        // erasing what is not in the list does nothing. Only pointers are compared, so the
        // component is not touched while it is being destroyed.
        list.erase(std::remove(list.begin(), list.end(), AComponent), list.end());
        if (list.empty()) FFrameList.reset();
    }
    // Without this, the next Load or Save would use a dangling pointer; with it, they throw
    // ENoRegIniFile.
    if (Operation == ui::TOperation::opRemove && AComponent == FRegIniFile) FRegIniFile = nullptr;
}

void TRzFrameController::PublishProperties(ui::TPropList& list) const
{
    ui::TComponent::PublishProperties(list);
    using C = TRzFrameController;
    using ui::OrdProperty;
    using ui::TTypeKind;
    // Names go by position, so both lists must keep the order of the values they stand for: False
    // before True, and the styles from fsNone to fsFlatBold as in TFrameStyle.
    const std::vector<std::string> booleans{"False", "True"};
    const std::vector<std::string> styles{"fsNone",      "fsFlat",     "fsGroove",   "fsBump",
                                          "fsLowered",   "fsButtonDown", "fsRaised", "fsButtonUp",
                                          "fsStatus",    "fsPopup",    "fsFlatBold"};
    // Values written through these entries go through the ordinary setters, so they notify the
    // registered controls and have the same side effects as a call from code.
    list.push_back(OrdProperty<C, TColor>("Color", TTypeKind::tkInteger, &C::Color, &C::SetColor));
    list.push_back(OrdProperty<C, bool>("ParentColor", TTypeKind::tkEnumeration, &C::ParentColor,
                                        &C::SetParentColor, booleans));
    list.push_back(
        OrdProperty<C, TColor>("FlatButtonColor", TTypeKind::tkInteger, &C::FlatButtonColor, &C::SetFlatButtonColor));
    list.push_back(OrdProperty<C, bool>("FlatButtons", TTypeKind::tkEnumeration, &C::FlatButtons,
                                        &C::SetFlatButtons, booleans));
    list.push_back(
        OrdProperty<C, TColor>("DisabledColor", TTypeKind::tkInteger, &C::DisabledColor, &C::SetDisabledColor));
    list.push_back(
        OrdProperty<C, TColor>("ReadOnlyColor", TTypeKind::tkInteger, &C::ReadOnlyColor, &C::SetReadOnlyColor));
    list.push_back(OrdProperty<C, bool>("ReadOnlyColorOnFocus", TTypeKind::tkEnumeration, &C::ReadOnlyColorOnFocus,
                                        &C::SetReadOnlyColorOnFocus, booleans));
    list.push_back(OrdProperty<C, TColor>("FocusColor", TTypeKind::tkInteger, &C::FocusColor, &C::SetFocusColor));
    list.push_back(OrdProperty<C, TColor>("FrameColor", TTypeKind::tkInteger, &C::FrameColor, &C::SetFrameColor));
    list.push_back(
        OrdProperty<C, TColor>("FrameHotColor", TTypeKind::tkInteger, &C::FrameHotColor, &C::SetFrameHotColor));
    list.push_back(OrdProperty<C, bool>("FrameHotTrack", TTypeKind::tkEnumeration, &C::FrameHotTrack,
                                        &C::SetFrameHotTrack, booleans));
    list.push_back(OrdProperty<C, TFrameStyle>("FrameHotStyle", TTypeKind::tkEnumeration, &C::FrameHotStyle,
                                               &C::SetFrameHotStyle, styles));
    list.push_back(OrdProperty<C, TSides>("FrameSides", TTypeKind::tkSet, &C::FrameSides, &C::SetFrameSides,
                                          {"sdLeft", "sdTop", "sdRight", "sdBottom"}));
    list.push_back(
        OrdProperty<C, TFrameStyle>("FrameStyle", TTypeKind::tkEnumeration, &C::FrameStyle, &C::SetFrameStyle, styles));
    list.push_back(OrdProperty<C, bool>("FrameVisible", TTypeKind::tkEnumeration, &C::FrameVisible,
                                        &C::SetFrameVisible, booleans));
    list.push_back(OrdProperty<C, TFramingPreference>("FramingPreference", TTypeKind::tkEnumeration,
                                                      &C::FramingPreference, &C::SetFramingPreference,
                                                      {"fpCustomFraming", "fpXPThemes"}));
    // Published as a reference to another component; SetRegIniFile also registers the free
    // notification that Notification relies on.
    list.push_back(ui::ComponentProperty<C, TRzRegIniFile>("RegIniFile", &C::RegIniFile, &C::SetRegIniFile));
}

}  // namespace vxl
