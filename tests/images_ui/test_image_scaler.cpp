// The image scaling window offscreen: what each mode enables, the sliders'
// levels, the numeric edits and their messages, Make Default with Cancel.
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "images/image_scaler_form.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/host_control.h"
#include "platform/ui/render.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

using ui::testing::TestApp;

// Drives the image scaling window over a small 16-bit image and checks the window's controls, the
// messages raised and the scaling data held by the image. Most tests use the window that the
// fixture builds and wires by hand, in the order constructor, CCDComp, SetEditValues, HoldSD. The
// Cancel and OK tests free that window and let the image open its own modally, with a callback
// queued beforehand to press the buttons. Message boxes are answered by a handler that records
// their text, so no test waits for a user. Layout and drawing are measured on a shown window.
struct ScalerFixture {
    ScalerFixture()
    {
        TestApp();
        // The image has 48 rows and 64 columns, so the loops below reach every pixel. Values run
        // from 1000 at row 0, column 0 to 1000 + 40 x 63 + 7 x 47 = 3849 in the last corner, a
        // plain ramp with no flat area.
        image->CreateEmptyFITS(48, 64, 16);
        for (int r = 0; r < 48; ++r)
            for (int c = 0; c < 64; ++c) image->SetImageBufferValue(r, c, 1000 + 40 * c + 7 * r);
        image->RecomputeScalingData();
        form = ui::Construct<TfrmImageScaler_XE10>(image.get());
        form->CCDComp = image.get();
        form->SetEditValues();
        form->HoldSD = image->ScalingData();
    }
    // The user lets go of a slider at pos; the queued call then runs.
    void Slide(ui::TScrollBar* bar, int pos)
    {
        // Both codes are sent, as in a real drag. The handler's work is queued and not done inside
        // Scroll, so without the processEvents call a test would read the old levels.
        bar->Scroll(ui::TScrollCode::scTrack, pos);
        bar->Scroll(ui::TScrollCode::scEndScroll, pos);
        QApplication::processEvents();
    }
    // Takes the 0-based index of the radio item. The scaling mode stored in the image is one
    // higher, so index 5 gives mode 6, smGammaLog.
    void Mode(int index) { form->rgScalingMode->SetItemIndex(index); }

    ui::TOwned<TCCDImage> image = ui::MakeOwned<TCCDImage>(nullptr, 0.0);
    TfrmImageScaler_XE10* form = nullptr;
    // Declared before the handler, so it is destroyed after it and the handler's push_back has a
    // live vector for as long as the handler exists.
    std::vector<std::string> messages;
    ui::TScopedMessageDlgHandler handler{[this](const ui::TMessageRequest& r) -> ui::TMessageReply {
        messages.push_back(r.Msg);
        // Answers with the box's default button, so the code that asked carries on at once.
        return ui::ModalResultOf(r.DefaultButton);
    }};
};

TEST(ImageScaler, ControlsFollowTheMode)
{
    struct Case {
        int index;
        bool sd, gamma, sliders;
        const char* black;
        const char* white;
    } cases[] = {
        {0, true, false, false, "Black", "White"},    {1, false, false, true, "Contrast", "Brightness"},
        {2, false, false, true, "Black", "White"},    {3, false, true, true, "Black", "White"},
        {4, false, false, true, "Black", "White"},    {5, false, true, true, "Black", "White"},
    };
    // One fixture serves all rows, so a row also proves that the state of the one before is
    // undone: gamma goes on at index 3, off at 4 and on again at 5.
    ScalerFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        f.Mode(c.index);
        // The braces copy the field, and the macro's reference then binds to that copy and not to
        // the member itself.
        EXPECT_EQ(TScalingMode{f.image->ScalingData().Mode}, static_cast<TScalingMode>(c.index + 1));
        EXPECT_EQ(f.form->gboxSD->Enabled(), c.sd);
        EXPECT_EQ(f.form->gboxGamma->Enabled(), c.gamma);
        EXPECT_EQ(f.form->meGamma->Enabled(), c.gamma);
        EXPECT_EQ(f.form->lblGamma->Enabled(), c.gamma);
        EXPECT_EQ(f.form->sbarBlackLevel->Enabled(), c.sliders);
        EXPECT_EQ(f.form->sbarWhiteLevel->Enabled(), c.sliders);
        // Tests whether a handler is attached at all. In mode 0 the slider is both disabled and
        // without a handler.
        EXPECT_EQ(static_cast<bool>(f.form->sbarBlackLevel->OnScroll), c.sliders);
        EXPECT_EQ(f.form->lblBlackCaption->Caption(), c.black);
        EXPECT_EQ(f.form->lblWhiteCaption->Caption(), c.white);
    }
    EXPECT_TRUE(f.messages.empty());
}

