#include "controls/entry/state_components.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "controls/entry/entry_exceptions.h"
#include "controls/entry/ini_file_store.h"
#include "platform/rtl/text.h"
#include "platform/ui/application.h"
#include "tests/platform/rtl_test_support.h"

namespace vxl::ui {
// GoogleTest finds this printer through the argument's namespace, so it has to stay in vxl::ui;
// with it, a failed comparison of rectangles shows their edges.
void PrintTo(const TRect& r, std::ostream* os)
{
    *os << "(" << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << ")";
}
}  // namespace vxl::ui

namespace vxl {
namespace {

namespace fs = std::filesystem;
using ui::TTypeKind;

using Log = std::vector<std::string>;

// Stands in for the window's lists, boxes, edits and dialogs: publishes
// their stored properties and logs every change made through them.
class TStandIn : public ui::TComponent {
public:
    TStandIn(ui::TComponent* owner, const std::string& name, Log* log) : TComponent(owner), log_(log)
    {
        SetName(name);
    }

    int ItemIndex() const { return itemIndex_; }
    // The setters log even when the value stays the same. That is why a restore shows a line for
    // every stored entry, including those that set an empty folder.
    void SetItemIndex(int v) { itemIndex_ = v, note("ItemIndex", std::to_string(v)); }
    bool Checked() const { return checked_; }
    void SetChecked(bool v) { checked_ = v, note("Checked", v ? "True" : "False"); }
    const std::string& Text() const { return text_; }
    void SetText(const std::string& v) { text_ = v, note("Text", v); }
    const std::string& InitialDir() const { return initialDir_; }
    void SetInitialDir(const std::string& v) { initialDir_ = v, note("InitialDir", v); }

protected:
    // A stored entry such as "cmbxStyle.ItemIndex" can reach the accessors only through this list,
    // so a property missing here cannot be saved. The inherited properties are added first by the
    // base call.
    void PublishProperties(ui::TPropList& list) const override
    {
        using C = TStandIn;
        ui::TComponent::PublishProperties(list);
        list.push_back(ui::OrdProperty<C, int>("ItemIndex", TTypeKind::tkInteger, &C::ItemIndex, &C::SetItemIndex));
        // The two names are the texts for false and true, in that order; the file and the log
        // therefore carry "Checked=True" rather than a number.
        list.push_back(ui::OrdProperty<C, bool>("Checked", TTypeKind::tkEnumeration, &C::Checked, &C::SetChecked,
                                                {"False", "True"}));
        list.push_back(ui::StrProperty<C>("Text", &C::Text, &C::SetText));
        list.push_back(ui::StrProperty<C>("InitialDir", &C::InitialDir, &C::SetInitialDir));
    }

private:
    void note(const char* property, const std::string& value)
    {
        // The name is read at the time of the change, giving lines such as "cmbxStyle.ItemIndex=1"
        // that the tests compare word for word.
        if (log_) log_->push_back(Name() + "." + property + "=" + value);
    }

