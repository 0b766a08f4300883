#pragma once
// TOvcIniFileStore: the store of the state components in an INI file.
//
// Every value is kept on one line. A value the ANSI code page (Windows-1252)
// holds is written as it is; any other value, and any value holding a line
// break or starting with the marker itself, is written as "UTF7-coded:"
// followed by its UTF-7 form (RFC 2152), with line breaks inside the encoded
// run. Reading decodes such a value; one whose UTF-7 is not well formed (a
// hand edit) is returned as stored.
//
// The file name may be written with '\' as in the Windows installation
// ("FORMS\Carry.ini"): the path is resolved against existing folders without
// regard to case when the store opens, so "FORMS" finds an existing "Forms".
// The file is opened anew by the outermost Open, so a change of IniFileName
// or UseExeDir takes effect at the next one. The writes between the outermost
// Open and its Close reach the disk together at the Close (one atomic write;
// none when nothing changed); a write that fails raises from the Close.
#include <memory>
#include <string>
#include <string_view>

#include "controls/entry/property_filer.h"

namespace vxl::rtl {
class TIniFile;
}

namespace vxl {

inline constexpr std::string_view kUtf7Marker = "UTF7-coded:";

// UTF-8 text to UTF-7: letters, digits, ' ( ) , - . / : ? and the blank are
// written directly, '+' as "+-", everything else (line breaks included) in
// base64 runs, each closed by '-'.
std::string EncodeUtf7(std::string_view utf8);
// UTF-7 text to UTF-8; false (and utf8 untouched) when text is not well
// formed UTF-7: a character outside ASCII, a '+' followed by neither a
// base64 character nor '-', a run leaving non-zero or too many bits, or a
// broken surrogate pair.
bool DecodeUtf7(std::string_view text, std::string& utf8);

class TOvcIniFileStore : public TOvcAbstractStore {
public:
    explicit TOvcIniFileStore(ui::TComponent* owner);
    ~TOvcIniFileStore() override;

    // The effective name: the name set, or the program file's name with the
    // extension ".INI" when none is; ".INI" is appended to a file name
    // without any extension ("Carry" reads "Carry.INI").
    std::string IniFileName() const;
    void SetIniFileName(const std::string& value) { iniFileName_ = value; }
    // Place the file in the program file's folder, whatever folder the name gives.
    bool UseExeDir() const { return useExeDir_; }
    void SetUseExeDir(bool value) { useExeDir_ = value; }

    // The path opened (or to be opened next): the effective name, moved to
    // the program's folder with UseExeDir, '\' taken as '/' and existing
    // folders found without regard to case.
    std::string FilePath() const;
    bool IsOpen() const { return store_ != nullptr; }

    // Outside an Open/Close bracket each call opens and closes the file itself.
    std::string ReadString(const std::string& section, const std::string& item,
                           const std::string& defaultValue) override;
    void WriteString(const std::string& section, const std::string& item, const std::string& value) override;
    void EraseSection(const std::string& section) override;

protected:
    void DoOpen() override;
    void DoClose() override;
    void PublishProperties(ui::TPropList& list) const override;

private:
    std::string iniFileName_;
    std::unique_ptr<rtl::TIniFile> store_;
    bool useExeDir_ = false;
};

}  // namespace vxl
