/*
 * Turns the import's questions into calls on the platform's dialog layer, packed as callbacks that
 * a caller can replace one by one. The second factory starts from the first and swaps just the
 * open-file callback, so questions and folder choice behave the same in both. The drive list
 * stands apart: it is built afresh on each call from the home folder, the login name and the
 * folders found on disk.
 */
#include "app/import/import_dialogs.h"

#include <pwd.h>
#include <unistd.h>

#include "foundation/message_dialogs.h"
#include "platform/rtl/paths.h"

namespace vxl {

namespace {

std::string userName()
{
    if (const passwd* pw = ::getpwuid(::getuid())) return pw->pw_name;
    return {};
}

}  // namespace

TImportDialogs PlatformImportDialogs()
{
    TImportDialogs d;
    d.Ask = [](const TCaptionQuestion& q) {
        TMsgDlgButtons buttons;
        for (TMsgDlgBtn b : q.Buttons) buttons.insert(b);
        const int result = ShowCaptionDlg(q.Text, buttons, q.Default, q.Captions, 0);
        // The box answers with a modal result, not a button, so the offered buttons are converted
        // until one matches; a result that fits none of them becomes q.Default.
        for (TMsgDlgBtn b : q.Buttons)
            if (ui::ModalResultOf(b) == result) return b;
        return q.Default;
    };
    d.OpenFiles = [](const TOpenFilesRequest& r) {
        TMessageRequest m;
        m.Kind = TDialogKind::dkOpenFile;
        m.Title = r.Title;
        m.InitialDir = r.InitialDir;
        m.Filter = r.Filter;
        m.MultiSelect = r.MultiSelect;
        const TMessageReply reply = ui::AskUser(m);
        return reply.Result == mrOk ? reply.Paths : std::vector<std::string>{};
    };
    d.ChooseFolder = [](const std::string&, std::string& folder) {
        return ui::SelectDirectory(
            folder, {ui::TSelectDirOpt::sdAllowCreate, ui::TSelectDirOpt::sdPerformCreate, ui::TSelectDirOpt::sdPrompt},
            0);
    };
    return d;
}

TImportDialogs ImportDialogsWith(ui::TOpenDialog& Dialog)
{
    TImportDialogs d = PlatformImportDialogs();
    // Dialog is captured by reference, so it must outlive the returned struct and its copies.
    d.OpenFiles = [&Dialog](const TOpenFilesRequest& r) {
        Dialog.SetTitle(r.Title);
        Dialog.SetFilter(r.Filter);
        Dialog.SetFilterIndex(1);
        Dialog.SetInitialDir(r.InitialDir);
        // Starting from the dialog's current options changes one flag and keeps the rest.
        ui::TOpenOptions options = Dialog.Options();
        if (r.MultiSelect)
            options.insert(ui::TOpenOption::ofAllowMultiSelect);
        else
            options.erase(ui::TOpenOption::ofAllowMultiSelect);
        Dialog.SetOptions(options);
        if (!Dialog.Execute()) return std::vector<std::string>{};
        return std::vector<std::string>(Dialog.Files().begin(), Dialog.Files().end());
    };
    return d;
}

std::vector<std::string> DriveRoots()
{
    std::vector<std::string> roots;
    const std::string home = rtl::HomeDir();
    if (!home.empty() && rtl::DirectoryExists(home)) roots.push_back(rtl::IncludeTrailingPathDelimiter(home));
    const std::string user = userName();
    std::vector<std::string> mountFolders;
    // Without a name the path would shrink to "/media//" and list the wrong level. With user ann,
    // a volume USB becomes "/media/ann/USB/".
    if (!user.empty()) {
        mountFolders.push_back("/media/" + user + "/");
        mountFolders.push_back("/run/media/" + user + "/");
    }
    mountFolders.push_back("/mnt/");
    for (const std::string& folder : mountFolders)
        for (const std::string& name : rtl::FindDirectories(folder, "*"))
            roots.push_back(folder + name + "/");
    return roots;
}

}  // namespace vxl