    Log* log_;
    int itemIndex_ = -1;
    bool checked_ = false;
    std::string text_;
    std::string initialDir_;
};

const std::vector<std::string> kStoredProperties = {
    "cmbxDefCat.ItemIndex",      "cmbxStyle.ItemIndex",         "ckbxMarkProcessed.Checked",
    "flxV10Path.Text",           "flxV12Path.Text",             "odlgAdditional.InitialDir",
    "odlgAstrometry.InitialDir", "odlgEquipment.InitialDir",    "odlgIniFiles.InitialDir",
    "odlgPhotometry.InitialDir", "rbtnIgnoreProcessed.Checked", "rbtnSkipProcessed.Checked"};

// A form with twelve stored controls, an INI store, a component state
// "csMain" that stores them and a special value, and a form state "fsMain".
class TStoredControlsForm : public ui::TForm {
public:
    TStoredControlsForm(ui::TComponent* owner, const std::string& iniFilesDir, Log* log, bool active = true)
        : TForm(owner)
    {
        for (const std::string& entry : kStoredProperties) {
            TPropertyPath path;
            SplitPropertyPath(entry, path);
            controls.push_back(new TStandIn(this, path.Component, log));
        }
        ifsMain = new TOvcIniFileStore(this);
        ifsMain->SetName("ifsMain");
        csMain = new TOvcComponentState(this);
        csMain->SetName("csMain");
        csMain->SetSection("Carryover");
        csMain->SetStorage(ifsMain);
        for (const std::string& entry : kStoredProperties) csMain->StoredProperties().Add(entry);
        csMain->SetActive(active);
        // The form state is made after the component state, and the tests expect the two to
        // restore and to save in that same order.
        fsMain = new TOvcFormState(this);
        fsMain->SetName("fsMain");
        fsMain->SetSection("FormState");
        fsMain->SetStorage(ifsMain);
        fsMain->SetActive(active);

        // The store gets its file name only here, so the states must not restore before this
        // handler has run. The capture copies the folder string, because the parameter is a
        // reference that may be gone when the handler is called. The path uses a backslash and
        // "FORMS", while the folder on disk is "Forms"; the store has to match the two.
        OnCreate = [=, this](ui::TComponent*) {
            log->push_back("OnCreate");
            ifsMain->SetIniFileName(iniFilesDir + "FORMS\\Carry.ini");
        };
        // Runs after the stored properties have been set, so flxV10Path is written twice during a
        // restore and the special value has the last word.
        csMain->OnRestoreState = [=, this](ui::TComponent*) {
            log->push_back("csMain restored");
            control("flxV10Path")->SetText(rtl::Trim(csMain->GetSpecialValue("V12Exports")));
        };
        // The counterpart of the restore handler: it hands over the trimmed text while the save is
        // under way, so the special value ends up in the same section, after the listed
        // properties.
        csMain->OnSaveState = [=, this](ui::TComponent*) {
            log->push_back("csMain saved");
            csMain->SetSpecialValue("V12Exports", rtl::Trim(control("flxV10Path")->Text()));
        };
        fsMain->OnRestoreState = [log](ui::TComponent*) { log->push_back("fsMain restored"); };
        fsMain->OnSaveState = [log](ui::TComponent*) { log->push_back("fsMain saved"); };
        OnCloseQuery = [log](ui::TComponent*, bool&) { log->push_back("OnCloseQuery"); };
        OnDestroy = [log](ui::TComponent*) { log->push_back("OnDestroy"); };
    }

    // Gives null for an unknown name or a component of another type. The tests use the result
    // unchecked, so they must pass names from kStoredProperties whose component still exists.
    TStandIn* control(const std::string& name) { return dynamic_cast<TStandIn*>(FindComponent(name)); }

    // Plain pointers here and below, because the form owns these components. A test that wants one
    // gone earlier frees it through TComponent::Free.
    std::vector<TStandIn*> controls;
    TOvcIniFileStore* ifsMain = nullptr;
    TOvcComponentState* csMain = nullptr;
    TOvcFormState* fsMain = nullptr;
};

// The entries of log from the first one equal to from on.
Log after(const Log& log, const std::string& from)
{
    // Without a match the result is empty, so a missing event fails the comparison instead of
    // reading past the end.
    auto it = std::find(log.begin(), log.end(), from);
    return it == log.end() ? Log{} : Log(it, log.end());
}

// A temporary installation whose IniFiles folder has a "Forms" folder.
class StateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The application may already be running from another suite in the same program, so it is
        // started only when needed.
        if (!ui::TApplication::HasGui()) {
            ASSERT_TRUE(ui::Application().Initialize());
        }
    }
    // Creating "Forms" also creates "IniFiles" above it. The INI file itself does not exist yet,
    // so a first form starts with nothing to restore.
    void SetUp() override { fs::create_directories(iniFilesDir + "Forms"); }
    // Drops the monitors one test makes up, so that they do not carry over into the next.
    void TearDown() override { ui::Screen().SetMonitors({}); }

