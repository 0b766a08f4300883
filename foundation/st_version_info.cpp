/*
 * Provides version details for the running program, combining numbers compiled in from the build
 * with the date and name of the file. ReadResource gathers them into a Resource, but only when the
 * path leads to the program's own file. The component caches a copy: its getters call Require,
 * directly or through another getter, and the first call does the loading. SetFileName drops the
 * cache when the name changes, while GetKeyValue goes round the cache and reads afresh on each
 * call.
 */
#include "foundation/st_version_info.h"

#include <ctime>
#include <sys/stat.h>

#include "build_version.h"
#include "foundation/st_errors.h"
#include "platform/os/program_file.h"
#include "platform/rtl/conversions.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/text.h"

namespace vxl {

namespace {

// Fixed-information values the build writes.
constexpr std::uint32_t kFlagsMask = 0x3F;
// This bit lies inside kFlagsMask and is set in builds without NDEBUG.
constexpr std::uint32_t kFlagDebug = 0x1;
constexpr std::uint32_t kTypeApplication = 0x1;
// English (United States), code page 1200.
constexpr std::int32_t kTranslation = 0x04B00409;

// Carries one read from ReadResource to its callers. The strings hold only the keys that have a
// value; a missing key matters to GetKeyValue, while Require turns it into an empty text.
struct Resource {
    std::uint32_t fileMS = 0, fileLS = 0, productMS = 0, productLS = 0;
    std::uint32_t flagsMask = 0, flags = 0, os = 0, type = 0, subtype = 0;
    rtl::TDateTime date = 0;
    std::int32_t translation = 0;
    std::int32_t languageCount = 0;
    std::string languageName;
    std::vector<std::pair<std::string, std::string>> strings;
};

// Device and inode together identify a file, so a symbolic or hard link to the program also
// matches, whatever its path.
bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The tm structure counts years from 1900 and months from 0, so 124 and 0 mean January 2024.
// Nanoseconds are cut to milliseconds: 250000000 becomes 250. A time that cannot be converted
// gives 0.
rtl::TDateTime LocalDateTime(const struct timespec& t)
{
    std::tm parts{};
    const std::time_t seconds = t.tv_sec;
    if (localtime_r(&seconds, &parts) == nullptr) return 0;
    rtl::TDateTime value = 0;
    if (!rtl::TryEncodeDateTime(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                                parts.tm_min, parts.tm_sec, static_cast<int>(t.tv_nsec / 1000000), value))
        return 0;
    return value;
}

std::string BaseName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads the version information of path into r; 0, or the message code of
// the failure.
std::int32_t ReadResource(const std::string& path, Resource& r)
{
    struct stat file {};
    // An empty or unreachable path is reported apart from an existing file that is not the
    // program, which gets StCodeNoVersionInfo below.
    if (path.empty() || ::stat(path.c_str(), &file) != 0) return StCodeVersionInfoFail;
    const std::string program = os::ProgramFileName();
    struct stat own {};
    if (program.empty() || ::stat(program.c_str(), &own) != 0 || !SameFile(file, own)) return StCodeNoVersionInfo;

    constexpr std::uint32_t major = VXL_VERSION_MAJOR, minor = VXL_VERSION_MINOR, patch = VXL_VERSION_PATCH,
                            build = VXL_VERSION_BUILD;
    // Packs two numbers into each 32-bit half: version 3.2 gives 0x00030002. The mask keeps a low
    // part above 65535 from spilling into the high part. File and product share one version.
    r.fileMS = r.productMS = (major << 16) | (minor & 0xFFFF);
    r.fileLS = r.productLS = (patch << 16) | (build & 0xFFFF);
    r.flagsMask = kFlagsMask;
#ifdef NDEBUG
    r.flags = 0;
#else
    r.flags = kFlagDebug;
#endif
    r.os = 0;
    r.type = kTypeApplication;
    r.subtype = 0;
    // The date comes from the file on disk, unlike the numbers, which are fixed at compile time.
    r.date = LocalDateTime(file.st_mtim);
    // The high half 0x04B0 is 1200, the code page; the low half 0x0409 is the language.
    r.translation = kTranslation;
    r.languageCount = 1;
    r.languageName = "English (United States)";
    // The name is taken from the path as given, so a program reached through a link reports the
    // name of the link.
    const std::string name = BaseName(path);
    r.strings = {
        {"FileVersion", std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch) + "." +
                            std::to_string(build)},
        {"InternalName", name},
        {"OriginalFilename", name},
        {"ProductVersion", VXL_VERSION_TEXT},
    };
    return 0;
}

// Returns the first match, or null. The pointer leads into the vector passed in and is valid only
// until that vector changes or is destroyed.
const std::string* FindKey(const std::vector<std::pair<std::string, std::string>>& strings, const std::string& key)
{
    for (const auto& [k, v] : strings)
        if (rtl::SameText(k, key)) return &v;
    return nullptr;
}

// Does not return, so GetKeyValue may dereference its pointer after the null check.
[[noreturn]] void RaiseVersionError(std::int32_t code)
{
    RaiseStCodeError<EStVersionInfoError>(code);
}

}  // namespace

