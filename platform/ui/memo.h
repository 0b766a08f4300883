#pragma once
// A memo: several lines of plain text on the host control.
//
// Lines holds the text; a change of Lines by the program replaces the
// memo's text and clears Modified, while the user's typing updates Lines and
// sets Modified. ReadOnly keeps the user from changing the text; WordWrap
// breaks long lines at the memo's width; ScrollBars chooses the bars shown.
// The left and right margins keep the text that many pixels from the
// memo's sides, whatever its width.
#include <cstdint>

#include "platform/ui/host_control.h"
#include "platform/ui/persistent_strings.h"

class QPlainTextEdit;

namespace vxl::ui {

enum class TScrollStyle : std::uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo : public THostControl {
public:
    explicit TMemo(TComponent* owner);
    ~TMemo() override;

    TStrings& Lines() { return lines_; }
    const TStrings& Lines() const { return lines_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle value);
    bool WantTabs() const { return wantTabs_; }
    void SetWantTabs(bool value) { wantTabs_ = value; }
    bool Modified() const { return modified_; }
    void SetModified(bool value) { modified_ = value; }

    // The hosted editor (made when needed).
    QPlainTextEdit* Editor();

    TNotifyEvent OnChange;

    // Text margins in pixels (negative values count as 0).
    int LeftMargin() const { return leftMargin_; }
    int RightMargin() const { return rightMargin_; }
    void SetMargins(int left, int right);

protected:
    QWidget* CreateHostedWidget() override;
    void HostedWidgetCreated(QWidget* widget) override;
    void HostedWidgetDestroying(QWidget* widget) override;
    TDialogCodes DialogCodes() const override;
    void Paint() override;
    void PublishProperties(TPropList& list) const override;

private:
    void ApplySettings();
    void LinesChanged();
    void EditorChanged();

    TStrings lines_;
    bool readOnly_ = false;
    bool wordWrap_ = true;
    TScrollStyle scrollBars_ = TScrollStyle::ssNone;
    bool wantTabs_ = false;
    bool modified_ = false;
    bool syncing_ = false;

    void ApplyMargins();
    int leftMargin_ = 0;
    int rightMargin_ = 0;
};

}  // namespace vxl::ui
