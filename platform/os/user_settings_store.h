#pragma once
// The current user's settings store, read-only: what the program reads of the
// Windows registry.
//
// The store is one INI text file, by default
// $XDG_CONFIG_HOME/vxl/registry.ini (~/.config/vxl/registry.ini when the
// variable is not set), shared by the programs of the suite and edited by
// hand or by their installers; nothing here writes it. Each section is one
// key, named by its full path with the root key's name in front and '\'
// between the parts:
//
//   [HKEY_CURRENT_USER\Software\Temp\Carryover]
//   @=text of the key's default value
//   Title=a text
//   Count=dword:0000002a
//   Pattern=hex:0a,ff
//   Literal=sz:dword:not a number
//
// A value is an integer when written "dword:" and up to eight hexadecimal
// digits (as in a .reg file), binary data when written "hex:" and
// comma-separated bytes, and text otherwise; "sz:" in front marks a text
// that would otherwise look like one of the others. "@" names the key's
// default (unnamed) value. Key paths and value names are matched without
// regard to case, as in the registry; leading, trailing and doubled '\' do
// not count. A key exists when its section holds a value or when a key
// below it exists.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vxl::rtl {
class TMemIniFile;
}

namespace vxl::os {

enum class TRegDataType : std::uint8_t { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegValue {
    TRegDataType Type = TRegDataType::rdUnknown;
    std::string Text;                 // rdString
    std::uint32_t Integer = 0;        // rdInteger (a DWORD)
    std::vector<std::uint8_t> Bytes;  // rdBinary
};

class TUserSettingsStore {
public:
    // The store at fileName (DefaultFileName() when empty), read now; a
    // missing file is an empty store.
    explicit TUserSettingsStore(std::string fileName = {});
    ~TUserSettingsStore();
    TUserSettingsStore(const TUserSettingsStore&) = delete;
    TUserSettingsStore& operator=(const TUserSettingsStore&) = delete;

    // $XDG_CONFIG_HOME/vxl/registry.ini, or ~/.config/vxl/registry.ini.
    static std::string DefaultFileName();

    const std::string& FileName() const { return fileName_; }
    // Reads the file again.
    void Reload();

    // key: the full path, e.g. "HKEY_CURRENT_USER\Software\Temp".
    bool KeyExists(std::string_view key) const;
    // Names of the keys directly below key, in file order, each once.
    std::vector<std::string> SubKeyNames(std::string_view key) const;
    // Names of key's values in file order; the default value is "".
    std::vector<std::string> ValueNames(std::string_view key) const;
    bool ValueExists(std::string_view key, std::string_view name) const;
    // The value, nullopt when key or value is missing. A "dword:" or "hex:"
    // text that does not parse reads as rdUnknown with the raw text.
    std::optional<TRegValue> ReadValue(std::string_view key, std::string_view name) const;

    // key without doubled, leading or trailing '\'.
    static std::string NormalizeKey(std::string_view key);

private:
    std::string sectionOf(std::string_view key) const;  // the section's own name, or ""
    std::string fileName_;
    std::unique_ptr<rtl::TMemIniFile> ini_;
};

// Parses a stored value text as described above.
TRegValue ParseRegValueText(std::string_view text);

}  // namespace vxl::os
