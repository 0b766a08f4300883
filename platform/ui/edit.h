#pragma once
// An edit on the host control: a single-line edit (a Qt line edit) or, when
// MultiLine says so, a multi-line one (a Qt plain-text editor without
// scroll bars), rebuilt by RecreateWnd when that changes.
//
// Text reads the lines joined with CR LF. Positions (SelStart, LineIndex,
// ...) count UTF-16 units, a line break being one position. What the
// program does through these members (SetText, SetSelText, the line
// operations) is a program change; what the user types, pastes or cuts is a
// user change. Every change of the text first goes to the control's hooks
// (control_hook.h, NotifyControlChange), which may swallow it, and then
// fires OnChange; during the notice UserChanging tells which kind it is.
//
// MaxLength limits what the user types or pastes (a change that would make
// the text longer is undone); text set by the program is kept whole.
// Modified becomes true with each user change and false when the program
// sets the text.
//
// With BorderStyle bsSingle a 2-pixel sunken edge surrounds the text
// (FrameWidth 2); the margins keep the text away from the left and right
// of the area inside it.
#include <cstdint>
#include <string>

#include "platform/ui/host_control.h"

class QLineEdit;
class QPlainTextEdit;

namespace vxl::ui {

class TCustomEdit : public THostControl {
public:
    explicit TCustomEdit(TComponent* owner);
    ~TCustomEdit() override;

    // The lines joined with CR LF.
    std::string Text() const override;
    // A program change; "\r\n", "\r" and "\n" all break lines of a
    // multi-line edit (a single-line edit keeps them as they are).
    void SetText(const std::string& value) override;
    int GetTextLen() const;
    // Empties the edit's own text, whatever a descendant makes of SetText.
    void Clear() { TCustomEdit::SetText({}); }

    int SelStart() const;
    // Puts the caret there (clamped to the text), selecting nothing.
    void SetSelStart(int value);
    int SelLength() const;
    // Selects value positions from SelStart.
    void SetSelLength(int value);
    // Selects from start to end (the caret at end); -1 as end means the end
    // of the text.
    void SetSel(int start, int end);
    void SelectAll();
    std::string SelText() const;
    // Replaces the selection (a program change); the caret follows it.
    void SetSelText(const std::string& value);

    int LeftMargin() const { return leftMargin_; }
    int RightMargin() const { return rightMargin_; }
    void SetMargins(int left, int right);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    // U+0000 shows the text; any other character stands for each one of
    // it. Only a single-line edit hides its text.
    char16_t PasswordChar() const { return passwordChar_; }
    void SetPasswordChar(char16_t value);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    bool Modified() const { return modified_; }
    void SetModified(bool value) { modified_ = value; }
    // 0: no limit.
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int value);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle value);
    bool AutoSelect() const { return autoSelect_; }
    void SetAutoSelect(bool value) { autoSelect_ = value; }

    // Lines: a single-line edit has one. LineCount counts the last line
    // even when it is empty (an empty edit has one line).
    int LineCount() const;
    // Line index, cut at 4096 characters; "" when there is no such line.
    std::string GetLine(int index) const;
    // The position of the line's first character; -1 when there is no such
    // line.
    int LineIndex(int index) const;
    // The length of the line that holds position pos.
    int LineLength(int pos) const;
    // Program changes through the selection: the text of line index
    // replaced, the line removed with its break, text inserted at pos.
    void ReplaceLine(int index, const std::string& value);
    void DeleteLine(int index);
    void InsertText(int pos, const std::string& value);

    // Inside a change notice: whether the user made the change.
    bool UserChanging() const { return userChanging_; }

    TNotifyEvent OnChange;

    static constexpr int MaxLineLength = 4096;

protected:
    // Whether the edit is to have several lines (asked when the widget is
    // made; RecreateWnd when the answer changes).
    virtual bool MultiLine() const { return false; }
    // Lines of a multi-line edit wrap at its width.
    virtual bool WrapLines() const { return false; }
    // The text changed (after the hooks): fires OnChange.
    virtual void Change();
    void Paint() override;
    void DoEnter(TFocusReason reason, TWinControl* other) override;
    QWidget* CreateHostedWidget() override;
    void HostedWidgetCreated(QWidget* widget) override;
    void HostedWidgetDestroying(QWidget* widget) override;
    void PublishProperties(TPropList& list) const override;

    QLineEdit* LineEdit() const;
    QPlainTextEdit* PlainEdit() const;

private:
    class TProgramChange;
    void WidgetTextChanged();
    void ApplyLook();
    std::u16string WidgetText() const;
    void StoreSelection(int start, int end);

    // The content while there is no widget.
    std::u16string text_;
    int selStart_ = 0;
    int selEnd_ = 0;
    int leftMargin_ = 0;
    int rightMargin_ = 0;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    char16_t passwordChar_ = 0;
    bool readOnly_ = false;
    bool modified_ = false;
    int maxLength_ = 0;
    TBorderStyle borderStyle_ = TBorderStyle::bsSingle;
    bool autoSelect_ = true;
    int programChanges_ = 0;
    bool userChanging_ = false;
    bool undoing_ = false;
    // The text before the latest change, and the selection then.
    std::u16string lastText_;
    int lastStart_ = 0;
    int lastEnd_ = 0;
};

}  // namespace vxl::ui
