#pragma once
// The double-star importer: version 10 double-star files (one INI file per
// reference star) into the table "doublesobs" of "doublestars.sdb".
//
// A file's head section is named after the file: its base name with every
// "_DBLStar" (any case) removed and, for a file marked processed, the "_P"
// marker too. It holds "Observations" (the count N) and "RefName". Section
// "OBSERVATIONS" holds "OBS-1" .. "OBS-N", each 20 fields separated by '|'
// (a '|' between double quotes does not separate; quotes are dropped).
//
// Rules the importer keeps:
// - A file is written whole or not at all, in one transaction; a line with
//   another number of fields, or a field that should be a number and is not,
//   refuses the file with a failure line naming the line and the field.
// - Observations are keyed by reference star and Julian date, so a file
//   imported again replaces its rows.
// - "doubleshead", the list of reference stars the observations hang from,
//   is rebuilt from the observations: each written file makes sure its
//   RefName is listed there once.
// - Values are bound to a prepared statement; a text holding a quote, a ';',
//   "--" or a column's name is stored exactly as read.
// - Two lines of one date refuse the file with a line naming them (the second
//   row would replace the first); lines beyond the "Observations" count are
//   named. A file that cannot be read (removed, a FIFO) is named with its
//   cause.
// - A debug run reads and checks everything and writes, deletes and renames
//   nothing. A file is marked processed only after it committed, and only
//   while its name still leads to the file that was read.
// - Every file not written and its observations are named by a failure
//   line: files seen = written + skipped + failed.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/import/import_engine.h"
#include "platform/db/value.h"
#include "platform/rtl/text_file.h"

namespace vxl {

class TRunBookkeeping;
class TdmVXLSQLite;

// The double-star files of Dir: "*.ini" (any case), hidden files left out,
// in name order, as full paths.
std::vector<std::string> FindDoubleStarFiles(const std::string& Dir);

// The head section's name for a file (see above): "AB12_DBLStar.ini" gives
// "AB12", and so does "AB12_dblstar_P.ini".
std::string DoubleStarHeadSection(const std::string& FileName);

// Splits an observation line at '|' outside double quotes and drops every
// double quote; empty fields count.
std::vector<std::string> SplitDoubleStarLine(std::string_view Line);

// The 21 values of one row (RefName first) from the 20 fields of a line.
// False, with Problem naming the field, when a number field does not read
// as a number. A text field that loses characters to the code page is
// noted in Lost (as "Line field") when it is given.
namespace import_values {
class TLostCharacters;
}
bool DoubleStarRow(const std::string& RefName, const std::vector<std::string>& Fields,
                   std::vector<db::TValue>& Row, std::string& Problem,
                   import_values::TLostCharacters* Lost = nullptr, std::string_view Line = {});

struct TDoubleStarImportCounts {
    int FilesFound = 0;
    int FilesSkippedProcessed = 0;
    int FilesSeen = 0;
    int FilesWritten = 0;
    int FilesSkipped = 0;  // refused content, with a line
    int FilesFailed = 0;   // refused by the database, with a line
    int FilesMarked = 0;
    std::int64_t ObservationsSeen = 0;  // the declared count of each file seen
    std::int64_t ObservationsWritten = 0;
    std::int64_t ObservationsSkipped = 0;
    std::int64_t ObservationsFailed = 0;
};

class TDoubleStarImporter {
public:
    TDoubleStarImporter(TRunBookkeeping& Book, TdmVXLSQLite& DM);
    ~TDoubleStarImporter();
    TDoubleStarImporter(const TDoubleStarImporter&) = delete;
    TDoubleStarImporter& operator=(const TDoubleStarImporter&) = delete;

    // The "DoubleStars" kind: every file of V10DoubleStars into V12Path +
    // "doublestars.sdb". True when the list was processed to its end (also
    // with failures); false when the database or the files are missing, the
    // tables could not be emptied, or the run was aborted. The failure log
    // "FailedDoubleStarsImport.txt" is saved and shown however the kind ends.
    bool DoDoubleStars(const std::string& V12Path, const std::string& V10DoubleStars,
                       TImportMeter Meter = TImportMeter::CoreFiles);

    // One file. True when its rows were written (built, in a debug run);
    // otherwise its failure line was added.
    bool ImportDoubleStarFile(const std::string& FileName);

    const TDoubleStarImportCounts& Counts() const { return counts_; }
    void ResetCounts() { counts_ = {}; }

private:
    struct TStatements;
    // One file; Read receives the identity of the file read.
    bool importFile(const std::string& FileName, rtl::TFileIdentity& Read);
    TRunBookkeeping& book_;
    TdmVXLSQLite& dm_;
    TDoubleStarImportCounts counts_;
    std::unique_ptr<TStatements> stmts_;
};

}  // namespace vxl