TEST(ImageScaler, SlidersSetTheLevelsOnceTheScrollEnds)
{
    ScalerFixture f;
    // Bright/Contrast on a 16-bit image: both sliders at 500.
    f.Mode(1);
    EXPECT_EQ(f.form->sbarBlackLevel->Position(), 500);
    EXPECT_EQ(f.form->sbarWhiteLevel->Position(), 500);
    // The position stays at 500, yet ending the scroll still runs the handler. ContrastK comes out
    // as 5.0 and BrightK as 0.5, while both labels read 50.
    f.Slide(f.form->sbarBlackLevel, 500);
    EXPECT_DOUBLE_EQ(double{f.image->ScalingData().ContrastK}, 5.0);
    EXPECT_DOUBLE_EQ(double{f.image->ScalingData().BrightK}, 0.5);
    EXPECT_EQ(f.form->lblBlackValue->Caption(), "50");
    EXPECT_EQ(f.form->lblWhiteValue->Caption(), "50");

    // Stretch: a drag changes nothing until it ends.
    f.Mode(2);
    // Tracking alone, with the event loop run afterwards, so that a call queued too early would
    // show up as the level 0.8 x 65535 = 52428 in the next check.
    f.form->sbarWhiteLevel->Scroll(ui::TScrollCode::scTrack, 800);
    QApplication::processEvents();
    EXPECT_NE(double{f.image->ScalingData().WhiteLevel}, 0.8 * 65535);
    f.form->sbarWhiteLevel->Scroll(ui::TScrollCode::scEndScroll, 800);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(double{f.image->ScalingData().WhiteLevel}, 0.8 * 65535);
    EXPECT_EQ(f.form->lblWhiteValue->Caption(), "52428");
    f.Slide(f.form->sbarBlackLevel, 250);
    EXPECT_DOUBLE_EQ(double{f.image->ScalingData().BlackLevel}, 0.25 * 65535);
    // The label rounds to a whole number while the image keeps the fraction, as the check on
    // BlackLevel just above shows.
    EXPECT_EQ(f.form->lblBlackValue->Caption(), "16384");  // 16383.75

    // The black slider dragged past the white one: back to 100 and 500.
    f.Slide(f.form->sbarBlackLevel, 900);
    // White stands at 800 here, so black at 900 would put the levels the wrong way round. Both
    // sliders are reset, not just the one dragged, and the image gets the levels of the reset
    // positions: 6553.5 and 32767.5.
    EXPECT_EQ(f.form->sbarBlackLevel->Position(), 100);
    EXPECT_EQ(f.form->sbarWhiteLevel->Position(), 500);
    EXPECT_DOUBLE_EQ(double{f.image->ScalingData().BlackLevel}, 0.1 * 65535);
    EXPECT_DOUBLE_EQ(double{f.image->ScalingData().WhiteLevel}, 0.5 * 65535);
}

