/*
 * Reads and writes named values in sections, kept either in an INI file or in the user settings
 * store, as the path type says. The setters only note that the storage is out of date; the next
 * access runs PrepareStorage, which works out the path and opens one of the two. The other methods
 * then test iniFile_ to see which one is in use. The store can only be read, so a write or removal
 * there throws. After a change to the INI file, changed() saves it at once if automatic updating
 * is on; otherwise it is saved by UpdateIniFile or by the destructor.
 */
#include "controls/panels/reg_ini_file.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "platform/os/program_file.h"
#include "platform/os/user_settings_store.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/text.h"

namespace vxl {

namespace {

// An XDG base folder: the variable when it names an absolute path, else
// the fallback below the home folder.
std::string xdgFolder(const char* variable, const char* fallback)
{
    // A relative or empty value is treated as if the variable were not set, as the XDG rules ask
    // for absolute paths.
    if (const char* v = std::getenv(variable); v && *v == '/') return rtl::IncludeTrailingPathDelimiter(v);
    return rtl::IncludeTrailingPathDelimiter(rtl::HomeDir() + "/" + fallback);
}

// The application's title: the Qt application's name when one runs, else
// the program file's name without extension.
std::string applicationTitle()
{
    if (QCoreApplication::instance()) {
        const std::string name = QCoreApplication::applicationName().toStdString();
        if (!name.empty()) return name;
    }
    return rtl::ExtractFileBaseName(os::ProgramFileName());
}

// A stored value as a double: text parsed, eight bytes as the double they hold.
bool regValueAsDouble(const os::TRegValue& v, double& out, bool& isText, std::string& text)
{
    // For text, only the flag and the text are filled in and out is left alone, because a number
    // and a date are parsed differently by the callers. A result of false means a type that fits
    // neither, and the callers throw on it.
    isText = false;
    if (v.Type == os::TRegDataType::rdString || v.Type == os::TRegDataType::rdExpandString) {
        isText = true;
        text = v.Text;
        return true;
    }
    // Exactly eight bytes are required. They are copied, since a byte buffer need not be aligned
    // for a double.
    if (v.Type == os::TRegDataType::rdBinary && v.Bytes.size() == sizeof(double)) {
        std::memcpy(&out, v.Bytes.data(), sizeof out);
        return true;
    }
    return false;
}

}  // namespace

std::string_view RegKeyName(TRzRegKey key)
{
    switch (key) {
    case TRzRegKey::hkeyClassesRoot: return "HKEY_CLASSES_ROOT";
    case TRzRegKey::hkeyCurrentUser: return "HKEY_CURRENT_USER";
    case TRzRegKey::hkeyLocalMachine: return "HKEY_LOCAL_MACHINE";
    case TRzRegKey::hkeyUsers: return "HKEY_USERS";
    case TRzRegKey::hkeyPerformanceData: return "HKEY_PERFORMANCE_DATA";
    case TRzRegKey::hkeyCurrentConfig: return "HKEY_CURRENT_CONFIG";
    case TRzRegKey::hkeyDynData: return "HKEY_DYN_DATA";
    }
    // Reached only by a value outside the enumeration, which is treated as the current user's key.
    return "HKEY_CURRENT_USER";
}

std::uint32_t RegAccessMask(TRzRegAccess access)
{
    // The table is indexed by the number of the TRzRegAccessKey, so its order must stay that of
    // the enumeration. The masks of the keys contained are combined: entries 0 and 3 give 0x1 |
    // 0x8 = 0x9.
    static constexpr std::uint32_t masks[] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x20019, 0x20006, 0x20019, 0xF003F};
    std::uint32_t m = 0;
    for (std::size_t i = 0; i < std::size(masks); ++i)
        if (access.contains(static_cast<TRzRegAccessKey>(i))) m |= masks[i];
    return m;
}

std::string GetSpecialFolderPath(TRzSpecialFolder folder)
{
    switch (folder) {
    case TRzSpecialFolder::sfNone: return {};
    case TRzSpecialFolder::sfUserAppDataRoaming: return xdgFolder("XDG_CONFIG_HOME", ".config");
    case TRzSpecialFolder::sfUserAppDataLocal: return xdgFolder("XDG_DATA_HOME", ".local/share");
    case TRzSpecialFolder::sfUserDocuments: return xdgFolder("XDG_DOCUMENTS_DIR", "Documents");
    // There is no folder for this choice. The empty result tells GetSpecialFolderDirectory to
    // create nothing, and PrepareStorage then goes on with the path as given.
    case TRzSpecialFolder::sfProgramData: return {};
    }
    return {};
}

