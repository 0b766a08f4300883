// The edit-mask and regular-expression validators at work in a flexible
// edit: typing that leaves the text invalid beeps, is reported with the
// validator's code and is undone, and nothing escapes to the event loop.
#include <gtest/gtest.h>

#include <QWidget>

#include <string>
#include <vector>

#include "controls/entry/flex_edit.h"
#include "platform/ui/forms.h"
#include "platform/ui/test_support.h"
#include "tests/platform/ui_keys_support.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

// Shows a form with one focused edit for each test and collects the codes that the edit reports.
// The form owns the edit, so the edit pointer is dead once TearDown has reset the form.
class ValidatorsInFlexEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object has to exist before a widget can be made.
        ui::testing::TestApp();
        form = ui::MakeOwned<ui::TForm>(nullptr);
        form->SetBorderStyle(ui::TFormBorderStyle::bsNone);
        form->SetBounds(0, 0, 300, 100);
        edit = ui::Construct<TO32FlexEdit>(form.get());
        edit->SetParent(form.get());
        edit->SetBounds(10, 10, 200, 22);
        edit->OnValidationError = [this](ui::TComponent*, std::uint16_t code, const std::string&) {
            codes.push_back(code);
        };
        // Typing needs an active window and a focused edit, so a failure here stops the test
        // before its body.
        ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
        ASSERT_TRUE(edit->SetFocus());
    }
    void TearDown() override { form.reset(); }

    void Type(const std::u16string& text)
    {
        for (char16_t ch : text) {
            // Qt numbers its letter keys by the capital letter, so the key code is upper-cased
            // while the text keeps the case typed. A character outside the basic plane would
            // arrive as two clicks.
            const QChar q(ch);
            ui::testing::KeyClick(edit->HostedWidget(), static_cast<int>(q.toUpper().unicode()), QString(q));
        }
    }

    ui::TOwned<ui::TForm> form;
    TO32FlexEdit* edit = nullptr;
    std::vector<std::uint16_t> codes;
};

TEST_F(ValidatorsInFlexEdit, InvalidTypingIsRefusedWithTheValidatorsCode)
{
    struct Case {
        const char* validator;
        const char* mask;
        std::u16string typed;
        const char* text;
        int beeps;
        std::vector<std::uint16_t> codes;
    };
    // In "12a3456" the letter is refused with code 3, then 3, 4 and 5 fill the mask and 6 is
    // refused with code 6, which leaves "12345" and two beeps. "No" passes a lower-case
    // expression, so matching ignores case.
    const Case cases[] = {
        {"TO32ParadoxValidator", "00000;1;_", u"12a3456", "12345", 2, {3, 6}},
        {"TO32ParadoxValidator", "!99/99/00;1;_", u"12-34-56", "12-34-56", 0, {}},
        {"TO32RegExValidator", "[0-7]+", u"01758", "0175", 1, {3}},
        {"TO32RegExValidator", "(y(es)?)|(no?)", u"Noy", "No", 1, {3}},
        // The expression does not compile, so the validator has none: every
        // text is refused with code 1, and no exception escapes.
        {"TO32RegExValidator", "(", u"ab", "", 2, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.validator) + " " + c.mask);
        ui::testing::CaughtExceptions caught;
        edit->Validation().SetValidatorType(c.validator);
        edit->Validation().SetMask(c.mask);
        edit->SetText("");
        // Cleared after the text is emptied, so a report caused by that step is not counted as
        // typing. The beep counter starts afterwards for the same reason.
        codes.clear();
        ui::testing::TBeepCounter beeps;
        Type(c.typed);
        EXPECT_EQ(edit->Text(), c.text);
        EXPECT_EQ(beeps.Count(), c.beeps);
        EXPECT_EQ(codes, c.codes);
        // The streamed front() is evaluated only when the check fails, that is, when the list has
        // an entry.
        EXPECT_TRUE(caught.messages.empty()) << caught.messages.front();
    }
}

TEST_F(ValidatorsInFlexEdit, OnlyAnEditTheUserCanChangeIsCheckedAsItChanges)
{
    const struct {
        const char* what;
        bool readOnly;
        bool enabled;
        bool checked;
    } cases[] = {
        {"editable", false, true, true},
        {"read-only", true, true, false},
        {"disabled", false, false, false},
    };
    edit->Validation().SetValidatorType("TO32OrMaskValidator");
    edit->Validation().SetMask("#####");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        edit->SetReadOnly(c.readOnly);
        edit->SetEnabled(c.enabled);
        // Starting from true means that a false value afterwards can only come from the SetText
        // below.
        edit->Validation().SetLastValid(true);
        codes.clear();
        edit->SetText("ab");
        EXPECT_EQ(!codes.empty(), c.checked);
        EXPECT_EQ(edit->Validation().LastValid(), !c.checked);
        // The edit is made editable again so that one row's state does not carry into the next.
        edit->SetReadOnly(false);
        edit->SetEnabled(true);
        edit->SetText("");
    }
}

}  // namespace
}  // namespace vxl
