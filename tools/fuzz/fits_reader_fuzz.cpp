// libFuzzer target over the FITS reader: header blocks, cards, values and
// the data part, then what a loaded image is used for (statistics, display
// levels, writing it back). Built and run by tools/run-fits-fuzz (clang).
#include <cstddef>
#include <cstdint>
#include <string>

#include "images/ccd_image.h"
#include "platform/ui/dialogs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vxl;
    // Message boxes answer with their default button, silently.
    static ui::TScopedMessageDlgHandler quiet(
        [](const ui::TMessageRequest& r) -> ui::TMessageReply { return ui::ModalResultOf(r.DefaultButton); });
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    auto image = ui::MakeOwned<TCCDImage>(nullptr, 0.0);
    image->FileBuffer() = bytes;
    if (image->LoadImage()) {
        image->ComputeStdDevValues();
        image->ImageBitmap();
        std::string out;
        image->WriteHeaderAndImage(out, false);
    }

    // Every 80 bytes as a card of a header list, with all typed getters.
    TImageHeaderData header;
    for (std::size_t at = 0; at + 80 <= bytes.size() && at < 80 * 64; at += 80) {
        const std::string card = bytes.substr(at, 80);
        header.AddData(card.substr(0, 8), card.substr(9), true, "", true);
    }
    for (std::int32_t i = 0; i < header.Count(); ++i) {
        const THeaderRecord* r = header.GetHeaderRecordByIndex(i);
        std::string s;
        std::int32_t n;
        double d;
        bool b;
        r->GetKWValueString(s);
        r->GetKWValueInteger(n);
        r->GetKWValueFloat(d);
        r->GetKWValueBoolean(b);
        r->GetKWValueDateTime(d);
        header.WriteHeaderLine(i);
    }
    return 0;
}
