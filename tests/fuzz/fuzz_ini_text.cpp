// INI text: any text parses; every section and key it lists can be read;
// writing a key and reading it back gives the value; the text written out
// parses to the same sections and values.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz_check.h"
#include <vector>

#include "platform/rtl/ini_file.h"
#include "platform/rtl/text_file.h"

namespace {

void Check(bool ok, const char* what) { vxl::fuzz::Check(ok, "INI text", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vxl::rtl;
    if (size > 1 << 16) return 0;
    const std::string text = DecodeText(std::string(reinterpret_cast<const char*>(data), size));
    auto ini = TMemIniFile::FromText(text);
    std::vector<std::string> values;
    const std::vector<std::string> sections = ini->SectionNames();
    for (const std::string& s : sections) {
        for (const std::string& k : ini->SectionKeys(s)) {
            values.push_back(ini->ReadString(s, k, "\x01"));
            ini->ReadInteger(s, k, 0);
            ini->ReadInt64(s, k, 0);
            ini->ReadFloat(s, k, 0);
        }
    }
    // The same text read again gives the same sections and values.
    auto again = TMemIniFile::FromText(ini->Text());
    Check(again->SectionNames() == sections, "sections changed on a round trip");
    std::size_t i = 0;
    for (const std::string& s : sections)
        for (const std::string& k : again->SectionKeys(s))
            Check(i < values.size() && again->ReadString(s, k, "\x01") == values[i++], "value changed on a round trip");

    // A plain key written into the first section reads back as written.
    if (!sections.empty() && sections[0].find_first_of("[]\r\n") == std::string::npos) {
        ini->WriteString(sections[0], "FuzzKey", "a=b;c");
        Check(ini->ReadString(sections[0], "FuzzKey", "") == "a=b;c", "written value not read back");
        ini->WriteInteger(sections[0], "FuzzCount", -2147483648LL);
        Check(ini->ReadInteger(sections[0], "FuzzCount", 0) == -2147483647 - 1, "written integer not read back");
    }
    return 0;
}
