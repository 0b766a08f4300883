#pragma once
// The camera and telescope lists of a version 10 export tree into the tables
// "cameras" and "telescopes" of the chosen version 12 folder's "lookups.sdb",
// with the updates that bring the camera or telescope names of the sessions
// in that folder's "photometry.sdb" up to date.
//
// Each group file ("CameraGroups*.csv", "TelescopeGroups*.csv" in the
// version 10 Equipment folder) holds one row per line, its values separated
// by ';' as SQL literals (texts in single or double quotes, a doubled quote
// standing for one; numbers): cameras Camera;Temp;Binning, telescopes
// Telescope;FocLen. Its updates file has the same name with "Groups" made
// "Updates" and the extension ".sql"; its SQL runs unchanged on the
// photometry database.
//
// Rules the import keeps:
// - Every line is read as the list's fields, checked and bound as values; a
//   quote or ';' inside a quoted name is stored as it is. A blank line, a
//   line with another number of fields or a value that is not what its field
//   holds refuses the file with a message naming the line.
// - A file's rows and its updates are one transaction over both databases:
//   both are stored or neither is. An updates file that would begin, commit
//   or roll back a transaction, or attach or detach a database, fails as a
//   whole. Files before a failing one stay stored; the run stops at the
//   failing one.
// - The updates run on the photometry database of the chosen folder, never
//   on whatever a connection of the program points at.
// - Only Yes at "Commit data to tables: ON?" (or OFF in a debug run) goes on.
//   A debug run reads and checks every file and writes nothing.
// - Source files are never written.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/import/import_dialogs.h"
#include "app/import/import_engine.h"
#include "platform/db/value.h"

namespace vxl {

enum class TEquipmentKind : std::uint8_t { Cameras, Telescopes };

// What the window hands over: the texts of its two path edits and its
// Debug box.
struct TEquipmentRequest {
    std::string V10Path;
    std::string V12Path;
    bool Debug = false;
};

// The updates file of a group file: in the file's name (not its folder)
// every "Groups" (case matters) made "Updates", the extension ".sql".
// "CameraGroups1.csv" gives "CameraUpdates1.sql".
std::string EquipmentUpdatesFileName(const std::string& GroupFile);

// The values of one line of a group file of Kind, in column order. False,
// with Problem saying what is wrong, when the line is not a row of the list.
bool ParseEquipmentLine(TEquipmentKind Kind, std::string_view Line, std::vector<db::TValue>& Values,
                        std::string& Problem);

// The Import button of the "Import Cameras" or "Import Telescopes" box. True
// when every chosen file was processed (stored, or checked in a debug run).
bool HandleProcessEquipment(TEquipmentKind Kind, const TEquipmentRequest& Request, IImportReporter& Reporter,
                            const TImportDialogs& Dialogs, int BusyTimeout = 10000);

}  // namespace vxl
