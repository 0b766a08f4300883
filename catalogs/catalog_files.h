#pragma once
// Catalog files as the readers use them: a file name under a catalog folder,
// and a read-only file read at explicit offsets.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vxl {

namespace rtl {
class TFileStream;
}

// The folder with a '/' added when it has none, then the name; the name
// alone when the folder is empty. Not resolved on disk.
std::string CatalogFilePath(std::string_view folder, std::string_view name);

// One catalog file opened for reading (others may read and write it too).
// Opening a file that cannot be opened raises rtl::EInOutError.
class TCatalogFile {
public:
    explicit TCatalogFile(const std::string& fileName);
    ~TCatalogFile();
    TCatalogFile(const TCatalogFile&) = delete;
    TCatalogFile& operator=(const TCatalogFile&) = delete;

    // Size in bytes when opened.
    std::uint64_t Size() const { return size_; }
    // Reads up to count bytes at offset; returns how many were read (fewer
    // at the end of the file or on a read error).
    std::size_t ReadUpTo(std::uint64_t offset, void* buffer, std::size_t count);
    // True when all count bytes at offset were read.
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) {
        return ReadUpTo(offset, buffer, count) == count;
    }

private:
    std::unique_ptr<rtl::TFileStream> stream_;
    std::uint64_t size_ = 0;
};

}  // namespace vxl
