/*
 * Splits the set-up in two: SetUp starts the application and builds the form, and a test places
 * its controls and calls Show when it needs them on screen.
 */
#pragma once
// A borderless test form shown and active, and placing controls on it.
#include <gtest/gtest.h>

#include "platform/ui/forms.h"
#include "tests/platform/ui_test_support.h"

namespace vxl::ui::testing {

template <class T>
T* PlaceOn(TCustomForm* form, const char* name, TRect bounds)
{
    auto* c = Construct<T>(form);
    c->SetName(name);
    c->SetParent(form);
    c->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    return c;
}

class StdControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        form = MakeOwned<TForm>(nullptr);
        form->SetName("frmTest");
        form->SetBorderStyle(TFormBorderStyle::bsNone);
        form->SetBounds(0, 0, 320, 240);
    }
    void TearDown() override { form.reset(); }
    // A failed ASSERT_TRUE leaves only this method; the test body goes on after it.
    void Show() { ASSERT_TRUE(ShowAndActivate(form.get())); }

    TOwned<TForm> form;
};

}  // namespace vxl::ui::testing
