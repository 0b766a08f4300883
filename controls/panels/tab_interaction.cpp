// Tab interaction: making a tab current, mouse clicks, hot tracking and tab
// hints with their hover timer, keys and accelerators, scrolling a single
// row, closing the active tab and dragging a tab to a new place.
#include "controls/panels/tab_control.h"
#include "platform/ui/component_watch.h"
#include "platform/ui/hints.h"
#include "platform/ui/mouse.h"

namespace vxl {

using ui::TShiftStateItem;

// Checks range, visibility and enabled state before DoChanging is given the chance to refuse. The
// current index is not announced, since nothing would change. DoChanging may run foreign code, so
// SetTabIndex checks that the control still exists afterwards.
bool TRzCustomTabControl::CanChangeTo(int Index)
{
    bool allow = FTabDataList->Count() > 0 && Index >= 0 && Index < FTabDataList->Count() &&
                 FTabDataList->Items(Index).Visible && FTabDataList->Items(Index).Enabled;
    if (allow && Index != FTabIndex) DoChanging(Index, allow);
    return allow;
}

void TRzCustomTabControl::SetTabIndex(int Value)
{
    // In these cases the number is kept as it is, without a range check, layout or events; the
    // tabs it refers to may not be there yet.
    if (IsLoading() || TabIndexStoredOnly(Value)) {
        FTabIndex = Value;
        return;
    }
    const ui::TComponentWatch self(this);
    LayoutIfNeeded();
    const int count = FTabDataList->Count();
    // An index outside the list means no current tab. This path sends neither the changing nor the
    // change notification.
    if (Value < 0 || Value >= count) {
        FTabIndex = -1;
        RepaintTabs();
        UpdateButtonsAfterSelect();
        return;
    }
    const int old = FTabIndex;
    const int oldFirst = FFirstInView;
    // FChangingDone tells that the caller has already asked CanChangeTo, which keeps the same
    // change from being announced twice.
    const bool allowed = Value == old || FChangingDone || CanChangeTo(Value);
    if (!self.Alive()) return;
    if (allowed) {
        FTabIndex = Value;
        if (!FScrollerNeeded) {
            // Has an effect with several rows only; for a single row that fits, BringRowToFront
            // returns at once.
            BringRowToFront(Value);
        } else if (Value < FFirstInView) {
            // A tab before the view becomes its first tab. One beyond the end moves the view on
            // tab by tab until it fits, or until it is itself the first, which ends the loop for a
            // tab too long to fit.
            FFirstInView = Value;
        } else {
            while (FFirstInView < Value && !TabInView(Value)) ++FFirstInView;
        }
        // Rows may have changed places and the enlarged outline now belongs to another tab, so the
        // regions are built afresh.
        FTabRegionCache.Clear();
    }
    if (FFirstInView != oldFirst || FTabIndex != old) {
        RepaintTabs();
        if (FScroller) FScroller->Invalidate();
    }
    // The index and the scroll position are final before the notifications go out, so handlers see
    // the new state. A handler may destroy the control, hence the test after each call.
    if (FTabIndex != old) {
        Change();
        if (!self.Alive()) return;
        PageChange();
        if (!self.Alive()) return;
    }
    UpdateButtonsAfterSelect();
}

void TRzCustomTabControl::UpdateButtonsAfterSelect()
{
    if (FShowCloseButton && FCloseButton) FCloseButton->Invalidate();
    // The close button on the active tab has to move to another tab, so it is placed again; the
    // other two stay where they are and are just repainted.
    if (FShowCloseButtonOnActiveTab && FActiveTabCloseButton) PlaceButtons();
    if (FShowMenuButton && FMenuButton) FMenuButton->Invalidate();
}

// --- Mouse -----------------------------------------------------------------

void TRzCustomTabControl::MouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y)
{
    const ui::TComponentWatch self(this);
    ui::TCustomControl::MouseDown(Button, Shift, X, Y);
    if (!self.Alive() || !Enabled()) return;
    const int i = TabAtPos(X, Y);
    if (i >= 0 && FTabDataList->Items(i).Enabled) {
        // A click on the tab that is already current also moves the focus to the control. If the
        // focus is refused, the click ends here with no tab click reported.
        if (TabStop() && i == FTabIndex && !SetFocus(ui::TFocusReason::frMouse)) return;
        if (!self.Alive()) return;
        SetTabIndex(i);
        if (!self.Alive()) return;
        // The change may have been refused, so the click is reported only if the pressed tab is
        // now the current one.
        if (i == FTabIndex) DoTabClick();
        if (!self.Alive()) return;
    }
    // Remembers the pressed tab for MouseMove, which may begin a drag from it. A press beside the
    // tabs stores -1 and so rules out a drag.
    FRawDragTabIndex = i;
}

