#pragma once
// A growable block of bytes for pixel data. Unlike a vector it does not
// clear the bytes it adds, so a buffer that is about to be filled from a
// file or a computation is not written twice; callers that need zero bytes
// say so (ZeroFrom).
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace vxl {

class TPixelBuffer {
public:
    TPixelBuffer() = default;
    TPixelBuffer(const TPixelBuffer& other) { Assign(other.Memory(), other.Size()); }
    TPixelBuffer& operator=(const TPixelBuffer& other)
    {
        if (this != &other) Assign(other.Memory(), other.Size());
        return *this;
    }

    unsigned char* Memory() { return data_.get(); }
    const unsigned char* Memory() const { return data_.get(); }
    std::int64_t Size() const { return size_; }

    // Keeps the first min(old, new) bytes; the bytes added are not set.
    // Raises std::bad_alloc when the memory cannot be had.
    void SetSize(std::int64_t n)
    {
        if (n <= 0) {
            Clear();
            return;
        }
        if (n == size_) return;
        if (n >= kLarge) {
            // Large images in huge pages where the system offers them: a
            // fresh buffer of tens of megabytes otherwise costs thousands
            // of page faults as it is first written.
            void* p = nullptr;
            if (::posix_memalign(&p, kHugePage, static_cast<std::size_t>(n)) != 0) throw std::bad_alloc();
            ::madvise(p, static_cast<std::size_t>(n), MADV_HUGEPAGE);
            if (size_ > 0) std::memcpy(p, data_.get(), static_cast<std::size_t>(std::min(size_, n)));
            data_.reset(static_cast<unsigned char*>(p));
            size_ = n;
            return;
        }
        // A failed reallocation leaves the old block where it was: the
        // buffer keeps it, its bytes and its size.
        void* p = Reallocate(data_.get(), static_cast<std::size_t>(n));
        if (!p) throw std::bad_alloc();
        (void)data_.release();
        data_.reset(static_cast<unsigned char*>(p));
        size_ = n;
    }
    void ZeroFrom(std::int64_t offset)
    {
        if (offset < size_) std::memset(data_.get() + offset, 0, static_cast<std::size_t>(size_ - offset));
    }
    void Clear()
    {
        data_.reset();
        size_ = 0;
    }
    void Assign(const unsigned char* bytes, std::int64_t n)
    {
        if (n <= 0 || !bytes) {
            Clear();
            return;
        }
        SetSize(n);
        std::memcpy(data_.get(), bytes, static_cast<std::size_t>(n));
    }

    // How buffers below 8 MB grow and shrink (realloc); a test puts a
    // failing one here to see the buffer survive a refused request.
    using TReallocate = void* (*)(void*, std::size_t);
    static inline TReallocate Reallocate = &::realloc;

private:
    static constexpr std::int64_t kLarge = 8 << 20;
    static constexpr std::size_t kHugePage = 2 << 20;
    struct FreeBytes {
        void operator()(unsigned char* p) const { std::free(p); }
    };
    std::unique_ptr<unsigned char, FreeBytes> data_;
    std::int64_t size_ = 0;
};

}  // namespace vxl
