/*
 * Builds the radio buttons from the item texts, checks one of them and places them in columns.
 * User input reaches a button first. Its click goes to ButtonClick, which asks OnChanging before
 * it stores the new index, and its arrow keys go to FocusNextItem, which moves the focus and so
 * the choice. A changed setting ends in ArrangeButtons, which computes the bounds and hands the
 * group's settings to the visible buttons. While the group is loading, values are only stored;
 * Loaded then makes the buttons. FUpdating marks the stretches where the group itself checks a
 * button, so that ButtonClick ignores the clicks this causes.
 */
#include "controls/panels/radio_group.h"

#include <algorithm>

#include "controls/panels/published.h"
#include "platform/rtl/text.h"
#include "platform/ui/application.h"
#include "platform/ui/component_watch.h"

namespace vxl {

using ui::TRect;

// --- TRzGroupButton ---------------------------------------------------------

TRzGroupButton::TRzGroupButton(ui::TComponent* AOwner, TRzCustomRadioGroup* Group)
    : TRzRadioButton(AOwner), FGroup(Group)
{
    // The position in FButtons is the item's index, so a new button has to be appended at the end.
    // The destructor takes it out again.
    Group->FButtons.push_back(this);
    SetAlignmentVertical(TAlignmentVertical::avCenter);
    SetAutoSize(true);
    SetWordWrap(false);
    SetEnabled(Group->Enabled());
    // The click does not change the index here. ButtonClick decides whether the choice stands and
    // puts the old one back if it does not.
    OnClick = [this](ui::TComponent*) { FGroup->ButtonClick(this); };
    SetParent(Group);
    // The item font comes from ArrangeButtons. With the parent font on, a change of the group's
    // own font would replace it.
    SetParentFont(false);
}

TRzGroupButton::~TRzGroupButton()
{
    // The button reaches into the group here, so it must be freed while the group's FButtons still
    // exists. The group's destructor sees to that by freeing its buttons in its own body, before
    // its members go.
    auto& list = FGroup->FButtons;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

ui::TDialogCodes TRzGroupButton::DialogCodes() const
{
    // Asks for the arrow keys to be delivered to KeyDown instead of being used up by the dialog's
    // own navigation between controls.
    return {ui::TDialogCode::dcWantArrows};
}

void TRzGroupButton::KeyDown(std::uint16_t& key, ui::TShiftState shift)
{
    switch (key) {
    case ui::VK_LEFT:
    case ui::VK_UP:
    case ui::VK_RIGHT:
    case ui::VK_DOWN:
        // Right and down go forward, left and up go backward. The key is cleared even when the
        // group is read-only, so an arrow does nothing further there.
        if (FGroup->CanModify()) FGroup->FocusNextItem(this, key == ui::VK_RIGHT || key == ui::VK_DOWN);
        key = 0;
        return;
    default: break;
    }
    // A key handler run by the base may destroy this button. The watch is asked before FGroup is
    // read, since that field would be gone with the button. A key the base has set to 0 is not
    // passed on to the group.
    const ui::TComponentWatch self(this);
    TRzRadioButton::KeyDown(key, shift);
    if (self.Alive() && key != 0) FGroup->KeyDown(key, shift);
}

void TRzGroupButton::KeyPress(char16_t& key)
{
    const ui::TComponentWatch self(this);
    TRzRadioButton::KeyPress(key);
    if (!self.Alive()) return;
    FGroup->KeyPress(key);
    // Space and backspace are swallowed in a read-only group, but only after the button's and the
    // group's handlers have seen them.
    if ((key == u'\b' || key == u' ') && !FGroup->CanModify()) key = 0;
}

void TRzGroupButton::MouseUp(ui::TMouseButton button, ui::TShiftState shift, int x, int y)
{
    // Releasing the mouse can run click handlers that lead back into this method. The nested call
    // returns at once, and the local Reset clears the flag on each way out, an exception included.
    if (FInClick) return;
    FInClick = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{FInClick};
    if (FGroup->CanModify()) {
        TRzRadioButton::MouseUp(button, shift, x, y);
    } else {
        // The press ends without a choice.
        FDragging = false;
        FShowDownVersion = false;
        FUsingMouse = false;
        UpdateDisplay();
    }
}

bool TRzGroupButton::DialogChar(char16_t ch, ui::TShiftState shift)
{
    // An accelerator that matches this caption selects the item only if the group can be modified;
    // otherwise the character is reported as not handled. Characters that do not match, or that
    // come while the button cannot take the focus, go to the base unchanged.
    if (ui::IsAccel(ch, Caption()) && CanFocus()) return FGroup->CanModify() && TRzRadioButton::DialogChar(ch, shift);
    return TRzRadioButton::DialogChar(ch, shift);
}

// --- TRzCustomRadioGroup ----------------------------------------------------

TRzCustomRadioGroup::TRzCustomRadioGroup(ui::TComponent* AOwner) : TRzCustomGroupBox(AOwner)
{
    // Name and size are set before OnChange is attached. In the other order ItemFontChange would
    // run and set FItemFontChanged, and the item font would no longer follow the group's font.
    FItemFont.SetName("Tahoma");
    FItemFont.SetSize(8);
    FItemFont.OnChange = [this] { ItemFontChange(); };
    FItems.OnChange = [this] { ItemsChange(); };
    // A change of the strip decides whether custom glyphs are used at all. SetUseCustomGlyphs also
    // reads the cell size again and rearranges the buttons.
    FCustomGlyphs.OnChange = [this] {
        SetUseCustomGlyphs(!FCustomGlyphs.Empty());
        Invalidate();
    };
    FCustomGlyphImagesChangeLink.OnChange = [this](ui::TComponent*) {
        // Only the list that is current now counts. A notice from another sender, or one that
        // comes after the list was cleared, is ignored.
        if (FCustomGlyphImagesChangeLink.Sender() != FCustomGlyphImages || !FCustomGlyphImages) return;
        SetUseCustomGlyphs(FCustomGlyphImages->Count() > 0);
    };
}

TRzCustomRadioGroup::~TRzCustomRadioGroup()
{
    // The handlers capture this group, so they are detached before anything is torn down.
    FItemFont.OnChange = nullptr;
    FItems.OnChange = nullptr;
    FCustomGlyphs.OnChange = nullptr;
    // The list is not owned and may outlive the group, so it must not keep a pointer to the change
    // link stored in here.
    if (FCustomGlyphImages) FCustomGlyphImages->UnRegisterChanges(&FCustomGlyphImagesChangeLink);
    SetButtonCount(0);
}

// Defines a setter that leaves an unchanged value alone and otherwise stores it and calls
// ArrangeButtons, which carries it to the buttons. It suits settings that need no limit and no
// further step; the others have setters written out below.
#define VXL_ITEM_SETTING(Type, Name, Field) \
    void TRzCustomRadioGroup::Set##Name(Type Value) \
    { \
        if (Value == Field) return; \
        Field = Value; \
        ArrangeButtons(); \
    }

VXL_ITEM_SETTING(bool, LightTextStyle, FLightTextStyle)
VXL_ITEM_SETTING(TColor, TextHighlightColor, FTextHighlightColor)
VXL_ITEM_SETTING(TColor, TextShadowColor, FTextShadowColor)
VXL_ITEM_SETTING(int, TextShadowDepth, FTextShadowDepth)
VXL_ITEM_SETTING(TColor, ItemHotTrackColor, FItemHotTrackColor)
VXL_ITEM_SETTING(TRzHotTrackColorType, ItemHotTrackColorType, FItemHotTrackColorType)
VXL_ITEM_SETTING(TColor, ItemHighlightColor, FItemHighlightColor)
VXL_ITEM_SETTING(TColor, ReadOnlyColor, FReadOnlyColor)
VXL_ITEM_SETTING(bool, ReadOnlyColorOnFocus, FReadOnlyColorOnFocus)
VXL_ITEM_SETTING(TColor, TransparentColor, FTransparentColor)
VXL_ITEM_SETTING(TColor, WinMaskColor, FWinMaskColor)

#undef VXL_ITEM_SETTING

void TRzCustomRadioGroup::SetCustomGlyphs(const ui::TBitmap& Value)
{
    // The strip's change event sets UseCustomGlyphs.
    FCustomGlyphs.Assign(Value);
    ArrangeButtons();
}

void TRzCustomRadioGroup::SetCustomGlyphImages(ui::TCustomImageList* Value)
{
    // The old list is let go completely, change link and free notification both, before the new
    // one is stored. The field must hold the new list before SetUseCustomGlyphs runs, because the
    // glyph size is read from it there.
    if (FCustomGlyphImages) {
        FCustomGlyphImages->UnRegisterChanges(&FCustomGlyphImagesChangeLink);
        RemoveFreeNotification(FCustomGlyphImages);
    }
    FCustomGlyphImages = Value;
    if (Value) {
        Value->RegisterChanges(&FCustomGlyphImagesChangeLink);
        FreeNotification(Value);
        SetUseCustomGlyphs(Value->Count() > 0);
    }
    ArrangeButtons();
}

void TRzCustomRadioGroup::SetUseCustomGlyphs(bool Value)
{
    // There is no early return for an equal value: a new strip or list can have another cell size
    // while the flag stays true. The image list wins over the strip when both are set. A strip of
    // 96 by 16 with FNumGlyphs at 6 gives cells 16 wide and 16 high.
    FUseCustomGlyphs = Value;
    if (Value && FCustomGlyphImages) {
        FGlyphWidth = FCustomGlyphImages->Width();
        FGlyphHeight = FCustomGlyphImages->Height();
    } else if (Value) {
        FGlyphWidth = FCustomGlyphs.Width() / FNumGlyphs;
        FGlyphHeight = FCustomGlyphs.Height();
    } else {
        FGlyphWidth = 13;
        FGlyphHeight = 13;
    }
    ArrangeButtons();
}

void TRzCustomRadioGroup::Notification(ui::TComponent* AComponent, ui::TOperation Operation)
{
    TRzCustomGroupBox::Notification(AComponent, Operation);
    if (Operation == ui::TOperation::opRemove && AComponent == FCustomGlyphImages) {
        // The list is going: its change link goes with it, unregistered.
        FCustomGlyphImages->UnRegisterChanges(&FCustomGlyphImagesChangeLink);
        FCustomGlyphImages = nullptr;
        // This goes through all buttons, hidden ones too. ArrangeButtons reaches only the visible
        // ones, and a hidden button would keep a pointer to the freed list.
        for (TRzGroupButton* b : FButtons)
            if (b->CustomGlyphImages() == AComponent) b->SetCustomGlyphImages(nullptr);
        ArrangeButtons();
    }
}

bool TRzCustomRadioGroup::ReadOldProperty(std::string_view Name, const ui::TPropValue& Value)
{
    // The panel's old properties ("FrameSides", "ThemeAware", "UseGradients")
    // are read as they are for every group box.
    if (!rtl::SameText(std::string(Name), "Flat")) return TRzCustomPanel::ReadOldProperty(Name, Value);
    // A value that does not hold an integer leaves ItemHotTrack as it is, yet the name still
    // counts as known and the result is true.
    if (const auto* flag = std::get_if<std::int64_t>(&Value)) SetItemHotTrack(*flag != 0);
    return true;
}

void TRzCustomRadioGroup::SetColumns(int Value)
{
    // ArrangeButtons divides by FColumns and keeps sixteen column widths, so the value must stay
    // within 1 to 16. A request for 0 gives 1, one for 20 gives 16.
    Value = std::clamp(Value, 1, 16);
    if (Value == FColumns) return;
    FColumns = Value;
    ArrangeButtons();
    Invalidate();
}

void TRzCustomRadioGroup::SetItemHeight(int Value)
{
    // Set before the comparison on purpose: assigning even the present height fixes it, and from
    // then on a change of the item font no longer alters it.
    FItemHeightChanged = true;
    if (Value == FItemHeight) return;
    FItemHeight = Value;
    ArrangeButtons();
}

void TRzCustomRadioGroup::SetReadOnly(bool Value)
{
    if (Value == FReadOnly) return;
    FReadOnly = Value;
    ArrangeButtons();
}

void TRzCustomRadioGroup::SetSpaceEvenly(bool Value)
{
    if (Value == FSpaceEvenly) return;
    FSpaceEvenly = Value;
    ArrangeButtons();
}

void TRzCustomRadioGroup::SetStartXPos(int Value)
{
    if (Value == FStartXPos) return;
    FStartXPos = Value;
    ArrangeButtons();
}

void TRzCustomRadioGroup::SetStartYPos(int Value)
{
    if (Value == FStartYPos) return;
    FStartYPos = Value;
    ArrangeButtons();
}

void TRzCustomRadioGroup::SetVerticalSpacing(int Value)
{
    if (Value == FVerticalSpacing) return;
    FVerticalSpacing = Value;
    ArrangeButtons();
}

void TRzCustomRadioGroup::SetItemFrameColor(TColor Value)
{
    if (Value == FItemFrameColor) return;
    FItemFrameColor = Value;
    ArrangeButtons();
}

void TRzCustomRadioGroup::SetItemHotTrack(bool Value)
{
    if (Value == FItemHotTrack) return;
    FItemHotTrack = Value;
    ArrangeButtons();
}

void TRzCustomRadioGroup::SetTextStyle(TTextStyle Value)
{
    if (Value == FTextStyle) return;
    FTextStyle = Value;
    ArrangeButtons();
}

void TRzCustomRadioGroup::SetTransparent(bool Value)
{
    // The base takes the value first, because ArrangeButtons reads it back through Transparent()
    // when it passes it to the buttons.
    TRzCustomGroupBox::SetTransparent(Value);
    ArrangeButtons();
}

void TRzCustomRadioGroup::SetGroupStyle(TRzGroupBoxStyle Value)
{
    // The base comes first here and in SetBannerHeight, since ArrangeButtons takes the top of the
    // items from the adjusted client rectangle.
    TRzCustomGroupBox::SetGroupStyle(Value);
    ArrangeButtons();
    Invalidate();
}

void TRzCustomRadioGroup::SetBannerHeight(int Value)
{
    TRzCustomGroupBox::SetBannerHeight(Value);
    ArrangeButtons();
    Invalidate();
}

void TRzCustomRadioGroup::SetItemIndex(int Value)
{
    // The buttons are made only in Loaded, so there is nothing yet to check or to limit the index
    // by. UpdateButtons checks the stored one later.
    if (IsLoading()) {
        FItemIndex = Value;
        return;
    }
    // The value -1 means no choice. With three buttons 7 becomes 2 and -5 becomes -1; with no
    // buttons each value becomes -1.
    Value = std::clamp(Value, -1, ButtonCount() - 1);
    if (Value == FItemIndex) return;
    if (FItemIndex >= 0) Buttons(FItemIndex)->SetChecked(false);
    // The index is stored between unchecking the old button and checking the new one, so code that
    // runs because of the check already reads the new ItemIndex.
    FItemIndex = Value;
    if (Value >= 0) Buttons(Value)->SetChecked(true);
}

bool TRzCustomRadioGroup::CanChange(int NewIndex)
{
    // The answer starts as yes, so a choice stands unless a handler of OnChanging sets it to
    // false.
    bool allow = true;
    ui::FireEvent(OnChanging, this, NewIndex, allow);
    return allow;
}

void TRzCustomRadioGroup::ButtonClick(TRzGroupButton* Button)
{
    // Clicks caused by the group's own checking end here. Without this the refusal below would ask
    // OnChanging again about the button it is restoring.
    if (FUpdating) return;
    const auto it = std::find(FButtons.begin(), FButtons.end(), Button);
    if (it == FButtons.end()) return;
    const int index = static_cast<int>(it - FButtons.begin());
    if (CanChange(index)) {
        // Stored before Changed and Click, so that their handlers see the new ItemIndex.
        FItemIndex = index;
        Changed();
        Click();
        return;
    }
    // The choice was refused and the former state has to come back. The flag stays set until the
    // function is left, whichever way that happens.
    FUpdating = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{FUpdating};
    if (FItemIndex >= 0 && FItemIndex < ButtonCount()) {
        TRzGroupButton* previous = Buttons(FItemIndex);
        // Giving the focus back normally checks the old button as well. If the focus cannot go
        // there the button is checked directly, and the next line covers a focus that moved
        // without checking it.
        if (!previous->SetFocus()) previous->SetChecked(true);
        if (!previous->Checked()) previous->SetChecked(true);
    } else {
        // Nothing was chosen before, so the refused button is simply unchecked and ItemIndex
        // remains as it was.
        Button->SetChecked(false);
    }
}

void TRzCustomRadioGroup::FocusNextItem(TRzGroupButton* From, bool Forward)
{
    // With fewer than two buttons there is nowhere to go.
    const int n = ButtonCount();
    if (n < 2) return;
    (void)From;
    // Without a choice (-1) forward starts at the first item, backward at
    // the last.
    const int start = FItemIndex;
    int i = start;
    // A disabled item cannot take the focus: it is passed over like a
    // hidden one, so the arrows never stop on it.
    for (int step = 0; step < n; ++step) {
        if (Forward)
            i = i + 1 >= n ? 0 : i + 1;
        else
            i = i <= 0 ? n - 1 : i - 1;
        // Back at the starting item, none of the others could be taken and the choice stays. With
        // three items and a start at 2, forward tries 0, then 1, then stops at 2. From -1 this
        // test is never met, and the loop ends after it has tried each item once.
        if (i == start) return;
        TRzGroupButton* b = Buttons(i);
        if (b->Visible() && b->Enabled()) {
            // The focus checks the button it reaches; one that has the
            // focus already (no item was chosen) is checked as the focus
            // would have done.
            if (b->Focused())
                b->SetChecked(true);
            else
                b->SetFocus(ui::TFocusReason::frTab);
            return;
        }
    }
}

// Adds or frees buttons at the end until the count fits. The constructor appends to FButtons and
// the destructor removes from it, which is what brings both loops to an end. Removing the first of
// three items therefore frees the third button, and UpdateButtons moves the captions up. Anything
// set on a single button, such as its enabled state, stays with the position and not with the
// text.
void TRzCustomRadioGroup::SetButtonCount(int Count)
{
    while (ButtonCount() < Count) new TRzGroupButton(this, this);
    while (ButtonCount() > Count) ui::TComponent::Free(FButtons.back());
}

void TRzCustomRadioGroup::UpdateButtons()
{
    SetButtonCount(FItems.Count());
    for (int i = 0; i < ButtonCount(); ++i) Buttons(i)->SetCaption(FItems[i]);
    if (FItemIndex >= 0) {
        // Checking here only shows an index that is already stored, so OnChanging must not be
        // asked and no Click may follow.
        FUpdating = true;
        Buttons(FItemIndex)->SetChecked(true);
        FUpdating = false;
    }
    ArrangeButtons();
    Invalidate();
}

void TRzCustomRadioGroup::ItemsChange()
{
    if (IsLoading()) return;
    // Keeps the index inside the shortened list before UpdateButtons uses it. With three items
    // left an index of 4 becomes 2; with none left it becomes -1.
    if (FItemIndex >= FItems.Count()) FItemIndex = FItems.Count() - 1;
    UpdateButtons();
}

void TRzCustomRadioGroup::ItemFontChange()
{
    // The item height follows the item font until it has been set on its own or scaled.
    if (!FItemHeightChanged) FItemHeight = GetFontHeight(FItemFont);
    FItemFontChanged = true;
    ArrangeButtons();
    Invalidate();
}

void TRzCustomRadioGroup::Loaded()
{
    // The base runs first, because ArrangeButtons does nothing as long as IsLoading holds.
    TRzCustomGroupBox::Loaded();
    UpdateButtons();
}

void TRzCustomRadioGroup::Resize()
{
    TRzCustomGroupBox::Resize();
    ArrangeButtons();
}

void TRzCustomRadioGroup::EnabledChanged()
{
    TRzCustomGroupBox::EnabledChanged();
    // Each button takes the group's state, so a state given to a single item by SetItemEnabled
    // lasts only until the group's own state changes.
    for (TRzGroupButton* b : FButtons) b->SetEnabled(Enabled());
}

void TRzCustomRadioGroup::FontChanged()
{
    TRzCustomGroupBox::FontChanged();
    if (!FItemFontChanged) {
        FItemFont.Assign(Font());
        // The assignment above runs ItemFontChange, which marks the item font as set on its own.
        // The mark is taken back so that the font goes on following the group's.
        FItemFontChanged = false;
    }
    Invalidate();
}

void TRzCustomRadioGroup::TextChanged()
{
    TRzCustomGroupBox::TextChanged();
    ArrangeButtons();
}

void TRzCustomRadioGroup::KeyPress(char16_t& key)
{
    if (FTabOnEnter && key == u'\r') {
        key = 0;
        // The move to the next control is posted, so it runs after this key has been dealt with.
        // The parent is looked up at that time, as it may have changed or gone.
        ui::PostCall(this, [this] {
            if (ui::TWinControl* p = Parent()) p->SelectNext(this, true, true);
        });
        return;
    }
    TRzCustomGroupBox::KeyPress(key);
}

bool TRzCustomRadioGroup::DialogChar(char16_t ch, ui::TShiftState shift)
{
    if (ui::IsAccel(ch, Caption()) && Enabled() && Visible()) {
        // The accelerator in the group's caption leads to the first control inside it. If none can
        // be found the base decides what happens to the character.
        if (ui::TWinControl* first = FindNextControl(nullptr, true, true)) {
            first->SetFocus(ui::TFocusReason::frAccelerator);
            return true;
        }
    }
    return TRzCustomGroupBox::DialogChar(ch, shift);
}

void TRzCustomRadioGroup::ArrangeButtons()
{
    if (FButtons.empty() || IsLoading()) return;
    // Hidden buttons take no place, so the visible ones close up without a gap. They get no
    // settings either until they are visible at a later call.
    std::vector<TRzGroupButton*> visible;
    for (TRzGroupButton* b : FButtons)
        if (b->Visible()) visible.push_back(b);
    const int n = static_cast<int>(visible.size());
    // Rounded up, so that the items fit into the columns: seven items in three columns give (7 +
    // 2) / 3 = 3 rows, and the columns hold 3, 3 and 1.
    const int rows = std::max((n + FColumns - 1) / FColumns, 1);
    const int bw = BorderWidth();
    // The equal column width for SpaceEvenly. A width of 200, a start of 8, no border and two
    // columns give (200 - 8 - 10) / 2 = 91.
    const int c = (Width() - FStartXPos - 2 * bw - 10) / FColumns;
    TRect r = ClientRect();
    AdjustClientRect(r);
    const int top = r.Top + FStartYPos;
    std::vector<int> widths(16, 0);
    if (!FSpaceEvenly) {
        // Measured on a separate canvas with the item font, since the buttons themselves receive
        // that font only at the end of this method.
        ui::TCanvas canvas;
        canvas.Font().Assign(FItemFont);
        for (int p = 0; p < n; ++p) {
            TRect m = r;
            // The accelerator mark is not drawn as a character, so it must not add to the width.
            const std::string text = StripAccelerators(rtl::Trim(visible[p]->Caption()));
            CanvasDrawText(canvas, text, m, ui::DT_CALCRECT | ui::DT_NOPREFIX | ui::DT_EXPANDTABS);
            // Custom glyphs count with their actual width, the standard glyph with its scaled one.
            // At a scale of 1 a text of 60 with the standard 13 needs 60 + 13 + 8 + 4 = 85, and
            // the widest item sets the width of its column.
            const int w = FUseCustomGlyphs ? m.Width() + FGlyphWidth + ScaleValue(8) + 4
                                           : m.Width() + ScaleValue(FGlyphWidth) + ScaleValue(8) + 4;
            int& col = widths[std::min(p / rows, 15)];
            col = std::max(col, w);
        }
    }
    for (int p = 0; p < n; ++p) {
        const int k = p / rows;
        const int row = p % rows;
        // With a top of 10, a height of 17 and a spacing of 3, the third row starts at 10 + 2 * 20
        // = 50.
        const int y = top + row * (FItemHeight + FVerticalSpacing);
        const bool rtl = UseRightToLeftAlignment();
        if (FSpaceEvenly) {
            // Right to left mirrors the columns. With a client width of 200, columns of 91, a
            // start of 8 and no border, the first two lie at 101 and 10 instead of 8 and 99.
            const int x = rtl ? ClientWidth() - (k * c + bw) - c - FStartXPos : k * c + bw + FStartXPos;
            visible[p]->SetBounds(x, y, c, FItemHeight);
        } else {
            int s = 0;
            // The column starts where the widths of the columns before it end. The 4 taken off the
            // button's width below leaves a gap between neighbours.
            for (int j = 0; j < k && j < 16; ++j) s += widths[j];
            const int wk = widths[std::min(k, 15)];
            const int x = rtl ? ClientWidth() - (s + bw) - wk + ScaleValue(8) - FStartXPos - 4 : s + bw + FStartXPos;
            visible[p]->SetBounds(x, y, wk - 4, FItemHeight);
        }
    }
    for (TRzGroupButton* b : visible) {
        b->Font().Assign(FItemFont);
        b->SetBiDiMode(BiDiMode());
        b->SetTextHighlightColor(FTextHighlightColor);
        b->SetTextShadowColor(FTextShadowColor);
        b->SetTextShadowDepth(FTextShadowDepth);
        b->SetLightTextStyle(FLightTextStyle);
        b->SetTextStyle(FTextStyle);
        b->SetTransparent(Transparent());
        b->SetWinMaskColor(FWinMaskColor);
        b->SetTransparentColor(FTransparentColor);
        if (!FCustomGlyphs.Empty()) b->SetCustomGlyphs(FCustomGlyphs);
        b->SetCustomGlyphImages(FCustomGlyphImages);
        // Set after the strip and the list, so that the group's flag has the last word over
        // whatever those two setters do.
        b->SetUseCustomGlyphs(FUseCustomGlyphs);
        b->SetFrameColor(FItemFrameColor);
        b->SetHotTrack(FItemHotTrack);
        b->SetHighlightColor(FItemHighlightColor);
        b->SetHotTrackColor(FItemHotTrackColor);
        b->SetHotTrackColorType(FItemHotTrackColorType);
        b->SetReadOnly(FReadOnly);
        b->SetReadOnlyColor(FReadOnlyColor);
        b->SetReadOnlyColorOnFocus(FReadOnlyColorOnFocus);
    }
}

void TRzCustomRadioGroup::ChangeScale(int M, int D)
{
    if (M == D || M <= 0 || D <= 0) return;
    // The height as it was: the group's font, scaled below, may hand the
    // item font a new height and the item height with it, which must not
    // be scaled a second time.
    const int itemHeight = FItemHeight;
    TRzCustomGroupBox::ChangeScale(M, D);
    // Computed from the height saved above, not from the field, which the base call may have
    // changed. From 96 to 120 a height of 17 becomes 21.
    FItemHeight = ui::MulDiv(itemHeight, M, D);
    // Marks the scaled height as fixed, so the font change on the next line cannot replace it.
    FItemHeightChanged = true;
    if (FItemFontChanged) FItemFont.SetHeight(ui::MulDiv(FItemFont.Height(), M, D));
    FVerticalSpacing = ui::MulDiv(FVerticalSpacing, M, D);
    FStartYPos = ui::MulDiv(FStartYPos, M, D);
    FStartXPos = ui::MulDiv(FStartXPos, M, D);
    ArrangeButtons();
}

void TRzCustomRadioGroup::BiDiModeChanged()
{
    TRzCustomGroupBox::BiDiModeChanged();
    ArrangeButtons();
}

void TRzCustomRadioGroup::CustomFramingChanged()
{
    // Without a controller that shows a frame, the colours stay as they are and the base is not
    // called either.
    if (!FrameController() || !FrameController()->FrameVisible()) return;
    TRzCustomGroupBox::CustomFramingChanged();
    SetItemFrameColor(FrameController()->FrameColor());
    // The group has no field for this colour and ArrangeButtons does not pass it on, so it goes
    // straight to the buttons, hidden ones included.
    for (TRzGroupButton* b : FButtons) b->SetDisabledColor(FrameController()->DisabledColor());
}

void TRzCustomRadioGroup::PublishProperties(ui::TPropList& list) const
{
    TRzCustomGroupBox::PublishProperties(list);
    using C = TRzCustomRadioGroup;
    using namespace published;
    list.push_back(Int<C>("Columns", &C::Columns, &C::SetColumns));
    // ItemFont and Items each have a const and a non-const getter. The cast picks the const one,
    // as the bare name would be ambiguous.
    list.push_back(ui::ObjectProperty<C, ui::TFont>(
        "ItemFont", static_cast<const ui::TFont& (C::*)() const>(&C::ItemFont)));
    list.push_back(Int<C>("ItemHeight", &C::ItemHeight, &C::SetItemHeight));
    list.push_back(ui::ObjectProperty<C, ui::TStrings>(
        "Items", static_cast<const ui::TStrings& (C::*)() const>(&C::Items)));
    list.push_back(Int<C>("ItemIndex", &C::ItemIndex, &C::SetItemIndex));
    list.push_back(Int<C, TColor>("ItemFrameColor", &C::ItemFrameColor, &C::SetItemFrameColor));
    list.push_back(Bool<C>("ItemHotTrack", &C::ItemHotTrack, &C::SetItemHotTrack));
    list.push_back(Bool<C>("ReadOnly", &C::ReadOnly, &C::SetReadOnly));
    list.push_back(Bool<C>("SpaceEvenly", &C::SpaceEvenly, &C::SetSpaceEvenly));
    list.push_back(Int<C>("StartXPos", &C::StartXPos, &C::SetStartXPos));
    list.push_back(Int<C>("StartYPos", &C::StartYPos, &C::SetStartYPos));
    list.push_back(Bool<C>("TabOnEnter", &C::TabOnEnter, &C::SetTabOnEnter));
    list.push_back(Enum<C>("TextStyle", &C::TextStyle, &C::SetTextStyle, TextStyleNames()));
    list.push_back(Int<C>("VerticalSpacing", &C::VerticalSpacing, &C::SetVerticalSpacing));
    list.push_back(Bool<C>("LightTextStyle", &C::LightTextStyle, &C::SetLightTextStyle));
    list.push_back(Int<C, TColor>("TextHighlightColor", &C::TextHighlightColor, &C::SetTextHighlightColor));
    list.push_back(Int<C, TColor>("TextShadowColor", &C::TextShadowColor, &C::SetTextShadowColor));
    list.push_back(Int<C>("TextShadowDepth", &C::TextShadowDepth, &C::SetTextShadowDepth));
    list.push_back(Int<C, TColor>("ItemHotTrackColor", &C::ItemHotTrackColor, &C::SetItemHotTrackColor));
    list.push_back(Enum<C>("ItemHotTrackColorType", &C::ItemHotTrackColorType, &C::SetItemHotTrackColorType,
                           HotTrackColorTypeNames()));
    list.push_back(Int<C, TColor>("ItemHighlightColor", &C::ItemHighlightColor, &C::SetItemHighlightColor));
    list.push_back(Int<C, TColor>("ReadOnlyColor", &C::ReadOnlyColor, &C::SetReadOnlyColor));
    list.push_back(Bool<C>("ReadOnlyColorOnFocus", &C::ReadOnlyColorOnFocus, &C::SetReadOnlyColorOnFocus));
    list.push_back(Int<C, TColor>("TransparentColor", &C::TransparentColor, &C::SetTransparentColor));
    list.push_back(Int<C, TColor>("WinMaskColor", &C::WinMaskColor, &C::SetWinMaskColor));
    list.push_back(Bool<C>("UseCustomGlyphs", &C::UseCustomGlyphs, &C::SetUseCustomGlyphs));
    list.push_back(ui::ComponentProperty<C, ui::TCustomImageList>("CustomGlyphImages", &C::CustomGlyphImages,
                                                                  &C::SetCustomGlyphImages));
}

}  // namespace vxl
