// A version 10 profile file as the profiles import reads it: the text is
// prepared (backup and analysis folders, report format, spacing), read into
// a profile and written back, twice. Whatever the file holds, this ends
// without fault, and the transforms' set name of the text is found.
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_check.h"

#include "app/import/profiles_importer.h"
#include "data/profile_data.h"
#include "platform/rtl/ini_file.h"

namespace {

using namespace vxl;

void Check(bool ok, const char* what) { vxl::fuzz::Check(ok, "profile", what); }

std::string RoundTrip(const std::string& text)
{
    TProfileData profile;
    const auto ini = rtl::TMemIniFile::FromText(text);
    profile.LoadFromText(*ini);
    Check(profile.WriteToText(*ini), "the profile could not be written back");
    return ini->Text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 15) return 0;
    const std::string source(reinterpret_cast<const char*>(data), size);
    (void)TransformsSetName(source);
    std::string name;
    const std::string text = PrepareProfileText(source, "/backups/", "/analysis/", name);
    // The profile written back reads again and writes again without fault.
    (void)RoundTrip(RoundTrip(text));
    return 0;
}
