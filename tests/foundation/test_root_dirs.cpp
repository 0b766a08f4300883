/*
 * Checks how the folder settings are located, read, completed and saved, using real files in a
 * scratch tree. The fixture points HOME and the current folder into that tree and clears the
 * folder globals, so a test begins like a fresh process. A test then lays out an installation,
 * calls the load, read or save functions, and compares three results: the globals, the
 * ROOTDIRS.INI text and the folders on disk. Dialogs never open, because a scoped handler answers
 * them and records their text for comparison. The globals, the current folder and HOME belong to
 * the whole process, so these tests cannot run side by side in one process.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/global_vars.h"
#include "foundation/root_dirs.h"
#include "platform/ui/dialogs.h"

namespace vxl {
namespace {

namespace fs = std::filesystem;

// Reads in binary so that two versions of a file can be compared byte for byte. A file that cannot
// be opened gives "", the same as an empty one.
std::string readFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& name, const std::string& text)
{
    // An ofstream does not create folders, so the parents must exist first. The temporary stream
    // closes at the end of its statement, so the text can be read back as soon as the function
    // returns.
    fs::create_directories(fs::path(name).parent_path());
    std::ofstream(name, std::ios::binary) << text;
}

// Adds the '/' that getcwd leaves out, so the result compares directly with the folder globals,
// which end in one. If getcwd fails the result is "".
std::string currentDir()
{
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) + "/" : std::string();
}

// A scratch area with its own home folder and a start folder outside any
// installation; the directory globals, the current folder, HOME and the
// question and message hooks are restored afterwards.
class RootDirsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so afterwards pattern holds the name of the
        // folder that was made.
        std::string pattern = ::testing::TempDir() + "rootdirsXXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        char real[PATH_MAX];
        // getcwd reports paths with symbolic links resolved. If the temporary folder is reached
        // through a link, an unresolved dir would never equal currentDir().
        ASSERT_NE(::realpath(pattern.c_str(), real), nullptr);
        dir = std::string(real) + "/";
        home = dir + "home/";
        start = dir + "start/here/";
        fs::create_directories(home);
        fs::create_directories(start);

        savedCwd = currentDir();
        const char* h = std::getenv("HOME");
        savedHome = h ? h : "";
        ::setenv("HOME", (dir + "home").c_str(), 1);
        ASSERT_EQ(::chdir(start.c_str()), 0);

        clearGlobals();
        // Every question and message through the dialog seam.
        seam = std::make_unique<ui::TScopedMessageDlgHandler>([this](const ui::TMessageRequest& r) {
            // Folder requests are logged by title and answered from the answer field. Other
            // requests are logged by text, with "error: " in front for mtError, so one string
            // comparison checks both wording and kind.
            if (r.Kind == ui::TDialogKind::dkFolder) {
                questions.push_back(r.Title);
                // The handler reads answer through this when the question arrives, so a test may
                // change it between two loads.
                if (answer.empty()) return ui::TMessageReply(ui::mrCancel);
                return ui::TMessageReply(ui::mrOk, {answer});
            }
            messages.push_back((r.DlgType == ui::TMsgDlgType::mtError ? "error: " : "") + r.Msg);
            return ui::TMessageReply(ui::mrOk);
        });
    }

    void TearDown() override
    {
        // The handler writes into members of this fixture, so it is removed while they still
        // exist.
        seam.reset();
        // Hooks set by a test may refer to its local variables, and they stay installed until
        // replaced. Clearing them keeps a later test from calling into a finished one.
        SetRootDirsMessage({});
        SetRootFolderQuestion({});
        clearGlobals();
        (void)::chdir(savedCwd.c_str());
        ::setenv("HOME", savedHome.c_str(), 1);
        // Comes after the change back to the old folder. Deleting the tree while standing in it
        // would leave the process without a valid current folder, and the next SetUp could not
        // save one.
        fs::remove_all(dir);
    }

    static void clearGlobals()
    {
        // Goes through the key table rather than a list of names, so a key added to the table is
        // cleared here too.
        for (const TRootDirKey& k : RootDirKeys()) k.Global->clear();
    }

    static std::map<std::string, std::string> globals()
    {
        std::map<std::string, std::string> m;
        for (const TRootDirKey& k : RootDirKeys()) m[std::string(k.Key)] = *k.Global;
        return m;
    }

    // The "key=value" pairs of the file's ROOTDIRS section.
    static std::map<std::string, std::string> fileValues(const std::string& file)
    {
        std::map<std::string, std::string> m;
        std::istringstream in(readFile(file));
        std::string line;
        while (std::getline(in, line)) {
            // The "[ROOTDIRS]" line has no '=' and drops out. Only the first '=' splits, so a
            // further one stays in the value, and a repeated key keeps its last value.
            const auto eq = line.find('=');
            if (eq != std::string::npos) m[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return m;
    }

    // An installation at root with the given settings folder name and
    // "ROOTDIRS.INI" text (no file when text is empty).
    void makeInstallation(const std::string& root, const std::string& settings, const std::string& text)
    {
        // The names are simply joined, so root must end in '/'. The settings folder is made even
        // without a file, which gives tests a root that has the folder but no ROOTDIRS.INI.
        fs::create_directories(root + settings);
        if (!text.empty()) writeFile(root + settings + "/ROOTDIRS.INI", "[ROOTDIRS]\n" + text);
    }

    // The folder paths built in SetUp end in '/', and the tests append sub-folder names to them
    // directly.
    std::string dir, home, start, savedCwd, savedHome;
    // These logs grow over the whole test. A test that checks a later call on its own clears them
    // first.
    std::vector<std::string> messages, questions;
    std::string answer;  // what the folder question answers ("" = cancel)
    std::unique_ptr<ui::TScopedMessageDlgHandler> seam;
};

// Folders of the tree, relative to the root.
const char* const kTree[] = {
    "AAVSO/BatchRef", "AAVSO/Reports", "ALCDEF/Archives", "AnalysisData", "Corvane/Astrometry/AST",
    "Corvane/Astrometry/MPC80", "Corvane/Astrometry/ADES", "Corvane/Astrometry/ImageLists",
    "Corvane/Astrometry/EMFChecks", "Charts", "Common", "Conx/Scripts", "Databases", "Data", "Docs",
    "Downloads", "Examples/Corvane", "Images", "IniFiles/Corvane", "IniFiles/Forms", "IniFiles/Components",
    "IniFiles/Curvlift", "IniFiles/Glintrex", "IniFiles/Scripter", "IniFiles/MRULists", "IniFiles/Sessions",
    "Logs", "VXLAvg", "Glintrex/ObsData", "Glintrex/Transforms", "Plots", "Programs/ALCDEF",
    "Programs/Corvane", "Programs/Outtake", "Programs/Extract", "Programs/Intake", "Programs/VXLV12Installer",
    "Programs/Curvlift", "Programs/VXLATLASDL", "Programs/Glintrex", "Programs/Scripter", "Programs/Utilities",
    "UData/ImportsExports/V12DB", "UData/ImportsExports/V10Imports", "Updates",
};

TEST_F(RootDirsTest, FreshMachineGetsTheDefaultInstallationAndASecondStartKeepsIt)
{
    ASSERT_TRUE(LoadRootDirs("", true));

    const std::string root = home + "VXLv12/";
    EXPECT_EQ(VXLRootDir, root);
    EXPECT_EQ(currentDir(), root);
    for (const char* sub : kTree) EXPECT_TRUE(fs::is_directory(root + sub)) << sub;
    // This key names a file: its folder is created, but the program itself is not.
    EXPECT_FALSE(fs::exists(root + "Programs/Extract/Extract.exe"));

    const std::string file = root + "IniFiles/ROOTDIRS.INI";
    const std::string first = readFile(file);
    auto values = fileValues(file);
    // Equal counts mean that the file names as many distinct keys as the table holds, defaults
    // included.
    EXPECT_EQ(values.size(), RootDirKeys().size());
    EXPECT_EQ(values["VXLRootDir"], root);
    EXPECT_EQ(values["VXLDatabaseDir"], root + "Databases/");
    EXPECT_EQ(values["VXLUDataDir"], root + "UData/");
    EXPECT_EQ(values["VXLExportsDir"], root + "UData/ImportsExports/");
    EXPECT_EQ(values["VXLScopePosDir"], root + "Programs/Scripter/");
    EXPECT_EQ(values["VXLProgramsExtractFile"], root + "Programs/Extract/Extract.exe");
    // Every global is its file value; folders end in '/'.
    for (const TRootDirKey& k : RootDirKeys()) {
        EXPECT_EQ(*k.Global, values[std::string(k.Key)]) << k.Key;
        if (k.Global != &VXLProgramsExtractFile) {
            EXPECT_EQ(k.Global->back(), '/') << k.Key;
        }
    }
    // No OpenSSL links in this fresh tree.
    EXPECT_EQ(messages, (std::vector<std::string>{"error: Could not load SSL libaries"}));
    EXPECT_TRUE(questions.empty());

    // The second start, from the same folder, finds it and changes nothing.
    const auto before = globals();
    // The first load moved the current folder to the root. Without going back, the second search
    // would begin inside the installation and not repeat the first one's conditions.
    ASSERT_EQ(::chdir(start.c_str()), 0);
    clearGlobals();
    ASSERT_TRUE(LoadRootDirs("", true));
    EXPECT_EQ(readFile(file), first);
    EXPECT_EQ(globals(), before);
    EXPECT_TRUE(questions.empty());
}

TEST_F(RootDirsTest, WalkUpFindsASettingsFolderOfAnotherCase)
{
    // Found root without "ROOTDIRS.INI": the file is made naming that root,
    // and the whole tree goes there, not to the default root.
    const std::string root = dir + "inst/";
    makeInstallation(root, "INIFILES", "");
    const std::string deep = root + "a/b/c/";
    fs::create_directories(deep);
    ASSERT_EQ(::chdir(deep.c_str()), 0);

    ASSERT_TRUE(LoadRootDirs("", true));
    EXPECT_EQ(VXLRootDir, root);
    // The global keeps the spelling found on disk, not the usual "IniFiles".
    EXPECT_EQ(VXLIniFilesDir, root + "INIFILES/");
    EXPECT_EQ(currentDir(), root);
    EXPECT_TRUE(fs::is_directory(root + "INIFILES/Forms"));
    EXPECT_FALSE(fs::exists(root + "IniFiles"));  // no second settings folder beside it
    EXPECT_FALSE(fs::exists(home + "VXLv12"));
    auto values = fileValues(root + "INIFILES/ROOTDIRS.INI");
    EXPECT_EQ(values["VXLRootDir"], root);
    EXPECT_EQ(values["VXLLogsDir"], root + "Logs/");
}

TEST_F(RootDirsTest, AtTheTopTheUserIsAskedForTheRoot)
{
    // A folder of the default root's name that is not an installation is not
    // taken over: the question decides.
    fs::create_directories(home + "VXLv12/something");
    const std::string picked = dir + "picked/";
    makeInstallation(picked, "inifiles", "VXLLogsDir=" + picked + "Logs/\n");
    // The lower-case file name checks that the settings file, like its folder, is matched without
    // regard to case.
    fs::rename(picked + "inifiles/ROOTDIRS.INI", picked + "inifiles/rootdirs.ini");
    const std::string empty = dir + "empty/";
    makeInstallation(empty, "IniFiles", "");

    struct Case {
        std::string answer;
        bool loaded;
    };
    // The rows are a cancelled question, a folder with settings folder but no ROOTDIRS.INI, a
    // folder that does not exist, and a complete installation. The one that loads must stay last,
    // since the checks after the loop look at the state it leaves.
    const Case cases[] = {{"", false}, {empty, false}, {dir + "nowhere/", false}, {picked, true}};
    for (const Case& c : cases) {
        ASSERT_EQ(::chdir(start.c_str()), 0);
        clearGlobals();
        questions.clear();
        answer = c.answer;
        EXPECT_EQ(LoadRootDirs("", true), c.loaded) << c.answer;
        EXPECT_EQ(questions, (std::vector<std::string>{"VXL v12 Root Directory"})) << c.answer;
        // A refused answer must leave no trace: the root stays empty and the process stays in the
        // folder it started from.
        if (!c.loaded) {
            EXPECT_TRUE(VXLRootDir.empty()) << c.answer;
            EXPECT_EQ(currentDir(), start) << c.answer;
        }
    }
    EXPECT_EQ(VXLRootDir, picked);
    EXPECT_EQ(VXLLogsDir, picked + "Logs/");
    EXPECT_EQ(currentDir(), picked);
    EXPECT_FALSE(fs::exists(home + "VXLv12/IniFiles"));
}

TEST_F(RootDirsTest, AnExistingDefaultInstallationIsTakenWithoutAsking)
{
    // The stored root is a Windows path, yet the expected result is the folder under HOME.
    makeInstallation(home + "VXLv12/", "IniFiles", "VXLRootDir=C:\\VXLv12\\\n");
    ASSERT_TRUE(LoadRootDirs("", true));
    EXPECT_EQ(VXLRootDir, home + "VXLv12/");
    EXPECT_TRUE(questions.empty());
}

TEST_F(RootDirsTest, RenamedKeysKeepTheirCustomValues)
{
    // The two folders once written under other names: the current name wins,
    // the old one is still honoured, and a start never puts the default back.
    const std::string custom = dir + "custom/";
    struct Case {
        std::string fileText;
        std::string installer, atlas;
    };
    // The rows hold old names only, current names only, and both names for the installer. In the
    // last row the atlas folder has no entry; its "" stands for the default, root +
    // "Programs/VXLATLASDL/".
    const Case cases[] = {
        {"VXLProgramsV12InstallerDir=" + custom + "OldInst/\nVXLProgramsVXLATLASDLV10Dir=" + custom + "OldAtlas/\n",
         custom + "OldInst/", custom + "OldAtlas/"},
        {"VXLProgramsInstallerDir=" + custom + "Inst/\nVXLProgramsVXLATLASDLDir=" + custom + "Atlas/\n",
         custom + "Inst/", custom + "Atlas/"},
        {"VXLProgramsV12InstallerDir=" + custom + "OldInst/\nVXLProgramsInstallerDir=" + custom + "Inst/\n",
         custom + "Inst/", ""},
    };
    const std::string root = dir + "inst/";
    for (const Case& c : cases) {
        // Each load rewrites the settings file, so a leftover tree would feed one row's values
        // into the next.
        fs::remove_all(root);
        makeInstallation(root, "IniFiles", c.fileText);
        clearGlobals();
        ASSERT_TRUE(LoadRootDirs(root, true));
        const std::string atlas = c.atlas.empty() ? root + "Programs/VXLATLASDL/" : c.atlas;
        EXPECT_EQ(VXLProgramsInstallerDir, c.installer) << c.fileText;
        EXPECT_EQ(VXLProgramsVXLATLASDLDir, atlas) << c.fileText;
        auto values = fileValues(root + "IniFiles/ROOTDIRS.INI");
        EXPECT_EQ(values["VXLProgramsInstallerDir"], c.installer) << c.fileText;
        EXPECT_EQ(values["VXLProgramsVXLATLASDLDir"], atlas) << c.fileText;
        // A second start reads back what the first wrote.
        clearGlobals();
        ASSERT_TRUE(LoadRootDirs(root, true));
        EXPECT_EQ(VXLProgramsInstallerDir, c.installer) << c.fileText;
    }
}

TEST_F(RootDirsTest, ACustomProgramsFolderIsWrittenBack)
{
    const std::string root = dir + "inst/";
    const std::string programs = dir + "elsewhere/Progs/";
    makeInstallation(root, "IniFiles", "VXLProgramsDir=" + programs + "\n");
    ASSERT_TRUE(LoadRootDirs(root, true));
    EXPECT_EQ(VXLProgramsDir, programs);
    EXPECT_EQ(fileValues(root + "IniFiles/ROOTDIRS.INI")["VXLProgramsDir"], programs);
    // Tree creation follows the custom value, even though that folder lies outside the root.
    EXPECT_TRUE(fs::is_directory(programs));
}

TEST_F(RootDirsTest, StoredValuesAreMadeUsable)
{
    const std::string root = dir + "inst/";
    // The folder exists as "Logs" while the file says "LOGS" without a slash. The expected global
    // takes the spelling on disk and gains the '/'.
    fs::create_directories(root + "Logs");
    makeInstallation(root, "IniFiles",
                     "VXLLogsDir=" + root + "LOGS\n"                          // no '/', other case
                     "VXLProgramsExtractFile=" + root + "bin/extract\n"      // a file: as stored
                     "VXLDataDir=C:\\VXLv12\\Data\\\n"                       // a Windows path
                     "VXLDocsDir=   \n"                                      // blank: the default
                     "VXLConxDir=" + root + "MyConx\n");                     // default of Scripts follows it
    ASSERT_TRUE(LoadRootDirs(root, false));
    EXPECT_EQ(VXLLogsDir, root + "Logs/");
    EXPECT_EQ(VXLProgramsExtractFile, root + "bin/extract");
    // "C:\VXLv12\Data\" becomes "VXLv12/Data/" under HOME: the drive gives way to the home folder
    // and the backslashes turn into '/'.
    EXPECT_EQ(VXLDataDir, home + "VXLv12/Data/");
    EXPECT_EQ(VXLDocsDir, root + "Docs/");
    EXPECT_EQ(VXLScriptsDir, root + "MyConx/Scripts/");
    // Without tree creation only the two settings sub-folders are made.
    EXPECT_TRUE(fs::is_directory(root + "IniFiles/MRULists"));
    EXPECT_TRUE(fs::is_directory(root + "IniFiles/Sessions"));
    EXPECT_FALSE(fs::exists(root + "Databases"));
    EXPECT_FALSE(fs::exists(home + "VXLv12"));
    EXPECT_TRUE(messages.empty());

    // With creation off, a missing root is a failure and is not made. An empty root fails too,
    // whereas with creation on it starts the search.
    EXPECT_FALSE(LoadRootDirs(dir + "missing/", false));
    EXPECT_FALSE(LoadRootDirs("", false));
}

TEST_F(RootDirsTest, ReadRootDirsUsesTheWrittenNamesAndItsOwnDefaults)
{
    const std::string root = dir + "inst/";
    makeInstallation(root, "IniFiles",
                     "VXLRootDir=" + root + "\n"
                     "VXLIniFilesDir=" + root + "IniFiles/\n"
                     "VXLProgramsV12InstallerDir=" + dir + "old/\n"
                     "VXLProgramsVXLATLASDLDir=" + dir + "atlas/\n");
    // ReadRootDirs takes no argument, so this global must be set beforehand to tell it where the
    // settings file lies.
    VXLIniFilesDir = root + "IniFiles/";
    VXLExportsDir = "/kept/";
    EXPECT_TRUE(ReadRootDirs());
    EXPECT_EQ(VXLRootDir, root);
    // The file gives dir + "old/" under the older key name. LoadRootDirs would honour it, but
    // ReadRootDirs does not, so the default appears.
    EXPECT_EQ(VXLProgramsInstallerDir, root + "Programs/VXLV12Installer/");
    EXPECT_EQ(VXLProgramsVXLATLASDLDir, dir + "atlas/");
    // The default differs from LoadRootDirs, which gives root + "Programs/Scripter/" for the same
    // key.
    EXPECT_EQ(VXLScopePosDir, root);
    EXPECT_EQ(VXLExportsDir, "/kept/");
    for (const char* sub : {"IniFiles/Forms", "IniFiles/Scripter", "AAVSO", "ALCDEF", "Plots", "Logs", "Downloads"})
        EXPECT_TRUE(fs::is_directory(root + sub)) << sub;
    EXPECT_FALSE(fs::exists(root + "Databases"));
    EXPECT_EQ(messages, (std::vector<std::string>{"error: Could not load SSL libaries"}));

    // Without any file everything lies under the default root.
    clearGlobals();
    EXPECT_TRUE(ReadRootDirs());
    EXPECT_EQ(VXLRootDir, home + "VXLv12/");
    EXPECT_EQ(VXLDatabaseDir, home + "VXLv12/Databases/");
    EXPECT_TRUE(fs::is_directory(home + "VXLv12/Logs"));
}

TEST_F(RootDirsTest, SaveRootDirsConfirmsWhenAsked)
{
    const std::string root = dir + "inst/";
    makeInstallation(root, "IniFiles", "");
    ASSERT_TRUE(LoadRootDirs(root, true));
    // Drops what the load reported, so that only the messages of the save are compared. Their
    // order counts: the confirmation comes first, then the result of trying OpenSSL.
    messages.clear();
    VXLChartsDir = dir + "charts/";
    SaveRootDirs(true);
    EXPECT_EQ(messages, (std::vector<std::string>{"Root directories saved", "error: Could not load SSL libaries"}));
    EXPECT_EQ(fileValues(root + "IniFiles/ROOTDIRS.INI")["VXLChartsDir"], dir + "charts/");
    EXPECT_EQ(VXLChartsDir, dir + "charts/");
}

TEST_F(RootDirsTest, OpenSSLLoadsThroughTheLinksOfTheProgramsFolder)
{
    const std::string root = dir + "inst/";
    makeInstallation(root, "IniFiles", "");
    ASSERT_TRUE(LoadRootDirs(root, true));

    std::string reason;
    EXPECT_FALSE(LoadSSLLibraries(&reason));
    EXPECT_NE(reason.find("libcrypto.so"), std::string::npos) << reason;

    const std::string script = std::string(VXL_SOURCE_DIR) + "/tools/link-ssl-libs";
    // The inner quotes keep paths with spaces whole when the shell splits the command.
    ASSERT_EQ(std::system(("\"" + script + "\" \"" + VXLProgramsDir + "\"").c_str()), 0);
    EXPECT_TRUE(fs::is_symlink(VXLProgramsDir + "libcrypto.so"));
    EXPECT_TRUE(fs::is_symlink(VXLProgramsDir + "libssl.so"));
    EXPECT_TRUE(LoadSSLLibraries(&reason)) << reason;
    messages.clear();
    EXPECT_TRUE(ReadRootDirs());
    EXPECT_TRUE(messages.empty());

    // One of the two missing is enough to fail; a blank folder fails too.
    // (Another folder: a library once loaded by a path stays known by it.)
    const std::string half = dir + "half/";
    fs::create_directories(half);
    // Copies the link itself, not the library behind it. With libcrypto.so present, the failure
    // must now name libssl.so.
    fs::copy_symlink(VXLProgramsDir + "libcrypto.so", half + "libcrypto.so");
    VXLProgramsDir = half;
    EXPECT_FALSE(LoadSSLLibraries(&reason));
    EXPECT_NE(reason.find("libssl.so"), std::string::npos) << reason;
    VXLProgramsDir = "  ";
    // The reason argument is optional; this call leaves it out.
    EXPECT_FALSE(LoadSSLLibraries());
}

TEST_F(RootDirsTest, HooksTakeThePlaceOfTheDialogs)
{
    fs::create_directories(home + "VXLv12/something");  // not an installation: the question is asked
    std::vector<std::string> hooked;
    // Returning false acts as a cancelled question, so the load fails without a folder being
    // supplied.
    SetRootFolderQuestion([&](const std::string& title, std::string&) {
        hooked.push_back("question: " + title);
        return false;
    });
    SetRootDirsMessage([&](const std::string& text, bool error) { hooked.push_back((error ? "error: " : "") + text); });
    EXPECT_FALSE(LoadRootDirs("", true));
    VXLProgramsDir.clear();
    EXPECT_TRUE(ReadRootDirs());
    EXPECT_EQ(hooked, (std::vector<std::string>{"question: VXL v12 Root Directory", "error: Could not load SSL libaries"}));
    // Both fixture logs stay empty, which shows that the hooks replaced the dialogs and did not
    // merely run beside them.
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace vxl
