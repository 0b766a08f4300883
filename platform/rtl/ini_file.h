#pragma once
// Our own INI file classes TIniFile and TMemIniFile, with the behaviour of
// the Windows run-time library's classes of those names (not QSettings).
//
// The text: "[Section]" lines open sections; "key=value" lines inside a
// section are its keys; the key is the text before the FIRST '=', the value
// the text after it, both trimmed of surrounding blanks and control
// characters (a value "a=b=c" stays "b=c" for key "a"). Lines starting with
// ';' are comments; blank lines, comments, lines without '=' and lines before
// the first section are kept as they are and written back unchanged, but are
// never keys. Section and key names are matched without regard to (ASCII)
// case. Sections keep their file order and keys their order in the section.
//
// Duplicates: when a section name occurs more than once, the FIRST section of
// that name is the one read and written; the later ones are kept in the text
// untouched (so nothing is lost on a rewrite) but are otherwise invisible:
// ReadSections lists the name once, ReadSection / ReadSectionValues show the
// first section's keys. Likewise the first of two equal keys in a section is
// the one read and replaced. EraseSection removes every section of the name.
//
// Writing: WriteString replaces the value of an existing key in place; a new
// key is appended after the last key line of its section, a new section
// ("[Name]" then the key) at the end of the text. Files are read as UTF-8
// (byte-order mark skipped), UTF-16 with a byte-order mark or Windows-1252
// (see DecodeText); CRLF, LF and lone CR read alike. Files are written as
// UTF-8 without byte-order mark, every line ending in LF, replaced atomically
// (temporary file in the same folder, then rename). A missing file reads as
// empty; it is created by the first write that reaches the disk. A file that
// cannot be written raises EInOutError naming it.
//
// Numbers: ReadInteger accepts decimal and hexadecimal with a "$" or "0x"
// prefix (either may follow a '-'); a hexadecimal value up to FFFFFFFF wraps
// into the 32-bit range, as under Windows. ReadFloat accepts '.' as decimal
// point and an exponent, no group separators. Anything unparsable, out of
// range or missing gives the caller's default. WriteFloat writes the general
// format with at most 15 significant digits, '.' and no trailing zeros
// ("0.1", "3050", "1.5E-5"; exponent form below 0.0001 and from 1E15 on),
// as FloatToStr of the Windows run-time library writes it. Booleans are
// written "1" / "0" and read as integers, non-zero meaning true.
//
// A value (or key or section name) holding a line break is written as it is,
// as the Windows profile functions write it; what follows the break is then a line of its own, and
// the object reads it back that way at once.
//
// SectionExists is true only when the section holds at least one key (the
// rule of the Windows TIniFile, which the profile text relies on); ValueExists
// tells whether the key is present in the section.
//
// TMemIniFile works on its text in memory and touches the disk only in its
// constructor (reading) and UpdateFile (writing). It can be built from text
// (SetStrings / SetText) and dumped to text (GetStrings / Text) without any
// file, which is how INI texts kept in database columns are handled.
//
// TIniFile, like the Windows class on the profile functions: every write,
// erase and delete reaches the disk at once, and each operation first re-reads
// the file when it changed on disk since this object last read or wrote it,
// so two objects on one file see each other's writes. ReadString cuts a value
// to its first 2047 characters, as the Windows profile functions did (see
// MaxValueLength). Unlike the Windows functions it does not strip quotes
// around a value: the importers split quoted fields themselves.
//
// Batches: between BeginUpdate and the matching EndUpdate a TIniFile keeps
// its changes in memory and EndUpdate writes the file once (atomically, one
// fsync), and not at all when the text is what the disk already holds. Reads
// inside a batch still see changes other objects made on disk since: the
// file is read again and this object's pending changes are applied to it
// again, in their order, so nothing written by either side is lost.
//
// Date and time values (ReadDate, WriteDateTime, ...) are not here yet: they
// need the date-time formatting of platform/rtl/date_time.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/rtl/string_list.h"

namespace vxl::rtl {

class TStream;

// The parsed text shared by the INI classes; an implementation detail.
class IniDocument;

class TCustomIniFile {
public:
    virtual ~TCustomIniFile();
    TCustomIniFile(const TCustomIniFile&) = delete;
    TCustomIniFile& operator=(const TCustomIniFile&) = delete;

    const std::string& FileName() const { return fileName_; }

    // --- queries
    bool SectionExists(std::string_view section);
    bool ValueExists(std::string_view section, std::string_view ident);

    // --- reads (missing key or unparsable value: the default)
    std::string ReadString(std::string_view section, std::string_view ident, std::string_view defaultValue);
    // The value ReadString gives, without a copy: a view into this object's
    // text, valid until its next change or re-read. False (value untouched)
    // for a missing key.
    bool ReadValue(std::string_view section, std::string_view ident, std::string_view& value);
    int ReadInteger(std::string_view section, std::string_view ident, int defaultValue);
    std::int64_t ReadInt64(std::string_view section, std::string_view ident, std::int64_t defaultValue);
    double ReadFloat(std::string_view section, std::string_view ident, double defaultValue);
    bool ReadBool(std::string_view section, std::string_view ident, bool defaultValue);
    // Hexadecimal text (two digits a byte, up to the first pair that is not
    // hexadecimal) written into stream at its position, which is then restored;
    // returns the number of bytes written (0 for a missing key).
    std::int64_t ReadBinaryStream(std::string_view section, std::string_view ident, TStream& value);

