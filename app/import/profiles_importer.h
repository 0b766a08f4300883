#pragma once
// The observer profiles and the common transforms of a version 10 export
// tree into the settings database "settings.sdb" of the chosen version 12
// folder ("profiles", "transforms"), with an astrometry report header in its
// "astrometry.sdb" for every profile stored for the first time.
//
// The run, driven by the Profiles Import button through the import request:
//   1. with "Empty": the question "This will also empty ALL astrometry data"
//      (Continue / Cancel);
//   2. both databases must be in the chosen folder, the version 10 root must
//      exist;
//   3. the profile files are chosen ("Profile Files from v10", *.ini), the
//      backup-folder notice is confirmed (Continue / Exit) and the backup
//      folder chosen (the chooser starts at the first of DriveRoots);
//   4. with "Empty" (and not in a debug run) the profiles, transforms,
//      headers, observations and submissions are deleted, in one
//      transaction; only now, so a cancelled dialog leaves every table;
//   5. per file, in the dialog's order (abort tested before each, processed
//      files left out when skipping them; a file that cannot be read or
//      holds none of a profile's sections ends the run with a message, so an
//      empty file or one of another kind never becomes a profile of
//      defaults): the profile text gets the backup
//      folder ("AutoBackupPath"), the analysis folder ("AutoSaveDataDir"),
//      "MPC-ADES" for every "MPC-AES" and a blank line before each section;
//      a profile not stored yet (or every profile with "Empty") is read and
//      written back through TProfileData, and gets a header when none of its
//      header name exists (the header's name is the header name, the
//      profile's name when the text gives none); the row and its header are
//      one transaction;
//   6. "Common/Transforms.Ini" of the version 10 IniFiles folder is stored
//      under its "SetName", spaced the same way; a file without a set name
//      is not stored and ends the run with a message.
//
// Source files are never written: every change is made to the text in
// memory. A debug run asks the same questions, reads and builds everything,
// and writes no database, file or folder.
#include <string>
#include <string_view>

#include "app/import/import_dialogs.h"

namespace vxl {

class TImportEngine;

// The message that ends a run that stored everything.
inline constexpr std::string_view ProfilesImportedMsg = "Profiles (and transforms) imported";

// The set name of a transforms text: the value of the first line, in
// whatever section, that is the key "SetName" (any case), '=' and the value.
// Empty when there is none.
std::string TransformsSetName(std::string_view Text);

// The profile text as it is stored (before the profile itself rewrites it):
// BackupFolder and AnalysisDir written into "OBSERVER-MISC", every "MPC-AES"
// made "MPC-ADES" and a blank line put before each section. Name receives
// the profile's name ("Default" when the text gives none).
std::string PrepareProfileText(std::string_view Text, const std::string& BackupFolder,
                               const std::string& AnalysisDir, std::string& Name);

// The run on Engine's version 10 tree and version 12 folder with Engine's
// options. True only when the transforms were stored (the final message).
bool ProcessProfiles(TImportEngine& Engine, const TImportDialogs& Dialogs);

}  // namespace vxl
