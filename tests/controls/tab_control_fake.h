/*
 * The getters the tab buttons call through IRzTabControl return public fields, so a test sets the
 * fields first and then drives a button. Traffic the other way is kept: RepaintTabs bumps a
 * counter and SetTabIndex appends to a list. The fields are not tied to each other, so adding a
 * tab neither selects it nor brings it into view.
 */
#pragma once
// A stand-in tab control for tests of the tab buttons: it owns and parents
// the buttons, answers their questions from plain fields and records what
// they ask of it.
#include <set>
#include <string>
#include <vector>

#include "controls/panels/tab_support.h"
#include "platform/ui/controls.h"
#include "platform/ui/image_list.h"

namespace vxl::testing {

class FakeTabControl : public ui::TCustomControl, public IRzTabControl {
public:
    // colors gets the control while it is still being built: the base parts exist by then, but the
    // fields declared after colors do not.
    explicit FakeTabControl(ui::TComponent* owner) : ui::TCustomControl(owner), colors(this) {}

    void RepaintTabs() override { ++repaints; }
    TColor ButtonColor() const override { return buttonColor; }
    TColor ButtonColorDisabled() const override { return buttonColorDisabled; }
    TColor ButtonSymbolColor() const override { return buttonSymbolColor; }
    TColor ButtonSymbolColorDisabled() const override { return buttonSymbolColorDisabled; }
    bool UseGradients() const override { return useGradients; }
    TRzTabOrientation TabOrientation() const override { return orientation; }
    TRzTabSequence TabSequence() const override { return sequence; }
    bool SortTabMenu() const override { return sortTabMenu; }
    ui::TCustomImageList* Images() const override { return images; }
    const TRzTabColors& TabColors() const override { return colors; }
    const TRzTabDataList& TabData() const override { return tabs; }
    int TabIndex() const override { return tabIndex; }
    void SetTabIndex(int value) override
    {
        // Recorded without a comparison or range check, so calls with 2, 2, -1 leave {2, 2, -1}
        // here. A test that writes tabIndex directly leaves no entry.
        selections.push_back(value);
        tabIndex = value;
    }
    int FirstInView() const override { return firstInView; }
    bool TabInView(int index) const override { return inView.count(index) != 0; }

    // Adds a tab; returns its index.
    int AddTab(const std::string& caption, bool visible = true, bool enabled = true)
    {
        auto tab = std::make_unique<TRzTabData>();
        tab->Caption = caption;
        tab->Visible = visible;
        tab->Enabled = enabled;
        // The list takes the tab over; the local pointer is empty after the move.
        return tabs.Add(std::move(tab));
    }

    TColor buttonColor = ui::clBtnFace;
    TColor buttonColorDisabled = ui::clNone;
    TColor buttonSymbolColor = ui::clNone;
    TColor buttonSymbolColorDisabled = ui::clNone;
    bool useGradients = true;
    TRzTabOrientation orientation = TRzTabOrientation::toTop;
    TRzTabSequence sequence = TRzTabSequence::tsStandard;
    bool sortTabMenu = true;
    ui::TCustomImageList* images = nullptr;
    TRzTabColors colors;
    TRzTabDataList tabs;
    int tabIndex = -1;
    int firstInView = 0;
    std::set<int> inView;
    int repaints = 0;
    std::vector<int> selections;
};

}  // namespace vxl::testing
