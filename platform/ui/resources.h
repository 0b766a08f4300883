#pragma once
// Named resources compiled into the program: the bytes of its PNG pictures.
//
// A build step (vxl_resources in cmake/vxl.cmake) turns every file of a
// resource folder into a source file that registers the file's bytes under
// its name without extension when the program starts. Names are matched
// without regard to case, as the system's resource names were.
#include <QImage>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/rtl/exceptions.h"

namespace vxl::ui {

// A resource the program does not hold.
class EResNotFound : public rtl::Exception {
public:
    using Exception::Exception;
};

// Registers bytes that live as long as the program (a later registration of
// the same name replaces the earlier one).
void RegisterResource(std::string_view name, const unsigned char* data, std::size_t size);
// The bytes of a resource, or nothing.
std::optional<std::span<const unsigned char>> FindResource(std::string_view name);
// The picture of a PNG resource. Raises EResNotFound when there is no such
// resource and EInvalidGraphic (bitmap.h) when its bytes are no PNG picture.
QImage LoadPngResource(std::string_view name);

// What a generated resource file holds: registration at start-up.
struct TResourceRegistration {
    TResourceRegistration(const char* name, const unsigned char* data, std::size_t size)
    {
        RegisterResource(name, data, size);
    }
};

}  // namespace vxl::ui
