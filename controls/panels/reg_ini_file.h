#pragma once
// TRzRegIniFile: one INI-style interface (sections and named values) over
// either an INI file or a key of the user settings store that stands in for
// the Windows registry, chosen by PathType, with the rules that say where
// the file or key is: beside the program, a named file, or a per-user
// special folder.
//
// The INI side is fully read-write. The registry side reads the read-only
// user settings store of platform/os/user_settings_store.h: every write,
// erase or delete raises ERegistryException, as the registry does for a key
// opened without write access.
//
// The storage object is built on the first operation and rebuilt on the
// first operation after a property change. Afterwards Path holds the
// location actually used (the full file path, or the key path below the
// root key).
//
// Special folders: sfUserAppDataRoaming is $XDG_CONFIG_HOME (~/.config),
// sfUserAppDataLocal $XDG_DATA_HOME (~/.local/share), sfUserDocuments
// $XDG_DOCUMENTS_DIR (~/Documents); sfProgramData has no counterpart a user
// may write, so it is "not found" and the path stays as given.
//
// Encodings: feDefault and feUTF8 write UTF-8 without byte-order mark (the
// system's code page is UTF-8), feUnicode UTF-16 little-endian after its
// byte-order mark. The reader takes any of them, and Windows-1252, whatever
// FileEncoding says.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/enum_set.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"
#include "platform/ui/component.h"

namespace vxl::rtl {
class TMemIniFile;
class TStream;
class TStringList;
}  // namespace vxl::rtl

namespace vxl::os {
class TUserSettingsStore;
}

namespace vxl {

enum class TRzPathType : std::uint8_t { ptIniFile, ptRegistry };

enum class TRzRegKey : std::uint8_t {
    hkeyClassesRoot,
    hkeyCurrentUser,
    hkeyLocalMachine,
    hkeyUsers,
    hkeyPerformanceData,
    hkeyCurrentConfig,
    hkeyDynData
};

enum class TRzRegAccessKey : std::uint8_t {
    keyQueryValue,
    keySetValue,
    keyCreateSubKey,
    keyEnumerateSubKeys,
    keyNotify,
    keyCreateLink,
    keyRead,
    keyWrite,
    keyExecute,
    keyAllAccess
};
template <>
inline constexpr std::size_t kEnumCount<TRzRegAccessKey> = 10;
using TRzRegAccess = EnumSet<TRzRegAccessKey>;

enum class TRzSpecialFolder : std::uint8_t {
    sfNone,
    sfUserAppDataRoaming,
    sfUserAppDataLocal,
    sfUserDocuments,
    sfProgramData
};

enum class TRzIniFileEncoding : std::uint8_t { feDefault, feUTF8, feUnicode };

// The root key's name, e.g. "HKEY_CURRENT_USER".
std::string_view RegKeyName(TRzRegKey key);
// The or-ed access masks of the members of access (keyRead 0x20019, ...).
std::uint32_t RegAccessMask(TRzRegAccess access);

// The path of a special folder ending in '/', or "" when there is none.
std::string GetSpecialFolderPath(TRzSpecialFolder folder);
// The special folder's path + subDirectory, made on disk, ending in '/';
// "" for sfNone or a folder that does not exist here.
std::string GetSpecialFolderDirectory(TRzSpecialFolder folder, std::string_view subDirectory);

// Raised by the frame controller when it has no storage.
class ENoRegIniFile : public rtl::Exception {
public:
    using Exception::Exception;
};

// A failed operation on the registry side (any write, or a value of the
// wrong type).
class ERegistryException : public rtl::Exception {
public:
    using Exception::Exception;
};

// A non-visual component; its owner (if any) frees it.
class TRzRegIniFile : public ui::TComponent {
public:
    explicit TRzRegIniFile(ui::TComponent* owner = nullptr);
    // Writes pending INI changes when AutoUpdateIniFile is off.
    ~TRzRegIniFile() override;
    TRzRegIniFile(const TRzRegIniFile&) = delete;
    TRzRegIniFile& operator=(const TRzRegIniFile&) = delete;

