#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/entry/command_tables.h"
#include "controls/entry/entry_exceptions.h"
#include "controls/entry/entry_field.h"
#include "controls/entry/wide_strings.h"
#include "platform/ui/application.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/forms.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

using O = TOvcEntryFieldOption;

// A field kind that records the commands it receives and fails its check
// with a settable code; nothing more.
class TTestField : public TOvcBaseEntryField {
public:
    using TOvcBaseEntryField::TOvcBaseEntryField;
    std::vector<std::uint16_t> commands;
    int checkResult = 0;
    TRangeType lastValue;
    void PressKey(std::uint16_t key, ui::TShiftState shift = {}) { KeyDown(key, shift); }

protected:
    void ApplyCommand(std::uint16_t Cmd, char16_t, const std::u16string&) override { commands.push_back(Cmd); }
    int CheckContents() override { return checkResult; }
    void StepValue(bool, double) override {}
    void MoveValueIn(const TRangeType& Value) override { lastValue = Value; }
};

class EntryFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::TestApp();
        form = ui::MakeOwned<ui::TForm>(nullptr);
        controller = ui::Construct<TOvcController>(form.get());
        field = ui::Construct<TTestField>(form.get());
        field->SetParent(form.get());
        field->SetController(controller);
    }
    void TearDown() override { form.reset(); }

    ui::TOwned<ui::TForm> form;
    TOvcController* controller = nullptr;
    TTestField* field = nullptr;
};

constexpr ui::TShiftState Ctrl{ui::TShiftStateItem::ssCtrl};

TEST_F(EntryFieldTest, KeysAreTranslatedAndFiltered)
{
    field->PressKey('Z', Ctrl);
    ASSERT_EQ(field->commands, std::vector<std::uint16_t>{ccRestore});

    field->commands.clear();
    field->SetOptions({O::efoForceInsert});
    field->PressKey(ui::VK_INSERT);
    EXPECT_TRUE(field->commands.empty());
}

TEST_F(EntryFieldTest, ReadOnlyFieldBeepsOnEditingButLetsMovesThrough)
{
    field->SetOptions({O::efoReadOnly});
    ui::testing::TBeepCounter beeps;
    for (std::uint16_t key : {ui::VK_BACK, ui::VK_DELETE}) field->PressKey(key);
    field->ProcessCommand(ccPaste);
    field->ProcessCommand(ccTypedChar, u'a');
    EXPECT_EQ(beeps.Count(), 4);
    EXPECT_TRUE(field->commands.empty());
    for (std::uint16_t key : {ui::VK_LEFT, ui::VK_RIGHT, ui::VK_HOME, ui::VK_END}) field->PressKey(key);
    EXPECT_EQ(field->commands.size(), 4u);
}

TEST_F(EntryFieldTest, CutInAReadOnlyFieldCopiesThenBeeps)
{
    field->Model().SetEditText(u"abcdef");
    field->SetOptions({O::efoReadOnly});
    field->SetSelection(1, 3);
    ui::Clipboard().Clear();
    ui::testing::TBeepCounter beeps;
    field->PressKey('X', Ctrl);
    EXPECT_EQ(ui::Clipboard().AsText(), "bc");
    EXPECT_EQ(beeps.Count(), 1);
    EXPECT_EQ(field->EditString(), u"abcdef");
}

TEST_F(EntryFieldTest, UserCommandFiresTheEventThenReaches254)
{
    std::vector<std::uint16_t> fired;
    field->OnUserCommand = [&](ui::TComponent*, std::uint16_t c) { fired.push_back(c); };
    field->ProcessCommand(300);
    EXPECT_EQ(fired, std::vector<std::uint16_t>{300});
    EXPECT_EQ(field->commands, std::vector<std::uint16_t>{ccAfterUserCommand});
}