    ui::TOwned<TStoredControlsForm> makeForm(bool active = true)
    {
        // By the time this returns, the creation handler has run and active states have restored.
        // The form has no owner; the returned handle frees it, which may save once more if no
        // close came before.
        return ui::MakeOwned<TStoredControlsForm>(nullptr, iniFilesDir, &log, active);
    }
    void writeIni(const std::string& text) { rtl::testing::WriteBytes(iniFile, text); }

    // One run that changes the controls, closes the form and frees it.
    void firstRun()
    {
        auto form = makeForm();
        form->control("cmbxDefCat")->SetItemIndex(3);
        form->control("cmbxStyle")->SetItemIndex(1);
        form->control("ckbxMarkProcessed")->SetChecked(true);
        form->control("flxV10Path")->SetText("/data/v10 exports/");
        // Backslashes and Cyrillic letters make the store write this value in its coded form,
        // which the next run has to turn back into the same text.
        form->control("flxV12Path")->SetText("C:\\VXLv12\\Данные\\");
        form->control("odlgAdditional")->SetInitialDir("/data/additional");
        form->control("odlgPhotometry")->SetInitialDir("/data/photometry");
        form->control("rbtnSkipProcessed")->SetChecked(true);
        // SetBounds takes a width and a height, while the file stores edges: 40 + 400 and 50 + 300
        // give "40,50,440,350".
        form->SetBounds(40, 50, 400, 300);
        form->Close();
    }

    rtl::testing::ScratchFolder installation;
    // Members are initialized in the order they are declared, so the scratch folder must come
    // before the folder path, and that before the file path.
    const std::string iniFilesDir = installation / "IniFiles/";
    const std::string iniFile = iniFilesDir + "Forms/Carry.ini";
    Log log;
};

TEST_F(StateTest, ClosingWritesTheStoredValuesThenTheSpecialValueThenThePlacement)
{
    firstRun();
    // The whole file is compared, so section order, line order and line ends all count. Values
    // that were never changed are written too, as an empty folder or "False", and only the text
    // with Cyrillic letters carries the coding prefix.
    EXPECT_EQ(rtl::testing::ReadBytes(iniFile),
              "[Carryover]\n"
              "cmbxDefCat.ItemIndex=3\n"
              "cmbxStyle.ItemIndex=1\n"
              "ckbxMarkProcessed.Checked=True\n"
              "flxV10Path.Text=/data/v10 exports/\n"
              "flxV12Path.Text=UTF7-coded:C:+AFw-VXLv12+AFwEFAQwBD0EPQRLBDUAXA-\n"
              "odlgAdditional.InitialDir=/data/additional\n"
              "odlgAstrometry.InitialDir=\n"
              "odlgEquipment.InitialDir=\n"
              "odlgIniFiles.InitialDir=\n"
              "odlgPhotometry.InitialDir=/data/photometry\n"
              "rbtnIgnoreProcessed.Checked=False\n"
              "rbtnSkipProcessed.Checked=True\n"
              "V12Exports=/data/v10 exports/\n"
              "[FormState]\n"
              "Flags=0\n"
              "ShowCmd=1\n"
              "NormalPos=40,50,440,350\n"
              "PixelsPerInch=96\n"
              "Color=-16777201\n");
    EXPECT_TRUE(fs::is_directory(iniFilesDir + "Forms"));
    EXPECT_FALSE(fs::exists(iniFilesDir + "FORMS")) << "no second folder";
    EXPECT_EQ(after(log, "OnCloseQuery"),
              (Log{"OnCloseQuery", "csMain saved", "fsMain saved", "OnDestroy"}))
        << "saved once at the close query; the destroy hook skips";
}