    // --- properties (a changed value rebuilds the storage on the next operation)
    const std::string& Path() const { return path_; }
    void SetPath(const std::string& value);
    TRzPathType PathType() const { return pathType_; }
    void SetPathType(TRzPathType value);
    TRzRegKey RegKey() const { return regKey_; }
    void SetRegKey(TRzRegKey value);
    TRzRegAccess RegAccess() const { return regAccess_; }
    void SetRegAccess(TRzRegAccess value);
    TRzSpecialFolder SpecialFolder() const { return specialFolder_; }
    void SetSpecialFolder(TRzSpecialFolder value);
    TRzIniFileEncoding FileEncoding() const { return fileEncoding_; }
    void SetFileEncoding(TRzIniFileEncoding value);
    // INI side: every write and removal reaches the disk at once.
    bool AutoUpdateIniFile() const { return autoUpdateIniFile_; }
    void SetAutoUpdateIniFile(bool value) { autoUpdateIniFile_ = value; }

    // --- queries
    bool SectionExists(std::string_view section);
    bool ValueExists(std::string_view section, std::string_view name);

    // --- reads: the default when the value is missing or does not convert
    bool ReadBool(std::string_view section, std::string_view name, bool defaultValue);
    rtl::TDateTime ReadDate(std::string_view section, std::string_view name, rtl::TDateTime defaultValue);
    rtl::TDateTime ReadDateTime(std::string_view section, std::string_view name, rtl::TDateTime defaultValue);
    double ReadFloat(std::string_view section, std::string_view name, double defaultValue);
    int ReadInteger(std::string_view section, std::string_view name, int defaultValue);
    std::string ReadString(std::string_view section, std::string_view name, std::string_view defaultValue);
    rtl::TDateTime ReadTime(std::string_view section, std::string_view name, rtl::TDateTime defaultValue);
    // The value's bytes written into stream at its position (then restored);
    // the number of bytes.
    std::int64_t ReadBinaryStream(std::string_view section, std::string_view name, rtl::TStream& stream);

    // --- lists
    void ReadSection(std::string_view section, rtl::TStringList& strings);
    void ReadSections(rtl::TStringList& strings);
    // Registry side: the value names sorted, one "name=value" line each
    // (integers in decimal, binary data as two upper-case hexadecimal digits
    // and a blank per byte, other types "Unknown Data Type", the unnamed
    // value as "Default").
    void ReadSectionValues(std::string_view section, rtl::TStringList& strings);

    // --- writes
    void WriteBool(std::string_view section, std::string_view name, bool value);
    void WriteDate(std::string_view section, std::string_view name, rtl::TDateTime value);
    void WriteDateTime(std::string_view section, std::string_view name, rtl::TDateTime value);
    void WriteFloat(std::string_view section, std::string_view name, double value);
    void WriteInteger(std::string_view section, std::string_view name, int value);
    void WriteString(std::string_view section, std::string_view name, std::string_view value);
    void WriteTime(std::string_view section, std::string_view name, rtl::TDateTime value);
    void WriteBinaryStream(std::string_view section, std::string_view name, rtl::TStream& value);

    // --- removal
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view name);

    // Writes the INI file to disk (nothing on the registry side).
    void UpdateIniFile();

private:
    void PrepareStorage();
    void applyEncoding();
    using TDateParser = bool (*)(std::string_view, rtl::TDateTime&);
    rtl::TDateTime readDateLike(std::string_view section, std::string_view name, rtl::TDateTime defaultValue,
                                TDateParser parse);
    std::string keyOf(std::string_view section) const;  // full key path of a section
    void changed();                                      // after an INI write or removal
    [[noreturn]] void readOnly(std::string_view what) const;

    std::string path_;
    TRzPathType pathType_ = TRzPathType::ptIniFile;
    TRzRegKey regKey_ = TRzRegKey::hkeyCurrentUser;
    TRzRegAccess regAccess_{TRzRegAccessKey::keyAllAccess};
    TRzSpecialFolder specialFolder_ = TRzSpecialFolder::sfNone;
    TRzIniFileEncoding fileEncoding_ = TRzIniFileEncoding::feDefault;
    bool refreshStorage_ = true;
    bool autoUpdateIniFile_ = true;
    std::unique_ptr<rtl::TMemIniFile> iniFile_;
    std::unique_ptr<os::TUserSettingsStore> registry_;
};

}  // namespace vxl
