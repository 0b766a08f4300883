/*
 * Takes real controls through the save and restore that a component state performs on an INI file.
 * Each test makes a form, changes its controls and closes it, looks for the expected lines in the
 * file, then makes a second form of the same type and checks that it shows the saved values. The
 * forms set up their lists and defaults in the constructor, before anything is restored, because a
 * stored index or sort flag means nothing without the items. The store and state belong to the
 * form and go away with it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "controls/entry/ini_file_store.h"
#include "controls/entry/state_components.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/list_box.h"
#include "platform/ui/open_dialog.h"
#include "platform/ui/std_controls.h"
#include "tests/platform/rtl_test_support.h"

namespace vxl {
namespace {

// Each name serves twice, as the name of a dialog and as the first half of its "InitialDir" entry,
// so the two cannot drift apart.
const char* const kDialogs[] = {"odlgAdditional", "odlgAstrometry", "odlgEquipment", "odlgIniFiles", "odlgPhotometry"};

// A control of the form, named and placed on it.
template <class T>
T* Place(ui::TForm* form, const char* name)
{
    // The form passed to the constructor becomes the owner and frees the control; SetParent is the
    // separate step that puts it on the form. The name must match the one used in the stored
    // entries.
    auto* c = new T(form);
    c->SetName(name);
    c->SetParent(form);
    return c;
}

// The main window's stored controls, as the real controls, with their
// component state on "FORMS\Carry.ini".
class TStoredControlsForm : public ui::TForm {
public:
    TStoredControlsForm(ui::TComponent* owner, const std::string& iniFilesDir) : TForm(owner)
    {
        cmbxDefCat = Place<ui::TComboBox>(this, "cmbxDefCat");
        cmbxDefCat->SetStyle(ui::TComboBoxStyle::csDropDownList);
        // Only the index is stored, so the items must be the same and in the same order on each
        // run: index 1 stands for "ATLAS2" here.
        for (const char* s : {"UCAC4", "ATLAS2", "GAIADR3", "APASS"}) cmbxDefCat->Items().Add(s);
        cmbxStyle = Place<ui::TComboBox>(this, "cmbxStyle");
        cmbxStyle->SetStyle(ui::TComboBoxStyle::csDropDownList);
        // Sorting changes what an index means. The three names end up as CopperDark, Fusion,
        // Windows, so index 2 is "Windows", although that was added first.
        cmbxStyle->SetSorted(true);
        for (const char* s : {"Windows", "CopperDark", "Fusion"}) cmbxStyle->Items().Add(s);
        ckbxMarkProcessed = Place<ui::TCheckBox>(this, "ckbxMarkProcessed");
        ckbxMarkProcessed->SetCaption("Mark Processed");
        // Starting checked makes the stored "False" a real change when it is restored. The click
        // handler is attached afterwards, so this first setting is not counted.
        ckbxMarkProcessed->SetChecked(true);
        ckbxMarkProcessed->OnClick = [this](ui::TComponent*) { ++markClicks; };
        for (const char* name : kDialogs) {
            // Dialogs are owned by the form but have no place on it, so they do not go through
            // Place.
            auto* d = new ui::TOpenDialog(this);
            d->SetName(name);
            dialogs.push_back(d);
        }
        auto* ifsMain = new TOvcIniFileStore(this);
        // The file name is set in the constructor, so no creation handler is needed before the
        // restore. The state is never switched on explicitly either; the test relies on it being
        // active from the start.
        ifsMain->SetIniFileName(iniFilesDir + "FORMS\\Carry.ini");
        auto* csMain = new TOvcComponentState(this);
        csMain->SetSection("Carryover");
        csMain->SetStorage(ifsMain);
        for (const char* entry : {"cmbxDefCat.ItemIndex", "cmbxStyle.ItemIndex", "ckbxMarkProcessed.Checked"})
            csMain->StoredProperties().Add(entry);
        for (const char* name : kDialogs) csMain->StoredProperties().Add(std::string(name) + ".InitialDir");
    }

    ui::TComboBox* cmbxDefCat = nullptr;
    ui::TComboBox* cmbxStyle = nullptr;
    ui::TCheckBox* ckbxMarkProcessed = nullptr;
    std::vector<ui::TOpenDialog*> dialogs;
    int markClicks = 0;

};

TEST(StoredStandardControls, RoundTripThroughTheComponentStateFile)
{
    if (!ui::TApplication::HasGui()) {
        ASSERT_TRUE(ui::Application().Initialize());
    }
    rtl::testing::ScratchFolder installation;
    const std::string iniFilesDir = installation / "IniFiles/";
    std::filesystem::create_directories(iniFilesDir + "Forms");
    {
        // The block frees the first form before the file is read and the second form is made, so
        // the values can reach the second one only through the file.
        auto form = ui::MakeOwned<TStoredControlsForm>(nullptr, iniFilesDir);
        form->cmbxDefCat->SetItemIndex(1);
        form->cmbxStyle->SetItemIndex(2);
        form->ckbxMarkProcessed->SetChecked(false);
        for (ui::TOpenDialog* d : form->dialogs) d->SetInitialDir("/data/" + d->Name() + "/");
        form->Close();
    }
    const std::string text = rtl::testing::ReadBytes(iniFilesDir + "Forms/Carry.ini");
    // Only chosen lines are looked for, so other entries may come and go without breaking this
    // test.
    for (const char* line : {"cmbxDefCat.ItemIndex=1", "cmbxStyle.ItemIndex=2", "ckbxMarkProcessed.Checked=False",
                             "odlgEquipment.InitialDir=/data/odlgEquipment/"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;

    auto form = ui::MakeOwned<TStoredControlsForm>(nullptr, iniFilesDir);
    // A new form has no selection of its own making; the text shows that the restored index picked
    // the right item.
    EXPECT_EQ(form->cmbxDefCat->Text(), "ATLAS2");
    EXPECT_EQ(form->cmbxStyle->Text(), "Windows");
    EXPECT_FALSE(form->ckbxMarkProcessed->Checked());
    // Restoring the check box is a change its click handler hears of.
    EXPECT_EQ(form->markClicks, 1);
    for (ui::TOpenDialog* d : form->dialogs) EXPECT_EQ(d->InitialDir(), "/data/" + d->Name() + "/");
}

// Tab settings, anchors and a list's order are control values a state
// component can keep like any other.
class TTabSettingsForm : public ui::TForm {
public:
    TTabSettingsForm(ui::TComponent* owner, const std::string& iniFilesDir) : TForm(owner)
    {
        // The button is placed first and takes tab position 0, which leaves 1 for the list box.
        // The test depends on that order.
        btnFirst = Place<ui::TButton>(this, "btnFirst");
        lstKinds = Place<ui::TCustomListBox>(this, "lstKinds");
        // Added out of alphabetical order on purpose, so that a restored sort flag has a visible
        // effect.
        for (const char* s : {"Photometry", "AAVSO", "Astrometry"}) lstKinds->Items().Add(s);
        lblTitle = Place<ui::TLabel>(this, "lblTitle");
        auto* store = new TOvcIniFileStore(this);
        store->SetIniFileName(iniFilesDir + "FORMS\\Tabs.ini");
        auto* state = new TOvcComponentState(this);
        state->SetSection("Tabs");
        state->SetStorage(store);
        // The button has no entry here. Its tab position after a restore follows from that of the
        // list box.
        for (const char* entry : {"lstKinds.TabStop", "lstKinds.TabOrder", "lstKinds.Sorted", "lstKinds.Anchors",
                                  "lblTitle.Anchors"})
            state->StoredProperties().Add(entry);
    }

    ui::TButton* btnFirst = nullptr;
    ui::TCustomListBox* lstKinds = nullptr;
    ui::TLabel* lblTitle = nullptr;

};

TEST(StoredStandardControls, TabSettingsAnchorsAndSortingAreStored)
{
    if (!ui::TApplication::HasGui()) {
        ASSERT_TRUE(ui::Application().Initialize());
    }
    rtl::testing::ScratchFolder installation;
    const std::string iniFilesDir = installation / "IniFiles/";
    std::filesystem::create_directories(iniFilesDir + "Forms");
    using A = ui::TAnchorKind;
    {
        auto form = ui::MakeOwned<TTabSettingsForm>(nullptr, iniFilesDir);
        EXPECT_EQ(form->lstKinds->TabOrder(), 1);
        form->lstKinds->SetTabStop(false);
        // Moving the list box to position 0 pushes the button from 0 to 1.
        form->lstKinds->SetTabOrder(0);
        form->lstKinds->SetSorted(true);
        form->lstKinds->SetAnchors({A::akLeft, A::akTop, A::akRight});
        form->lblTitle->SetAnchors({A::akRight, A::akBottom});
        form->Close();
    }
    const std::string text = rtl::testing::ReadBytes(iniFilesDir + "Forms/Tabs.ini");
    // A set is stored as its member names in brackets, separated by commas, and booleans as True
    // or False.
    for (const char* line : {"lstKinds.TabStop=False", "lstKinds.TabOrder=0", "lstKinds.Sorted=True",
                             "lstKinds.Anchors=[akLeft,akTop,akRight]", "lblTitle.Anchors=[akRight,akBottom]"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;

    auto form = ui::MakeOwned<TTabSettingsForm>(nullptr, iniFilesDir);
    EXPECT_FALSE(form->lstKinds->TabStop());
    EXPECT_EQ(form->lstKinds->TabOrder(), 0);
    // The button's position was not stored: restoring the list box to 0 moved the button to 1,
    // just as in the first run.
    EXPECT_EQ(form->btnFirst->TabOrder(), 1);
    EXPECT_TRUE(form->lstKinds->Sorted());
    // The items are not stored either. The constructor adds "Photometry" first, and the restored
    // sort flag brings "AAVSO" to the top.
    EXPECT_EQ(form->lstKinds->Items().Strings(0), "AAVSO");
    EXPECT_EQ(form->lstKinds->Anchors(), (ui::TAnchors{A::akLeft, A::akTop, A::akRight}));
    EXPECT_EQ(form->lblTitle->Anchors(), (ui::TAnchors{A::akRight, A::akBottom}));
}

}  // namespace
}  // namespace vxl
