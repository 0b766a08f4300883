#include "platform/ui/resources.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <map>

#include "platform/rtl/text.h"
#include "platform/ui/bitmap.h"

namespace vxl::ui {

namespace {

// Built on first use, so registrations of other files' start-up code find it.
std::map<std::string, std::span<const unsigned char>>& Registry()
{
    static std::map<std::string, std::span<const unsigned char>> registry;
    return registry;
}

}  // namespace

void RegisterResource(std::string_view name, const unsigned char* data, std::size_t size)
{
    Registry()[rtl::UpperCase(name)] = std::span<const unsigned char>(data, size);
}

std::optional<std::span<const unsigned char>> FindResource(std::string_view name)
{
    const auto& registry = Registry();
    const auto it = registry.find(rtl::UpperCase(name));
    if (it == registry.end()) return std::nullopt;
    return it->second;
}

QImage LoadPngResource(std::string_view name)
{
    const auto bytes = FindResource(name);
    if (!bytes) throw EResNotFound("Resource " + std::string(name) + " not found");
    // Read as PNG only: a reader left to guess the format first asks every
    // image plugin (loading each) whether it knows the bytes.
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes->data()),
                                              static_cast<qsizetype>(bytes->size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull()) throw EInvalidGraphic("Resource " + std::string(name) + " is not a PNG picture");
    return image;
}

}  // namespace vxl::ui
