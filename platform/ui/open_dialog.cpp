/*
 * Asks the user for one or more files and works out what a filter text means. TOpenDialog::Execute
 * copies the dialog's fields into one request, hands it to AskUser and takes the paths of the
 * reply back only when the user agreed. TSaveDialog runs the same code and differs through
 * IsSaveDialog, which decides the kind of request and which options count. The free functions need
 * no dialog object: FilterPairs splits the filter text, FilterPatterns picks one pair out of that
 * result, and MatchesFilterPatterns tests a name against such a list.
 */
#include "platform/ui/open_dialog.h"

#include <cctype>

#include "platform/rtl/paths.h"
#include "platform/ui/bool_property.h"
#include "platform/ui/dialogs.h"

namespace vxl::ui {

namespace {

// Keeps empty pieces, so the result has one piece more than the text has separators: "a||b" gives
// "a", "" and "b". FilterPairs needs this to keep descriptions and patterns in step.
std::vector<std::string> Split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

std::string Trimmed(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

}  // namespace

std::vector<TFilterPair> FilterPairs(std::string_view filter)
{
    std::vector<TFilterPair> pairs;
    // Split turns an empty text into one empty piece, which would become a pair without
    // description or patterns.
    if (filter.empty()) return pairs;
    const std::vector<std::string> parts = Split(filter, '|');
    // Even pieces are descriptions, odd ones the patterns of the piece before. "Text|*.txt;
    // *.log|All" gives Text with *.txt and *.log, then All with no patterns, because i + 1 is past
    // the end.
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        TFilterPair pair;
        pair.Description = parts[i];
        if (i + 1 < parts.size())
            for (const std::string& p : Split(parts[i + 1], ';'))
                if (std::string t = Trimmed(p); !t.empty()) pair.Patterns.push_back(std::move(t));
        pairs.push_back(std::move(pair));
    }
    return pairs;
}

std::vector<std::string> FilterPatterns(std::string_view filter, int filterIndex)
{
    const std::vector<TFilterPair> pairs = FilterPairs(filter);
    if (pairs.empty()) return {};
    // With two pairs, 1 and 2 choose elements 0 and 1, while 0, -1 and 3 fall back to element 0.
    // Without the lower bound, 0 would pass and index before the first element.
    const bool inRange = filterIndex >= 1 && static_cast<std::size_t>(filterIndex) <= pairs.size();
    return pairs[inRange ? static_cast<std::size_t>(filterIndex - 1) : 0].Patterns;
}

bool MatchesFilterPatterns(std::string_view fileName, const std::vector<std::string>& patterns)
{
    for (const std::string& p : patterns)
        if (rtl::MatchesMask(fileName, p)) return true;
    return false;
}

std::string CaseFreePattern(std::string_view pattern)
{
    std::string out;
    for (char c : pattern) {
        // The character functions are defined for unsigned char values, so a negative char must be
        // converted first. The 0x80 test passes other bytes through unchanged, whatever the locale
        // counts as a letter.
        const auto u = static_cast<unsigned char>(c);
        if (std::isalpha(u) && u < 0x80) {
            out += '[';
            out += static_cast<char>(std::tolower(u));
            out += static_cast<char>(std::toupper(u));
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

std::string FileDialogStart(const std::string& initialDir, const std::string& fileName)
{
    // Must come first: front() on an empty string is undefined.
    if (fileName.empty()) return initialDir;
    if (fileName.front() != rtl::PathDelim) return rtl::JoinPath(initialDir, fileName);
    if (rtl::DirectoryExists(rtl::ExtractFileDir(fileName))) return fileName;
    // The folder is gone, so only the last part of the name is kept: "/old/a.csv" with initialDir
    // "/data" proposes a.csv in /data.
    return rtl::JoinPath(initialDir, rtl::ExtractFileName(fileName));
}

// --- TOpenDialog ------------------------------------------------------------

TOpenDialog::TOpenDialog(TComponent* owner) : TComponent(owner), files_(std::make_unique<TStrings>()) {}

TOpenDialog::~TOpenDialog() = default;

bool TOpenDialog::Execute()
{
    TMessageRequest r;
    r.Kind = IsSaveDialog() ? TDialogKind::dkSaveFile : TDialogKind::dkOpenFile;
    r.Title = title_;
    r.InitialDir = initialDir_;
    r.FileName = fileName_;
    r.Filter = filter_;
    r.FilterIndex = filterIndex_;
    // Each of these two options counts for one kind of dialog only; set on the other kind, it is
    // not passed on.
    r.MultiSelect = !IsSaveDialog() && options_.contains(TOpenOption::ofAllowMultiSelect);
    r.OverwritePrompt = IsSaveDialog() && options_.contains(TOpenOption::ofOverwritePrompt);
    const TMessageReply reply = AskUser(r);
    // An mrOk reply without paths counts as cancelled, which also keeps front() below valid.
    if (reply.Result != mrOk || reply.Paths.empty()) return false;
    // The bracket turns the Clear and the Adds into a single change of the list.
    files_->BeginUpdate();
    files_->Clear();
    for (const std::string& path : reply.Paths) files_->Add(path);
    files_->EndUpdate();
    fileName_ = reply.Paths.front();
    return true;
}

void TOpenDialog::PublishProperties(TPropList& list) const
{
    TComponent::PublishProperties(list);
    list.push_back(StrProperty<TOpenDialog>("FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName));
    list.push_back(StrProperty<TOpenDialog>("Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter));
    list.push_back(OrdProperty<TOpenDialog, int>("FilterIndex", TTypeKind::tkInteger, &TOpenDialog::FilterIndex,
                                                 &TOpenDialog::SetFilterIndex));
    list.push_back(StrProperty<TOpenDialog>("InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir));
    // The names follow the declaration order of TOpenOption; an enumerator added or moved there
    // needs the same change here.
    list.push_back(OrdProperty<TOpenDialog, TOpenOptions>(
        "Options", TTypeKind::tkSet, &TOpenDialog::Options, &TOpenDialog::SetOptions,
        {"ofReadOnly", "ofOverwritePrompt", "ofHideReadOnly", "ofNoChangeDir", "ofShowHelp", "ofNoValidate",
         "ofAllowMultiSelect", "ofExtensionDifferent", "ofPathMustExist", "ofFileMustExist", "ofCreatePrompt",
         "ofShareAware", "ofNoReadOnlyReturn", "ofNoTestFileCreate", "ofNoNetworkButton", "ofNoLongNames",
         "ofOldStyleDialog", "ofNoDereferenceLinks", "ofEnableIncludeNotify", "ofEnableSizing", "ofDontAddToRecent",
         "ofForceShowHidden"}));
    list.push_back(StrProperty<TOpenDialog>("Title", &TOpenDialog::Title, &TOpenDialog::SetTitle));
}

}  // namespace vxl::ui