TEST_F(EntryFieldTest, SelectionIsClampedToTheText)
{
    field->Model().SetMaxLength(20);
    field->Model().SetEditText(u"0123456789");
    const struct {
        int start, stop, wantStart, wantEnd;
    } cases[] = {{2, 400, 2, 10}, {5, 3, 2, 10}, {-4, 3, 0, 3}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        field->SetSelection(c.start, c.stop);
        EXPECT_EQ(field->SelectionStart(), c.wantStart);
        EXPECT_EQ(field->SelectionEnd(), c.wantEnd);
    }
    field->Model().SetFieldClass(fcNumeric);
    field->SetSelection(2, 4);
    EXPECT_EQ(field->SelectionStart(), 0);
    EXPECT_EQ(field->SelectionLength(), 255);
}

TEST_F(EntryFieldTest, CopyPutsRawControlCharactersAndOnlyTheText)
{
    field->Model().SetEditText(std::u16string(u"a") + char16_t(2) + u"c");
    field->SetSelection(0, 3);
    field->CopyToClipboard();
    EXPECT_EQ(field->SelectedDisplayText(), std::u16string(u"a") + char16_t(2) + u"c");
    EXPECT_EQ(ui::Clipboard().AsText(), std::string("a\x02" "c"));

    field->Model().SetEditText(u"12.50");
    field->Model().SetFieldClass(fcNumeric);
    field->SelectAll();
    ASSERT_EQ(field->SelectionLength(), 255);
    field->CopyToClipboard();
    EXPECT_EQ(ui::Clipboard().AsText(), "12.50");
}

TEST_F(EntryFieldTest, BoundsAndInitialValue)
{
    field->Model().SetDataType(fsubByte);
    field->Model().SetPicture(u"KK");
    field->Model().SetMaxLength(2);
    field->SetRangeHiText(u"FF");
    EXPECT_EQ(field->RangeHi(), u"FF");
    field->Model().SetPicture(u"999");
    field->Model().SetMaxLength(3);
    EXPECT_THROW(field->SetRangeLoText(u"300"), EInvalidRangeValue);
    EXPECT_EQ(field->RangeLoBound().Long(), 0);

    field->Model().SetDataType(fsubLongInt);
    field->SetRangeLoText(u"-5");
    field->SetRangeHiText(u"5");
    field->SetInitialValue();
    EXPECT_EQ(field->lastValue.Int32(), 0);
}

TEST_F(EntryFieldTest, ErrorReportsUseTheLibraryTextOrTheControllers)
{
    std::vector<std::pair<int, std::string>> reports;
    field->OnError = [&](ui::TComponent*, int code, const std::string& msg) { reports.emplace_back(code, msg); };
    controller->SetErrorText("Needs an odd number");
    for (int code : {0x8001, 300}) {
        field->checkResult = code;
        EXPECT_EQ(field->ValidateContents(true), code);
        ui::Application().ProcessMessages();
    }
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].second, "Needs an odd number");
    EXPECT_EQ(reports[1].second, "Entry Error");
}

TEST_F(EntryFieldTest, FailedExitCheckReportsOnce)
{
    int reports = 0;
    field->OnError = [&](ui::TComponent*, int, const std::string&) { ++reports; };
    field->checkResult = 257;
    EXPECT_FALSE(field->ExitCheck(true));
    EXPECT_FALSE(field->ExitCheck(true));  // the controller's error is pending: no second report
    ui::Application().ProcessMessages();
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(controller->ErrorPending());
}

TEST_F(EntryFieldTest, FieldFreedWithItsRequestsQueuedIsNeverTouched)
{
    field->checkResult = 258;
    bool reported = false;
    field->OnError = [&](ui::TComponent*, int, const std::string&) { reported = true; };
    EXPECT_FALSE(field->ExitCheck(true));
    delete field;
    field = nullptr;
    ui::Application().ProcessMessages();
    EXPECT_FALSE(reported);
}

}  // namespace
}  // namespace vxl