double StVersionTextToFloat(const std::string& Text)
{
    if (Text.empty()) return 0;
    const rtl::TFormatSettings point;
    double value = 0;
    // The whole text is tried first, so only a text that is no number gets cut at its second dot.
    if (rtl::TryStrToFloat(Text, value, point)) return value;
    const auto first = Text.find('.');
    if (first == std::string::npos) return 0;
    const auto second = Text.find('.', first + 1);
    // Positions count from 1: the second '.' at position 6 or earlier.
    if (second == std::string::npos || second + 1 > 6) return 0;
    // "10.12.7" has its second '.' at position 6 and yields 10.12; in "1234.5.6" it stands at
    // position 7 and the test above has already returned 0.
    if (rtl::TryStrToFloat(Text.substr(0, second), value, point)) return value;
    return 0;
}

TStCustomVersionInfo::TStCustomVersionInfo(void* AOwner) : TStComponent(AOwner)
{
    SetFileName("");
}

void TStCustomVersionInfo::SetFileName(const std::string& Value)
{
    if (!Value.empty()) {
        struct stat info {};
        // Checked before any field changes, so a failure leaves the old name and the loaded values
        // in place.
        if (::stat(Value.c_str(), &info) != 0) RaiseVersionError(StCodeFileOpen);
    }
    // Compares with the old name, so it must run before the assignment. An empty Value differs
    // from a stored program name and therefore forces a reload even though the file stays the
    // same.
    if (Value != FFileName) FLoaded = false;
    FFileName = Value.empty() ? os::ProgramFileName() : Value;
}

void TStCustomVersionInfo::Loaded()
{
    TStComponent::Loaded();
    if (FFileName.empty()) FFileName = os::ProgramFileName();
}

void TStCustomVersionInfo::Require()
{
    if (FLoaded) return;
    Resource r;
    // Reads into a local Resource, so a failure raises before any cached field is touched.
    if (const std::int32_t code = ReadResource(FFileName, r); code != 0) RaiseVersionError(code);
    // The order must follow the members of Fixed. The first nine share one type, so the compiler
    // would accept two of them swapped.
    FFixed = {r.fileMS, r.fileLS, r.productMS, r.productLS, r.flagsMask, r.flags, r.os, r.type, r.subtype, r.date};
    FTranslationValue = r.translation;
    FLanguageCount = r.languageCount;
    FLanguageName = r.languageName;
    // After a change of file name the old entries are still here; FindKey returns the first match
    // and would keep finding them.
    FStrings.clear();
    // Every key used by the string getters needs an entry here, empty if need be, because those
    // getters dereference the result of FindKey without a null test.
    for (const char* key : {"Comments", "CompanyName", "FileDescription", "FileVersion", "InternalName",
                            "LegalCopyright", "LegalTrademarks", "OriginalFilename", "ProductName",
                            "ProductVersion"}) {
        const std::string* value = FindKey(r.strings, key);
        FStrings.emplace_back(key, value ? *value : std::string());
    }
    // Needs FStrings filled, which the loop above has just done.
    FFileVersionFloat = StVersionTextToFloat(*FindKey(FStrings, "FileVersion"));
    FProductVersionFloat = StVersionTextToFloat(*FindKey(FStrings, "ProductVersion"));
    // Set last, so an exception on the way leaves the component unloaded.
    FLoaded = true;
}

// Uses its own Resource and leaves the cache alone. A key without a value raises here, whereas the
// matching getter returns an empty text: "Comments" is such a key.
std::string TStCustomVersionInfo::GetKeyValue(const std::string& Key)
{
    Resource r;
    if (const std::int32_t code = ReadResource(FFileName, r); code != 0) RaiseVersionError(code);
    const std::string* value = FindKey(r.strings, Key);
    if (value == nullptr) RaiseVersionError(StCodeVersionKeyMissing);
    return *value;
}