void TRzCustomTabControl::MouseMove(ui::TShiftState Shift, int X, int Y)
{
    // During a drag the control feeds its own DragOver from the captured mouse. A position outside
    // its bounds is sent as a leave, which removes the drop indicator.
    if (FDragging) {
        const bool inside = X >= 0 && Y >= 0 && X < Width() && Y < Height();
        bool accept = true;
        DragOver(this, X, Y, inside ? TDragState::dsDragMove : TDragState::dsDragLeave, accept);
        ui::TCustomControl::MouseMove(Shift, X, Y);
        return;
    }
    if (FHotTrack || FTabHints) {
        const int i = TabAtPos(X, Y);
        if (i < 0) {
            TRect band = TabAreaRect();
            const bool inArea = PointInOrderedRect(band, {X, Y});
            std::string saved;
            if (FTabHints) {
                if (FHotTrackIndex >= 0 || inArea) ui::CancelHint();
                if (inArea) {
                    // EndHotTracking sets the hint from FOriginalHint. Over the empty part of the
                    // band the field is cleared for that call and restored afterwards, so the
                    // control's own hint is not set there but is not lost either.
                    saved = FOriginalHint;
                    FOriginalHint.clear();
                }
            }
            EndHotTracking();
            if (inArea && FTabHints) FOriginalHint = saved;
        } else if (i != FHotTrackIndex) {
            FHotTrackIndex = i;
            if (FHotTrack) {
                FHotTracking = true;
                const TRect band = TabAreaRect();
                ui::InvalidateRect(this, &band, false);
            }
            if (FTabHints) {
                ui::CancelHint();
                // This changes the hint in the base class and leaves FOriginalHint alone, so
                // EndHotTracking can bring the control's own hint back.
                ui::TCustomControl::SetHint(FTabDataList->Items(i).Hint);
            }
            StartHoverTimer();
        }
    }
    const ui::TComponentWatch self(this);
    ui::TCustomControl::MouseMove(Shift, X, Y);
    if (!self.Alive()) return;
    // There is no minimum distance: the first move with the left button down after a press on an
    // enabled tab can begin the drag. The range test comes before Items because the list may have
    // shrunk since the press, and CanDragTab comes late because the control is checked for
    // existence right after it.
    if (FAllowTabDragging && Shift.contains(TShiftStateItem::ssLeft) && FRawDragTabIndex >= 0 &&
        FRawDragTabIndex < FTabDataList->Count() && FTabDataList->Items(FRawDragTabIndex).Enabled &&
        CanDragTab(FRawDragTabIndex) && self.Alive())
        BeginDrag();
}

void TRzCustomTabControl::MouseUp(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y)
{
    if (FDragging) {
        // Releasing inside the control drops the tab; releasing outside cancels the drag.
        if (X >= 0 && Y >= 0 && X < Width() && Y < Height()) DragDrop(this, X, Y);
        else CancelDrag();
    }
    ui::TCustomControl::MouseUp(Button, Shift, X, Y);
}

// Only the hint is cancelled here. The hot tab is reset by the hover timer, whose next tick finds
// the pointer on no tab.
void TRzCustomTabControl::MouseLeave()
{
    ui::TCustomControl::MouseLeave();
    if (FTabHints) ui::CancelHint();
}

TPoint TRzCustomTabControl::CursorPosInClient() const
{
    return ScreenToClient(ui::GetCursorPos());
}

void TRzCustomTabControl::StartHoverTimer()
{
    // The timer is made on first use and stays disabled until its interval and handler are set. A
    // running timer is left alone, so moving from tab to tab does not restart its interval.
    if (!FHoverTimer) {
        FHoverTimer = new ui::TTimer(this);
        FHoverTimer->SetEnabled(false);
        FHoverTimer->SetInterval(60);
        FHoverTimer->OnTimer = [this](ui::TComponent*) { HoverTimerTick(); };
    }
    if (!FHoverTimer->Enabled()) FHoverTimer->SetEnabled(true);
}

void TRzCustomTabControl::StopHoverTimer()
{
    if (FHoverTimer) FHoverTimer->SetEnabled(false);
}