std::string GetSpecialFolderDirectory(TRzSpecialFolder folder, std::string_view subDirectory)
{
    std::string dir = GetSpecialFolderPath(folder);
    // Without a base the subdirectory would become a relative path and be created in the current
    // folder.
    if (dir.empty()) return {};
    dir += std::string(subDirectory);
    // Asking for the directory also creates it, so that a file can be written there afterwards.
    rtl::ForceDirectories(dir);
    return rtl::IncludeTrailingPathDelimiter(dir);
}

// ------------------------------------------------------------- TRzRegIniFile

TRzRegIniFile::TRzRegIniFile(ui::TComponent* owner) : ui::TComponent(owner) {}

TRzRegIniFile::~TRzRegIniFile()
{
    // With automatic updating on, each write has already been saved. With it off, this is the last
    // chance to keep the changes. An exception must not leave a destructor, as that would end the
    // program, so a failure is only reported.
    if (!autoUpdateIniFile_ && iniFile_) {
        try {
            UpdateIniFile();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Settings not saved: %s\n", e.what());
        }
    }
}

void TRzRegIniFile::SetPath(const std::string& value)
{
    // An equal value keeps the open storage. A different one takes effect at the next access, so
    // several settings can be changed in a row and the storage is opened once. The setters below
    // work the same way.
    if (value == path_) return;
    path_ = value;
    refreshStorage_ = true;
}

void TRzRegIniFile::SetPathType(TRzPathType value)
{
    if (value == pathType_) return;
    pathType_ = value;
    refreshStorage_ = true;
}

void TRzRegIniFile::SetRegKey(TRzRegKey value)
{
    if (value == regKey_) return;
    regKey_ = value;
    refreshStorage_ = true;
}

void TRzRegIniFile::SetRegAccess(TRzRegAccess value)
{
    if (value == regAccess_) return;
    regAccess_ = value;
    refreshStorage_ = true;
}

void TRzRegIniFile::SetSpecialFolder(TRzSpecialFolder value)
{
    if (value == specialFolder_) return;
    specialFolder_ = value;
    refreshStorage_ = true;
}

void TRzRegIniFile::SetFileEncoding(TRzIniFileEncoding value)
{
    if (value == fileEncoding_) return;
    fileEncoding_ = value;
    refreshStorage_ = true;
}

void TRzRegIniFile::PrepareStorage()
{
    // Must run before iniFile_, registry_ or path_ is used. Afterwards exactly one of the two
    // storages exists.
    if (!refreshStorage_) return;
    iniFile_.reset();
    registry_.reset();
    std::string p = path_;

    if (pathType_ == TRzPathType::ptIniFile) {
        if (specialFolder_ != TRzSpecialFolder::sfNone) {
            // The folder part of the path becomes a subdirectory of the special folder, and the
            // extension is replaced. For the roaming folder, tools/app.cfg becomes tools/app.ini
            // below .config in the home folder, unless XDG_CONFIG_HOME names another place.
            const std::string folder = GetSpecialFolderDirectory(specialFolder_, rtl::ExtractFilePath(p));
            if (!folder.empty()) {
                // Without a path the file is named after the program.
                const std::string name = p.empty() ? rtl::ExtractFileName(os::ProgramFileName()) : rtl::ExtractFileName(p);
                p = folder + rtl::ChangeFileExt(name, ".ini");
            }
        }
        // A bare name goes next to the program file, so app becomes app.ini there. A path that has
        // a folder, such as one built above, is kept as it stands. An empty path gives the
        // program's own name with the INI extension.
        if (!p.empty() && rtl::ExtractFilePath(p).empty()) p = os::ProgramFileDir() + rtl::ChangeFileExt(p, ".ini");
        else if (p.empty()) p = rtl::ChangeFileExt(os::ProgramFileName(), ".ini");
        iniFile_ = std::make_unique<rtl::TMemIniFile>(p);
        applyEncoding();
    } else {
        // Without a path the application's title keeps its values apart from those of other
        // programs that use the same default.
        if (p.empty()) p = "\\Software\\Temp\\" + applicationTitle();
        registry_ = std::make_unique<os::TUserSettingsStore>();
    }
    // The resolved path is assigned directly, because SetPath would mark the storage as out of
    // date again. Later calls and keyOf work with this full form.
    path_ = p;
    // Cleared last: if opening throws, the next access tries again.
    refreshStorage_ = false;
}

