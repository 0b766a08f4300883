#pragma once
// Saves a rendered control as a PNG into the folder named by VXL_PNG_DIR
// when that variable is set, so the pictures the tests probe can be looked
// at (also four times enlarged); without it nothing is written.
#include <QImage>

#include <cstdlib>
#include <string>

namespace vxl::testing {

inline void KeepPicture(const QImage& image, const std::string& name)
{
    const char* dir = std::getenv("VXL_PNG_DIR");
    if (!dir || !*dir) return;
    const QString base = QString::fromStdString(std::string(dir) + "/" + name);
    image.save(base + ".png");
    image.scaled(image.size() * 4).save(base + "_x4.png");
}

}  // namespace vxl::testing