// Stops the timer, forgets the hot tab and puts the control's own hint back. MouseMove calls this
// when the pointer is beside the tabs, and the timer does so when no further mouse message
// arrives.
void TRzCustomTabControl::EndHotTracking()
{
    StopHoverTimer();
    // Only a tab that stops being hot changes the band's look; a move over
    // the empty part of the band with no tab hot repaints nothing.
    if (FHotTrackIndex >= 0) {
        FHotTrackIndex = -1;
        const TRect band = TabAreaRect();
        ui::InvalidateRect(this, &band, false);
    }
    ui::TCustomControl::SetHint(FOriginalHint);
}

void TRzCustomTabControl::HoverTimerTick()
{
    if (!FHoverTimer || !FHoverTimer->Enabled()) return;
    try {
        const TPoint p = CursorPosInClient();
        if (TabAtPos(p.X, p.Y) < 0) EndHotTracking();
    } catch (...) {
        // Stopping first keeps a lasting error from being raised again at each tick.
        StopHoverTimer();
        throw;
    }
}

// --- Keys ------------------------------------------------------------------

ui::TDialogCodes TRzCustomTabControl::DialogCodes() const
{
    // While a tab is dragged, Escape cancels the drag rather than the form.
    if (FDragging) return {ui::TDialogCode::dcWantArrows, ui::TDialogCode::dcWantAllKeys};
    return {ui::TDialogCode::dcWantArrows};
}

void TRzCustomTabControl::KeyDown(std::uint16_t& Key, ui::TShiftState Shift)
{
    const ui::TComponentWatch self(this);
    ui::TCustomControl::KeyDown(Key, Shift);
    if (!self.Alive()) return;
    // Escape cancels the drag and the key is zeroed, so that it has no further effect. The base
    // class runs first and may change Key or destroy the control.
    if (Key == ui::VK_ESCAPE && FDragging) {
        CancelDrag();
        Key = 0;
        return;
    }
    if (FTabDataList->Count() == 0) return;
    StepSelection(Key);
}

void TRzCustomTabControl::StepSelection(std::uint16_t Key)
{
    const int count = FTabDataList->Count();
    const bool reverse = FTabSequence == TRzTabSequence::tsReverse;
    const bool onLeft = FTabOrientation == TRzTabOrientation::toLeft;
    int result = FTabIndex;
    if (Key == ui::VK_HOME || Key == ui::VK_END) {
        // Home leads to the top or left end of the row on screen, whichever end of the list lies
        // there. Left tabs in the standard sequence start at the bottom, so Home searches from the
        // last tab; top tabs search from the first.
        const bool fromLast = (onLeft != reverse) == (Key == ui::VK_HOME);
        // The search stops on reaching the current tab, so Home and End never go past it to the
        // other side.
        for (int i = fromLast ? count - 1 : 0; i >= 0 && i < count && i != FTabIndex; i += fromLast ? -1 : 1) {
            if (CanChangeTo(i)) {
                result = i;
                break;
            }
        }
    } else if (Key == ui::VK_LEFT || Key == ui::VK_RIGHT || Key == ui::VK_UP || Key == ui::VK_DOWN) {
        // Forward keys: Right and Down, or Left and Up on left tabs; the
        // other way round with the reverse sequence.
        const bool leftUp = Key == ui::VK_LEFT || Key == ui::VK_UP;
        const bool forward = leftUp == (onLeft != reverse);
        int i = FTabIndex;
        // The step wraps at both ends and passes over tabs that CanChangeTo refuses. With no
        // current tab the index is -1, which i can never meet again, so the count of visits is
        // what ends the loop.
        for (int visited = 0; visited < count; ++visited) {
            i = forward ? (i + 1) % count : (i <= 0 ? count - 1 : i - 1);
            if (i == FTabIndex) break;
            if (CanChangeTo(i)) {
                result = i;
                break;
            }
        }
    } else {
        return;
    }
    if (result == FTabIndex) return;
    const ui::TComponentWatch self(this);
    // The loops above have already asked CanChangeTo for this tab, and the flag stops SetTabIndex
    // from asking again. It is reset only if the control survived the change.
    FChangingDone = true;
    SetTabIndex(result);
    if (!self.Alive()) return;
    FChangingDone = false;
    DoTabClick();
}