std::string TRzRegIniFile::keyOf(std::string_view section) const
{
    // Builds the full key of a section. The path Software\App under the current user with the
    // section Main gives HKEY_CURRENT_USER\Software\App\Main. An empty section gives the base key,
    // which ReadSections uses to list the sections. The path may have been filled in by
    // PrepareStorage, so that must have run first.
    std::string k = std::string(RegKeyName(regKey_)) + "\\" + path_;
    if (!k.empty() && k.back() != '\\') k += '\\';
    return k + std::string(section);
}

void TRzRegIniFile::changed()
{
    if (autoUpdateIniFile_) UpdateIniFile();
}

void TRzRegIniFile::readOnly(std::string_view what) const
{
    // Does not return. The write methods rely on this: the line after their check uses iniFile_,
    // which is null when the store is in use.
    throw ERegistryException("Failed to set data for '" + std::string(what) + "': the user settings store is read-only");
}

// --- queries

bool TRzRegIniFile::SectionExists(std::string_view section)
{
    PrepareStorage();
    if (iniFile_) return iniFile_->SectionExists(section);
    return registry_->KeyExists(keyOf(section));
}

bool TRzRegIniFile::ValueExists(std::string_view section, std::string_view name)
{
    PrepareStorage();
    if (iniFile_) return iniFile_->ValueExists(section, name);
    return registry_->ValueExists(keyOf(section), name);
}

// --- reads

std::string TRzRegIniFile::ReadString(std::string_view section, std::string_view name, std::string_view defaultValue)
{
    PrepareStorage();
    if (iniFile_) return iniFile_->ReadString(section, name, defaultValue);
    const auto v = registry_->ReadValue(keyOf(section), name);
    if (!v) return std::string(defaultValue);
    // A missing value gives the default, but one of another type throws, so a wrong type is not
    // mistaken for a value that was never set.
    if (v->Type != os::TRegDataType::rdString && v->Type != os::TRegDataType::rdExpandString)
        throw ERegistryException("Invalid data type for '" + std::string(name) + "'");
    return v->Text;
}

int TRzRegIniFile::ReadInteger(std::string_view section, std::string_view name, int defaultValue)
{
    PrepareStorage();
    if (iniFile_) return iniFile_->ReadInteger(section, name, defaultValue);
    const auto v = registry_->ReadValue(keyOf(section), name);
    if (!v) return defaultValue;
    if (v->Type == os::TRegDataType::rdString) {
        std::int64_t n = 0;
        // Text counts as a number only if it parses and fits into 32 bits. 70000000000 parses but
        // is too large, so the default is returned.
        return rtl::IniTextToInt64(rtl::Trim(v->Text), n) && n >= INT32_MIN && n <= INT32_MAX ? int(n) : defaultValue;
    }
    if (v->Type != os::TRegDataType::rdInteger)
        throw ERegistryException("Invalid data type for '" + std::string(name) + "'");
    // The stored number is read as signed: 0xFFFFFFFF comes back as -1.
    return static_cast<std::int32_t>(v->Integer);
}

bool TRzRegIniFile::ReadBool(std::string_view section, std::string_view name, bool defaultValue)
{
    PrepareStorage();
    if (iniFile_) return iniFile_->ReadBool(section, name, defaultValue);
    // The store path goes through ReadInteger and shares its rules: each number other than 0 is
    // true, text that is no number gives the default, and an unsuitable type throws.
    return ReadInteger(section, name, defaultValue ? 1 : 0) != 0;
}

double TRzRegIniFile::ReadFloat(std::string_view section, std::string_view name, double defaultValue)
{
    PrepareStorage();
    if (iniFile_) return iniFile_->ReadFloat(section, name, defaultValue);
    const auto v = registry_->ReadValue(keyOf(section), name);
    if (!v) return defaultValue;
    double d = 0;
    bool isText = false;
    std::string text;
    if (!regValueAsDouble(*v, d, isText, text))
        throw ERegistryException("Invalid data type for '" + std::string(name) + "'");
    // Text that is not a number gives the default. A value held as eight bytes is returned as it
    // is, while one stored as an integer has thrown above.
    if (isText) return rtl::IniTextToFloat(rtl::Trim(text), d) ? d : defaultValue;
    return d;
}

