// One variables file read into a candidate list and an image set that
// already hold something. A refused file raises the input/output error with
// a cause and leaves both as they were; a taken file replaces the candidates,
// appends its images, and reads back the same after it is written again.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/fuzz/fuzz_check.h"

#include "images/imagesets/image_data.h"
#include "images/imagesets/variables.h"
#include "platform/rtl/exceptions.h"

namespace {

void Check(bool ok, const char* what) { vxl::fuzz::Check(ok, "variables file", what); }

std::string TempName(const char* leaf)
{
    return vxl::fuzz::TempPath("variables", std::string("_") + leaf).string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vxl;
    if (size > 1 << 16) return 0;
    const std::string fn = TempName("in.var");
    vxl::fuzz::WriteBytes(fn, data, size);

    TVariableList vars;
    auto kept = std::make_unique<TVariable>();
    kept->Name = "KEPT";
    vars.AddVariable(std::move(kept));
    vars.ReferenceImage = "kept.fit";
    TImageDataList images;
    images.AddImage(std::make_unique<TImageData>());
    images.Images[0]->ImageName = "kept.fit";

    bool taken = true;
    try {
        vars.LoadVariablesFromFile(fn, images);
    } catch (const rtl::EInOutError& e) {
        taken = false;
        Check(e.Message().find(fn) != std::string::npos, "a refusal that does not name the file");
        Check(e.Message().size() < fn.size() + 200, "a cause longer than a line");
        Check(vars.VariableCount() == 1 && vars.GetVariable(0)->Name == "KEPT" &&
                  vars.ReferenceImage == "kept.fit",
              "candidates changed by a refused file");
        Check(images.Count() == 1 && images.Images[0]->ImageName == "kept.fit", "images changed by a refused file");
    }
    std::filesystem::remove(fn);
    if (!taken || vars.VariableCount() == 0) return 0;

    Check(images.Count() >= 1 && images.Images[0]->ImageName == "kept.fit", "the images held before were lost");
    // Written again and read back, the file gives the same candidates and
    // images (the ones held before the load included).
    const std::string again = TempName("again.var");
    vars.SaveVariablesToFile(again, images);
    TVariableList back;
    TImageDataList backImages;
    back.LoadVariablesFromFile(again, backImages);
    std::filesystem::remove(again);
    Check(back.ReferenceImage == vars.ReferenceImage, "the reference image changed on the way back");
    Check(back.VariableCount() == vars.VariableCount(), "a candidate count that changed on the way back");
    for (int i = 0; i < vars.VariableCount(); ++i) {
        const TVariable& a = *vars.GetVariable(i);
        const TVariable& b = *back.GetVariable(i);
        Check(a.Name == b.Name && a.DataList.size() == b.DataList.size(), "a candidate that changed on the way back");
        for (std::size_t k = 0; k < a.DataList.size(); ++k)
            Check(a.DataList[k].ImageName == b.DataList[k].ImageName, "an observation's image name changed");
    }
    Check(backImages.Count() == images.Count(), "an image count that changed on the way back");
    for (int i = 0; i < images.Count(); ++i) {
        const TImageData& a = *images.Images[i];
        const TImageData& b = *backImages.Images[i];
        Check(a.ImageName == b.ImageName && a.ImageObjName == b.ImageObjName, "an image name changed on the way back");
        Check(a.ConstellationList.StarList.size() == b.ConstellationList.StarList.size() &&
                  a.DataStarList.StarList.size() == b.DataStarList.StarList.size() &&
                  a.CompStarListCount() == b.CompStarListCount(),
              "an image's star counts changed on the way back");
    }
    return 0;
}
