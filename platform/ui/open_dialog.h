#pragma once
// The open and save dialogs, run through the dialog seam (dialogs.h).
//
// Filter lists pairs of a description and its patterns, all separated by
// '|': "Cameras (Camera*.csv)|Camera*.csv|All files|*.*"; the patterns of a
// pair are separated by ';'. FilterIndex chooses the pair shown first,
// counting from 1. Patterns match file names without regard to case, since
// the trees the program reads come from a case-insensitive file system.
//
// Execute asks in InitialDir (in the folder of FileName instead when that is
// a full path whose folder exists: FileDialogStart) and, when the user
// chooses, sets Files (one or, with ofAllowMultiSelect, several full paths)
// and FileName (the first); InitialDir itself stays as the program set it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/component.h"
#include "platform/ui/persistent_strings.h"

namespace vxl::ui {

enum class TOpenOption : std::uint8_t {
    ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, ofAllowMultiSelect,
    ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn,
    ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify,
    ofEnableSizing, ofDontAddToRecent, ofForceShowHidden
};
using TOpenOptions = TSet<TOpenOption>;

class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* owner);
    ~TOpenDialog() override;

    const std::string& Filter() const { return filter_; }
    void SetFilter(const std::string& value) { filter_ = value; }
    int FilterIndex() const { return filterIndex_; }
    void SetFilterIndex(int value) { filterIndex_ = value; }
    const std::string& InitialDir() const { return initialDir_; }
    void SetInitialDir(const std::string& value) { initialDir_ = value; }
    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& value) { fileName_ = value; }
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& value) { title_ = value; }
    TOpenOptions Options() const { return options_; }
    void SetOptions(TOpenOptions value) { options_ = value; }
    const TStrings& Files() const { return *files_; }

    // True when the user chose; false (Files and FileName unchanged) when
    // the dialog was cancelled.
    bool Execute();

protected:
    virtual bool IsSaveDialog() const { return false; }
    void PublishProperties(TPropList& list) const override;

private:
    std::string filter_;
    int filterIndex_ = 1;
    std::string initialDir_;
    std::string fileName_;
    std::string title_;
    TOpenOptions options_{TOpenOption::ofHideReadOnly, TOpenOption::ofEnableSizing};
    std::unique_ptr<TStrings> files_;
};

// The save dialog: one file. ofOverwritePrompt is passed on with the
// request; the real dialog asks before replacing a file in any case.
class TSaveDialog : public TOpenDialog {
public:
    using TOpenDialog::TOpenDialog;

protected:
    bool IsSaveDialog() const override { return true; }
};

struct TFilterPair {
    std::string Description;
    std::vector<std::string> Patterns;
};
// The pairs of a filter; a description without patterns gets none.
std::vector<TFilterPair> FilterPairs(std::string_view filter);
// The patterns of the filterIndex-th pair of filter (1-based; an index out
// of range gives the first pair).
std::vector<std::string> FilterPatterns(std::string_view filter, int filterIndex);
// Whether a file name matches one of the patterns, case ignored.
bool MatchesFilterPatterns(std::string_view fileName, const std::vector<std::string>& patterns);
// A pattern that Qt's case-sensitive wildcard matching reads without regard
// to case: each letter becomes a set of its two cases ("*_AST.ini" ->
// "*_[aA][sS][tT].[iI][nN][iI]").
std::string CaseFreePattern(std::string_view pattern);
// Where a file dialog opens. A proposed file given with its full path opens
// in its own folder with the file proposed, when that folder exists;
// otherwise the dialog opens in initialDir with the file's name proposed.
// No name gives initialDir alone.
std::string FileDialogStart(const std::string& initialDir, const std::string& fileName);

}  // namespace vxl::ui
