// The text decoder: any bytes give valid UTF-8, the count of bytes read as
// Windows-1252 is zero exactly for valid UTF-8 input, and a clean UTF-8
// text comes back unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz_check.h"

#include "platform/rtl/text_file.h"

namespace {

void Check(bool ok, const char* what) { vxl::fuzz::Check(ok, "text decoder", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vxl::rtl;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TDecodeInfo info;
    const std::string text = DecodeText(bytes, &info);
    Check(IsValidUtf8(text), "the result is not valid UTF-8");
    if (!info.Utf16) {
        std::string body = bytes;
        if (body.rfind("\xEF\xBB\xBF", 0) == 0) body.erase(0, 3);
        Check((info.Windows1252Bytes == 0) == IsValidUtf8(body), "stray-byte count disagrees with the input");
        if (info.Windows1252Bytes == 0) Check(text == body, "valid UTF-8 changed");
        Check(info.Windows1252Bytes <= body.size(), "more stray bytes than bytes");
    }
    Check(IsValidUtf8(Windows1252ToUtf8(bytes)), "Windows-1252 text is not valid UTF-8");
    return 0;
}