TEST_F(StateTest, ANewFormRestoresInListOrderRightAfterItsCreationHandler)
{
    firstRun();
    // The first run logged an "OnCreate" as well; without clearing, the search would start at that
    // one.
    log.clear();
    auto form = makeForm();
    // flxV10Path.Text shows up twice, once from the stored list and once from the handler that
    // applies the special value.
    EXPECT_EQ(after(log, "OnCreate"),
              (Log{"OnCreate", "cmbxDefCat.ItemIndex=3", "cmbxStyle.ItemIndex=1", "ckbxMarkProcessed.Checked=True",
                   "flxV10Path.Text=/data/v10 exports/", "flxV12Path.Text=C:\\VXLv12\\Данные\\",
                   "odlgAdditional.InitialDir=/data/additional", "odlgAstrometry.InitialDir=",
                   "odlgEquipment.InitialDir=", "odlgIniFiles.InitialDir=",
                   "odlgPhotometry.InitialDir=/data/photometry", "rbtnIgnoreProcessed.Checked=False",
                   "rbtnSkipProcessed.Checked=True", "csMain restored", "flxV10Path.Text=/data/v10 exports/",
                   "fsMain restored"}));
    EXPECT_EQ(form->NormalRect(), ui::Rect(40, 50, 440, 350));
}

TEST_F(StateTest, ASecondRunThatChangesNothingLeavesTheFileByteIdentical)
{
    firstRun();
    const std::string first = rtl::testing::ReadBytes(iniFile);
    // The temporary form is freed at the end of this statement, so whatever the close or the
    // destroy hook writes is on disk before the file is read.
    makeForm()->Close();
    EXPECT_EQ(rtl::testing::ReadBytes(iniFile), first);
}

TEST_F(StateTest, HooksFollowTheFormsLife)
{
    // Freed without a close: the destroy hook saves, before OnDestroy.
    makeForm().reset();
    // No close means no close query, so the log is cut at the first save.
    EXPECT_EQ(after(log, "csMain saved"), (Log{"csMain saved", "fsMain saved", "OnDestroy"}));
    EXPECT_TRUE(fs::exists(iniFile));

    // Inactive: nothing is restored or saved.
    fs::remove(iniFile);
    // The earlier form has already logged its own restore and save, which would spoil the counts
    // below.
    log.clear();
    {
        auto form = makeForm(false);
        form->Close();
    }
    EXPECT_EQ(std::count(log.begin(), log.end(), "csMain restored"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "csMain saved"), 0);
    EXPECT_FALSE(fs::exists(iniFile));

    // Made active after the creation: never restored, so nothing is saved.
    {
        // The block ends the form's life before the file is looked for, so both chances to save,
        // at the close and at the destruction, have passed. The next block does the same.
        auto form = makeForm(false);
        form->csMain->SetActive(true);
        form->fsMain->SetActive(true);
        form->Close();
    }
    EXPECT_FALSE(fs::exists(iniFile));

    // Active turned off before closing.
    {
        auto form = makeForm();
        form->csMain->SetActive(false);
        form->fsMain->SetActive(false);
        form->Close();
    }
    EXPECT_FALSE(fs::exists(iniFile));
}

TEST_F(StateTest, AStateFreedBeforeItsFormLeavesNoHookBehind)
{
    auto form = makeForm();
    // The close and the later destruction must both get by without the freed state. No earlier run
    // wrote the file, so a [Carryover] section could only come from a hook that was still
    // attached.
    ui::TComponent::Free(form->csMain);
    form->Close();
    form.reset();
    const std::string text = rtl::testing::ReadBytes(iniFile);
    EXPECT_EQ(text.find("[Carryover]"), std::string::npos) << text;
    EXPECT_NE(text.find("[FormState]"), std::string::npos) << text;
}

TEST_F(StateTest, FreeingAStoredComponentRemovesItsEntry)
{
    auto form = makeForm();
    ui::TComponent::Free(form->control("cmbxStyle"));
    EXPECT_EQ(form->csMain->StoredProperties().IndexOf("cmbxStyle.ItemIndex"), -1);
    // Twelve entries less the freed one. Had the entry stayed, the save would look for a component
    // that no longer exists.
    EXPECT_EQ(form->csMain->StoredProperties().Count(), 11);
    form->Close();
    EXPECT_EQ(rtl::testing::ReadBytes(iniFile).find("cmbxStyle"), std::string::npos);
}

