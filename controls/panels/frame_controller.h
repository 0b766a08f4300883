#pragma once
// TRzFrameController: one set of colour and frame settings pushed to every
// control registered with it, so that many edit-like controls share one
// look; the settings can be saved to and loaded from a section of a
// TRzRegIniFile.
//
// A registered control that implements IRzCustomFramingNotification reads
// the settings itself when told; any other control has the settings it
// accepts (its published "FrameControllerNotifications", or all) written
// into its published properties of the same names, where it has them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "controls/panels/colors.h"
#include "controls/panels/frame_drawing.h"
#include "controls/panels/reg_ini_file.h"
#include "foundation/enum_set.h"
#include "platform/ui/component.h"
#include "platform/ui/controls.h"

namespace vxl {

enum class TRzFrameControllerProperty : std::uint8_t {
    fcpColor, fcpFocusColor, fcpDisabledColor, fcpReadOnlyColor, fcpReadOnlyColorOnFocus, fcpParentColor,
    fcpFlatButtonColor, fcpFlatButtons, fcpFrameColor, fcpFrameHotColor, fcpFrameHotTrack, fcpFrameHotStyle,
    fcpFrameSides, fcpFrameStyle, fcpFrameVisible, fcpFramingPreference, fcpAll
};
// The notification set holds the first sixteen properties (not fcpAll).
template <>
inline constexpr std::size_t kEnumCount<TRzFrameControllerProperty> = 16;
using TRzFrameControllerNotifications = EnumSet<TRzFrameControllerProperty>;
inline constexpr TRzFrameControllerNotifications fccAll = TRzFrameControllerNotifications::FromBits(0xFFFF);

// Implemented by controls that apply the controller's settings by their own
// rules.
class IRzCustomFramingNotification {
public:
    virtual void CustomFramingChanged() = 0;

protected:
    ~IRzCustomFramingNotification() = default;
};

class TRzFrameController : public ui::TComponent {
public:
    explicit TRzFrameController(ui::TComponent* AOwner);
    ~TRzFrameController() override;

    TColor Color() const { return FColor; }
    virtual void SetColor(TColor Value);
    bool ParentColor() const { return FParentColor; }
    virtual void SetParentColor(bool Value);
    TColor FlatButtonColor() const { return FFlatButtonColor; }
    virtual void SetFlatButtonColor(TColor Value);
    bool FlatButtons() const { return FFlatButtons; }
    virtual void SetFlatButtons(bool Value);
    TColor DisabledColor() const { return FDisabledColor; }
    virtual void SetDisabledColor(TColor Value);
    TColor ReadOnlyColor() const { return FReadOnlyColor; }
    virtual void SetReadOnlyColor(TColor Value);
    bool ReadOnlyColorOnFocus() const { return FReadOnlyColorOnFocus; }
    virtual void SetReadOnlyColorOnFocus(bool Value);
    TColor FocusColor() const { return FFocusColor; }
    virtual void SetFocusColor(TColor Value);
    TColor FrameColor() const { return FFrameColor; }
    virtual void SetFrameColor(TColor Value);
    TColor FrameHotColor() const { return FFrameHotColor; }
    virtual void SetFrameHotColor(TColor Value);
    bool FrameHotTrack() const { return FFrameHotTrack; }
    virtual void SetFrameHotTrack(bool Value);
    TFrameStyle FrameHotStyle() const { return FFrameHotStyle; }
    virtual void SetFrameHotStyle(TFrameStyle Value);
    TSides FrameSides() const { return FFrameSides; }
    virtual void SetFrameSides(TSides Value);
    TFrameStyle FrameStyle() const { return FFrameStyle; }
    virtual void SetFrameStyle(TFrameStyle Value);
    bool FrameVisible() const { return FFrameVisible; }
    virtual void SetFrameVisible(bool Value);
    TFramingPreference FramingPreference() const { return FFramingPreference; }
    virtual void SetFramingPreference(TFramingPreference Value);
    // The storage of Load and Save; not owned, it must outlive its use here.
    TRzRegIniFile* RegIniFile() const { return FRegIniFile; }
    virtual void SetRegIniFile(TRzRegIniFile* Value);

    // Properties of forms stored by older versions, read and never written:
    // "FrameFlat" (Boolean; true also means the status style, lowered when
    // hot), "FrameFocusStyle" (a frame style's name, the hot style) and
    // "FrameFlatStyle" (dropped). The settings are taken as they are, with no
    // update of the controls. True when the name is one of them.
    bool ReadOldProperty(std::string_view Name, const ui::TPropValue& Value);

    // Registers a control (once) and gives it every setting it accepts.
    void AddControl(ui::TControl* Control);
    void RemoveControl(ui::TControl* Control);
    // No control is updated while an update is pending; the last EndUpdate
    // updates every control with everything.
    void BeginUpdate();
    void EndUpdate();
    void UpdateControls();
    virtual void NotifyControls(TRzFrameControllerProperty Prop);

    // Copies the sixteen settings of another controller; from any other
    // source the inherited Assign decides.
    void Assign(const TRzFrameController& Source);
    void Assign(const ui::TPersistent& Source) override;

    // Reads / writes the settings in a section of RegIniFile; without one
    // raises ENoRegIniFile and changes nothing.
    void Load(const std::string& Section);
    void Save(const std::string& Section);

protected:
    void Loaded() override;
    void Notification(ui::TComponent* AComponent, ui::TOperation Operation) override;
    void PublishProperties(ui::TPropList& list) const override;
    virtual void UpdateControl(ui::TControl* Control, TRzFrameControllerProperty Prop);

private:
    TColor FColor = ui::clWindow;
    bool FParentColor = false;
    std::unique_ptr<std::vector<ui::TControl*>> FFrameList;
    TColor FFlatButtonColor = ui::clBtnFace;
    bool FFlatButtons = true;
    TColor FDisabledColor = ui::clBtnFace;
    TColor FReadOnlyColor = ui::clInfoBk;
    bool FReadOnlyColorOnFocus = false;
    TColor FFocusColor = ui::clWindow;
    TColor FFrameColor = ui::clBtnShadow;
    TColor FFrameHotColor = ui::clBtnShadow;
    bool FFrameHotTrack = false;
    TFrameStyle FFrameHotStyle = TFrameStyle::fsFlatBold;
    TSides FFrameSides = ui::sdAllSides;
    TFrameStyle FFrameStyle = TFrameStyle::fsFlat;
    bool FFrameVisible = false;
    TFramingPreference FFramingPreference = TFramingPreference::fpXPThemes;
    int FUpdateCount = 0;
    TRzRegIniFile* FRegIniFile = nullptr;
};

}  // namespace vxl
