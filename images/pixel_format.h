#pragma once
// Pixels in native order by depth code (the FITS BITPIX values, with 12 and
// 14 for cameras of that depth): 8 an unsigned byte; 12, 14, 16 an unsigned
// 16-bit integer; 32 a signed 32-bit integer; -32 a single; -64 a double.
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vxl {

// Bytes per pixel, 0 for a depth that is not one of the codes.
constexpr int PixelWidth(int bits)
{
    switch (bits) {
    case 8: return 1;
    case 12:
    case 14:
    case 16: return 2;
    case 32:
    case -32: return 4;
    case -64: return 8;
    default: return 0;
    }
}

inline double ReadNativePixel(int bits, const unsigned char* p)
{
    switch (bits) {
    case 8: return *p;
    case 12:
    case 14:
    case 16: {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 32: {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case -32: {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case -64: {
        double v;
        std::memcpy(&v, p, 8);
        return v;
    }
    default: return 0;
    }
}

// The stored values above the unsigned 16-bit and signed 32-bit ranges: the
// image keeps its own limits, the calibration frames the type's maximum.
struct TPixelCeilings {
    std::uint16_t Above16;
    std::int32_t Above32;
};
inline constexpr TPixelCeilings kImageCeilings{65500, 2147483637};
inline constexpr TPixelCeilings kFrameCeilings{65535, 2147483647};

// Stores Value at p in the depth's format: integers rounded half to even,
// values above the range stored as the ceiling, negative values (and
// values that are not numbers) stored as 0 at the unsigned depths; 32-bit
// values below the range are reduced modulo 2^31 keeping their sign.
inline void StoreNativePixel(int bits, unsigned char* p, double Value, const TPixelCeilings& c)
{
    switch (bits) {
    case 8: {
        const std::uint8_t v =
            Value > 255 ? 255 : (!(Value > 0) ? 0 : static_cast<std::uint8_t>(std::nearbyint(Value)));
        *p = v;
        break;
    }
    case 12:
    case 14:
    case 16: {
        const std::uint16_t v = Value > 65535 ? c.Above16
                                              : (!(Value > 0) ? 0 : static_cast<std::uint16_t>(std::nearbyint(Value)));
        std::memcpy(p, &v, 2);
        break;
    }
    case 32: {
        std::int32_t v = 0;
        if (Value > 2147483647.0)
            v = c.Above32;
        else if (std::isfinite(Value)) {
            const double r = std::nearbyint(std::fmod(Value, 2147483648.0));
            v = r >= 2147483648.0 ? 0 : static_cast<std::int32_t>(r);
        }
        std::memcpy(p, &v, 4);
        break;
    }
    case -32: {
        // Beyond the range of a single the value becomes an infinity.
        const float v = std::fabs(Value) > 3.4028234663852886e38 ? static_cast<float>(Value > 0 ? INFINITY : -INFINITY)
                                                                 : static_cast<float>(Value);
        std::memcpy(p, &v, 4);
        break;
    }
    case -64: std::memcpy(p, &Value, 8); break;
    default: break;
    }
}

}  // namespace vxl