TEST_F(StateTest, SpecialValuesAndOwnership)
{
    auto form = makeForm();
    EXPECT_EQ(form->csMain->GetSpecialValue("NotStored"), "");
    form->csMain->SetSpecialValue("V12Exports", "Ωmega");
    EXPECT_EQ(form->csMain->GetSpecialValue("V12Exports"), "Ωmega");
    // Special values live in the store, so without one even the value set a moment ago reads as
    // empty.
    form->csMain->SetStorage(nullptr);
    EXPECT_EQ(form->csMain->GetSpecialValue("V12Exports"), "");

    // The store going away switches its states off.
    ui::TComponent::Free(form->ifsMain);
    EXPECT_FALSE(form->fsMain->Active());
    EXPECT_EQ(form->fsMain->Storage(), nullptr);

    auto plain = ui::MakeOwned<ui::TComponent>(nullptr);
    try {
        // The owner is a bare component and not a form, so construction has to fail with this
        // message.
        ui::Construct<TOvcComponentState>(plain.get());
        FAIL() << "a state component needs a form";
    } catch (const EOvcException& e) {
        EXPECT_STREQ(e.what(), "This component can only be used on forms");
    }
}

TEST_F(StateTest, StoredPlacementsAreCheckedBeforeTheyApply)
{
    // Two monitors side by side; the work areas leave out a 40-pixel panel.
    ui::Screen().SetMonitors({{0, ui::Rect(0, 0, 1280, 1024), ui::Rect(0, 0, 1280, 984), true},
                              {1, ui::Rect(1280, 0, 2560, 1024), ui::Rect(1280, 0, 2560, 984), false}});
    struct Case {
        // formState is the raw body of the [FormState] section. Some cases leave out ShowCmd or
        // PixelsPerInch on purpose: a missing density does not block the placement, and a missing
        // ShowCmd gives a normal window.
        std::string what, formState;
        ui::TFormBorderStyle border;
        // Examples of the expected edges: the off-screen window is 600 by 400, so centring it in
        // 1280 by 984 gives left 340 and top 292. The tiny one grows to 160 by 120 from 10,10,
        // ending at 170,130. The one over the panel is 200 high and must end at 984, so its top
        // moves from 900 to 784.
        ui::TRect expected;
        // When the placement is refused, the stored state goes with it: the same ShowCmd=3
        // maximizes the valid case but leaves the window normal in the two cases after it.
        ui::TWindowState state;
    };
    const std::string designed = "320x240 at 0,0";
    // The form starts as 320 by 240 at 0,0, and a refused placement leaves it there. A dialog
    // takes only the stored corner: 100,120 plus its own 320 by 240 ends at 420,360.
    const std::vector<Case> cases = {
        {"a valid placement", "ShowCmd=3\nNormalPos=100,120,700,520\nPixelsPerInch=96\n",
         ui::TFormBorderStyle::bsSizeable, ui::Rect(100, 120, 700, 520), ui::TWindowState::wsMaximized},
        {"another pixel density", "ShowCmd=3\nNormalPos=100,120,700,520\nPixelsPerInch=120\n",
         ui::TFormBorderStyle::bsSizeable, ui::Rect(0, 0, 320, 240), ui::TWindowState::wsNormal},
        {"no NormalPos", "ShowCmd=3\nNormalPos=\nPixelsPerInch=96\n", ui::TFormBorderStyle::bsSizeable,
         ui::Rect(0, 0, 320, 240), ui::TWindowState::wsNormal},
        {"a dialog keeps its size", "NormalPos=100,120,900,720\nPixelsPerInch=96\n",
         ui::TFormBorderStyle::bsDialog, ui::Rect(100, 120, 420, 360), ui::TWindowState::wsNormal},
        {"off every screen: centred on the primary work area", "NormalPos=-5000,-4000,-4400,-3600\n",
         ui::TFormBorderStyle::bsSizeable, ui::Rect(340, 292, 940, 692), ui::TWindowState::wsNormal},
        {"a tiny window grows to the minimum", "NormalPos=10,10,12,10\n", ui::TFormBorderStyle::bsSizeable,
         ui::Rect(10, 10, 170, 130), ui::TWindowState::wsNormal},
        {"over the panel of the second monitor: moved into its work area", "NormalPos=2000,900,2400,1100\n",
         ui::TFormBorderStyle::bsSizeable, ui::Rect(2000, 784, 2400, 984), ui::TWindowState::wsNormal},
        {"larger than the work area", "NormalPos=-100,-100,3000,2000\n", ui::TFormBorderStyle::bsSizeable,
         ui::Rect(0, 0, 1280, 984), ui::TWindowState::wsNormal},
    };
    for (const Case& c : cases) {
        // The file has to be in place before the form is made, because making the form restores
        // from it.
        writeIni("[FormState]\n" + c.formState);
        log.clear();
        auto form = makeForm();
        // The border style is part of the form's description, so it is set
        // before the restore runs: restore again after setting it.
        if (c.border != ui::TFormBorderStyle::bsSizeable) {
            form->SetBorderStyle(c.border);
            // The first restore ran while the border was still sizeable and gave the form the
            // stored 800 by 600. Without going back to 320 by 240, the dialog would keep the wrong
            // size.
            form->SetBounds(0, 0, 320, 240);
            form->fsMain->RestoreState();
        }
        EXPECT_EQ(form->NormalRect(), c.expected) << c.what;
        EXPECT_EQ(form->WindowState(), c.state) << c.what;
        // Switched off so that freeing the form at the end of the loop body does not save.
        form->fsMain->SetActive(false);
        form->csMain->SetActive(false);
    }
}

