#pragma once
// Sets over the one-byte enumerations: the member of ordinal n is bit n of an
// unsigned integer just wide enough for the enumeration (8, 16, 32 or 64 bits).
// Every enumeration used in a set declares its number of values through
// kEnumCount.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace vxl {

// Number of values of an enumeration; specialised beside each enumeration.
template <typename E>
inline constexpr std::size_t kEnumCount = 0;

template <typename E>
    requires std::is_enum_v<E>
constexpr std::size_t Ord(E e) {
    return static_cast<std::size_t>(static_cast<std::underlying_type_t<E>>(e));
}

namespace detail {
template <std::size_t Count>
using EnumSetStorage = std::conditional_t<
    (Count <= 8), std::uint8_t,
    std::conditional_t<(Count <= 16), std::uint16_t,
                       std::conditional_t<(Count <= 32), std::uint32_t, std::uint64_t>>>;
}  // namespace detail

template <typename E>
class EnumSet {
public:
    static constexpr std::size_t kCount = kEnumCount<E>;
    static_assert(std::is_enum_v<E>, "EnumSet is a set of an enumeration");
    static_assert(kCount >= 1 && kCount <= 64, "declare kEnumCount (1 to 64) for the enumeration");
    using Bits = detail::EnumSetStorage<kCount>;
    static constexpr Bits kAll =
        kCount == sizeof(Bits) * 8 ? static_cast<Bits>(~Bits{0})
                                   : static_cast<Bits>((Bits{1} << (kCount % (sizeof(Bits) * 8))) - 1);

    constexpr EnumSet() = default;
    constexpr EnumSet(std::initializer_list<E> members) {
        for (E e : members) insert(e);
    }

    // The set of the given bits; bits beyond the last member are dropped.
    static constexpr EnumSet FromBits(Bits bits) {
        EnumSet s;
        s.bits_ = bits & kAll;
        return s;
    }
    constexpr Bits bits() const { return bits_; }

    // A value outside the enumeration is never a member and is not inserted.
    constexpr bool contains(E e) const { return valid(e) && (bits_ & mask(e)) != 0; }
    constexpr EnumSet& insert(E e) {
        if (valid(e)) bits_ |= mask(e);
        return *this;
    }
    constexpr EnumSet& erase(E e) {
        if (valid(e)) bits_ &= static_cast<Bits>(~mask(e));
        return *this;
    }
    constexpr void clear() { bits_ = 0; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr std::size_t size() const { return static_cast<std::size_t>(std::popcount(bits_)); }

    friend constexpr EnumSet operator+(EnumSet a, EnumSet b) { return FromBits(a.bits_ | b.bits_); }
    friend constexpr EnumSet operator-(EnumSet a, EnumSet b) {
        return FromBits(static_cast<Bits>(a.bits_ & ~b.bits_));
    }
    friend constexpr EnumSet operator*(EnumSet a, EnumSet b) { return FromBits(a.bits_ & b.bits_); }
    constexpr EnumSet& operator+=(EnumSet o) { return *this = *this + o; }
    constexpr EnumSet& operator-=(EnumSet o) { return *this = *this - o; }
    constexpr EnumSet& operator*=(EnumSet o) { return *this = *this * o; }
    friend constexpr bool operator==(const EnumSet&, const EnumSet&) = default;
    // Whether every member of this set is a member of o.
    constexpr bool subsetOf(EnumSet o) const { return (bits_ & ~o.bits_) == 0; }

private:
    static constexpr bool valid(E e) { return Ord(e) < kCount; }
    static constexpr Bits mask(E e) { return static_cast<Bits>(Bits{1} << Ord(e)); }

    Bits bits_ = 0;
};

}  // namespace vxl
