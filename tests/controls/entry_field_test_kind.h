#pragma once
// A minimal field kind for the tests of the entry-field base: it records
// the commands it receives (a paste replaces the selection by the text it
// carries), fails its check with a settable code, records its steps, and
// moves values as plain text (integers in decimal, floats with 17
// significant digits, a String as it is).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controls/entry/controller.h"
#include "controls/entry/entry_field.h"
#include "controls/entry/wide_strings.h"
#include "platform/ui/forms.h"
#include "tests/platform/ui_test_support.h"

namespace vxl::testing {

class TTestField : public TOvcBaseEntryField {
public:
    using TOvcBaseEntryField::TOvcBaseEntryField;

    // Filled in step with messages: the same index in both describes one command.
    std::vector<std::uint16_t> commands;
    std::vector<TEntryCommandMsg> messages;
    int checkResult = 0;
    int checks = 0;
    // Holds only the delta of each step; the bool argument of StepValue is dropped.
    std::vector<double> steps;

    using TOvcBaseEntryField::FocusNextControl;
    using TOvcBaseEntryField::FocusPrevControl;
    using TOvcBaseEntryField::ReplacePicture;

    void PressKey(std::uint16_t key, ui::TShiftState shift = {}) { KeyDown(key, shift); }
    void SetText(const std::u16string& text) { Model().SetEditText(text); }
    void SetCaretIndex(int index)
    {
        // Stored without a range check, and before PositionCaret so that the call already finds
        // the new index.
        efHPos = index;
        PositionCaret(true);
    }

protected:
    void ApplyCommand(std::uint16_t Cmd, const TEntryCommandMsg& Msg) override
    {
        commands.push_back(Cmd);
        messages.push_back(Msg);
        // Other commands are only logged and leave the text as it is.
        if (Cmd == ccPaste) {
            std::u16string t = Model().EditText();
            // Both ends are cut to the text length, because substr throws when its start lies past
            // the end. With "abcd", a selection of 1 to 3 and a paste of "X" the result is "aXd";
            // equal ends make a plain insertion.
            const auto start = static_cast<std::size_t>(std::min<int>(efSelStart, static_cast<int>(t.size())));
            const auto end = static_cast<std::size_t>(std::min<int>(efSelEnd, static_cast<int>(t.size())));
            Model().SetEditText(t.substr(0, start) + Msg.Text + t.substr(end));
            // The old offsets belong to the replaced text, so they are cleared before the change
            // is announced.
            SetSelection(0, 0);
            SetModified(true);
            NotifyChange();
        }
    }
    int CheckContents() override
    {
        ++checks;
        return checkResult;
    }
    void StepValue(bool, double Delta) override { steps.push_back(Delta); }