rtl::TDateTime TRzRegIniFile::readDateLike(std::string_view section, std::string_view name,
                                           rtl::TDateTime defaultValue, TDateParser parse)
{
    PrepareStorage();
    rtl::TDateTime t = defaultValue;
    if (iniFile_) {
        // The empty default stands for a missing entry, so an entry that is present but empty
        // gives the caller's default too.
        const std::string s = iniFile_->ReadString(section, name, "");
        // On failure the caller's default is returned and not t, which the parser may have changed
        // by then.
        return !s.empty() && parse(s, t) ? t : defaultValue;
    }
    const auto v = registry_->ReadValue(keyOf(section), name);
    if (!v) return defaultValue;
    bool isText = false;
    std::string text;
    // Eight bytes go directly into t, as a date is held as a double. Text still has to pass
    // through the parser given by the caller, which is the only thing that sets ReadDate,
    // ReadDateTime and ReadTime apart.
    if (!regValueAsDouble(*v, t, isText, text))
        throw ERegistryException("Invalid data type for '" + std::string(name) + "'");
    if (isText) return parse(text, t) ? t : defaultValue;
    return t;
}

rtl::TDateTime TRzRegIniFile::ReadDate(std::string_view section, std::string_view name, rtl::TDateTime defaultValue)
{
    return readDateLike(section, name, defaultValue,
                        [](std::string_view s, rtl::TDateTime& t) { return rtl::TryStrToDate(s, t); });
}

rtl::TDateTime TRzRegIniFile::ReadDateTime(std::string_view section, std::string_view name,
                                           rtl::TDateTime defaultValue)
{
    return readDateLike(section, name, defaultValue,
                        [](std::string_view s, rtl::TDateTime& t) { return rtl::TryStrToDateTime(s, t); });
}

rtl::TDateTime TRzRegIniFile::ReadTime(std::string_view section, std::string_view name, rtl::TDateTime defaultValue)
{
    return readDateLike(section, name, defaultValue,
                        [](std::string_view s, rtl::TDateTime& t) { return rtl::TryStrToTime(s, t); });
}

std::int64_t TRzRegIniFile::ReadBinaryStream(std::string_view section, std::string_view name, rtl::TStream& stream)
{
    PrepareStorage();
    if (iniFile_) return iniFile_->ReadBinaryStream(section, name, stream);
    const auto v = registry_->ReadValue(keyOf(section), name);
    // The stream is left untouched when the value is missing. The result 0 is also that of an
    // empty value, so ValueExists is needed to tell them apart.
    if (!v) return 0;
    if (v->Type != os::TRegDataType::rdBinary)
        throw ERegistryException("Invalid data type for '" + std::string(name) + "'");
    const std::int64_t pos = stream.Position();
    const auto n = static_cast<std::int64_t>(v->Bytes.size());
    if (n > 0) stream.WriteBuffer(v->Bytes.data(), n);
    // The position goes back to where the data starts, so the caller can read it at once. Five
    // bytes written at position 10 leave the position at 10 and the result is 5.
    stream.SetPosition(pos);
    return n;
}

// --- lists

void TRzRegIniFile::ReadSection(std::string_view section, rtl::TStringList& strings)
{
    PrepareStorage();
    if (iniFile_) {
        iniFile_->ReadSection(section, strings);
        return;
    }
    // The list is emptied first, so a section without values gives an empty list and not the
    // former contents.
    strings.Clear();
    for (std::string& n : registry_->ValueNames(keyOf(section))) strings.Add(std::move(n));
}

void TRzRegIniFile::ReadSections(rtl::TStringList& strings)
{
    PrepareStorage();
    if (iniFile_) {
        iniFile_->ReadSections(strings);
        return;
    }
    strings.Clear();
    // The sections are the keys directly below the base key, hence the empty section name.
    for (std::string& n : registry_->SubKeyNames(keyOf(""))) strings.Add(std::move(n));
}

void TRzRegIniFile::ReadSectionValues(std::string_view section, rtl::TStringList& strings)
{
    PrepareStorage();
    if (iniFile_) {
        iniFile_->ReadSectionValues(section, strings);
        return;
    }
    strings.Clear();
    const std::string key = keyOf(section);
    if (!registry_->KeyExists(key)) return;
    rtl::TStringList names;
    for (std::string& n : registry_->ValueNames(key)) names.Add(std::move(n));
    // Sorted by name, so the lines do not depend on the order in which the store lists its values.
    names.Sort();
    static const char hex[] = "0123456789ABCDEF";
    for (int i = 0; i < names.Count(); ++i) {
        const std::string& name = names[i];
        const auto v = registry_->ReadValue(key, name);
        // A value that can no longer be read, for instance because it was removed after the names
        // were listed, is left out.
        if (!v) continue;
        std::string text;
        switch (v->Type) {
        case os::TRegDataType::rdString:
        case os::TRegDataType::rdExpandString: text = v->Text; break;
        case os::TRegDataType::rdInteger: text = std::to_string(static_cast<std::int32_t>(v->Integer)); break;
        case os::TRegDataType::rdBinary:
            // Each byte becomes two hexadecimal digits and a space: the bytes 10 and 255 give 0A
            // FF, with a space after the last one as well.
            for (std::uint8_t b : v->Bytes) {
                text += hex[b >> 4];
                text += hex[b & 15];
                text += ' ';
            }
            break;
        case os::TRegDataType::rdUnknown: text = "Unknown Data Type"; break;
        }
        // The value without a name is the key's default value. It is listed as Default, so that
        // the line has a name before the equals sign.
        strings.Add((name.empty() ? std::string("Default") : name) + "=" + text);
    }
}

