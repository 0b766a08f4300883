/*
 * Locates an installation root, fills the directory globals from an INI file or built-in defaults,
 * and creates the folders they name. LoadRootDirs settles the root first, then reads the keys and,
 * when asked for the tree, makes it and hands over to SaveRootDirs, which writes the globals and
 * ends in ReadRootDirs. Two tables drive this: readEntries gives reading order and defaults,
 * RootDirKeys gives writing order and the folders to create. The state is shared and unlocked: the
 * path globals, two replaceable user-interface hooks, the held SSL libraries and the process's
 * current folder.
 */
#include "foundation/root_dirs.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "foundation/global_vars.h"
#include "foundation/message_dialogs.h"
#include "platform/os/dynamic_library.h"
#include "platform/os/program_file.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/text.h"
#include "platform/ui/dialogs.h"

namespace vxl {

namespace {

constexpr std::string_view kSection = "ROOTDIRS";
constexpr std::string_view kFileName = "ROOTDIRS.INI";
constexpr std::string_view kSettingsFolder = "IniFiles";

// A function-local static is built on first use, so a hook can be set even while other static
// objects are still being initialised. An empty function means that no hook is set.
TRootFolderQuestion& folderQuestion()
{
    static TRootFolderQuestion q;
    return q;
}

TRootDirsMessage& messageHook()
{
    static TRootDirsMessage m;
    return m;
}

// A hook replaces the dialog entirely. Without one, error selects only the dialog type, and the
// sole button is OK.
void tellUser(const std::string& text, bool error)
{
    if (messageHook()) {
        messageHook()(text, error);
        return;
    }
    ShowMessageDlg(text, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK, error ? TMsgDlgType::mtError : TMsgDlgType::mtCustom,
                   0, -1, -1);
}

bool askForFolder(const std::string& title, std::string& folder)
{
    // The hook gets folder as the caller left it. The dialog path clears it first, so no earlier
    // value is offered or left over.
    if (folderQuestion()) return folderQuestion()(title, folder);
    folder.clear();
    return ui::SelectDirectory(title, "", folder);
}

// Makes dir the current folder. False when it does not exist; any other
// failure is raised.
bool changeDir(const std::string& dir)
{
    if (::chdir(dir.c_str()) == 0) return true;
    if (errno == ENOENT || errno == ENOTDIR) return false;
    throw rtl::EInOutError("Cannot change to folder " + dir + ": " + std::strerror(errno));
}

std::string parentDir(const std::string& dir)
{
    // The closing '/' is removed first, since otherwise only the empty name after it would be
    // split off. "/home/u/VXLv12/IniFiles/" thus gives "/home/u/VXLv12/".
    return rtl::IncludeTrailingPathDelimiter(rtl::ExtractFileDir(rtl::ExcludeTrailingPathDelimiter(dir)));
}

// The settings folder of a root as it exists, or as it will be made.
std::string settingsFolderOf(const std::string& root)
{
    // The name is appended directly, so root must already end in '/'. The same holds for folder in
    // rootDirsFileIn.
    return rtl::IncludeTrailingPathDelimiter(rtl::ResolvePathCase(root + std::string(kSettingsFolder)));
}

// "ROOTDIRS.INI" in folder as it exists (any case), or as it will be made.
std::string rootDirsFileIn(const std::string& folder)
{
    return rtl::ResolvePathCase(folder + std::string(kFileName));
}

// A path as stored: a Windows path mapped, resolved against existing
// folders, a folder ending in '/'.
std::string storedPath(const std::string& value, bool isFile)
{
    const std::string v = rtl::IsWindowsPath(value) ? rtl::MapWindowsPath(value) : rtl::ResolvePathCase(value);
    return isFile ? v : rtl::IncludeTrailingPathDelimiter(v);
}

// The trimmed value of key; empty when missing or blank.
std::string readValue(rtl::TCustomIniFile& ini, std::string_view key)
{
    // Table entries without an older name pass an empty key here, which counts as a missing value
    // without a lookup.
    return key.empty() ? std::string() : rtl::Trim(ini.ReadString(kSection, key, ""));
}

using TDefault = std::string (*)(const std::string& root);

// One directory global as LoadRootDirs and ReadRootDirs read it.
struct TReadEntry {
    // key serves both readers; readKeys looks at oldKey only when this key is missing or blank and
    // the load is LoadRootDirs'.
    std::string_view key;     // the key written by SaveRootDirs
    std::string_view oldKey;  // an older name LoadRootDirs still accepts
    std::string* global;
    // Set for each entry. It is called only when no stored value was found, and gets the root with
    // its closing '/'.
    TDefault loadDefault;
    TDefault readDefault;     // nullptr: ReadRootDirs leaves the global alone
    // True keeps storedPath from adding a '/' to the value, which would turn a file name into a
    // folder name.
    bool isFile;
};

// Every key but VXLRootDir, in reading order (defaults may use earlier values).
const std::vector<TReadEntry>& readEntries()
{
    // Order matters here because three defaults read globals instead of root: VXLScopePosDir needs
    // VXLProgramsScripterDir, VXLScriptsDir needs VXLConxDir, and VXLExportsDir needs VXLUDataDir.
    // Placed before its source, such an entry would build its default from a stale or empty path.
    // The lambdas capture nothing, so they convert to plain function pointers and read those
    // globals when called.
    static const std::vector<TReadEntry> entries = [] {
        std::vector<TReadEntry> e;
// Turns the global's own name into its INI key, so renaming a global listed this way also renames
// its key and leaves values stored under the former name unread. Both readers get the same
// default, root followed by rel.
#define VXL_DIR(key, rel) \
    e.push_back({#key, {}, &key, [](const std::string& r) { return r + rel; }, [](const std::string& r) { return r + rel; }, false})
        VXL_DIR(VXLAAVSODir, "AAVSO/");
        VXL_DIR(VXLALCDEFDir, "ALCDEF/");
        VXL_DIR(VXLAnalysisDir, "AnalysisData/");
        VXL_DIR(VXLCorvaneDir, "Corvane/");
        VXL_DIR(VXLChartsDir, "Charts/");
        VXL_DIR(VXLCommonDir, "Common/");
        VXL_DIR(VXLConxDir, "Conx/");
        VXL_DIR(VXLDatabaseDir, "Databases/");
        VXL_DIR(VXLDataDir, "Data/");
        VXL_DIR(VXLDocsDir, "Docs/");
        VXL_DIR(VXLDownloadsDir, "Downloads/");
        VXL_DIR(VXLCorvaneExamplesDir, "Examples/Corvane/");
        VXL_DIR(VXLImagesDir, "Images/");
        e.push_back({"VXLIniFilesDir", {}, &VXLIniFilesDir,
                     [](const std::string& r) { return r + "IniFiles/"; },
                     [](const std::string& r) { return r + "IniFIles/"; }, false});
        VXL_DIR(VXLLogsDir, "Logs/");
        VXL_DIR(VXLVXLDir, "VXLAvg/");
        VXL_DIR(VXLGlintrexDir, "Glintrex/");
        VXL_DIR(VXLPlotsDir, "Plots/");
        VXL_DIR(VXLProgramsDir, "Programs/");
        VXL_DIR(VXLProgramsALCDEFDir, "Programs/ALCDEF/");
        VXL_DIR(VXLProgramsCorvaneDir, "Programs/Corvane/");
        VXL_DIR(VXLProgramsOuttakeDir, "Programs/Outtake/");
        VXL_DIR(VXLProgramsExtractDir, "Programs/Extract/");
        e.push_back({"VXLProgramsExtractFile", {}, &VXLProgramsExtractFile,
                     [](const std::string& r) { return r + "Programs/Extract/Extract.exe"; },
                     [](const std::string& r) { return r + "Programs/Extract/Extract.exe"; }, true});
        VXL_DIR(VXLProgramsIntakeDir, "Programs/Intake/");
        // The second name is the older key. With only that one in the file, LoadRootDirs takes its
        // value, and a following SaveRootDirs stores it under the first name, where ReadRootDirs
        // can find it.
        e.push_back({"VXLProgramsInstallerDir", "VXLProgramsV12InstallerDir", &VXLProgramsInstallerDir,
                     [](const std::string& r) { return r + "Programs/VXLV12Installer/"; },
                     [](const std::string& r) { return r + "Programs/VXLV12Installer/"; }, false});
        VXL_DIR(VXLProgramsCurvliftDir, "Programs/Curvlift/");
        e.push_back({"VXLProgramsVXLATLASDLDir", "VXLProgramsVXLATLASDLV10Dir", &VXLProgramsVXLATLASDLDir,
                     [](const std::string& r) { return r + "Programs/VXLATLASDL/"; },
                     [](const std::string& r) { return r + "Programs/VXLATLASDL/"; }, false});
        VXL_DIR(VXLProgramsGlintrexDir, "Programs/Glintrex/");
        e.push_back({"VXLProgramsScripterDir", {}, &VXLProgramsScripterDir,
                     [](const std::string& r) { return r + "Programs/Scripter/"; },
                     [](const std::string& r) { return r + "Programs/Scripter"; }, false});
        VXL_DIR(VXLProgramsUtilitiesDir, "Programs/Utilities/");
        e.push_back({"VXLScopePosDir", {}, &VXLScopePosDir,
                     [](const std::string&) { return VXLProgramsScripterDir; },
                     [](const std::string& r) { return r; }, false});
        e.push_back({"VXLScriptsDir", {}, &VXLScriptsDir,
                     [](const std::string&) { return VXLConxDir + "Scripts/"; },
                     [](const std::string&) { return VXLConxDir + "Scripts/"; }, false});
        // The default has no closing '/', but storedPath adds it before the value reaches the
        // global. The next entry can therefore append "ImportsExports/" directly.
        VXL_DIR(VXLUDataDir, "UData");
        e.push_back({"VXLExportsDir", {}, &VXLExportsDir,
                     [](const std::string&) { return VXLUDataDir + "ImportsExports/"; }, nullptr, false});
        VXL_DIR(VXLUpdatesDir, "Updates/");
#undef VXL_DIR
        return e;
    }();
    return entries;
}

// Reads every key but the root, with the defaults of one of the readers.
void readKeys(rtl::TCustomIniFile& ini, const std::string& root, bool forLoad)
{
    for (const TReadEntry& e : readEntries()) {
        const TDefault makeDefault = forLoad ? e.loadDefault : e.readDefault;
        // A null default skips the entry altogether, so even a value stored in the file is not
        // read and the global keeps what it had.
        if (!makeDefault) continue;
        std::string v = readValue(ini, e.key);
        // The current key wins over the older one. A key present but blank counts as missing, so
        // it too falls through to the older name and then to the default.
        if (v.empty() && forLoad) v = readValue(ini, e.oldKey);
        *e.global = storedPath(v.empty() ? makeDefault(root) : v, e.isFile);
    }
}

bool forceDirs(const std::string& dir)
{
    return rtl::ForceDirectories(rtl::ResolvePathCase(dir));
}

// The folders of the whole tree; false when one could not be made.
bool createTree()
{
    bool ok = true;
    // forceDirs stands left of && so that it runs even after a failure: one folder that cannot be
    // made does not stop the others, yet ok stays false. VXLProgramsExtractFile is left out
    // because it names a file, and a folder of that name would block it.
    for (const TRootDirKey& k : RootDirKeys())
        if (k.Global != &VXLProgramsExtractFile) ok = forceDirs(*k.Global) && ok;
    const std::pair<const std::string*, const char*> subFolders[] = {
        {&VXLAAVSODir, "BatchRef"},
        {&VXLAAVSODir, "Reports"},
        {&VXLALCDEFDir, "Archives"},
        {&VXLCorvaneDir, "Astrometry"},
        {&VXLCorvaneDir, "Astrometry/AST"},
        {&VXLCorvaneDir, "Astrometry/MPC80"},
        {&VXLCorvaneDir, "Astrometry/ADES"},
        {&VXLCorvaneDir, "Astrometry/ImageLists"},
        {&VXLCorvaneDir, "Astrometry/EMFChecks"},
        {&VXLGlintrexDir, "ObsData"},
        {&VXLGlintrexDir, "Transforms"},
        {&VXLExportsDir, "V12DB"},
        {&VXLExportsDir, "V10Imports"},
        {&VXLIniFilesDir, "Corvane"},
        {&VXLIniFilesDir, "Forms"},
        {&VXLIniFilesDir, "Components"},
        {&VXLIniFilesDir, "Curvlift"},
        {&VXLIniFilesDir, "Glintrex"},
        {&VXLIniFilesDir, "Scripter"},
        {&VXLIniFilesDir, "MRULists"},
        {&VXLIniFilesDir, "Sessions"},
    };
    // The names are appended directly, which relies on storedPath having ended each base folder
    // with '/'.
    for (const auto& [base, name] : subFolders) ok = forceDirs(*base + name) && ok;
    return ok;
}

// The OpenSSL libraries loaded last; kept until the process ends.
struct SSLLibraries {
    // Members are destroyed in reverse order, so ssl is released before crypto, the library it
    // depends on.
    std::unique_ptr<os::TDynamicLibrary> crypto, ssl;
};
SSLLibraries& sslLibraries()
{
    static SSLLibraries libs;
    return libs;
}

}  // namespace

const std::vector<TRootDirKey>& RootDirKeys()
{
    // Apart from VXLRootDir, the globals here are the same as in readEntries, though in another
    // order. A new directory belongs in both tables: listed only here it would be saved and
    // created but never read, listed only there it would be read but neither saved nor created.
    static const std::vector<TRootDirKey> keys = {
        {"VXLRootDir", &VXLRootDir},
        {"VXLAAVSODir", &VXLAAVSODir},
        {"VXLALCDEFDir", &VXLALCDEFDir},
        {"VXLAnalysisDir", &VXLAnalysisDir},
        {"VXLCorvaneDir", &VXLCorvaneDir},
        {"VXLChartsDir", &VXLChartsDir},
        {"VXLCommonDir", &VXLCommonDir},
        {"VXLConxDir", &VXLConxDir},
        {"VXLDataDir", &VXLDataDir},
        {"VXLDatabaseDir", &VXLDatabaseDir},
        {"VXLDocsDir", &VXLDocsDir},
        {"VXLDownloadsDir", &VXLDownloadsDir},
        {"VXLCorvaneExamplesDir", &VXLCorvaneExamplesDir},
        {"VXLExportsDir", &VXLExportsDir},
        {"VXLImagesDir", &VXLImagesDir},
        {"VXLIniFilesDir", &VXLIniFilesDir},
        {"VXLLogsDir", &VXLLogsDir},
        {"VXLVXLDir", &VXLVXLDir},
        {"VXLGlintrexDir", &VXLGlintrexDir},
        {"VXLPlotsDir", &VXLPlotsDir},
        {"VXLProgramsDir", &VXLProgramsDir},
        {"VXLProgramsALCDEFDir", &VXLProgramsALCDEFDir},
        {"VXLProgramsCorvaneDir", &VXLProgramsCorvaneDir},
        {"VXLProgramsOuttakeDir", &VXLProgramsOuttakeDir},
        {"VXLProgramsExtractDir", &VXLProgramsExtractDir},
        {"VXLProgramsExtractFile", &VXLProgramsExtractFile},
        {"VXLProgramsIntakeDir", &VXLProgramsIntakeDir},
        {"VXLProgramsInstallerDir", &VXLProgramsInstallerDir},
        {"VXLProgramsCurvliftDir", &VXLProgramsCurvliftDir},
        {"VXLProgramsVXLATLASDLDir", &VXLProgramsVXLATLASDLDir},
        {"VXLProgramsGlintrexDir", &VXLProgramsGlintrexDir},
        {"VXLProgramsScripterDir", &VXLProgramsScripterDir},
        {"VXLProgramsUtilitiesDir", &VXLProgramsUtilitiesDir},
        {"VXLScriptsDir", &VXLScriptsDir},
        {"VXLScopePosDir", &VXLScopePosDir},
        {"VXLUDataDir", &VXLUDataDir},
        {"VXLUpdatesDir", &VXLUpdatesDir},
    };
    return keys;
}

// Replaces any earlier hook; passing an empty function brings the folder dialog back.
void SetRootFolderQuestion(TRootFolderQuestion question) { folderQuestion() = std::move(question); }

void SetRootDirsMessage(TRootDirsMessage message) { messageHook() = std::move(message); }

std::string DefaultRootDir() { return rtl::IncludeTrailingPathDelimiter(rtl::MapWindowsPath("C:\\VXLv12\\")); }

std::string ChooseRootDir()
{
    // The loop tests the current folder itself before its parents. Started in
    // "/home/u/VXLv12/Logs/", it finds no settings folder there, moves to "/home/u/VXLv12/" and
    // stops if that one holds "IniFiles/".
    std::string d = rtl::IncludeTrailingPathDelimiter(rtl::GetCurrentDir());
    while (d != "/" && !rtl::DirectoryExists(settingsFolderOf(d))) d = parentDir(d);
    if (d != "/") {
        const std::string s = settingsFolderOf(d);
        // The folder may vanish between the test and this call; the result is then empty, and no
        // other place is tried.
        return changeDir(s) ? s : std::string();
    }

    // Not inside an installation: the default one, made on a machine that has none.
    const std::string root = DefaultRootDir();
    const std::string s = settingsFolderOf(root);
    // Creation is tried only when the default root itself is absent. A root that exists without a
    // settings folder is left untouched and leads to the question below, so an unrelated folder of
    // that name is not taken over.
    if (rtl::DirectoryExists(s) || (!rtl::DirectoryExists(root) && rtl::ForceDirectories(s)))
        return changeDir(s) ? s : std::string();

    std::string picked;
    if (!askForFolder("VXL v12 Root Directory", picked) || rtl::Trim(picked).empty()) return {};
    const std::string ps = settingsFolderOf(rtl::IncludeTrailingPathDelimiter(rtl::Trim(picked)));
    // The file is required here, unlike in the two cases above, so a picked folder must already be
    // a set-up installation and nothing is created in it.
    if (!rtl::FileExists(rtl::ResolvePathCase(ps + "ROOTDIRS.ini"))) return {};
    return changeDir(ps) ? ps : std::string();
}

bool LoadRootDirs(const std::string& path, bool createTreeToo)
{
    // An empty path stays empty, so exists is false and the call either searches for a root or
    // fails.
    const std::string given = path.empty() ? std::string() : rtl::ResolvePathCase(rtl::MapWindowsPath(path));
    const bool exists = !given.empty() && rtl::DirectoryExists(given);
    std::string root, s;
    if (createTreeToo && !exists) {
        s = rtl::Trim(ChooseRootDir());
        if (s.empty()) return false;
        s = rtl::IncludeTrailingPathDelimiter(s);
        if (!changeDir(s)) return false;
        // The root is derived from the current folder as the system reports it after the change,
        // not from the text in s. With the settings folder at "/home/u/VXLv12/IniFiles/", root
        // becomes "/home/u/VXLv12/".
        root = parentDir(rtl::IncludeTrailingPathDelimiter(rtl::GetCurrentDir()));
        if (!changeDir(root)) return false;
    } else {
        if (!exists) return false;
        // A relative path is made absolute because it would change its meaning with the current
        // folder. This branch does not change that folder.
        root = rtl::IncludeTrailingPathDelimiter(rtl::ExpandFileName(given));
        s = settingsFolderOf(root);
    }
    // The root found here outranks a VXLRootDir stored in the file, which is not read in this
    // function. An installation moved to another place therefore gets its defaults under the new
    // root, while other stored paths are kept.
    VXLRootDir = root;
    // This is provisional: readKeys replaces it when the file stores another settings folder, and
    // SaveRootDirs then writes there.
    VXLIniFilesDir = s;

    // A missing file is made naming the root that was found.
    const std::string file = rootDirsFileIn(s);
    if (!rtl::FileExists(file)) {
        if (!rtl::ForceDirectories(s)) return false;
        rtl::TMemIniFile fresh(file);
        fresh.WriteString(kSection, "VXLRootDir", VXLRootDir);
        // The memory-based INI object writes to disk only on this call, and the object opened next
        // reads the file anew.
        fresh.UpdateFile();
    }

    rtl::TMemIniFile ini(file);
    readKeys(ini, VXLRootDir, true);

    if (createTreeToo) {
        // The outcome is kept while the keys are saved, so a folder that could not be made gives
        // false but does not prevent the save.
        const bool made = createTree();
        SaveRootDirs(false);
        return made;
    }
    return forceDirs(VXLIniFilesDir + "MRULists") && forceDirs(VXLIniFilesDir + "Sessions");
}

bool ReadRootDirs()
{
    std::string file;
    // VXLIniFilesDir is still empty when no load came first; the file beside the program is then
    // the only candidate.
    if (!VXLIniFilesDir.empty()) file = rootDirsFileIn(VXLIniFilesDir);
    if (file.empty() || !rtl::FileExists(file)) {
        const std::string dir = os::ProgramFileDir();
        file = dir.empty() ? std::string() : rootDirsFileIn(dir);
    }
    const bool haveFile = !file.empty() && rtl::FileExists(file);
    // Without a file the object has no values, so the reads below fall back to their defaults.
    rtl::TMemIniFile ini(haveFile ? file : std::string());

    const std::string root = readValue(ini, "VXLRootDir");
    // The root must be settled before readKeys, which builds the defaults on it.
    VXLRootDir = root.empty() ? DefaultRootDir() : storedPath(root, false);
    readKeys(ini, VXLRootDir, false);

    // The results of these folder calls are ignored, so a folder that cannot be made does not show
    // in the return value.
    forceDirs(VXLIniFilesDir);
    for (const char* sub : {"Corvane", "Forms", "Components", "Curvlift", "Glintrex", "Scripter"})
        forceDirs(VXLIniFilesDir + sub);
    for (const std::string* dir : {&VXLAAVSODir, &VXLALCDEFDir, &VXLPlotsDir, &VXLLogsDir, &VXLDownloadsDir})
        forceDirs(*dir);

    if (!LoadSSLLibraries()) tellUser("Could not load SSL libaries", true);
    return true;
}

void SaveRootDirs(bool showConfirmation)
{
    {
        // One write, and none when the file already holds these values (as
        // at every start after the first).
        rtl::TIniFile ini(rootDirsFileIn(VXLIniFilesDir));
        ini.BeginUpdate();
        for (const TRootDirKey& k : RootDirKeys()) ini.WriteString(kSection, k.Key, *k.Global);
        ini.EndUpdate();
    }
    if (showConfirmation) tellUser("Root directories saved", false);
    // Reading back brings the globals to their stored form. A VXLLogsDir set to blank is written
    // blank and comes back as the root followed by "Logs/".
    ReadRootDirs();
}

bool LoadSSLLibraries(std::string* reason)
{
    const std::string dir = rtl::Trim(VXLProgramsDir);
    if (dir.empty()) {
        if (reason) *reason = "No Programs folder";
        return false;
    }
    const std::string folder = rtl::IncludeTrailingPathDelimiter(dir);
    // libcrypto goes first because libssl depends on it.
    auto crypto = os::LoadDynamicLibrary(folder + std::string(SSLCryptoLibraryName), reason);
    if (!crypto) return false;
    auto ssl = os::LoadDynamicLibrary(folder + std::string(SSLLibraryName), reason);
    if (!ssl) return false;
    // The held pair is replaced only once both have loaded. If libssl fails, the new libcrypto
    // handle is released on return and the earlier pair stays in place.
    sslLibraries().crypto = std::move(crypto);
    sslLibraries().ssl = std::move(ssl);
    return true;
}

}  // namespace vxl
