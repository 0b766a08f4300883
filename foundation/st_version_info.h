#pragma once
// Version information of a program file.
//
// The version of this program comes from its build: the project version
// (major, minor, patch and build numbers) and the date of the program file.
// Files other than the program's own carry no version information on this
// platform; reading them fails with code 100.
//
// Failures raise EStVersionInfoError: 73 when FileName is set to a file that
// does not exist, 100 for a file without version information, 101 when the
// information cannot be read, 134 for a key the string table lacks. A failed
// load leaves the component unloaded, so the next reader tries again.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/st_base.h"
#include "platform/rtl/date_time.h"

namespace vxl {

class TStCustomVersionInfo : public TStComponent {
public:
    // Not loaded, with FileName the program's own file.
    explicit TStCustomVersionInfo(void* AOwner = nullptr);

    const std::string& FileName() const { return FFileName; }
    // A non-empty name of a file that does not exist raises code 73 and
    // changes nothing; an empty name stands for the program's own file. A
    // different name makes the next reader load again.
    void SetFileName(const std::string& Value);
    // An empty FileName read from a stored form becomes the program's file.
    void Loaded() override;

    // The string-table values (the key "LegalTrademarks" behind
    // LegalTrademark); empty for a key the table lacks.
    std::string Comments();
    std::string CompanyName();
    std::string FileDescription();
    std::string FileVersion();
    std::string InternalName();
    std::string LegalCopyright();
    std::string LegalTrademark();
    std::string OriginalFilename();
    std::string ProductName();
    std::string ProductVersion();

    // FileVersion and ProductVersion as numbers (see StVersionTextToFloat).
    double FileVersionFloat();
    double ProductVersionFloat();

    // The fixed information: each version as two 32-bit halves, most
    // significant first, and as four 16-bit parts.
    std::uint32_t FileMajorVersion();
    std::uint32_t FileMinorVersion();
    std::uint32_t ProductMajorVersion();
    std::uint32_t ProductMinorVersion();
    std::uint16_t FileVerMajor();
    std::uint16_t FileVerMinor();
    std::uint16_t FileVerBuild();
    std::uint16_t FileVerRelease();
    std::uint16_t ProductVerMajor();
    std::uint16_t ProductVerMinor();
    std::uint16_t ProductVerBuild();
    std::uint16_t ProductVerRelease();
    std::uint32_t FileFlagsMask();
    std::uint32_t FileFlags();
    std::uint32_t FileOS();
    std::uint32_t FileType();
    std::uint32_t FileSubtype();
    // The program file's modification time (local time).
    rtl::TDateTime FileDate();

    std::int32_t LanguageCount();
    std::string LanguageName();
    // Language identifier in the low 16 bits, code page in the high 16 bits.
    std::int32_t TranslationValue();

    // The value of any key of the string table; raises code 134 when the
    // table lacks the key. The other properties are not touched.
    std::string GetKeyValue(const std::string& Key);

private:
    struct Fixed {
        std::uint32_t fileMS = 0, fileLS = 0, productMS = 0, productLS = 0;
        std::uint32_t flagsMask = 0, flags = 0, os = 0, type = 0, subtype = 0;
        rtl::TDateTime date = 0;
    };
    void Require();

    std::string FFileName;
    bool FLoaded = false;
    Fixed FFixed;
    std::vector<std::pair<std::string, std::string>> FStrings;
    double FFileVersionFloat = 0;
    double FProductVersionFloat = 0;
    std::int32_t FLanguageCount = 0;
    std::string FLanguageName;
    std::int32_t FTranslationValue = 0;
};

class TStVersionInfo : public TStCustomVersionInfo {
public:
    using TStCustomVersionInfo::TStCustomVersionInfo;
};

// A version text as a number: 0 when empty; the whole text when it reads as
// a number ('.' as decimal point); else the text up to its second '.' when
// that '.' stands within the first six characters ("12.0.3.8" gives 12.0);
// 0 in every other case ("1234.5.6").
double StVersionTextToFloat(const std::string& Text);

}  // namespace vxl
