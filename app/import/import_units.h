#pragma once
// What every importer guarantees about its units (a photometry pair, an
// AAVSO set, a double-star file, a profile, an equipment list), in one place
// rather than copied into each:
//
// - A source file is read whole, without blocking: a FIFO, socket or device
//   named like a data file is refused at once with its cause, and so is a file
//   that is missing, unreadable or too large; what was read (its identity) is
//   kept for the marking. A UTF-16 text without a byte-order mark is read as
//   UTF-16; a UTF-16 text of an odd number of bytes is refused as cut short.
// - A unit's files are marked processed only after its rows committed, and
//   only while their names still lead to the files that were read.
// - Units that commit together form a commit group: when the commit fails, or
//   SQLite rolled the whole transaction back on its own, every unit of the
//   group is named with the cause and none is marked. When the cause is a
//   write error (a full disk, a file-size limit, an I/O error), one unit too
//   large for the disk would take the others down with it on every run: the
//   units are then imported again one at a time, each in a transaction of
//   its own, so every unit that can be written lands and is marked and only
//   the one that cannot is named.
// - Keys that appear twice inside one unit are refused with a line naming
//   them (the second row would silently replace the first).
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/text_file.h"

namespace vxl {

class TRunBookkeeping;
namespace db {
class TConnection;
}
namespace rtl {
class TMemIniFile;
}

// The bytes of a text as a text: a UTF-16 text without a byte-order mark
// (little- or big-endian, recognised by its zero bytes) is decoded as UTF-16;
// anything else as rtl::DecodeText does. A UTF-16 text (marked or not) of an
// odd number of bytes raises EInOutError saying it is UTF-16 cut short.
std::string DecodeImportText(std::string&& bytes, rtl::TDecodeInfo* Info = nullptr);

// A source file read whole (at most rtl::MaxTextFileSize bytes) and decoded
// by DecodeImportText. A FIFO, socket, device, a missing or unreadable file
// raises EInOutError naming the file and the cause; nothing blocks.
std::string ReadImportText(const std::string& FileName, rtl::TDecodeInfo* Info = nullptr,
                           rtl::TFileIdentity* Identity = nullptr);

// ReadImportText into an INI file; nullptr with Cause ("The file could not be
// read: ...") when it cannot be read. Windows1252Bytes (when given) tells how
// many bytes were not UTF-8.
std::unique_ptr<rtl::TMemIniFile> ReadImportIni(const std::string& FileName, rtl::TFileIdentity& Identity,
                                                std::string& Cause, std::size_t* Windows1252Bytes = nullptr);

// The entries of Dir matching Mask that are not regular files or folders
// (FIFOs, sockets, devices, links to them or to nothing), each with the
// reason it is refused: (name, "not a regular file (a FIFO)").
std::vector<std::pair<std::string, std::string>> FindSpecialFiles(const std::string& Dir, std::string_view Mask);

// A text for a failure line that stays readable however long the text read
// was: a text above MaxFailureText bytes keeps its first bytes (not cutting a
// UTF-8 character) and says how long it was.
inline constexpr std::size_t MaxFailureText = 4096;
std::string CutFailureText(std::string_view Text);
// CutFailureText of the parts joined, without joining more of a huge part
// than the cut keeps.
std::string JoinedFailureText(std::initializer_list<std::string_view> Parts);

// The keys that appear more than once among Keys (key, where it was seen),
// as one text: "ObsID 5 in OBSERVATION-1 and OBSERVATION-3; ...". Empty when
// every key is unique.
std::string DuplicateKeysText(const std::vector<std::pair<std::string, std::string>>& Keys);

// Removes what a killed run left beside Target while writing it: files
// named Target + Infix + <process id> (and their "-journal") whose process
// no longer runs. Returns their names; a file that could not be removed is
// returned with its cause.
std::vector<std::string> RemoveStaleTemporaries(const std::string& Target, std::string_view Infix = ".part-");

// "" when a file can be made in Folder; otherwise why not ("The folder X
// cannot be written: Permission denied").
std::string FolderNotWritable(const std::string& Folder);

// True for SQLite's result codes of a failed write: a full disk (FULL) or
// an I/O error (IOERR, which a file-size limit gives), any extended code.
bool IsWriteError(int Code);
// The SQLite result code an exception carries (0 when it carries none).
int ErrorCodeOf(const std::exception& E);

// One unit of an import that commits with others and is marked after them.
struct TImportUnit {
    std::string Name;                            // names the unit in its lines
    std::vector<std::string> Files;              // marked together
    std::vector<rtl::TFileIdentity> Identities;  // what was read, by position
    // Called for a unit whose rows did not stay (the commit failed, or the
    // database rolled the transaction back): moves its counts and adds its
    // failure line with the cause.
    std::function<void(const std::string& Cause)> Lost;
    // The failure lines the unit's reading added (FailedSL, from FirstLine
    // up to EndLine): replaced by those of Redo.
    std::size_t FirstLine = 0, EndLine = 0;
    // Imports the unit again alone after its group was lost to a write
    // error: takes back the counts of its first pass, then reads, writes,
    // commits and marks it on its own (naming it when it cannot be
    // written). None: the unit is lost with its group.
    std::function<void()> Redo;
};

class TCommitGroup {
public:
    explicit TCommitGroup(TRunBookkeeping& Book) : book_(Book) {}

    bool Empty() const { return units_.empty(); }
    std::size_t Size() const { return units_.size(); }
    // A unit written into the open transaction.
    void Add(TImportUnit Unit) { units_.push_back(std::move(Unit)); }

    // Nothing of the group stayed (the transaction is no longer open). For a
    // write error (Code, IsWriteError) each unit is imported again alone
    // (TImportUnit::Redo); otherwise, and for a unit without Redo, it is
    // named with Cause and not marked.
    void Lose(const std::string& Cause, int Code = 0);

    // Commits Conn's transaction (when one is open). After the commit every
    // unit is marked processed when the run asks for it (Marked is called for
    // each unit marked; a unit that could not be marked is one line); when the
    // commit fails the transaction is rolled back and the group is lost with
    // SQLite's message (Lose; a group of one unit is not imported again: that
    // unit is the one that cannot be written). True after a commit.
    bool Commit(db::TConnection& Conn, const std::function<void(const TImportUnit&)>& Marked = {});

private:
    TRunBookkeeping& book_;
    std::vector<TImportUnit> units_;
    bool redoing_ = false;  // a unit imported again alone is never redone
};

// After a statement of a unit failed inside Savepoint: the unit's work is
// undone. False when there was nothing left to undo because SQLite had rolled
// the whole transaction back (Cause then says why, SQLite's first error);
// the connection is then out of its transaction; Code, when given, gets
// that error's SQLite result code.
bool UndoUnit(db::TConnection& Conn, std::string_view Savepoint, std::string& Cause, int* Code = nullptr);

}  // namespace vxl
