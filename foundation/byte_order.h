#pragma once
// Little-endian field access for records written to files byte for byte. The
// writer and reader walk a fixed-size buffer field by field; the byte order is
// explicit, so the files are the same on every host.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "foundation/short_string.h"

namespace vxl {

class LEWriter {
public:
    explicit LEWriter(std::span<std::uint8_t> out) : out_(out) {}

    template <typename T>
        requires std::is_integral_v<T> && (!std::is_same_v<T, bool>)
    void put(T v) {
        using U = std::make_unsigned_t<T>;
        auto u = static_cast<U>(v);
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            out_[pos_++] = static_cast<std::uint8_t>(u & 0xFF);
            if constexpr (sizeof(T) > 1) u = static_cast<U>(u >> 8);
        }
    }
    void put(bool v) { put(static_cast<std::uint8_t>(v ? 1 : 0)); }
    void put(double v) { put(std::bit_cast<std::uint64_t>(v)); }
    template <typename E>
        requires std::is_enum_v<E>
    void put(E e) {
        put(static_cast<std::underlying_type_t<E>>(e));
    }
    // The length byte, the characters and zeros up to the capacity.
    template <std::size_t N>
    void put(const ShortString<N>& s) {
        put(static_cast<std::uint8_t>(s.length()));
        const auto raw = s.raw();
        for (std::size_t i = 0; i < N; ++i)
            out_[pos_++] = i < raw.size() ? static_cast<std::uint8_t>(raw[i]) : 0;
    }

    std::size_t position() const { return pos_; }

private:
    std::span<std::uint8_t> out_;
    std::size_t pos_ = 0;
};

class LEReader {
public:
    explicit LEReader(std::span<const std::uint8_t> in) : in_(in) {}

    template <typename T>
        requires std::is_integral_v<T> && (!std::is_same_v<T, bool>)
    T get() {
        using U = std::make_unsigned_t<T>;
        U u = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            u = static_cast<U>(u | static_cast<U>(static_cast<U>(in_[pos_++]) << (8 * i)));
        return static_cast<T>(u);
    }
    // Any non-zero byte reads as true.
    bool getBool() { return get<std::uint8_t>() != 0; }
    double getDouble() { return std::bit_cast<double>(get<std::uint64_t>()); }
    // The raw ordinal of an enumeration; the caller checks its range.
    std::uint8_t getOrdinal() { return get<std::uint8_t>(); }
    // A length byte above the capacity is taken as the capacity.
    template <std::size_t N>
    ShortString<N> getShortString() {
        const std::size_t len = get<std::uint8_t>();
        const char* chars = reinterpret_cast<const char*>(in_.data() + pos_);
        pos_ += N;
        ShortString<N> s;
        s.assignRaw(std::string_view(chars, len < N ? len : N));
        return s;
    }

    std::size_t position() const { return pos_; }

private:
    std::span<const std::uint8_t> in_;
    std::size_t pos_ = 0;
};

}  // namespace vxl