    // --- writes
    void WriteString(std::string_view section, std::string_view ident, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view ident, std::int64_t value);
    void WriteFloat(std::string_view section, std::string_view ident, double value);
    void WriteBool(std::string_view section, std::string_view ident, bool value);
    // The stream's bytes from its position to its end as upper-case hexadecimal.
    void WriteBinaryStream(std::string_view section, std::string_view ident, TStream& value);

    // --- lists (each clears the list first)
    void ReadSection(std::string_view section, TStringList& keys);        // key names
    void ReadSections(TStringList& sections);                             // section names, file order
    void ReadSectionValues(std::string_view section, TStringList& lines); // "key=value" lines
    std::vector<std::string> SectionNames();
    std::vector<std::string> SectionKeys(std::string_view section);

    // --- removal
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view ident);

    // --- whole text
    // The text, every line followed by LF.
    std::string Text();
    void GetStrings(TStringList& lines);
    // Replaces the whole content (not written to disk by TMemIniFile until
    // UpdateFile; written at once by TIniFile).
    void SetText(std::string_view text);
    void SetStrings(const TStringList& lines);

    // Writes the text to FileName (atomically); nothing when FileName is empty.
    virtual void UpdateFile();

    // How the file is written: UTF-8 without byte-order mark (the default),
    // or UTF-16 little-endian after its byte-order mark, which Windows
    // programs write as "Unicode". Reading tells the two apart by itself.
    enum class TEncoding : std::uint8_t { UTF8, UTF16 };
    TEncoding Encoding() const { return encoding_; }
    void SetEncoding(TEncoding value) { encoding_ = value; }

    // Immediate mode only (TIniFile): changes wait for the outermost
    // EndUpdate, which writes them in one go (see the batches above). A
    // failed write raises EInOutError from EndUpdate; the batch is over then.
    void BeginUpdate() { ++updating_; }
    void EndUpdate();
    bool Updating() const { return updating_ > 0; }

    // Longest value ReadString returns, in characters (0: no limit).
    std::size_t MaxValueLength() const { return maxValueLength_; }
    void SetMaxValueLength(std::size_t n) { maxValueLength_ = n; }

protected:
    TCustomIniFile(std::string fileName, bool immediate, std::size_t maxValueLength);
    void load();                 // (re)reads fileName_ (missing: empty)
    void refresh();              // immediate mode: re-read when the file changed
    void changed();              // immediate mode: write now (in a batch: at its end)
    void setFileName(std::string fileName) { fileName_ = std::move(fileName); }
    // SetText outside a batch, keeping text itself (not a copy).
    void adoptText(std::string&& text);

private:
    void writeDisk(const std::string& text);

    std::string fileName_;
    TEncoding encoding_ = TEncoding::UTF8;
    bool immediate_;
    std::size_t maxValueLength_;
    std::unique_ptr<IniDocument> doc_;
    // A batch: its depth, the changes made in it (applied again when the
    // file is re-read) and the text on disk when it was last read or written.
    int updating_ = 0;
    std::vector<std::function<void(IniDocument&)>> pending_;
    std::optional<std::string> diskText_;
    bool batching() const { return immediate_ && updating_ > 0; }
    struct FileStamp {
        bool exists = false;
        std::int64_t size = 0, mtimeNs = 0, ctimeNs = 0;
        std::uint64_t inode = 0, device = 0;
        bool operator==(const FileStamp&) const = default;
    };
    FileStamp stamp_;
    FileStamp currentStamp() const;
};

// The INI text in memory; the disk is read on construction and written by UpdateFile.
class TMemIniFile : public TCustomIniFile {
public:
    // An empty INI text with no file (UpdateFile does nothing).
    TMemIniFile();
    // Reads fileName when it exists (missing: empty).
    explicit TMemIniFile(std::string fileName);
    // Builds the INI text from text; FileName stays empty.
    static std::unique_ptr<TMemIniFile> FromText(std::string_view text);
    // The same, keeping the text itself: a file read whole is not copied.
    static std::unique_ptr<TMemIniFile> FromText(std::string&& text);
    static std::unique_ptr<TMemIniFile> FromText(const char* text) { return FromText(std::string_view(text)); }

    // Drops changes not yet written and reads the file again.
    void Reload() { load(); }
    // Points the object at another file (nothing is read or written).
    void Rename(std::string fileName, bool reload);
};

// The INI file on disk: every change is written at once.
class TIniFile : public TCustomIniFile {
public:
    explicit TIniFile(std::string fileName);
};

// The general number format used by WriteFloat: at most 15 significant
// digits, '.' as point, no trailing zeros, exponent form ("1.5E-5", "1E20")
// below 0.0001 and from 1E15 on.
std::string IniFloatToStr(double value);

// The parsers used by ReadInteger / ReadFloat: false when text is not a number.
bool IniTextToInt64(std::string_view text, std::int64_t& value);
bool IniTextToFloat(std::string_view text, double& value);

}  // namespace vxl::rtl