TEST(ImageScaler, NumericEditsCheckTheirValues)
{
    struct Case {
        const char* name;
        // A pointer to member, not to an edit, because the window it applies to is built anew for
        // each row.
        ui::TMaskEdit* TfrmImageScaler_XE10::*edit;
        std::string typed;
        // An accepted value is rewritten in the edit's own format, two decimals for a sigma and
        // three for gamma. A refused one stays as typed. The text 0.001 appears twice on purpose:
        // too small for a sigma, but the lowest gamma allowed.
        std::string shown;
        std::string message;
    } cases[] = {
        {"sigma in range", &TfrmImageScaler_XE10::meSDNP, " 2.5", " 2.50", ""},
        {"sigma too large", &TfrmImageScaler_XE10::meSDCM, "20", "20", "Value out of range"},
        {"sigma too small", &TfrmImageScaler_XE10::meSDNM, "0.001", "0.001", "Value out of range"},
        {"comma decimal", &TfrmImageScaler_XE10::meSDCP, "2,5", "2,5", "Value is not a valid number"},
        {"gamma lower end", &TfrmImageScaler_XE10::meGamma, "0.001", " 0.001", ""},
        {"gamma too large", &TfrmImageScaler_XE10::meGamma, "15.5", "15.5", "Value out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScalerFixture f;
        ui::TMaskEdit* edit = f.form->*c.edit;
        edit->SetText(c.typed);
        // Called directly with the edit to check, so the test needs no focus change.
        f.form->FixValidate(edit);
        EXPECT_EQ(edit->Text(), c.shown);
        // Compares the whole list, so a second message for the same entry fails as well.
        EXPECT_EQ(f.messages, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    }
    // A bad value held when the levels are read: one message, image unchanged.
    ScalerFixture f;
    const TScalingData before = f.image->ScalingData();
    f.form->meSDNP->SetText("x");
    // Reading all the edits at once gives a general message, not the one FixValidate shows for a
    // single edit.
    f.form->GetEditValues();
    EXPECT_EQ(f.messages, std::vector<std::string>{"One of the numeric input controls has an invalid entry"});
    EXPECT_EQ(f.image->ScalingData(), before);
}

// What the user can type: the first sigma edit takes 5 characters, the
// other numeric edits any number (their values are checked on leaving).
TEST(ImageScaler, OnlyTheFirstSigmaEditLimitsTyping)
{
    const struct Case {
        ui::TMaskEdit* TfrmImageScaler_XE10::*edit;
        int mode;  // one that enables the edit
        std::string shown;
    } cases[] = {
        {&TfrmImageScaler_XE10::meSDNP, 0, "12.34"},
        {&TfrmImageScaler_XE10::meSDNM, 0, "12.34567"},
        {&TfrmImageScaler_XE10::meSDCP, 0, "12.34567"},
        {&TfrmImageScaler_XE10::meSDCM, 0, "12.34567"},
        {&TfrmImageScaler_XE10::meGamma, 3, "12.34567"},
    };
    for (const Case& c : cases) {
        ScalerFixture f;
        // A disabled edit would take no keys, hence the mode: index 0 for the sigma edits, index 3
        // for gamma.
        f.Mode(c.mode);
        ui::TMaskEdit* edit = f.form->*c.edit;
        SCOPED_TRACE(edit->Name());
        // The fixture has already filled the edit through SetEditValues, and that text would count
        // towards the limit and mix with the typed one.
        edit->SetText("");
        // Keys go one by one to the hosted widget because the limit concerns typing. Of the eight
        // characters, the limited edit keeps the first five, 12.34.
        for (QChar ch : QString("12.34567")) ui::testing::KeyClick(edit->HostedWidget(), ch.unicode(), QString(ch));
        EXPECT_EQ(edit->Text(), c.shown);
    }
}

TEST(ImageScaler, SpinsStepByTheirEditAndStayInRange)
{
    struct Case {
        ui::TMaskEdit* TfrmImageScaler_XE10::*edit;
        ui::TSpinButton* TfrmImageScaler_XE10::*spin;
        std::string start;
        bool up;
        // The step differs by edit: 0.001 for gamma, 0.5 for meSDNP, 0.01 for meSDCP and meSDCM. A
        // press that would leave the range changes nothing, as with 15.00 going up.
        std::string shown;
    } cases[] = {
        {&TfrmImageScaler_XE10::meGamma, &TfrmImageScaler_XE10::spnGamma, " 1.500", true, " 1.501"},
        {&TfrmImageScaler_XE10::meSDNM, &TfrmImageScaler_XE10::spnSDNM, " 0.40", false, " 0.40"},
        {&TfrmImageScaler_XE10::meSDNP, &TfrmImageScaler_XE10::spnSDNP, " 2.00", true, " 2.50"},
        {&TfrmImageScaler_XE10::meSDCP, &TfrmImageScaler_XE10::spnSDCP, " 0.50", false, " 0.49"},
        {&TfrmImageScaler_XE10::meSDCM, &TfrmImageScaler_XE10::spnSDCM, "14.99", true, "15.00"},
        {&TfrmImageScaler_XE10::meSDCM, &TfrmImageScaler_XE10::spnSDCM, "15.00", true, "15.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        ScalerFixture f;
        (f.form->*c.edit)->SetText(c.start);
        if (c.up)
            (f.form->*c.spin)->ClickUp();
        else
            (f.form->*c.spin)->ClickDown();
        EXPECT_EQ((f.form->*c.edit)->Text(), c.shown);
        // A press at the end of the range is silent, unlike a typed value that is too large.
        EXPECT_TRUE(f.messages.empty());
    }
}

TEST(ImageScaler, MakeDefaultThenCancelKeepsTheDefault)
{
    ScalerFixture f;
    // ShowImageScaler opens a window of its own, so the fixture's is freed first. f.form must not
    // be used after this.
    ui::TComponent::Free(f.form);
    TScalingData atDefault{};
    // Must be set up before ShowImageScaler, which does not return until the window closes. The
    // callback runs while the window is up.
    ui::testing::WhenModalShows([&](QWidget* modal) {
        auto* form = dynamic_cast<TfrmImageScaler_XE10*>(ui::FindControl(modal));
        ASSERT_NE(form, nullptr);
        form->rgScalingMode->SetItemIndex(2);
        form->sbarBlackLevel->SetPosition(200);
        form->sbarWhiteLevel->SetPosition(700);
        form->btnSetDefault->PerformClick();
        // Taken right after Make Default, with black at 200, that is 0.2 x 65535 = 13107.
        atDefault = f.image->ScalingData();
        form->sbarBlackLevel->SetPosition(300);
        form->btnPreview->PerformClick();
        // Proves that Preview really changed the image. Otherwise the final comparison would pass
        // even if Cancel restored nothing.
        EXPECT_NE(f.image->ScalingData(), atDefault);
        form->btnCancel->PerformClick();
    });
    EXPECT_EQ(f.image->ShowImageScaler(), 0);
    EXPECT_FALSE(f.image->ShowingScaler());
    // Cancel goes back to the data held at Make Default, not to that held when the window opened.
    EXPECT_EQ(f.image->ScalingData(), atDefault);
    EXPECT_DOUBLE_EQ(double{atDefault.BlackLevel}, 0.2 * 65535);
}

// OK keeps what the window shows, here the Gamma/Log scaling; the result
// says whether the scaling held when the window opened was inverted (1) or
// not (2), whatever the check box says at OK.
TEST(ImageScaler, OkKeepsTheGammaLogScaling)
{
    struct Case {
        bool invertedBefore, tickedInWindow;
        // The third row tells the two rules apart: ticking the box inverts the image, but the
        // result stays 2 because the scaling was not inverted at opening.
        std::int32_t result;
        bool inverted;
    } cases[] = {
        {true, false, 1, true},
        {false, false, 2, false},
        {false, true, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.invertedBefore << c.tickedInWindow);
        ScalerFixture f;
        ui::TComponent::Free(f.form);
        TScalingData before = f.image->ScalingData();
        before.Invert = c.invertedBefore;
        // Done before the window opens, so that it finds the inverted flag already in the image.
        f.image->SetScalingData(before);
        ui::testing::WhenModalShows([&](QWidget* modal) {
            auto* form = dynamic_cast<TfrmImageScaler_XE10*>(ui::FindControl(modal));
            ASSERT_NE(form, nullptr);
            form->rgScalingMode->SetItemIndex(5);
            form->meGamma->SetText(" 2.000");
            // Positions 0 and 1000 span the full 16-bit range, levels 0 and 65535, which the
            // worked values below rely on.
            form->sbarBlackLevel->SetPosition(0);
            form->sbarWhiteLevel->SetPosition(1000);
            if (c.tickedInWindow) form->ckbxInvert->SetChecked(true);
            form->bntOK->PerformClick();
        });
        EXPECT_EQ(f.image->ShowImageScaler(), c.result);
        EXPECT_FALSE(f.image->ShowingScaler());
        const TScalingData after = f.image->ScalingData();
        EXPECT_EQ(TScalingMode{after.Mode}, TScalingMode::smGammaLog);
        EXPECT_DOUBLE_EQ(double{after.Gamma}, 2.0);
        EXPECT_DOUBLE_EQ(double{after.BlackLevel}, 0.0);
        EXPECT_DOUBLE_EQ(double{after.WhiteLevel}, 65535.0);
        EXPECT_EQ(bool{after.Invert}, c.inverted);
        // 255 x (log 256 / log 65535) ^ (1/2) = 180.3 and
        // 255 x (log 4096 / log 65535) ^ (1/2) = 220.8.
        const auto level = [&](int v) { return c.inverted ? 255 - v : v; };
        // Results are rounded, so 220.8 becomes 221. With inversion 180 turns into 255 - 180 = 75.
        // Value 1 gives 0 because its logarithm is 0.
        EXPECT_EQ(f.image->ScaleData(256), level(180));
        EXPECT_EQ(f.image->ScaleData(4096), level(221));
        EXPECT_EQ(f.image->ScaleData(65535), level(255));
        EXPECT_EQ(f.image->ScaleData(1), level(0));
    }
}

// Each button shows its whole caption inside the part of its face where
// the style draws the text, and no two of the window's controls overlap.
TEST(ImageScaler, CaptionsFitAndNothingOverlaps)
{
    ScalerFixture f;
    f.form->Show();
    QApplication::processEvents();
    std::vector<ui::TControl*> controls;
    for (int i = 0; i < f.form->ControlCount(); ++i) controls.push_back(f.form->Controls(i));
    for (ui::TControl* c : controls) {
        SCOPED_TRACE(c->Name());
        const ui::TRect r = c->BoundsRect();
        EXPECT_GE(r.Left, 0);
        EXPECT_GE(r.Top, 0);
        EXPECT_LE(r.Right, f.form->ClientWidth());
        EXPECT_LE(r.Bottom, f.form->ClientHeight());
        for (ui::TControl* other : controls) {
            if (other == c) continue;
            const ui::TRect o = other->BoundsRect();
            // Two rectangles are apart when one ends at or before the start of the other on either
            // axis. Touching edges pass: a right edge of 100 beside a left edge of 100 is no
            // overlap.
            EXPECT_TRUE(r.Right <= o.Left || o.Right <= r.Left || r.Bottom <= o.Top || o.Bottom <= r.Top)
                << "overlaps " << other->Name();
        }
        auto* host = dynamic_cast<ui::THostControl*>(c);
        auto* button = host ? qobject_cast<QPushButton*>(host->HostedWidget()) : nullptr;
        if (!button) continue;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect face = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        // The ampersand marks the shortcut key and is not drawn, so it is taken out of a copy of
        // the caption before measuring.
        const int text = button->fontMetrics().horizontalAdvance(QString(button->text()).remove('&'));
        EXPECT_LE(text, face.width()) << button->text().toStdString();
    }

    // Items of a radio group that stand side by side keep apart as far as
    // the window's neighbouring controls do (its button rows, 4 px): the
    // drawn caption of one ends that far before the next one's circle.
    constexpr int kNeighbourGap = 4;
    for (ui::TRadioGroup* group : {f.form->rgStdDevMode, f.form->rgScalingMode}) {
        struct Item {
            QRect bounds;
            int captionRight, circleLeft;
            std::string caption;
        };
        std::vector<Item> items;
        // There is no count to go by: the loop ends at the first index for which the cast gives
        // null.
        for (int i = 0; auto* host = dynamic_cast<ui::THostControl*>(group->Buttons(i)); ++i) {
            auto* radio = qobject_cast<QRadioButton*>(host->HostedWidget());
            ASSERT_TRUE(radio) << group->Name();
            QStyleOptionButton option;
            option.initFrom(radio);
            option.text = radio->text();
            const QRect text = radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
            const QRect circle = radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
            const ui::TRect r = host->BoundsRect();
            items.push_back({QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top),
                             r.Left + text.left() + radio->fontMetrics().horizontalAdvance(radio->text()),
                             r.Left + circle.left(), radio->text().toStdString()});
        }
        // With fewer than two items the pair checks below would pass without comparing anything.
        ASSERT_GE(items.size(), 2u) << group->Name();
        for (const Item& a : items) {
            // Uses left + width because QRect::right() is one less than the true right edge.
            EXPECT_LE(a.captionRight, a.bounds.left() + a.bounds.width()) << a.caption << " is cut";
            for (const Item& b : items) {
                // Same top means same row. The strict comparison of the left edges skips the item
                // itself and takes each pair once, from left to right.
                if (b.bounds.top() == a.bounds.top() && b.bounds.left() > a.bounds.left()) {
                    EXPECT_GE(b.circleLeft - a.captionRight, kNeighbourGap) << a.caption << " and " << b.caption;
                }
            }
        }
    }
}

TEST(ImageScaler, DrawsItsControls)
{
    ScalerFixture f;
    f.Mode(3);
    f.form->Show();
    QApplication::processEvents();
    const QImage shot = ui::RenderControl(*f.form);
    EXPECT_EQ(shot.width(), 330);
    EXPECT_EQ(shot.height(), 311);
    // Kept in the build folder for a look.
    shot.save(QString::fromStdString(std::string(VXL_BINARY_DIR) + "/image_scaler.png"));
    // The group boxes' frames are drawn (a shadow line at the left edge).
    EXPECT_NE(ui::testing::PixelAt(shot, 6, 100), ui::testing::PixelAt(shot, 3, 100));
}

}  // namespace
}  // namespace vxl
