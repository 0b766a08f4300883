/*
 * Reads registry-like keys and typed values from an INI file. The constructor settles the file
 * name and Reload loads the file into ini_, which the queries then search. They normalize both the
 * wanted key and the section names before comparing them, so differences in '\' or case do not
 * matter. ReadValue passes the text it finds to ParseRegValueText, which chooses the type by
 * prefix.
 */
#include "platform/os/user_settings_store.h"

#include <cstdlib>

#include "platform/rtl/ini_file.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/text.h"

namespace vxl::os {

namespace {

// Gives -1 for anything but a hexadecimal digit, which the parsers take as a sign to reject the
// text.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The INI name of a value: "@" for the default value.
std::string iniValueName(std::string_view name) { return name.empty() ? "@" : std::string(name); }

}  // namespace

TRegValue ParseRegValueText(std::string_view text)
{
    TRegValue v;
    if (rtl::StartsText("sz:", text)) {
        v.Type = TRegDataType::rdString;
        v.Text = std::string(text.substr(3));
        return v;
    }
    if (rtl::StartsText("dword:", text)) {
        const std::string_view digits = text.substr(6);
        std::uint32_t n = 0;
        // Eight digits fill 32 bits exactly; "0000002a" gives 2 * 16 + 10 = 42. Longer texts would
        // wrap n, but ok is already false for them and n goes unused.
        bool ok = !digits.empty() && digits.size() <= 8;
        for (char c : digits) {
            const int d = hexDigit(c);
            if (d < 0) { ok = false; break; }
            n = n * 16 + static_cast<std::uint32_t>(d);
        }
        if (ok) {
            v.Type = TRegDataType::rdInteger;
            v.Integer = n;
        } else {
            v.Text = std::string(text);
        }
        return v;
    }
    if (rtl::StartsText("hex:", text)) {
        std::vector<std::uint8_t> bytes;
        bool ok = true;
        std::string_view rest = text.substr(4);
        // Nothing after "hex:" skips the loop and reads as binary data of length zero.
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            const std::string b = rtl::Trim(rest.substr(0, comma));
            // Each byte needs exactly two digits, with blanks around it trimmed: "0a, ff" gives 10
            // and 255, while "a,ff" is rejected.
            if (b.size() != 2 || hexDigit(b[0]) < 0 || hexDigit(b[1]) < 0) { ok = false; break; }
            bytes.push_back(static_cast<std::uint8_t>(hexDigit(b[0]) * 16 + hexDigit(b[1])));
            if (comma == std::string_view::npos) break;
            rest = rest.substr(comma + 1);
        }
        if (ok) {
            v.Type = TRegDataType::rdBinary;
            v.Bytes = std::move(bytes);
        } else {
            v.Text = std::string(text);
        }
        return v;
    }
    v.Type = TRegDataType::rdString;
    v.Text = std::string(text);
    return v;
}

TUserSettingsStore::TUserSettingsStore(std::string fileName)
    : fileName_(fileName.empty() ? DefaultFileName() : std::move(fileName))
{
    Reload();
}

// Defined here, where TMemIniFile is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
TUserSettingsStore::~TUserSettingsStore() = default;

std::string TUserSettingsStore::DefaultFileName()
{
    std::string base;
    // A relative path is treated like an unset variable, so it cannot make the store depend on the
    // current directory.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') base = x;
    else base = rtl::HomeDir() + "/.config";
    return rtl::IncludeTrailingPathDelimiter(base) + "vxl/registry.ini";
}

// The new object is built before the old one is replaced, so an exception while loading leaves the
// previous contents in place.
void TUserSettingsStore::Reload() { ini_ = std::make_unique<rtl::TMemIniFile>(fileName_); }

std::string TUserSettingsStore::NormalizeKey(std::string_view key)
{
    std::string r;
    for (char c : key) {
        // Skipping a '\' at the start or behind another turns "\A\\B\" into "A\B\"; the loop after
        // this one removes the last '\'.
        if (c == '\\' && (r.empty() || r.back() == '\\')) continue;
        r += c;
    }
    while (!r.empty() && r.back() == '\\') r.pop_back();
    return rtl::Trim(r);
}

// Returns the section's spelling in the file, since the INI object is then asked by that name and
// not by the normalized one. The first match counts.
std::string TUserSettingsStore::sectionOf(std::string_view key) const
{
    const std::string k = NormalizeKey(key);
    if (k.empty()) return {};
    for (const std::string& s : ini_->SectionNames())
        if (rtl::SameText(NormalizeKey(s), k)) return s;
    return {};
}

bool TUserSettingsStore::KeyExists(std::string_view key) const
{
    const std::string k = NormalizeKey(key);
    if (k.empty()) return false;
    for (const std::string& s : ini_->SectionNames()) {
        const std::string n = NormalizeKey(s);
        // A key below k must have '\' right after the prefix, so "Software\Temporary" does not
        // count as part of "Software\Temp".
        if (rtl::SameText(n, k)) {
            if (!ini_->SectionKeys(s).empty()) return true;
        } else if (n.size() > k.size() && n[k.size()] == '\\' && rtl::StartsText(k, n)) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> TUserSettingsStore::SubKeyNames(std::string_view key) const
{
    const std::string k = NormalizeKey(key);
    std::vector<std::string> names;
    if (k.empty()) return names;
    for (const std::string& s : ini_->SectionNames()) {
        const std::string n = NormalizeKey(s);
        // The length test comes first: it keeps n[k.size()] inside the string and makes sure a
        // child name follows the '\'.
        if (n.size() <= k.size() + 1 || n[k.size()] != '\\' || !rtl::StartsText(k, n)) continue;
        const std::string rest = n.substr(k.size() + 1);
        const std::string child = rest.substr(0, rest.find('\\'));
        bool seen = false;
        // Several sections can share a child: below "A", the sections "A\B\C" and "A\b" give one
        // name, "B", in the spelling met first.
        for (const std::string& c : names) seen = seen || rtl::SameText(c, child);
        if (!seen) names.push_back(child);
    }
    return names;
}

std::vector<std::string> TUserSettingsStore::ValueNames(std::string_view key) const
{
    std::vector<std::string> names;
    const std::string s = sectionOf(key);
    if (s.empty()) return names;
    for (std::string& n : ini_->SectionKeys(s)) names.push_back(n == "@" ? std::string() : std::move(n));
    return names;
}

bool TUserSettingsStore::ValueExists(std::string_view key, std::string_view name) const
{
    const std::string s = sectionOf(key);
    return !s.empty() && ini_->ValueExists(s, iniValueName(name));
}

std::optional<TRegValue> TUserSettingsStore::ReadValue(std::string_view key, std::string_view name) const
{
    const std::string s = sectionOf(key);
    // Testing for existence first tells a missing value from one with an empty text, which the
    // default given to ReadString could not do.
    if (s.empty() || !ini_->ValueExists(s, iniValueName(name))) return std::nullopt;
    return ParseRegValueText(ini_->ReadString(s, iniValueName(name), ""));
}

}  // namespace vxl::os