bool TRzCustomTabControl::DialogChar(char16_t Ch, ui::TShiftState Shift)
{
    if (CanFocus()) {
        // The first enabled, visible tab with a matching accelerator takes the character. It
        // counts as handled even if the focus is refused, so later tabs with the same letter are
        // not tried.
        for (int i = 0; i < FTabDataList->Count(); ++i) {
            const TRzTabData& t = FTabDataList->Items(i);
            if (!t.Enabled || !t.Visible || !ui::IsAccel(Ch, t.Caption)) continue;
            const ui::TComponentWatch self(this);
            if (SetFocus(ui::TFocusReason::frAccelerator) && self.Alive()) {
                SetTabIndex(i);
                if (self.Alive() && i == FTabIndex) DoTabClick();
            }
            return true;
        }
    }
    return ui::TCustomControl::DialogChar(Ch, Shift);
}

// --- Scrolling and closing -------------------------------------------------

void TRzCustomTabControl::ScrollerUpRightClick(ui::TComponent*)
{
    // Up or right means forward wherever the row runs up or to the right, which includes standard
    // left tabs. Right tabs run downward, so the sense is turned round for them.
    // ScrollerDownLeftClick is the exact opposite.
    const bool standard = FTabSequence == TRzTabSequence::tsStandard;
    ScrollTabs(FTabOrientation == TRzTabOrientation::toRight ? !standard : standard);
}

void TRzCustomTabControl::ScrollerDownLeftClick(ui::TComponent*)
{
    const bool standard = FTabSequence == TRzTabSequence::tsStandard;
    ScrollTabs(FTabOrientation == TRzTabOrientation::toRight ? standard : !standard);
}

void TRzCustomTabControl::CloseActiveTab()
{
    if (FTabIndex != -1 && CanCloseActiveTab()) DoCloseActiveTab();
}

// --- Dragging a tab --------------------------------------------------------

void TRzCustomTabControl::BeginDrag()
{
    FDragging = true;
    // No tab has index -1, so the first tab the pointer meets counts as a change and gets its
    // indicator.
    FLastMoveTabIndex = -1;
    // With the mouse captured, moves and the release outside the control still arrive here.
    ui::SetCaptureControl(this);
}

void TRzCustomTabControl::EndDrag()
{
    // The auto-scroll timer ends with every drag, dropped or cancelled.
    if (FScrollTimer) FScrollTimer->SetEnabled(false);
    // Drawing the indicator a second time over the same rectangle removes it. That is why the
    // rectangle last drawn is kept and the flag must match what is on the screen.
    if (FMoveTabIndicatorVisible) {
        DrawMoveTabIndicator(FLastDragOverRect);
        FMoveTabIndicatorVisible = false;
    }
    FLastMoveTabIndex = -1;
    if (FDragging && ui::GetCaptureControl() == this) ui::ReleaseCapture();
    FDragging = false;
}

void TRzCustomTabControl::CancelDrag()
{
    if (FDragging) EndDrag();
}

// Returns a mark 15 pixels long and 8 deep, centred on the edge of the target tab where the
// dragged tab would go in.
TRect TRzCustomTabControl::MoveIndicatorRect(int Index) const
{
    using enum TRzTabOrientation;
    using enum TRzTabStyle;
    const TRect t = TabClientRect(Index);
    const int half = FFixedDimension / 2;
    const bool standard = FTabSequence == TRzTabSequence::tsStandard;
    // True for the raw left edge of the target. A tab moved towards the start of the list goes in
    // before the target, and the reverse sequence puts that side at the other end.
    const bool startEdge = (Index < FTabIndex && standard) || (Index > FTabIndex && !standard);
    const auto s = FTabStyle;
    // These flags tell which raw end slopes: the right one for slanted, the left one for
    // backSlanted. The mark then moves inward by half the tab height to the middle of the slope.
    // With a height of 20 and a double slant, a left edge at 100 gives 92 to 107, moved to 102 to
    // 117.
    const bool slanted = s == tsSingleSlant || s == tsDoubleSlant;
    const bool backSlanted = s == tsDoubleSlant || s == tsBackSlant;
    const bool cornered = s == tsCutCorner || s == tsRoundCorners || s == tsSquareCorners;
    TRect r;
    switch (FTabOrientation) {
    case toTop:
    case toBottom:
        if (FTabOrientation == toTop) r.Top = t.Top - 2, r.Bottom = t.Top + 6;
        else r.Top = t.Bottom - 6, r.Bottom = t.Bottom + 2;
        if (startEdge) {
            r.Left = t.Left - 8, r.Right = t.Left + 7;
            if (backSlanted) r = ui::OffsetRect(r, half, 0);
        } else {
            r.Left = t.Right - 7, r.Right = t.Right + 8;
            if (slanted) r = ui::OffsetRect(r, -half, 0);
            if (cornered) r = ui::OffsetRect(r, 1, 0);
        }
        break;
    case toLeft:
        r.Left = t.Left - 2, r.Right = t.Left + 6;
        if (startEdge) {
            r.Top = t.Bottom - 7, r.Bottom = t.Bottom + 8;
            if (backSlanted) r = ui::OffsetRect(r, 0, -half);
            if (cornered) r = ui::OffsetRect(r, 0, 1);
        } else {
            r.Top = t.Top - 8, r.Bottom = t.Top + 7;
            if (slanted) r = ui::OffsetRect(r, 0, half);
        }
        break;
    case toRight:
        r.Left = t.Right - 5, r.Right = t.Right + 3;
        if (startEdge) {
            r.Top = t.Top - 8, r.Bottom = t.Top + 7;
            if (backSlanted) r = ui::OffsetRect(r, 0, half + 1);
        } else {
            r.Top = t.Bottom - 7, r.Bottom = t.Bottom + 8;
            if (slanted) r = ui::OffsetRect(r, 0, -half);
            if (cornered) r = ui::OffsetRect(r, 0, 1);
        }
        break;
    }
    return r;
}

