/*
 * Compares image names with both sides cut to 255 characters, so a long name still matches its
 * shortened copy.
 */
#include "images/imagesets/search_support.h"

#include "platform/rtl/text.h"

namespace vxl::imagesets {

bool SameImageName(const S255& StarImage, const std::string& ImageName)
{
    return rtl::SameText(StarImage.raw(), S255(ImageName).raw());
}

bool SameImageName(const std::string& StarImage, const std::string& ImageName)
{
    return SameImageName(S255(StarImage), ImageName);
}

}  // namespace vxl::imagesets
