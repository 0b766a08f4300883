/*
 * Checks how a frame controller hands its settings to registered controls, groups updates, copies
 * itself, and saves to and loads from an ini storage. Settings go in through the controller's
 * setters, Assign, Load or ReadOldProperty, and come out either at an edit-like control that
 * counts its writes or at a custom control that is merely told of a change. The write counter is
 * the main instrument: a full update of the plain edit costs four writes, a single changed setting
 * one. Tests reset the counter after registering, because registration itself delivers a full set.
 * The storage tests add a temporary directory and an ini object to the same fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "controls/panels/frame_controller.h"
#include "platform/ui/forms.h"
#include "platform/ui/graphics.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

using enum TRzFrameControllerProperty;
using ui::TTypeKind;

// An edit-like control that publishes some of the controller's settings
// (Color and ParentColor come from every control) and counts what it is
// given.
class FramedEdit : public ui::TCustomControl {
public:
    // The flag decides whether this instance publishes its FrameControllerNotifications property,
    // so one class serves both as a control that takes all settings and as one that filters them.
    FramedEdit(ui::TComponent* owner, bool withNotifications) : ui::TCustomControl(owner), withNotifications_(withNotifications)
    {
    }
    TFrameStyle FrameStyle() const { return frameStyle_; }
    // The setters count calls, not changes: a value equal to the current one still adds to writes.
    // The tests rely on this, since registration delivers FrameVisible as false to an edit that
    // already holds false and the total is still four.
    void SetFrameStyle(TFrameStyle v)
    {
        frameStyle_ = v;
        ++writes;
    }
    TSides FrameSides() const { return frameSides_; }
    void SetFrameSides(TSides v)
    {
        frameSides_ = v;
        ++writes;
    }
    bool FrameVisible() const { return frameVisible_; }
    void SetFrameVisible(bool v)
    {
        frameVisible_ = v;
        ++writes;
    }
    TColor FocusColor() const { return focusColor_; }
    void SetFocusColor(TColor v)
    {
        focusColor_ = v;
        ++writes;
    }
    TRzFrameControllerNotifications Notifications() const { return notifications; }
    // Not counted in writes, because this says what the edit accepts and is not a setting
    // delivered to it.
    void SetNotifications(TRzFrameControllerNotifications v) { notifications = v; }

    // Public so that a test can narrow the accepted set directly before registering the control.
    // It has no effect unless the constructor flag publishes it.
    TRzFrameControllerNotifications notifications = fccAll;
    int writes = 0;

protected:
    // The controller knows nothing of this test class, so the published list is its way to the
    // setters. Leaving an entry out here means that setting no longer arrives, and the expected
    // counts of four would drop.
    void PublishProperties(ui::TPropList& list) const override
    {
        // The inherited list must be kept, as it supplies Color and ParentColor. Those go through
        // the base class setters and so never show up in writes.
        ui::TCustomControl::PublishProperties(list);
        using C = FramedEdit;
        list.push_back(ui::OrdProperty<C, TFrameStyle>("FrameStyle", TTypeKind::tkEnumeration, &C::FrameStyle,
                                                       &C::SetFrameStyle));
        list.push_back(ui::OrdProperty<C, TSides>("FrameSides", TTypeKind::tkSet, &C::FrameSides, &C::SetFrameSides));
        list.push_back(ui::OrdProperty<C, bool>("FrameVisible", TTypeKind::tkEnumeration, &C::FrameVisible,
                                                &C::SetFrameVisible));
        list.push_back(ui::OrdProperty<C, TColor>("FocusColor", TTypeKind::tkInteger, &C::FocusColor, &C::SetFocusColor));
        if (withNotifications_)
            list.push_back(ui::OrdProperty<C, TRzFrameControllerNotifications>(
                "FrameControllerNotifications", TTypeKind::tkSet, &C::Notifications, &C::SetNotifications));
    }

private:
    bool withNotifications_;
    // Starts at a style other than the controller's default fsFlat, so a delivered default can be
    // told from no delivery at all.
    TFrameStyle frameStyle_ = TFrameStyle::fsNone;
    TSides frameSides_;
    bool frameVisible_ = false;
    TColor focusColor_ = ui::clBlack;
};

// A control that applies the settings itself.
class CustomFramed : public ui::TGraphicControl, public IRzCustomFramingNotification {
public:
    using ui::TGraphicControl::TGraphicControl;
    // Receives no values, just the call; the count shows how many times the controller reported
    // something.
    void CustomFramingChanged() override { ++changes; }
    int changes = 0;
};

// The form is the owner of the controller and the edit, so both raw pointers are valid while the
// form lives and must not be deleted separately. A test that frees the edit early must not use the
// pointer afterwards.
class FrameControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::TestApp();
        form = ui::MakeOwned<ui::TForm>(nullptr);
        controller = new TRzFrameController(form.get());
        edit = new FramedEdit(form.get(), false);
    }
    ui::TOwned<ui::TForm> form;
    TRzFrameController* controller = nullptr;
    FramedEdit* edit = nullptr;
};

TEST_F(FrameControllerTest, RegisteringPushesEverySettingTheControlPublishes)
{
    // Both settings are changed before anything is registered, so the values checked below can
    // come from AddControl alone.
    controller->SetFrameStyle(TFrameStyle::fsLowered);
    controller->SetColor(ui::clAqua);
    controller->AddControl(edit);
    EXPECT_EQ(edit->FrameStyle(), TFrameStyle::fsLowered);
    EXPECT_EQ(edit->FrameSides(), ui::sdAllSides);
    EXPECT_EQ(edit->Color(), ui::clAqua);
    EXPECT_EQ(edit->FocusColor(), ui::clAqua);  // it followed the colour
    EXPECT_FALSE(edit->ParentColor());
    // Style, sides, visibility and focus colour make four; Color was delivered too but is not
    // counted.
    EXPECT_EQ(edit->writes, 4);
    // Registering again neither adds nor updates.
    controller->AddControl(edit);
    EXPECT_EQ(edit->writes, 4);
    // Later changes reach it one by one.
    controller->SetFrameVisible(true);
    EXPECT_TRUE(edit->FrameVisible());
    EXPECT_EQ(edit->writes, 5);
}

TEST_F(FrameControllerTest, OnlyAcceptedSettingsAreWritten)
{
    auto* picky = new FramedEdit(form.get(), true);
    // Must be set before AddControl, which already consults it for the first delivery.
    picky->notifications = {fcpFrameStyle};
    controller->SetColor(ui::clRed);
    controller->AddControl(picky);
    EXPECT_EQ(picky->FrameStyle(), TFrameStyle::fsFlat);
    EXPECT_NE(picky->Color(), ui::clRed);
    // The style alone got through, giving one write where an unfiltered edit would show four.
    EXPECT_EQ(picky->writes, 1);
    // The filter also holds for a later single change, not just for the full update at
    // registration.
    controller->SetFrameSides({TSide::sdTop});
    EXPECT_EQ(picky->writes, 1);
}

TEST_F(FrameControllerTest, CustomFramingControlsAreOnlyTold)
{
    auto* custom = new CustomFramed(form.get());
    controller->AddControl(custom);
    controller->SetFrameColor(ui::clRed);
    controller->SetFrameVisible(true);
    // One call for being registered, one for the colour and one for the visibility: 1 + 1 + 1 = 3.
    EXPECT_EQ(custom->changes, 3);
}

TEST_F(FrameControllerTest, ColourCarriesFocusColourAlongOnlyWhileTheyAgree)
{
    // The two colours start out equal, so yellow is carried over. Once the focus colour is lime
    // they differ, and the change to red leaves lime alone.
    controller->SetColor(ui::clYellow);
    EXPECT_EQ(controller->FocusColor(), ui::clYellow);
    controller->SetFocusColor(ui::clLime);
    controller->SetColor(ui::clRed);
    EXPECT_EQ(controller->FocusColor(), ui::clLime);
    controller->SetParentColor(true);
    // Setting an explicit colour switches ParentColor off again, although it was turned on just
    // before.
    controller->SetColor(ui::clBlue);
    EXPECT_FALSE(controller->ParentColor());
}

TEST_F(FrameControllerTest, HotTrackingShowsTheFrameOnAllSides)
{
    // A single side is chosen first so that the switch to all sides is visible; all sides is also
    // the default.
    controller->SetFrameSides({TSide::sdTop});
    controller->SetFrameHotTrack(true);
    EXPECT_TRUE(controller->FrameVisible());
    EXPECT_EQ(controller->FrameSides(), ui::sdAllSides);
}

TEST_F(FrameControllerTest, UpdatesWaitForTheLastEndUpdate)
{
    controller->AddControl(edit);
    edit->writes = 0;
    controller->BeginUpdate();
    controller->BeginUpdate();
    controller->SetFrameStyle(TFrameStyle::fsRaised);
    controller->SetFrameVisible(true);
    controller->EndUpdate();
    // Two BeginUpdate calls need two EndUpdate calls, so after the first one the changes are still
    // held back.
    EXPECT_EQ(edit->writes, 0);
    controller->EndUpdate();
    EXPECT_EQ(edit->FrameStyle(), TFrameStyle::fsRaised);
    EXPECT_TRUE(edit->FrameVisible());
    // Two settings changed, yet four writes arrive: the last EndUpdate runs one full update
    // instead of replaying the individual changes.
    EXPECT_EQ(edit->writes, 4);
    // An unmatched EndUpdate only updates again.
    controller->EndUpdate();
    // Shows that the extra EndUpdate did not upset the nesting count: a single change is still
    // delivered at once.
    controller->SetFrameStyle(TFrameStyle::fsFlat);
    EXPECT_EQ(edit->FrameStyle(), TFrameStyle::fsFlat);
}

TEST_F(FrameControllerTest, RemovedOrFreedControlsAreNoLongerUpdated)
{
    controller->AddControl(edit);
    controller->RemoveControl(edit);
    edit->writes = 0;
    // Covers both routes to a control, the explicit full update and the push made by a setter.
    controller->UpdateControls();
    controller->SetFrameStyle(TFrameStyle::fsBump);
    EXPECT_EQ(edit->writes, 0);
    // A control freed without unregistering leaves nothing behind.
    controller->AddControl(edit);
    // The edit is still registered here. The following setter has no expectation of its own; it
    // would reach a destroyed object if the controller had kept the pointer.
    ui::TComponent::Free(edit);
    controller->SetFrameStyle(TFrameStyle::fsGroove);
}

TEST_F(FrameControllerTest, AssignCopiesEverySettingAndUpdatesOnce)
{
    TRzFrameController source(nullptr);
    source.SetColor(ui::clSilver);
    source.SetFrameStyle(TFrameStyle::fsPopup);
    source.SetFrameSides({TSide::sdLeft, TSide::sdBottom});
    source.SetFramingPreference(TFramingPreference::fpCustomFraming);
    source.SetReadOnlyColorOnFocus(true);
    controller->AddControl(edit);
    // Called with a controller, or with one seen only as a persistent
    // object (as a filer or a generic copy sees it).
    struct Case {
        const char* name;
        std::function<void(TRzFrameController&, const TRzFrameController&)> assign;
    };
    for (const Case& c : {Case{"as a controller", [](TRzFrameController& d, const TRzFrameController& s) { d.Assign(s); }},
                          Case{"as a persistent", [](TRzFrameController& d, const TRzFrameController& s) {
                                   // Goes through the base class on both sides, so the controller
                                   // has to recognise the source's real type to copy its settings.
                                   static_cast<ui::TPersistent&>(d).Assign(static_cast<const ui::TPersistent&>(s));
                               }}}) {
        SCOPED_TRACE(c.name);
        TRzFrameController fresh(nullptr);
        // Puts the controller back to its defaults, or the second case would pass on values left
        // by the first. It comes before the counter reset because this copy updates the edit as
        // well.
        controller->Assign(fresh);
        edit->writes = 0;
        c.assign(*controller, source);
        EXPECT_EQ(controller->Color(), ui::clSilver);
        EXPECT_EQ(controller->FrameStyle(), TFrameStyle::fsPopup);
        EXPECT_EQ(controller->FrameSides(), (TSides{TSide::sdLeft, TSide::sdBottom}));
        EXPECT_EQ(controller->FramingPreference(), TFramingPreference::fpCustomFraming);
        EXPECT_TRUE(controller->ReadOnlyColorOnFocus());
        // Four writes are exactly one full update; a push per copied setting, or one update for
        // each, would give a different count.
        EXPECT_EQ(edit->writes, 4);
    }
}

TEST_F(FrameControllerTest, AssignFromAnythingElseIsLeftToTheInheritedRule)
{
    controller->SetColor(ui::clSilver);
    ui::TFont font;
    // A font is a persistent object but not a controller, so the inherited Assign raises the
    // conversion error and the colour stays as it was.
    EXPECT_THROW(static_cast<ui::TPersistent&>(*controller).Assign(font), rtl::EConvertError);
    EXPECT_EQ(controller->Color(), ui::clSilver);
}

TEST_F(FrameControllerTest, TheStorageIsAPublishedReference)
{
    auto* file = new TRzRegIniFile(form.get());
    ui::SetObjectProp(*controller, "RegIniFile", file);
    EXPECT_EQ(controller->RegIniFile(), file);
    EXPECT_EQ(ui::GetObjectProp(*controller, "RegIniFile"), file);
    // The edit is an object of the wrong class for this property. The assignment is refused and
    // the earlier reference survives.
    EXPECT_THROW(ui::SetObjectProp(*controller, "RegIniFile", edit), ui::EPropertyError);
    EXPECT_EQ(controller->RegIniFile(), file);
    ui::SetObjectProp(*controller, "RegIniFile", nullptr);
    EXPECT_EQ(controller->RegIniFile(), nullptr);
}

class FrameControllerStorage : public FrameControllerTest {
protected:
    void SetUp() override
    {
        // Has to run first, since it creates the controller that is given the storage below.
        FrameControllerTest::SetUp();
        // The process id keeps test processes running side by side apart. Tests within one process
        // share the path, so TearDown removes the directory to let the next one start with no
        // stored values.
        dir = std::filesystem::temp_directory_path() /
              ("vxl-framing-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        ini.SetPath((dir / "framing.ini").string());
        controller->SetRegIniFile(&ini);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
    // Destroyed before the form and its controller, because members of the derived fixture go
    // first.
    TRzRegIniFile ini;
};

TEST_F(FrameControllerStorage, AnEmptySectionLoadsTheDefaults)
{
    // These values are moved off their defaults so that Load has to overwrite them; a Load that
    // skipped missing entries would leave red and green behind.
    controller->SetColor(ui::clRed);
    controller->SetDisabledColor(ui::clGreen);
    controller->SetFrameVisible(true);
    controller->AddControl(edit);
    edit->writes = 0;
    controller->Load("Framing");
    EXPECT_EQ(controller->Color(), ui::clWindow);
    EXPECT_EQ(controller->DisabledColor(), ui::clWindow);
    EXPECT_EQ(controller->ReadOnlyColor(), ui::clInfoBk);
    EXPECT_EQ(controller->FrameHotStyle(), TFrameStyle::fsFlatBold);
    EXPECT_EQ(controller->FrameStyle(), TFrameStyle::fsFlat);
    EXPECT_EQ(controller->FrameSides(), ui::sdAllSides);
    EXPECT_FALSE(controller->FrameVisible());
    EXPECT_EQ(controller->FramingPreference(), TFramingPreference::fpXPThemes);
    EXPECT_EQ(edit->writes, 4);  // one update with everything
}

TEST_F(FrameControllerStorage, SaveThenLoadRestoresTheSettings)
{
    controller->SetColor(ui::clBtnFace);
    controller->SetFrameSides({TSide::sdTop, TSide::sdRight});
    controller->SetFrameStyle(TFrameStyle::fsStatus);
    controller->SetFrameHotStyle(TFrameStyle::fsLowered);
    controller->SetFlatButtons(false);
    controller->Save("Framing");

    // A second controller starts from its own defaults, so the values it shows after Load must
    // have come through the shared ini object.
    TRzFrameController other(nullptr);
    other.SetRegIniFile(&ini);
    other.Load("Framing");
    EXPECT_EQ(other.Color(), ui::clBtnFace);
    EXPECT_EQ(other.FrameSides(), (TSides{TSide::sdTop, TSide::sdRight}));
    EXPECT_EQ(other.FrameStyle(), TFrameStyle::fsStatus);
    EXPECT_EQ(other.FrameHotStyle(), TFrameStyle::fsLowered);
    EXPECT_FALSE(other.FlatButtons());
    // Styles are stored as their ordinal, 4 for fsLowered. The fallback of -1 would reveal a
    // missing entry.
    EXPECT_EQ(ini.ReadInteger("Framing", "FrameHotStyle", -1), 4);
    // Sides are stored one flag each. The fallback is true, so reading false proves that an entry
    // was written for the side that is off.
    EXPECT_FALSE(ini.ReadBool("Framing", "FrameSides_Left", true));
    EXPECT_FALSE(ini.ValueExists("Framing", "ParentColor"));
}

TEST_F(FrameControllerStorage, AStoredStyleOutsideTheRangeReadsAsTheDefault)
{
    // One value lies above the range and one below it. Neither is clamped to the nearest style;
    // each falls back to the default of its own property.
    ini.WriteInteger("Framing", "FrameStyle", 11);
    ini.WriteInteger("Framing", "FrameHotStyle", -3);
    controller->Load("Framing");
    EXPECT_EQ(controller->FrameStyle(), TFrameStyle::fsFlat);
    EXPECT_EQ(controller->FrameHotStyle(), TFrameStyle::fsFlatBold);
}

TEST_F(FrameControllerTest, AFreedStorageIsForgotten)
{
    auto* file = new TRzRegIniFile(form.get());
    controller->SetRegIniFile(file);
    ui::TComponent::Free(file);
    EXPECT_EQ(controller->RegIniFile(), nullptr);
    // After the storage is gone, saving fails just as it does when none was ever set.
    EXPECT_THROW(controller->Save("Framing"), ENoRegIniFile);
    // A file replaced by another is no longer watched: freeing it leaves the
    // new one in place.
    auto* first = new TRzRegIniFile(form.get());
    auto* second = new TRzRegIniFile(form.get());
    controller->SetRegIniFile(first);
    controller->SetRegIniFile(second);
    ui::TComponent::Free(first);
    EXPECT_EQ(controller->RegIniFile(), second);
    ui::TComponent::Free(second);
    EXPECT_EQ(controller->RegIniFile(), nullptr);
}

TEST_F(FrameControllerTest, OldFormPropertiesSetTheFieldsWithoutTellingTheControls)
{
    controller->AddControl(edit);
    edit->writes = 0;
    // A true result means the name was taken as an old property. FrameFlat set to 1 turns on hot
    // tracking and also picks both styles, fsStatus and fsLowered.
    EXPECT_TRUE(controller->ReadOldProperty("FrameFlat", std::int64_t{1}));
    EXPECT_TRUE(controller->FrameHotTrack());
    EXPECT_EQ(controller->FrameStyle(), TFrameStyle::fsStatus);
    EXPECT_EQ(controller->FrameHotStyle(), TFrameStyle::fsLowered);
    // The name is written in lower case on purpose: old property names match regardless of case.
    EXPECT_TRUE(controller->ReadOldProperty("framefocusstyle", std::string("fsGroove")));
    EXPECT_EQ(controller->FrameHotStyle(), TFrameStyle::fsGroove);
    // An unknown style name and the dropped property change nothing.
    EXPECT_TRUE(controller->ReadOldProperty("FrameFocusStyle", std::string("fsNoSuchStyle")));
    EXPECT_TRUE(controller->ReadOldProperty("FrameFlatStyle", std::string("fsBump")));
    EXPECT_EQ(controller->FrameHotStyle(), TFrameStyle::fsGroove);
    EXPECT_EQ(controller->FrameStyle(), TFrameStyle::fsStatus);
    // False turns hot tracking off and leaves the styles.
    EXPECT_TRUE(controller->ReadOldProperty("FrameFlat", std::int64_t{0}));
    EXPECT_FALSE(controller->FrameHotTrack());
    EXPECT_EQ(controller->FrameStyle(), TFrameStyle::fsStatus);
    // FrameStyle is a current property, so the old-property reader declines it and changes
    // nothing.
    EXPECT_FALSE(controller->ReadOldProperty("FrameStyle", std::string("fsFlat")));
    EXPECT_EQ(edit->writes, 0);
    for (const char* name : {"FrameFlat", "FrameFocusStyle", "FrameFlatStyle"})
        EXPECT_FALSE(ui::IsPublishedProp(*controller, name)) << name;
    // The next update pushes what was read.
    controller->UpdateControls();
    EXPECT_EQ(edit->FrameStyle(), TFrameStyle::fsStatus);
}

TEST_F(FrameControllerTest, LoadAndSaveNeedAStorage)
{
    controller->SetColor(ui::clRed);
    try {
        controller->Load("Framing");
        // FAIL returns from the test, so a Load that does not throw cannot slip through to the
        // checks below.
        FAIL() << "no error";
    } catch (const ENoRegIniFile& e) {
        EXPECT_STREQ(e.what(), "Cannot load Custom Framing settings--No TRzRegIniFile component specified");
    }
    // The error comes before any setting is touched, so the colour is not reset to its default.
    EXPECT_EQ(controller->Color(), ui::clRed);
    try {
        controller->Save("Framing");
        FAIL() << "no error";
    } catch (const ENoRegIniFile& e) {
        EXPECT_STREQ(e.what(), "Cannot save Custom Framing settings--No TRzRegIniFile component specified");
    }
}

}  // namespace
}  // namespace vxl
