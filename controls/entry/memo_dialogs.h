#pragma once
// Memo dialogs: a block of text in a modal window with a memo.
//
// TOvcMemoDialog shows and edits a list of lines; TOvcDbMemoDialog shows and
// edits one field of a dataset's current record. Each Execute builds its
// window, runs it modally and frees it (also on an exception); True when the
// window was closed with OK. Cancelling a changed memo asks "Cancel and lose
// changes?" first (unless IgnoreModified).
#include <cstdint>
#include <memory>
#include <string>

#include "controls/entry/component_bases.h"
#include "platform/db/dataset.h"
#include "platform/ui/buttons.h"
#include "platform/ui/forms.h"
#include "platform/ui/memo.h"
#include "platform/ui/open_dialog.h"

namespace vxl {

enum class TOvcDialogPosition : std::uint8_t { mpCenter, mpCenterTop, mpCustom };
enum class TOvcDialogOption : std::uint8_t { doShowHelp, doSizeable };
using TOvcDialogOptions = ui::TSet<TOvcDialogOption>;

class TOvcDialogPlacement : public ui::TPersistent {
public:
    TOvcDialogPosition Position = TOvcDialogPosition::mpCenter;
    int Left = 10;
    int Top = 10;
    int Height = 250;
    int Width = 400;
protected:
    // Position, Top and Left (kept only with mpCustom), Height, Width.
    void PublishProperties(ui::TPropList& list) const override;
};

// The window of the memo dialogs: a memo above a bar of buttons.
class TOvcfrmMemoDlg : public ui::TForm {
public:
    // With a Save button (the memo dialog) or without (the field dialog).
    TOvcfrmMemoDlg(ui::TComponent* AOwner, bool WithSave);

    ui::TMemo* Memo = nullptr;
    ui::TButton* btnSave = nullptr;
    ui::TButton* btnHelp = nullptr;
    ui::TLabel* lblReadOnly = nullptr;
    ui::TButton* btnOK = nullptr;
    ui::TButton* btnCancel = nullptr;
    ui::TSaveDialog* sdlgMemo = nullptr;
    bool FIgnoreModified = false;

    // Saves the memo's lines to the file the save dialog returns.
    void btnSaveClick();
    // OK hidden, Cancel captioned "Close", the read-only label shown.
    void ShowReadOnly();
};

class TOvcBaseDialog : public TOvcComponent {
public:
    explicit TOvcBaseDialog(ui::TComponent* AOwner);

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value) { FCaption = Value; }
    ui::TFont& Font() { return FFont; }
    const ui::TFont& Font() const { return FFont; }
    TOvcDialogOptions Options() const { return FOptions; }
    void SetOptions(TOvcDialogOptions Value) { FOptions = Value; }
    TOvcDialogPlacement& Placement() { return FPlacement; }
    const TOvcDialogPlacement& Placement() const { return FPlacement; }

    virtual bool Execute() = 0;

    ui::TNotifyEvent OnHelpClick;

protected:
    // Caption, font, border, size and position of the window.
    void PrepareDialogForm(TOvcfrmMemoDlg& Form);
    void PublishProperties(ui::TPropList& list) const override;

    std::string FCaption;
    ui::TFont FFont;
    TOvcDialogOptions FOptions{TOvcDialogOption::doSizeable};
    TOvcDialogPlacement FPlacement;
};

class TOvcMemoDialog : public TOvcBaseDialog {
public:
    explicit TOvcMemoDialog(ui::TComponent* AOwner);

    ui::TStrings& Lines() { return FLines; }
    const ui::TStrings& Lines() const { return FLines; }
    ui::TFont& MemoFont() { return FMemoFont; }
    const ui::TFont& MemoFont() const { return FMemoFont; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value) { FWordWrap = Value; }

    std::string FileName;
    bool IgnoreModified = false;
    std::string SavePath;
    bool ShowSaveButton = true;

    bool Execute() override;

protected:
    void PublishProperties(ui::TPropList& list) const override;

private:
    ui::TStrings FLines;
    ui::TFont FMemoFont;
    bool FReadOnly = false;
    bool FWordWrap = true;
};

// The link of a dialog to one field of a data source's dataset.
class TFieldDataLink : public db::TDataLink {
public:
    db::TDataSource* DataSource() const { return Source(); }
    void SetDataSource(db::TDataSource* Value);
    const std::string& FieldName() const { return FFieldName; }
    void SetFieldName(const std::string& Value) { FFieldName = Value; }
    db::TDataSet* DataSet() const { return Source() ? Source()->DataSet() : nullptr; }
    void DataSetChanged() override {}

private:
    std::string FFieldName;
};

class TOvcDbMemoDialog : public TOvcBaseDialog {
public:
    explicit TOvcDbMemoDialog(ui::TComponent* AOwner);
    ~TOvcDbMemoDialog() override;

    db::TDataSource* DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(db::TDataSource* Value) { FDataLink.SetDataSource(Value); }
    const std::string& DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const std::string& Value) { FDataLink.SetFieldName(Value); }
    ui::TFont& MemoFont() { return FMemoFont; }
    const ui::TFont& MemoFont() const { return FMemoFont; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value) { FWordWrap = Value; }

    // With OK and a changed memo the field is written and the record posted;
    // a post that fails is reported, the edit cancelled, and False returned.
    bool Execute() override;

protected:
    void PublishProperties(ui::TPropList& list) const override;

private:
    TFieldDataLink FDataLink;
    ui::TFont FMemoFont;
    bool FReadOnly = false;
    bool FWordWrap = true;
};

}  // namespace vxl