// A new getter made with this macro also needs its key in the list in Require.
#define VXL_VERSION_STRING(Name, Key)              \
    std::string TStCustomVersionInfo::Name()       \
    {                                              \
        Require();                                 \
        return *FindKey(FStrings, Key);            \
    }
VXL_VERSION_STRING(Comments, "Comments")
VXL_VERSION_STRING(CompanyName, "CompanyName")
VXL_VERSION_STRING(FileDescription, "FileDescription")
VXL_VERSION_STRING(FileVersion, "FileVersion")
VXL_VERSION_STRING(InternalName, "InternalName")
VXL_VERSION_STRING(LegalCopyright, "LegalCopyright")
VXL_VERSION_STRING(LegalTrademark, "LegalTrademarks")
VXL_VERSION_STRING(OriginalFilename, "OriginalFilename")
VXL_VERSION_STRING(ProductName, "ProductName")
VXL_VERSION_STRING(ProductVersion, "ProductVersion")
#undef VXL_VERSION_STRING

double TStCustomVersionInfo::FileVersionFloat() { Require(); return FFileVersionFloat; }
double TStCustomVersionInfo::ProductVersionFloat() { Require(); return FProductVersionFloat; }
// Returns the packed half, not the major number alone: version 3.2 gives 0x00030002, from which
// FileVerMajor takes 3 and FileVerMinor takes 2.
std::uint32_t TStCustomVersionInfo::FileMajorVersion() { Require(); return FFixed.fileMS; }
std::uint32_t TStCustomVersionInfo::FileMinorVersion() { Require(); return FFixed.fileLS; }
std::uint32_t TStCustomVersionInfo::ProductMajorVersion() { Require(); return FFixed.productMS; }
std::uint32_t TStCustomVersionInfo::ProductMinorVersion() { Require(); return FFixed.productLS; }
std::uint16_t TStCustomVersionInfo::FileVerMajor() { return static_cast<std::uint16_t>(FileMajorVersion() >> 16); }
std::uint16_t TStCustomVersionInfo::FileVerMinor() { return static_cast<std::uint16_t>(FileMajorVersion() & 0xFFFF); }
// The high part of this half was packed from the patch number and the low part, read by
// FileVerRelease, from the build number.
std::uint16_t TStCustomVersionInfo::FileVerBuild() { return static_cast<std::uint16_t>(FileMinorVersion() >> 16); }
std::uint16_t TStCustomVersionInfo::FileVerRelease() { return static_cast<std::uint16_t>(FileMinorVersion() & 0xFFFF); }
std::uint16_t TStCustomVersionInfo::ProductVerMajor() { return static_cast<std::uint16_t>(ProductMajorVersion() >> 16); }
std::uint16_t TStCustomVersionInfo::ProductVerMinor() { return static_cast<std::uint16_t>(ProductMajorVersion() & 0xFFFF); }
std::uint16_t TStCustomVersionInfo::ProductVerBuild() { return static_cast<std::uint16_t>(ProductMinorVersion() >> 16); }
std::uint16_t TStCustomVersionInfo::ProductVerRelease() { return static_cast<std::uint16_t>(ProductMinorVersion() & 0xFFFF); }
std::uint32_t TStCustomVersionInfo::FileFlagsMask() { Require(); return FFixed.flagsMask; }
std::uint32_t TStCustomVersionInfo::FileFlags() { Require(); return FFixed.flags; }
// ReadResource stores 0 here, as it does for the subtype.
std::uint32_t TStCustomVersionInfo::FileOS() { Require(); return FFixed.os; }
std::uint32_t TStCustomVersionInfo::FileType() { Require(); return FFixed.type; }
std::uint32_t TStCustomVersionInfo::FileSubtype() { Require(); return FFixed.subtype; }
// The date is the one seen at loading; a later change of the file shows only after a reload.
rtl::TDateTime TStCustomVersionInfo::FileDate() { Require(); return FFixed.date; }
std::int32_t TStCustomVersionInfo::LanguageCount() { Require(); return FLanguageCount; }
std::string TStCustomVersionInfo::LanguageName() { Require(); return FLanguageName; }
std::int32_t TStCustomVersionInfo::TranslationValue() { Require(); return FTranslationValue; }

}  // namespace vxl