// --- writes

void TRzRegIniFile::WriteString(std::string_view section, std::string_view name, std::string_view value)
{
    PrepareStorage();
    // In store mode this throws, so the lines below run only with an open INI file. The other
    // write and removal methods follow the same pattern, and changed() comes last so that a save
    // contains the new value.
    if (!iniFile_) readOnly(name);
    iniFile_->WriteString(section, name, value);
    changed();
}

void TRzRegIniFile::WriteInteger(std::string_view section, std::string_view name, int value)
{
    PrepareStorage();
    if (!iniFile_) readOnly(name);
    iniFile_->WriteInteger(section, name, value);
    changed();
}

void TRzRegIniFile::WriteBool(std::string_view section, std::string_view name, bool value)
{
    PrepareStorage();
    if (!iniFile_) readOnly(name);
    iniFile_->WriteBool(section, name, value);
    changed();
}

void TRzRegIniFile::WriteFloat(std::string_view section, std::string_view name, double value)
{
    PrepareStorage();
    if (!iniFile_) readOnly(name);
    iniFile_->WriteFloat(section, name, value);
    changed();
}

void TRzRegIniFile::WriteDate(std::string_view section, std::string_view name, rtl::TDateTime value)
{
    PrepareStorage();
    if (!iniFile_) readOnly(name);
    // Dates and times are stored as text. ReadDate parses this with the matching function, so the
    // text has to stay in a form that TryStrToDate accepts.
    iniFile_->WriteString(section, name, rtl::DateToStr(value));
    changed();
}

void TRzRegIniFile::WriteDateTime(std::string_view section, std::string_view name, rtl::TDateTime value)
{
    PrepareStorage();
    if (!iniFile_) readOnly(name);
    // The text has to be one that TryStrToDateTime accepts, since ReadDateTime gives the default
    // for anything it cannot parse.
    iniFile_->WriteString(section, name, rtl::DateTimeToStr(value));
    changed();
}

void TRzRegIniFile::WriteTime(std::string_view section, std::string_view name, rtl::TDateTime value)
{
    PrepareStorage();
    if (!iniFile_) readOnly(name);
    iniFile_->WriteString(section, name, rtl::TimeToStr(value));
    changed();
}

void TRzRegIniFile::WriteBinaryStream(std::string_view section, std::string_view name, rtl::TStream& value)
{
    PrepareStorage();
    if (!iniFile_) readOnly(name);
    iniFile_->WriteBinaryStream(section, name, value);
    changed();
}

// --- removal

void TRzRegIniFile::EraseSection(std::string_view section)
{
    PrepareStorage();
    // There is no value name here, so the message names the section.
    if (!iniFile_) readOnly(section);
    iniFile_->EraseSection(section);
    changed();
}

void TRzRegIniFile::DeleteKey(std::string_view section, std::string_view name)
{
    PrepareStorage();
    if (!iniFile_) readOnly(name);
    iniFile_->DeleteKey(section, name);
    changed();
}

void TRzRegIniFile::applyEncoding()
{
    // The system's code page is UTF-8: feDefault and feUTF8 write alike.
    iniFile_->SetEncoding(fileEncoding_ == TRzIniFileEncoding::feUnicode ? rtl::TCustomIniFile::TEncoding::UTF16
                                                                         : rtl::TCustomIniFile::TEncoding::UTF8);
}

void TRzRegIniFile::UpdateIniFile()
{
    // Also reopens the storage if a setting has changed since the last access. In store mode
    // nothing is left to do.
    PrepareStorage();
    // The encoding is set once more just before saving, so the file is written in the one chosen
    // by fileEncoding_.
    if (iniFile_) applyEncoding();
    if (iniFile_) iniFile_->UpdateFile();
}

}  // namespace vxl
