// One FITS file opened the way the program opens an image (by its name),
// and the same bytes loaded from memory. A refused file leaves the image
// not loaded with a cause, shown once when errors are prompted; a loaded
// file's pixels are all held in the data part of the file and in the pixel
// buffer, every pixel reads back, and no header value is longer than the
// card it came from. Both ways of loading agree, and what a caller does
// with an image next (statistics, display, brightest pixel) stays within
// the pixels whether the file was taken or not. Cards added all at once
// give what adding them one by one gives.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_check.h"

#include "images/ccd_image.h"
#include "images/fits_format.h"
#include "images/pixel_format.h"
#include "platform/rtl/text.h"
#include "platform/ui/dialogs.h"

namespace {

void Check(bool ok, const char* what) { vxl::fuzz::Check(ok, "fits file", what); }

std::string TempName()
{
    return vxl::fuzz::TempPath("fits", ".fits").string();
}

// The properties of one load; returns whether the image loaded.
bool CheckLoad(vxl::TCCDImage& image, bool loaded, std::int64_t fileSize)
{
    using namespace vxl;
    if (!loaded) {
        // A caller that does not look at the outcome.
        image.ComputeStdDevValues();
        image.ImageBitmap();
        TAbsMaxPixel brightest;
        image.PosMaxPixel(brightest);
        Check(!image.ImageLoaded(), "a refused file left the image loaded");
        Check(!image.LastError().empty(), "a refused file without a cause");
        return false;
    }
    Check(image.ImageLoaded(), "a taken file that is not loaded");
    Check(image.LastError().empty(), "a taken file with a cause");
    const std::int64_t header = image.HeaderSize();
    Check(header > 0 && header % kFITSBlock == 0 && header <= fileSize, "a header that is not whole blocks of the file");
    const int width = PixelWidth(image.BitsPerPixel());
    Check(width > 0, "an image of an unknown depth");
    Check(image.Rows() > 0 && image.Cols() > 0, "an image without pixels");
    const std::int64_t bytes = static_cast<std::int64_t>(image.Rows()) * image.Cols() * width;
    Check(bytes <= fileSize - header, "more pixels than the data part holds");
    Check(bytes <= image.ImageBuffer().Size() && bytes <= static_cast<std::int64_t>(image.ImageSize()),
          "more pixels than the buffer holds");
    Check(image.ImageBuffer().Size() <= FITSPadded(fileSize), "a buffer larger than the file");
    Check(static_cast<std::int64_t>(image.HeaderData().Count()) * kFITSCard <= header,
          "more header cards than the header holds");
    for (const auto& card : image.HeaderData().HeaderList())
        Check(card->Keyword.size() <= 12 && card->Data.size() + card->Comment.size() <= kFITSCard,
              "a header value longer than its card");
    image.ComputeStdDevValues();
    image.ImageBitmap();
    TAbsMaxPixel brightest;
    image.PosMaxPixel(brightest);
    double sum = 0;
    for (std::int32_t r = 0; r < image.Rows(); ++r)
        for (std::int32_t c = 0; c < image.Cols(); ++c) sum += image.GetImageBufferValue(r, c);
    (void)sum;
    return true;
}

// The bytes as header cards (as the reader splits them) added all at once
// and one by one give the same cards in the same order.
void CheckCardsAddedAtOnce(const std::string& bytes)
{
    using namespace vxl;
    std::vector<std::pair<std::string, std::string>> cards;
    for (std::size_t at = 0; at + kFITSCard <= bytes.size() && cards.size() < 300; at += kFITSCard) {
        const std::string card = bytes.substr(at, kFITSCard);
        cards.emplace_back(rtl::UpperCase(rtl::Trim(card.substr(0, 8))), rtl::Trim(card.substr(9)));
    }
    TImageHeaderData atOnce, oneByOne;
    oneByOne.AddData("Snapshot", "1", true, "", true);
    atOnce.AddData("Snapshot", "1", true, "", true);
    atOnce.AddCards(cards);
    for (const auto& [kw, data] : cards) oneByOne.AddData(kw, data, true, "", true);
    Check(atOnce.Count() == oneByOne.Count(), "cards added at once and one by one differ in number");
    for (std::int32_t i = 0; i < atOnce.Count(); ++i) {
        const THeaderRecord& a = *atOnce.GetHeaderRecordByIndex(i);
        const THeaderRecord& b = *oneByOne.GetHeaderRecordByIndex(i);
        Check(a.Keyword == b.Keyword && a.Data == b.Data && a.Comment == b.Comment &&
                  a.KWDef.DataType == b.KWDef.DataType,
              "cards added at once and one by one differ");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vxl;
    if (size > 1 << 20) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckCardsAddedAtOnce(bytes);
    const std::string fn = TempName();
    fuzz::WriteBytes(fn, bytes.data(), bytes.size());

    std::vector<std::string> shown;
    ui::TScopedMessageDlgHandler handler{[&](const ui::TMessageRequest& r) -> ui::TMessageReply {
        shown.push_back(r.Msg);
        return ui::ModalResultOf(r.DefaultButton);
    }};

    ui::TOwned<TCCDImage> fromFile = ui::MakeOwned<TCCDImage>(nullptr, 0.0);
    fromFile->SetPromptOnError(true);
    fromFile->SetFileName(fn);
    const bool fileLoaded = CheckLoad(*fromFile, fromFile->ImageLoaded(), static_cast<std::int64_t>(size));
    if (!fileLoaded)
        Check(!shown.empty() && (shown.back() == fromFile->LastError() || shown.back() == "Exception loading file"),
              "a refused file whose cause was not shown");

    // The readers that look into a file without loading it.
    TCCDImage::GetImageDateTimeNoLoad(fn);
    std::string object;
    if (TCCDImage::GetObjNumberNameNoLoad(fn, object)) Check(object.size() <= 71, "an OBJECT longer than its card");
    std::filesystem::remove(fn);

    ui::TOwned<TCCDImage> fromMemory = ui::MakeOwned<TCCDImage>(nullptr, 0.0);
    fromMemory->FileBuffer() = bytes;
    const bool memoryLoaded = CheckLoad(*fromMemory, fromMemory->LoadImage(), static_cast<std::int64_t>(size));
    Check(memoryLoaded == fileLoaded, "a file and its bytes in memory load differently");
    if (!fileLoaded) {
        Check(fromMemory->LastError() == fromFile->LastError(), "a file and its bytes refused for different causes");
        return 0;
    }
    Check(fromMemory->Rows() == fromFile->Rows() && fromMemory->Cols() == fromFile->Cols() &&
              fromMemory->BitsPerPixel() == fromFile->BitsPerPixel() &&
              fromMemory->HeaderData().Count() == fromFile->HeaderData().Count(),
          "a file and its bytes in memory give different images");
    for (std::int32_t r = 0; r < fromFile->Rows(); ++r)
        for (std::int32_t c = 0; c < fromFile->Cols(); ++c) {
            const double a = fromFile->GetImageBufferValue(r, c), b = fromMemory->GetImageBufferValue(r, c);
            Check(a == b || (std::isnan(a) && std::isnan(b)), "a file and its bytes in memory give different pixels");
        }
    return 0;
}