void TRzCustomTabControl::DragOver(ui::TControl* Source, int X, int Y, TDragState State, bool& Accept)
{
    if (Source != this || !Accept) return;
    const int i = TabAtPos(X, Y);
    if (i == -1) {
        if (!FScrollTimer) {
            FScrollTimer = new ui::TTimer(this);
            FScrollTimer->SetEnabled(false);
            FScrollTimer->OnTimer = [this](ui::TComponent*) { ScrollTimerTick(); };
        }
        if (!FScrollTimer->Enabled()) {
            // The first scroll waits for FInitialDelay; ScrollTimerTick then changes to FDelay.
            // The timer keeps running if the pointer returns to a tab, where its ticks scroll
            // nothing.
            FScrollTimer->SetInterval(FInitialDelay);
            FScrollTimer->SetEnabled(true);
        }
    }
    Accept = i != -1 && i != FTabIndex;
    // The indicator is touched only when the tab below the pointer changes. The old mark is
    // removed before FLastDragOverRect is overwritten, as its place would otherwise be lost.
    if (i != FLastMoveTabIndex) {
        FLastMoveTabIndex = i;
        if (Accept) {
            if (FMoveTabIndicatorVisible) DrawMoveTabIndicator(FLastDragOverRect);
            FLastDragOverRect = MoveIndicatorRect(i);
            DrawMoveTabIndicator(FLastDragOverRect);
            FMoveTabIndicatorVisible = true;
        } else if (FMoveTabIndicatorVisible) {
            DrawMoveTabIndicator(FLastDragOverRect);
            FMoveTabIndicatorVisible = false;
        }
    }
    if (State == TDragState::dsDragLeave && FMoveTabIndicatorVisible) {
        DrawMoveTabIndicator(FLastDragOverRect);
        FMoveTabIndicatorVisible = false;
        // Forgetting the tab makes the indicator appear again if the pointer comes back to the
        // same one.
        FLastMoveTabIndex = -1;
    }
}

void TRzCustomTabControl::DragDrop(ui::TControl* Source, int X, int Y)
{
    if (!FAllowTabDragging || Source != this) return;
    // The drag ends first, which removes the indicator while the tabs it was drawn over are still
    // in place. What moves is the current tab, so a drop on that tab does nothing.
    EndDrag();
    const int i = TabAtPos(X, Y);
    if (i >= 0 && i != FTabIndex) MoveActiveTab(i);
}

void TRzCustomTabControl::ScrollTimerTick()
{
    FScrollTimer->SetInterval(FDelay);
    if (!FDragging) return;
    try {
        const TPoint p = CursorPosInClient();
        int d = 0;
        switch (FTabOrientation) {
        // Beyond the top means forward for left tabs, because their row runs upward, and backward
        // for right tabs. A pointer within the ends gives 0 and no scrolling; the reverse sequence
        // changes the sign.
        case TRzTabOrientation::toLeft: d = p.Y < 0 ? 1 : p.Y > Height() ? -1 : 0; break;
        case TRzTabOrientation::toRight: d = p.Y < 0 ? -1 : p.Y > Height() ? 1 : 0; break;
        default: d = p.X < 0 ? -1 : p.X > Width() ? 1 : 0; break;
        }
        if (FTabSequence == TRzTabSequence::tsReverse) d = -d;
        if (d != 0) ScrollTabs(d == 1);
    } catch (...) {
        FScrollTimer->SetEnabled(false);
        throw;
    }
}

}  // namespace vxl