TEST_F(StateTest, ActiveControlAndAMinimizedStart)
{
    using Opt = TOvcFormStateOption;
    // Another pixel density stops the placement, not the active control.
    writeIni("[FormState]\nShowCmd=2\nNormalPos=100,120,700,520\nPixelsPerInch=120\nActiveControl=edtName\n");
    auto form = makeForm();
    // The control is added after the form's own restore, which could not have found it; that is
    // why the state is restored again by hand below.
    auto* edit = ui::Construct<ui::TCustomControl>(form.get());
    edit->SetName("edtName");
    edit->SetParent(form.get());
    // fsActiveControl is asked for by name, and the options must be set before the restore and the
    // save that depend on them.
    form->fsMain->SetOptions({Opt::fsState, Opt::fsPosition, Opt::fsActiveControl});
    form->fsMain->RestoreState();
    EXPECT_EQ(form->ActiveControl(), edit);
    // The stored density differs, so neither the rectangle nor the minimized state is applied.
    EXPECT_EQ(form->NormalRect(), ui::Rect(0, 0, 320, 240));
    form->fsMain->SaveState();
    EXPECT_NE(rtl::testing::ReadBytes(iniFile).find("ActiveControl=edtName\n"), std::string::npos);

    // A minimized first window minimizes once the calls now waiting have run.
    writeIni("[FormState]\nShowCmd=2\nNormalPos=100,120,700,520\nPixelsPerInch=96\n");
    // No main form may exist at this point, since the delayed minimizing is expected of the first
    // window.
    ASSERT_EQ(ui::Application().MainForm(), nullptr);
    auto first = makeForm();
    // Right after creation the window is still normal; the change waits in the message queue until
    // ProcessMessages runs it.
    EXPECT_EQ(first->WindowState(), ui::TWindowState::wsNormal);
    ui::Application().ProcessMessages();
    EXPECT_EQ(first->WindowState(), ui::TWindowState::wsMinimized);
    // Both forms use the same INI file, and neither has been closed, so their states are switched
    // off before the destructors could save.
    for (auto* f : {form.get(), first.get()}) {
        f->fsMain->SetActive(false);
        f->csMain->SetActive(false);
    }
}

}  // namespace
}  // namespace vxl