    int MoveValue(void* Data, TMoveDirection Direction) override
    {
        auto* bytes = static_cast<unsigned char*>(Data);
        // Only the low six bits choose the layout, so 0x45 is handled as type 5.
        const std::uint8_t type = Model().DataType() & 0x3F;
        const std::string text = ToUtf8(Model().EditText());
        char buf[64];
        auto put = [&](const char* s) { Model().SetEditText(ToUtf16(s)); };
        if (Direction == TMoveDirection::mdGet) {
            switch (type) {
            case fsubString: {
                const std::u16string& t = Model().EditText();
                // The terminator is copied too, so Data needs room for it: "abc" takes 8 bytes.
                std::memcpy(bytes, t.c_str(), (t.size() + 1) * sizeof(char16_t));
                break;
            }
            case fsubBoolean:
            // Only the exact text "T" gives 1; "t" or an empty text gives 0.
            case fsubYesNo: bytes[0] = text == "T" ? 1 : 0; break;
            // Empty or non-numeric text reads as 0, and Copy then narrows to the field's width:
            // 70000 is stored as 4464.
            case fsubWord: Copy<std::uint16_t>(bytes, std::strtol(text.c_str(), nullptr, 10)); break;
            case fsubInteger: Copy<std::int16_t>(bytes, std::strtol(text.c_str(), nullptr, 10)); break;
            case fsubByte: Copy<std::uint8_t>(bytes, std::strtol(text.c_str(), nullptr, 10)); break;
            case fsubShortInt: Copy<std::int8_t>(bytes, std::strtol(text.c_str(), nullptr, 10)); break;
            case fsubSingle: Copy<float>(bytes, std::strtof(text.c_str(), nullptr)); break;
            case fsubComp: Copy<std::int64_t>(bytes, std::strtoll(text.c_str(), nullptr, 10)); break;
            // These four types all travel as an 8-byte double.
            case fsubReal:
            case fsubExtended:
            case fsubDouble:
            case fsubDateTime: Copy<double>(bytes, std::strtod(text.c_str(), nullptr)); break;
            default: Copy<std::int32_t>(bytes, std::strtol(text.c_str(), nullptr, 10)); break;
            }
        } else if (Direction == TMoveDirection::mdSet) {
            switch (type) {
            // No length is passed, so the caller's buffer must end in a null character.
            case fsubString: Model().SetEditText(reinterpret_cast<const char16_t*>(Data)); break;
            case fsubBoolean:
            case fsubYesNo: put(bytes[0] ? "T" : "F"); break;
            case fsubWord: put(std::to_string(Load<std::uint16_t>(bytes)).c_str()); break;
            case fsubInteger: put(std::to_string(Load<std::int16_t>(bytes)).c_str()); break;
            case fsubByte: put(std::to_string(Load<std::uint8_t>(bytes)).c_str()); break;
            case fsubShortInt: put(std::to_string(Load<std::int8_t>(bytes)).c_str()); break;
            case fsubComp: put(std::to_string(Load<std::int64_t>(bytes)).c_str()); break;
            case fsubSingle:
                // Nine significant digits are enough to restore a float exactly; 0.1f becomes
                // "0.100000001".
                std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(Load<float>(bytes)));
                put(buf);
                break;
            case fsubReal:
            case fsubExtended:
            case fsubDouble:
            case fsubDateTime:
                std::snprintf(buf, sizeof buf, "%.17g", Load<double>(bytes));
                put(buf);
                break;
            default: put(std::to_string(Load<std::int32_t>(bytes)).c_str()); break;
            }
        }
        // The base runs after the conversion and supplies the result; a direction other than get
        // or set reaches it directly.
        return TOvcBaseEntryField::MoveValue(Data, Direction);
    }

private:
    template <class T, class V>
    static void Copy(unsigned char* to, V v)
    {
        const T x = static_cast<T>(v);
        // Copying bytes avoids any demand on the alignment or declared type of the caller's
        // buffer.
        std::memcpy(to, &x, sizeof x);
    }
    template <class T>
    static T Load(const unsigned char* from)
    {
        T x{};
        std::memcpy(&x, from, sizeof x);
        return x;
    }
};

// A shown, active form with a controller and two test fields side by side;
// the first has the focus.
class EntryFieldFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::TestApp();
        form = ui::MakeOwned<ui::TForm>(nullptr);
        form->SetBorderStyle(ui::TFormBorderStyle::bsNone);
        form->SetBounds(0, 0, 300, 80);
        controller = ui::Construct<TOvcController>(form.get());
        field = MakeField(10);
        other = MakeField(150);
        // A fatal failure here or on the focus check keeps the test body from running.
        ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
        ASSERT_TRUE(field->Focused());
    }
    void TearDown() override { form.reset(); }

    TTestField* MakeField(int left)
    {
        auto* f = ui::Construct<TTestField>(form.get());
        f->SetParent(form.get());
        f->SetController(controller);
        f->SetBounds(left, 10, 130, 25);
        return f;
    }

    // The fixture's one owning handle; the raw pointers below are not deleted here and must not be
    // used after TearDown.
    ui::TOwned<ui::TForm> form;
    TOvcController* controller = nullptr;
    TTestField* field = nullptr;
    TTestField* other = nullptr;
};

}  // namespace vxl::testing
