#pragma once
// The installation directories: finding the installation root, reading and
// writing "ROOTDIRS.INI" (section "ROOTDIRS", one key per directory global
// of foundation/global_vars.h), creating the directory tree, and the check
// that the OpenSSL libraries load from the Programs folder.
//
// The root is the folder that holds the settings folder "IniFiles/" (found
// without regard to case: "INIFILES", "IniFiles" and "inifiles" are the
// same). "ROOTDIRS.INI" lives in the settings folder and is shared by the
// programs of the suite. Values are absolute paths; a stored Windows path
// ("C:\VXLv12\Logs\") is mapped into this system (into the user's home,
// see rtl::MapWindowsPath) when read, and every path is resolved against
// existing folders without regard to case. The default root is the
// Windows default "C:\VXLv12\" mapped the same way: ~/VXLv12/.
//
// The routines move the process's current folder: after a start-up call
// that had to search, it is the installation root.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vxl {

// ~/VXLv12/ (resolved without regard to case).
std::string DefaultRootDir();

// Finds the settings folder by walking up from the current folder to the
// first folder that holds "IniFiles/" (the folder "/" itself is never
// taken). On success the settings folder becomes the current folder and is
// returned, ending in '/'.
// When the walk reaches "/": the default root is taken when it holds
// "IniFiles/", or is made (with an empty "IniFiles/") when no folder of its
// name exists yet, so a first start on a machine without an installation
// sets one up there. Otherwise the folder question "VXL v12 Root Directory"
// is asked; a picked folder counts only when its "IniFiles/" holds
// "ROOTDIRS.ini". Empty result: nothing found, nothing picked.
// Raises rtl::EInOutError when the current folder cannot be changed for a
// reason other than a missing folder.
std::string ChooseRootDir();

// Establishes the root and every directory global.
// - createTree and path an existing folder: path is the root.
// - createTree and path empty or missing (the start-up call): the root is
//   the parent of ChooseRootDir's settings folder; the current folder ends
//   at the root.
// - not createTree: path is the root; false when it does not exist.
// A missing "ROOTDIRS.INI" is created holding the root found. Every other
// key is then read (missing or blank: its default under the root); with
// createTree the whole tree is made and every key written back
// (SaveRootDirs without confirmation), else only the settings folder's
// "MRULists" and "Sessions" are made. False when no root was found or a
// folder of the tree could not be made.
bool LoadRootDirs(const std::string& path, bool createTree);

// Re-reads every directory global from the settings folder's
// "ROOTDIRS.INI" (or the one beside the program file), missing keys taking
// their defaults under the file's root (default root when the file or its
// root is missing), makes the settings folder and a few data folders, and
// checks the OpenSSL libraries, telling the user "Could not load SSL
// libaries" when they do not load. VXLExportsDir is left as it is. Always
// true.
bool ReadRootDirs();

// Writes every key with its global's value into the settings folder's
// "ROOTDIRS.INI", tells the user "Root directories saved" when
// showConfirmation, then calls ReadRootDirs. Raises rtl::EInOutError when
// the file cannot be written.
void SaveRootDirs(bool showConfirmation);

// The names of the two OpenSSL libraries in the Programs folder: links to
// the system's libraries, made by the installation (tools/link-ssl-libs).
inline constexpr std::string_view SSLCryptoLibraryName = "libcrypto.so";
inline constexpr std::string_view SSLLibraryName = "libssl.so";

// Loads VXLProgramsDir + "libcrypto.so", then VXLProgramsDir + "libssl.so";
// true when both loaded. They stay loaded; nothing calls into them. False
// when VXLProgramsDir is blank; the loader's reason in *reason when given.
bool LoadSSLLibraries(std::string* reason = nullptr);

// One key of "ROOTDIRS.INI" and its global, in the order SaveRootDirs writes them.
struct TRootDirKey {
    std::string_view Key;
    std::string* Global;
};
const std::vector<TRootDirKey>& RootDirKeys();

// --- questions and messages of this unit
// They go through the message dialogs (ShowMessageDlg, the folder dialog
// of platform/ui/dialogs.h, and so through the one seam of questions) unless
// a hook is set here.
// Asks the user for a folder (title given); true with the folder when one
// was picked.
using TRootFolderQuestion = std::function<bool(const std::string& title, std::string& folder)>;
void SetRootFolderQuestion(TRootFolderQuestion question);
// Shows a message centred: an error with the OK button, or a plain message.
using TRootDirsMessage = std::function<void(const std::string& text, bool error)>;
void SetRootDirsMessage(TRootDirsMessage message);

}  // namespace vxl
