/*
 * Drives one entry field the way a user and a program would, by keys, commands, mouse, clipboard,
 * typed values and properties, and checks what it executes, holds and reports. The fixture gives
 * each test a form, a controller and two fields, field, which starts with the focus, and other.
 * The test field kind logs what it executes in commands, messages and steps, while checkResult
 * sets what its content check returns. The logs accumulate, so tests clear them before the step
 * they measure. Focus moves and error reports are posted, so their effects are checked only after
 * ProcessMessages has run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/entry/command_tables.h"
#include "controls/entry/entry_exceptions.h"
#include "controls/entry/entry_field.h"
#include "controls/entry/wide_strings.h"
#include "foundation/st_date.h"
#include "tests/controls/entry_field_test_kind.h"
#include "platform/ui/application.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/forms.h"
#include "platform/ui/menus.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

using O = TOvcEntryFieldOption;

using testing::TTestField;

using EntryFieldTest = testing::EntryFieldFixture;

constexpr ui::TShiftState Ctrl{ui::TShiftStateItem::ssCtrl};

// SetOptions replaces the whole set, so each pass of the loop has just one force option. The last
// press, with no options, shows that Ins does map to a command, so the empty logs before it mean
// the key was held back and not merely unknown.
TEST_F(EntryFieldTest, KeysAreTranslatedAndFiltered)
{
    field->PressKey('Z', Ctrl);
    ASSERT_EQ(field->commands, std::vector<std::uint16_t>{ccRestore});

    // Either force option holds Ins back; without one it toggles the mode.
    for (const O force : {O::efoForceInsert, O::efoForceOvertype}) {
        SCOPED_TRACE(static_cast<int>(force));
        // The log still holds the Ctrl+Z command from above, which would make the emptiness check
        // fail.
        field->commands.clear();
        field->SetOptions({force});
        field->PressKey(ui::VK_INSERT);
        EXPECT_TRUE(field->commands.empty());
    }
    field->SetOptions({});
    field->PressKey(ui::VK_INSERT);
    EXPECT_EQ(field->commands, std::vector<std::uint16_t>{ccIns});
}

TEST_F(EntryFieldTest, ReadOnlyFieldBeepsOnEditingButLetsMovesThrough)
{
    field->SetOptions({O::efoReadOnly});
    ui::testing::TBeepCounter beeps;
    for (std::uint16_t key : {ui::VK_BACK, ui::VK_DELETE}) field->PressKey(key);
    field->ProcessCommand(ccPaste);
    field->ProcessCommand(ccTypedChar, u'a');
    field->ProcessCommand(ccInc);
    // Two keys and three direct commands make five refusals with one beep each. The check covers
    // commands that come from a key and commands handed straight to ProcessCommand.
    EXPECT_EQ(beeps.Count(), 5);
    EXPECT_TRUE(field->commands.empty());
    for (std::uint16_t key : {ui::VK_LEFT, ui::VK_RIGHT, ui::VK_HOME, ui::VK_END}) field->PressKey(key);
    // Moves change no text, so each of the four keys gets through as one command. Only the number
    // is compared, not which commands they were.
    EXPECT_EQ(field->commands.size(), 4u);
}

// Cut in a read-only field is half allowed: the copy happens, then the removal is refused with a
// single beep. Selection ends are exclusive, so 1 to 3 of "abcdef" is "bc".
TEST_F(EntryFieldTest, CutInAReadOnlyFieldCopiesThenBeeps)
{
    field->Model().SetEditText(u"abcdef");
    field->SetOptions({O::efoReadOnly});
    field->SetSelection(1, 3);
    // With the clipboard emptied first, the "bc" found later can only come from this cut.
    ui::Clipboard().Clear();
    ui::testing::TBeepCounter beeps;
    field->PressKey('X', Ctrl);
    EXPECT_EQ(ui::Clipboard().AsText(), "bc");
    EXPECT_EQ(beeps.Count(), 1);
    EXPECT_EQ(field->EditString(), u"abcdef");
}

TEST_F(EntryFieldTest, WithAltOnlyCommandKeysCount)
{
    using K = ui::TShiftStateItem;
    constexpr ui::TShiftState Alt{K::ssAlt};
    // Alt+Tab and the Alt key itself belong to window switching and menus, so the field must not
    // turn them into commands.
    for (std::uint16_t key : {ui::VK_TAB, ui::VK_MENU}) field->PressKey(key, Alt);
    EXPECT_TRUE(field->commands.empty());
    // A key held with Alt is translated with Alt alone.
    for (const ui::TShiftState shift :
         {Alt, ui::TShiftState{K::ssAlt, K::ssShift}, ui::TShiftState{K::ssAlt, K::ssCtrl, K::ssShift}}) {
        field->commands.clear();
        field->PressKey(ui::VK_BACK, shift);
        EXPECT_EQ(field->commands, std::vector<std::uint16_t>{ccRestore}) << shift.bits();
    }
}

// Three routes lead to the same text property, and each must behave alike: reading gives the value
// as a string, writing goes through the paste command and so obeys the read-only option.
TEST_F(EntryFieldTest, TextIsAsStringAndSettingItPastesOverTheWholeText)
{
    // The same through the field's own type, through a framework control
    // (as generic code holds it) and under the control's other name.
    TOvcBaseEntryField& base = *field;
    ui::TControl& control = *field;
    // Each pass ends with the field read-only and of an integer type. The saved options and the
    // data type set at the top of the loop put it back, or the second route would be refused from
    // the start.
    const TOvcEntryFieldOptions options = field->Options();
    struct Road {
        const char* name;
        std::function<std::string()> get;
        std::function<void(const std::string&)> set;
    };
    for (const Road& road : {Road{"as the field", [&] { return base.Text(); }, [&](const std::string& v) { base.SetText(v); }},
                             Road{"as a control", [&] { return control.Text(); },
                                  [&](const std::string& v) { control.SetText(v); }},
                             Road{"as a control's caption", [&] { return control.Caption(); },
                                  [&](const std::string& v) { control.SetCaption(v); }}}) {
        SCOPED_TRACE(road.name);
        field->Model().SetDataType(fsubString);
        field->SetOptions(options);
        field->Model().SetMaxLength(20);
        field->commands.clear();
        field->SetText(u"old text");
        EXPECT_EQ(road.get(), "old text");
        // A partial selection is placed on purpose. If the setter pasted over the current
        // selection only, "old text" would become "olnew text" instead of "new".
        field->SetSelection(2, 3);
        road.set("new");
        EXPECT_EQ(field->commands, std::vector<std::uint16_t>{ccPaste});
        EXPECT_EQ(field->messages.back().Text, u"new");
        EXPECT_EQ(field->EditString(), u"new") << "the whole text was selected first";

        field->Model().SetDataType(fsubLongInt);
        // For an integer type the getter drops the surrounding blanks and gives "42", while the
        // edit text keeps them, as the last check of the loop shows.
        field->SetText(u" 42 ");
        EXPECT_EQ(road.get(), "42");

        field->SetOptions(options + TOvcEntryFieldOptions{O::efoReadOnly});
        field->commands.clear();
        road.set("7");
        EXPECT_TRUE(field->commands.empty()) << "a read-only field refuses it";
        EXPECT_EQ(field->EditString(), u" 42 ");
    }
}

// The field has an owner but no parent and therefore no window. Each editing method must leave it
// as it is, and must not create a window as a side effect either.
TEST_F(EntryFieldTest, WithoutAWindowTheEditingMethodsDoNothing)
{
    auto* loose = ui::Construct<TTestField>(form.get());
    loose->SetController(controller);
    loose->Model().SetEditText(u"hello");
    // The whole text is selected and the clipboard is filled so that each method would have
    // something to act on. With an empty selection, copy, cut and clear would pass without proving
    // anything.
    loose->SetSelection(0, 5);
    ui::Clipboard().SetAsText("before");
    TOvcBaseEntryField& base = *loose;
    const struct {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"copy", [&] { loose->CopyToClipboard(); }},
        {"cut", [&] { loose->CutToClipboard(); }},
        {"paste", [&] { loose->PasteFromClipboard(); }},
        {"clear the selection", [&] { loose->ClearSelection(); }},
        {"select all", [&] { loose->SelectAll(); }},
        {"set the text", [&] { base.SetText("new"); }},
    };
    for (const auto& c : cases) {
        c.run();
        EXPECT_FALSE(loose->HandleAllocated()) << c.what;
        EXPECT_TRUE(loose->commands.empty()) << c.what;
        EXPECT_EQ(loose->EditString(), u"hello") << c.what;
        EXPECT_EQ(ui::Clipboard().AsText(), "before") << c.what;
    }
}

// Setting the start collapses the selection to that place, and setting the length extends it from
// there. Both are held inside the ten characters: start 6 with length 50 gives length 4, start 40
// gives 10, and a negative length counts as 0.
TEST_F(EntryFieldTest, SelectionPropertiesAndSelectedText)
{
    field->Model().SetMaxLength(20);
    field->SetText(u"0123456789");
    const struct {
        const char* what;
        int start, length;  // set in this order; -1 leaves it alone
        int wantStart, wantLength;
        std::u16string wantText;
    } cases[] = {
        {"start", 3, -1, 3, 0, u""},
        {"length from the start", 3, 4, 3, 4, u"3456"},
        {"length past the text", 6, 50, 6, 4, u"6789"},
        {"start past the text", 40, -1, 10, 0, u""},
        {"negative length", 5, -3, 5, 0, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case begins from the same empty selection at 5, so no result depends on the case
        // before it.
        field->SetSelection(5, 5);
        field->SetSelectionStart(c.start);
        if (c.length != -1) field->SetSelectionLength(c.length);
        EXPECT_EQ(field->SelectionStart(), c.wantStart);
        EXPECT_EQ(field->SelectionLength(), c.wantLength);
        EXPECT_EQ(field->SelectedText(), c.wantText);
    }

    // Setting the selected text pastes it over the selection.
    field->SetSelection(2, 5);
    field->commands.clear();
    field->SetSelectedText(u"ab");
    EXPECT_EQ(field->commands, std::vector<std::uint16_t>{ccPaste});
    // The selection 2 to 5 covers "234", so "01" and "56789" stay around the pasted "ab".
    EXPECT_EQ(field->EditString(), u"01ab56789");
    field->SetSelection(0, 0);
    field->SetSelectedText(std::u16string(300, u'x'));
    // The pasted text is cut to 255 characters before it goes into the message. The check looks at
    // the message because the edit text is limited further, to the maximum length of 20.
    EXPECT_EQ(field->messages.back().Text.size(), 255u);

    // A read-only field refuses it like any paste.
    field->SetOptions({O::efoReadOnly});
    field->commands.clear();
    field->SetSelectedText(u"zz");
    EXPECT_TRUE(field->commands.empty());
}

TEST_F(EntryFieldTest, ReplacingThePictureKeepsTheValue)
{
    field->Model().SetDataType(fsubLongInt);
    field->SetText(u"0042");
    // Marked as modified first, so that the later check shows the flag being cleared and not just
    // its initial state.
    field->SetModified(true);
    field->ReplacePicture(u"");
    EXPECT_EQ(field->Model().Picture(), u"X");
    EXPECT_EQ(field->EditString(), u"0042") << "an empty picture changes nothing";

    // The value comes out under the old picture and goes back under the new
    // one (this field kind writes integers without leading zeros).
    field->ReplacePicture(u"99999");
    EXPECT_EQ(field->Model().Picture(), u"99999");
    EXPECT_EQ(field->EditString(), u"42");
    EXPECT_FALSE(field->Modified()) << "a value set by the program";

    field->Model().SetDataType(fsubString);
    field->SetText(u"abc");
    field->ReplacePicture(u"XXXXXX");
    EXPECT_EQ(field->EditString(), u"abc");

    // While loading only the picture is taken.
    field->Model().SetDataType(fsubLongInt);
    // The leading zeros are the probe: had the value been taken out and put back as above, the
    // text would read "7" instead of "007".
    field->SetText(u"007");
    form->BeginLoading();
    field->ReplacePicture(u"####");
    EXPECT_EQ(field->Model().Picture(), u"####");
    EXPECT_EQ(field->EditString(), u"007");
    form->EndLoading();
}

// The two fields follow each other in the focus order, so going forward from field reaches other
// and going back from other returns to field. The move is only posted, which is why the focus is
// checked both before and after the queue is run.
TEST_F(EntryFieldTest, FocusMovesToTheNextOrPreviousControlOnceTheEventIsOver)
{
    field->FocusNextControl();
    EXPECT_TRUE(field->Focused()) << "posted, not at once";
    ui::Application().ProcessMessages();
    EXPECT_TRUE(other->Focused());
    other->FocusPrevControl();
    ui::Application().ProcessMessages();
    EXPECT_TRUE(field->Focused());

    // A field without a form does nothing (and is not touched once freed).
    auto* loose = ui::Construct<TTestField>(nullptr);
    loose->FocusNextControl();
    ui::TComponent::Free(loose);
    ui::Application().ProcessMessages();
    EXPECT_TRUE(field->Focused());
}

TEST_F(EntryFieldTest, AFocusedFieldFreedLeavesFirst)
{
    // The field's mode and the controller's are made to differ. If they agreed, the final check
    // could not tell whether the field wrote its own mode back while leaving.
    field->SetInsertMode(false);
    controller->SetInsertMode(true);  // changed meanwhile, by another field say
    int entered = 0;
    // Counts entries as they happen, which also catches a focus that passes through the other
    // field briefly and is gone by the time Focused is asked.
    other->OnEnter = [&](ui::TComponent*) { ++entered; };
    ui::TComponent::Free(field);
    // The fixture's pointer would dangle after the free, so it is cleared at once.
    field = nullptr;
    ui::Application().ProcessMessages();
    EXPECT_FALSE(controller->InsertMode()) << "the field's insert mode went back to the controller";
    EXPECT_FALSE(other->Focused());
    EXPECT_EQ(entered, 0) << "the form took the focus, no other control";
    EXPECT_TRUE(form->Focused()) << "the focus went to the form itself";
    EXPECT_EQ(ui::TWinControl::FocusedControl(), form.get());
}

// Options are fitted to the field class at different times. Outside loading this happens in
// SetOptions; while loading it waits, since other properties may still arrive, and making the
// window catches up.
TEST_F(EntryFieldTest, OptionsReadFromAStoredFormAreFittedWhenTheWindowIsMade)
{
    field->Model().SetFieldClass(fcNumeric);
    field->SetOptions({O::efoRightAlign, O::efoCaretToEnd});
    EXPECT_TRUE(field->Options().empty()) << "outside loading a numeric field keeps neither";

    form->BeginLoading();
    field->SetOptions({O::efoRightAlign, O::efoCaretToEnd, O::efoForceInsert, O::efoForceOvertype});
    // The class rules wait, but the conflict between the two force options is settled even while
    // loading, with insert winning over overtype.
    EXPECT_EQ(field->Options(), (TOvcEntryFieldOptions{O::efoRightAlign, O::efoCaretToEnd, O::efoForceInsert}));
    // Changing another property while loading must not set off the fitting early, so right
    // alignment is still there afterwards.
    field->SetUninitialized(true);
    EXPECT_TRUE(field->Options().contains(O::efoRightAlign));
    form->EndLoading();
    // The window is made anew, and with it the numeric rules apply: right alignment, caret to end
    // and force insert are all dropped, which leaves the set empty.
    field->RecreateWnd();
    field->HandleNeeded();
    EXPECT_TRUE(field->Options().empty());
}

// A user command such as 300 is not executed itself. It goes to the event handler with its own
// number, and what the field then executes is ccAfterUserCommand.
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
    // A numeric field cannot be selected in part: asking for 2 to 4 gives start 0 and length 255,
    // whatever the text length. Code that uses the selection length must therefore allow for more
    // than the text holds.
    field->Model().SetFieldClass(fcNumeric);
    field->SetSelection(2, 4);
    EXPECT_EQ(field->SelectionStart(), 0);
    EXPECT_EQ(field->SelectionLength(), 255);
}

TEST_F(EntryFieldTest, CopyPutsRawControlCharactersAndOnlyTheText)
{
    // Character 2 is a control character. It must come through the selected text and the clipboard
    // as it is, not as the letter that caret notation shows for it.
    field->Model().SetEditText(std::u16string(u"a") + char16_t(2) + u"c");
    field->SetSelection(0, 3);
    field->CopyToClipboard();
    EXPECT_EQ(field->SelectedDisplayText(), std::u16string(u"a") + char16_t(2) + u"c");
    // The literal is split because a hex escape takes as many hex digits as follow, and "\x02c"
    // would be read as one character.
    EXPECT_EQ(ui::Clipboard().AsText(), std::string("a\x02" "c"));

    field->Model().SetEditText(u"12.50");
    field->Model().SetFieldClass(fcNumeric);
    field->SelectAll();
    // The selection claims 255 characters where the text has five. This is asserted first, so that
    // the copy below really has to cut the range down to the text.
    ASSERT_EQ(field->SelectionLength(), 255);
    field->CopyToClipboard();
    EXPECT_EQ(ui::Clipboard().AsText(), "12.50");
}

TEST_F(EntryFieldTest, BoundsAndInitialValue)
{
    field->Model().SetDataType(fsubByte);
    // The K letters make the picture hexadecimal, so "FF" is read as 255, the largest value a Byte
    // holds.
    field->Model().SetPicture(u"KK");
    field->Model().SetMaxLength(2);
    field->SetRangeHiText(u"FF");
    EXPECT_EQ(field->RangeHi(), u"FF");
    field->Model().SetPicture(u"999");
    field->Model().SetMaxLength(3);
    // Under the decimal picture 300 is readable but too large for a Byte. The setter throws and
    // the low bound stays 0.
    EXPECT_THROW(field->SetRangeLoText(u"300"), EInvalidRangeValue);
    EXPECT_EQ(field->RangeLoBound().Long(), 0);

    field->Model().SetDataType(fsubLongInt);
    field->SetRangeLoText(u"-5");
    field->SetRangeHiText(u"5");
    // The range is -5 to 5, and the initial value is 0, not the low bound, since 0 lies inside the
    // range.
    field->SetInitialValue();
    EXPECT_EQ(field->EditString(), u"0");
}

// The error code decides where the message comes from. Code 0x8001 takes the text set on the
// controller, while 300 gets the library's text even though a controller text is set.
TEST_F(EntryFieldTest, ErrorReportsUseTheLibraryTextOrTheControllers)
{
    std::vector<std::pair<int, std::string>> reports;
    field->OnError = [&](ui::TComponent*, int code, const std::string& msg) { reports.emplace_back(code, msg); };
    controller->SetErrorText("Needs an odd number");
    for (int code : {0x8001, 300}) {
        field->checkResult = code;
        EXPECT_EQ(field->ValidateContents(true), code);
        // ValidateContents returns the code at once but only posts the report. Running the queue
        // in each pass delivers the first report before the second error is raised.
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
    // Both checks ran before the queue did, so a second posted report would be counted here. The
    // controller's pending flag is still set after the report has been delivered.
    ui::Application().ProcessMessages();
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(controller->ErrorPending());
}

// The failed check posts a report for the field, and the field is deleted before the queue runs.
// The waiting request must be dropped, neither calling the handler nor reaching into freed memory.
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

// --- Values ---------------------------------------------------------------------

TEST_F(EntryFieldTest, IntegerValuesKeepTheirTypesWidth)
{
    // Values are stored in the width of the data type and wrap without an error. A Byte keeps 300
    // - 256 = 44, a ShortInt reads 200 as 200 - 256 = -56, and -1 in a Word comes back as 65535.
    const struct {
        std::uint8_t type;
        std::int32_t set, get;
    } cases[] = {
        {fsubLongInt, -70000, -70000}, {fsubWord, 65535, 65535}, {fsubWord, -1, 65535},
        {fsubInteger, -2, -2},         {fsubByte, 300, 44},      {fsubShortInt, 200, -56},
    };
    for (const auto& c : cases) {
        // Type and value are packed into one number, so that a failure names its row.
        SCOPED_TRACE(int(c.type) * 1000000 + c.set);
        field->Model().SetDataType(c.type);
        field->SetAsInteger(c.set);
        EXPECT_EQ(field->AsInteger(), c.get);
        EXPECT_EQ(field->AsFloat(), c.get);
    }
}

TEST_F(EntryFieldTest, FloatValuesAndCents)
{
    field->Model().SetDataType(fsubDouble);
    // The nearest double to 1.005 lies slightly below it, so the cents come out as 100 and not
    // 101.
    field->SetAsFloat(1.005);
    EXPECT_EQ(field->AsCents(), 100);
    field->SetAsCents(12345);
    EXPECT_DOUBLE_EQ(field->AsFloat(), 123.45);
    // The extended setter does not serve a Double field. It throws before storing anything, so the
    // earlier 123.45 remains.
    EXPECT_THROW(field->SetAsExtended(2.5), EInvalidDataType);
    EXPECT_DOUBLE_EQ(field->AsFloat(), 123.45);

    field->Model().SetDataType(fsubSingle);
    field->SetAsFloat(0.1);
    // The value went through single precision, so it equals 0.1f widened to double and not the
    // double 0.1.
    EXPECT_EQ(field->AsFloat(), static_cast<double>(0.1f));

    field->Model().SetDataType(fsubComp);
    // Comp holds whole numbers and the fraction is cut off toward zero: -7.9 becomes -7, where
    // rounding would give -8.
    field->SetAsExtended(-7.9);
    EXPECT_EQ(field->AsExtended(), -7);
    // A float beyond the 64-bit range is refused rather than wrapped.
    EXPECT_THROW(field->SetAsFloat(1e30), EEntryFieldError);
    EXPECT_EQ(field->AsExtended(), -7);
}

// An accessor used on a type it does not serve throws instead of converting. Even SetAsString,
// which takes many types, throws for type code 30.
TEST_F(EntryFieldTest, AccessorsServeOnlyTheirDataTypes)
{
    field->Model().SetDataType(fsubLongInt);
    EXPECT_THROW(field->AsBoolean(), EInvalidDataType);
    EXPECT_THROW(field->SetAsFloat(1), EInvalidDataType);
    EXPECT_THROW(field->AsCents(), EInvalidDataType);
    EXPECT_THROW(field->AsOvcDate(), EInvalidDataType);
    field->Model().SetDataType(fsubDate);
    EXPECT_THROW(field->AsInteger(), EInvalidDataType);
    field->Model().SetDataType(30);
    EXPECT_THROW(field->SetAsString(u"1"), EOvcException);
}

TEST_F(EntryFieldTest, GettersGiveTheirEmptyValueWhenTheCheckFails)
{
    field->Model().SetDataType(fsubLongInt);
    field->SetAsInteger(42);
    // From here the content check fails. The getters do not throw but return their type's empty
    // value, 0 for an integer and -1 for a date, and leave the code in LastError for the caller to
    // look at.
    field->checkResult = 256;
    EXPECT_EQ(field->AsInteger(), 0);
    EXPECT_EQ(field->LastError(), 256);
    field->Model().SetDataType(fsubDate);
    EXPECT_EQ(field->AsOvcDate(), -1);
    // Switching the type left the stored 42 alone, so once the check passes it is read as day
    // number 42. The successful read also resets LastError.
    field->checkResult = 0;
    EXPECT_EQ(field->AsOvcDate(), 42);
    EXPECT_EQ(field->LastError(), 0);
}

TEST_F(EntryFieldTest, DatesAndTimes)
{
    field->Model().SetDataType(fsubDate);
    // The 0.75 is a time of day, 18:00. A date field stores only the day number, so the fraction
    // is gone when the value is read back.
    field->SetAsDateTime(DayNumberToDateTime(150000) + 0.75);
    EXPECT_EQ(field->AsOvcDate(), 150000);
    EXPECT_EQ(field->AsDateTime(), DayNumberToDateTime(150000));
    field->SetAsDateTime(-1.5);  // 1899-12-29: the blank date
    EXPECT_EQ(field->AsOvcDate(), -1);
    // The blank date has no day number to convert and reads back as 0.
    EXPECT_EQ(field->AsDateTime(), 0);

    field->Model().SetDataType(fsubTime);
    field->SetAsDateTime(0.5 + 1.0 / 86400 / 2);  // noon and half a second
    // Noon is 12 * 3600 = 43200 seconds. The field counts whole seconds, and the extra half second
    // does not move it to the next one.
    EXPECT_EQ(field->AsOvcTime(), 43200);
}

TEST_F(EntryFieldTest, AsString)
{
    field->Model().SetMaxLength(20);
    field->SetAsString(u"  padded  ");
    EXPECT_EQ(field->AsString(), u"  padded  ");  // a String keeps its blanks

    field->Model().SetDataType(fsubLongInt);
    field->SetText(u"  17 ");
    EXPECT_EQ(field->AsString(), u"17");
    field->SetAsString(u" -3");
    EXPECT_EQ(field->AsInteger(), -3);
    // Text that is no number throws, and the value set before stays in the field.
    EXPECT_THROW(field->SetAsString(u"abc"), EEntryFieldError);
    EXPECT_EQ(field->AsInteger(), -3);

    field->Model().SetDataType(fsubWord);
    // Text is range checked against the type, unlike SetAsInteger, which wraps: 70000 is above the
    // Word limit of 65535 and is refused.
    EXPECT_THROW(field->SetAsString(u"70000"), EEntryFieldError);

    field->Model().SetDataType(fsubBoolean);
    // Lower case "yes" and "t" count as true. Other text, and no text at all, gives false without
    // an exception.
    for (const auto& [text, want] : {std::pair{u"yes", true}, {u"t", true}, {u"x", false}, {u"", false}}) {
        field->SetAsString(text);
        EXPECT_EQ(field->AsBoolean(), want) << ToUtf8(text);
    }
}

TEST_F(EntryFieldTest, VariantsGoThroughTheAccessorOfTheirKind)
{
    // The value comes back in the kind that belongs to the field, not the one that was set: a
    // 16-bit -4 returns as 32-bit, and the integer 7 in a Double field as 7.0. The rows share one
    // field, and the last depends on the one before: a String field ignores a 64-bit integer, so
    // "1.5" is still there.
    const struct {
        std::uint8_t type;
        TEntryVariant set, get;
        std::u16string text;
    } cases[] = {
        {fsubLongInt, std::int16_t{-4}, std::int32_t{-4}, u"-4"},
        {fsubDouble, std::int32_t{7}, 7.0, u"7"},
        {fsubDouble, 0.25, 0.25, u"0.25"},
        {fsubBoolean, true, true, u"T"},
        {fsubString, std::u16string(u"x"), std::u16string(u"x"), u"x"},
        {fsubString, 1.5, std::u16string(u"1.5"), u"1.5"},
        {fsubString, std::int64_t{9}, std::u16string(u"1.5"), u"1.5"},  // changes nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        field->Model().SetDataType(c.type);
        field->SetAsVariant(c.set);
        EXPECT_EQ(field->EditString(), c.text);
        EXPECT_EQ(field->AsVariant(), c.get);
    }
    // An integer field takes a float as text, which does not convert.
    field->Model().SetDataType(fsubLongInt);
    EXPECT_THROW(field->SetAsVariant(2.5), EEntryFieldError);
}

TEST_F(EntryFieldTest, SettingAValueIsNoUserChange)
{
    int changes = 0;
    field->OnChange = [&](ui::TComponent*) { ++changes; };
    // The flag is raised first so that the set has something to undo. Setting a value from the
    // program clears both Modified and EverModified and fires no OnChange.
    field->SetModified(true);
    field->Model().SetDataType(fsubLongInt);
    field->SetAsInteger(5);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(field->Modified());
    EXPECT_FALSE(field->EverModified());
    // The focused field shows the new value selected, caret at the end.
    EXPECT_EQ(field->SelectionLength(), 1);
    EXPECT_EQ(field->CurrentPos(), 1);
}

TEST_F(EntryFieldTest, StepsRemoveTheSelection)
{
    field->SetText(u"12");
    field->SelectAll();
    field->IncreaseValue(false, 2.5);
    field->DecreaseValue(true, 1);
    // A decrease reaches the field as a negative step, so both directions go through the same
    // stepping code and the log shows 2.5 and then -1.
    EXPECT_EQ(field->steps, (std::vector<double>{2.5, -1}));
    EXPECT_EQ(field->SelectionLength(), 0);
}

TEST_F(EntryFieldTest, RestoreAndClearContents)
{
    field->SetText(u"before");
    // Leaving and coming back makes the field save "before" as the text to restore. The later
    // SetText changes the current text but not the saved one.
    ASSERT_TRUE(other->SetFocus());
    ASSERT_TRUE(field->SetFocus());  // the text is saved on the way in
    field->SetText(u"after");
    field->SetModified(true);
    int changes = 0;
    field->OnChange = [&](ui::TComponent*) { ++changes; };
    // Restore brings back the saved text, selects all six characters and clears Modified. Unlike a
    // value set by the program it does fire OnChange, once.
    field->Restore();
    EXPECT_EQ(field->EditString(), u"before");
    EXPECT_EQ(field->SelectionLength(), 6);
    EXPECT_FALSE(field->Modified());
    EXPECT_EQ(changes, 1);

    field->SetOptions({TOvcEntryFieldOption::efoReadOnly});
    // Clearing from the program works in a read-only field too. The option must still be set
    // afterwards, and OnChange stays at the one call from Restore.
    field->ClearContents();
    EXPECT_EQ(field->EditString(), u"");
    EXPECT_TRUE(field->Options().contains(TOvcEntryFieldOption::efoReadOnly));
    EXPECT_EQ(changes, 1);
}

// --- Properties -----------------------------------------------------------------

TEST_F(EntryFieldTest, PropertiesRefuseValuesOutsideTheirRange)
{
    // A margin of 1 is too small to be taken and leaves 2, while 4 is accepted.
    field->SetTextMargin(1);
    EXPECT_EQ(field->TextMargin(), 2);
    field->SetTextMargin(4);
    EXPECT_EQ(field->TextMargin(), 4);

    field->SetOptions({TOvcEntryFieldOption::efoPasswordMode});
    field->SetPasswordChar(u'#');
    EXPECT_TRUE(field->Options().contains(TOvcEntryFieldOption::efoPasswordMode));
    // Zero means there is no character to hide the text behind, so password mode is switched off
    // along with it.
    field->SetPasswordChar(0);
    EXPECT_FALSE(field->Options().contains(TOvcEntryFieldOption::efoPasswordMode));

    // An epoch of 1500 is out of range and is not taken, so the field goes on using the
    // controller's.
    field->SetEpoch(1500);
    EXPECT_EQ(field->Epoch(), controller->Epoch());
    field->SetEpoch(1950);
    EXPECT_EQ(field->Epoch(), 1950);
    field->SetEpoch(controller->Epoch());  // follows the controller again
    controller->SetEpoch(1980);
    EXPECT_EQ(field->Epoch(), 1980);
    // A handler has the last word, over both the field's own epoch and the controller's.
    field->OnGetEpoch = [](ui::TComponent*, int& e) { e = 1777; };
    EXPECT_EQ(field->Epoch(), 1777);
}

TEST_F(EntryFieldTest, MaxLengthReadFromAStoredFormIsBroughtIntoRange)
{
    field->SetText(u"abcdefgh");
    field->SetMaxLength(5);
    EXPECT_EQ(field->EditString(), u"abcde");
    // Outside loading, 0 and 256 are ignored and the last good length of 5 stays.
    for (int bad : {0, 256}) field->SetMaxLength(bad);
    EXPECT_EQ(field->MaxLength(), 5);

    form->BeginLoading();
    field->SetMaxLength(300);
    EXPECT_EQ(field->MaxLength(), 300);  // kept as read until loading ends
    // The end of loading brings the raw 300 down to 255, the largest length allowed.
    form->EndLoading();
    EXPECT_EQ(field->MaxLength(), 255);
}

// --- Mouse ----------------------------------------------------------------------

TEST_F(EntryFieldTest, MouseCommandsCarryTheirPosition)
{
    // The other field is used because it does not have the focus yet, so the click has to enter it
    // as well as place the caret.
    other->SetText(u"some text");
    QWidget* w = other->Widget();
    ui::testing::MouseClick(w, Qt::LeftButton, QPoint(20, 10));
    ASSERT_TRUE(other->Focused());
    // Entered by the click: nothing selected or placed on the way in.
    EXPECT_EQ(other->SelectionLength(), 0);
    ASSERT_EQ(other->commands, std::vector<std::uint16_t>{ccMouse});
    EXPECT_EQ(other->messages[0].MousePos, (ui::TPoint{18, 8}));  // inside the 2-pixel frame

    other->commands.clear();
    ui::testing::SendMouse(w, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(30, 10));
    ui::testing::SendMouse(w, QEvent::MouseMove, Qt::LeftButton, QPoint(40, 10));
    ui::testing::SendMouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(40, 10));
    ui::testing::SendMouse(w, QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(40, 10));
    // Four events give three commands, since releasing the button executes none.
    EXPECT_EQ(other->commands, (std::vector<std::uint16_t>{ccMouse, ccMouseMove, ccDblClk}));
    EXPECT_EQ(other->messages.back().MousePos, (ui::TPoint{38, 8}));
}

TEST_F(EntryFieldTest, TheRightButtonOffersTheEditingMenu)
{
    std::vector<std::string> captions;
    std::vector<bool> enabled;
    ui::TPopupMenu* shown = nullptr;
    // The handler receives the menu in place of showing it. Captions and enabled states are copied
    // at once because the second right click shows them changed; the menu itself is used again
    // after the handler returns.
    const auto previous = ui::SetPopupHandler([&](ui::TPopupMenu& menu, ui::TPoint) {
        shown = &menu;
        captions.clear();
        enabled.clear();
        for (int i = 0; i < menu.Count(); ++i) {
            captions.push_back(menu.Items(i)->Caption());
            enabled.push_back(menu.Items(i)->Enabled());
        }
    });
    ui::Clipboard().Clear();
    field->SetText(u"abcdef");
    field->SetSelection(1, 3);
    ui::testing::MouseClick(field->Widget(), Qt::RightButton, QPoint(20, 10));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(captions, (std::vector<std::string>{"&Restore", "-", "Cu&t", "&Copy", "&Paste", "&Delete", "-",
                                                  "Select &All"}));
    // Restore is off because the text was set by the program and not modified, and Paste is off
    // because the clipboard is empty. The two separators count as enabled items.
    EXPECT_EQ(enabled, (std::vector<bool>{false, true, true, true, false, true, true, true}));
    // Separators take up an index too, so item 2 is Cut and item 7 is Select All.
    shown->Items(2)->Click();
    EXPECT_EQ(ui::Clipboard().AsText(), "bc");
    EXPECT_EQ(field->commands.back(), ccCut);

    // Read-only and nothing selected: only what reads is offered.
    field->SetOptions({TOvcEntryFieldOption::efoReadOnly});
    field->Deselect();
    ui::testing::MouseClick(field->Widget(), Qt::RightButton, QPoint(20, 10));
    // The clipboard now holds "bc" from the cut, yet Paste stays off because the field is
    // read-only. Copy is off for lack of a selection.
    EXPECT_EQ(enabled, (std::vector<bool>{false, true, false, false, false, false, true, true}));
    shown->Items(7)->Click();
    EXPECT_EQ(field->SelectionLength(), 6);
    // The handler refers to local variables of this test, so it must not stay installed after they
    // are gone.
    ui::SetPopupHandler(previous);
}

TEST_F(EntryFieldTest, TheProgramsOwnMenuTakesThePlaceOfTheEditingMenu)
{
    ui::TPopupMenu* shown = nullptr;
    const auto previous = ui::SetPopupHandler([&](ui::TPopupMenu& menu, ui::TPoint) { shown = &menu; });
    auto* own = ui::Construct<ui::TPopupMenu>(form.get());
    own->NewItem("Own");
    field->SetPopupMenu(own);
    ui::testing::MouseClick(field->Widget(), Qt::RightButton, QPoint(20, 10));
    EXPECT_EQ(shown, own);

    // A freed menu is let go of: the editing menu is back.
    ui::TComponent::Free(own);
    EXPECT_EQ(field->PopupMenu(), nullptr);
    // The pointer still holds the address of the freed menu. Without the reset, the next check
    // would pass even if no menu came up.
    shown = nullptr;
    ui::testing::MouseClick(field->Widget(), Qt::RightButton, QPoint(20, 10));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Count(), 8);
    ui::SetPopupHandler(previous);
}

}  // namespace
}  // namespace vxl
