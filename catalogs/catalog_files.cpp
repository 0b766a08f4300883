/*
 * Joins catalog paths and reads files at explicit offsets, looping until the request is met or no
 * more data comes.
 */
#include "catalogs/catalog_files.h"

#include <cerrno>
#include <unistd.h>

#include "platform/rtl/paths.h"
#include "platform/rtl/streams.h"

namespace vxl {

std::string CatalogFilePath(std::string_view folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    return rtl::IncludeTrailingPathDelimiter(folder) + std::string(name);
}

TCatalogFile::TCatalogFile(const std::string& fileName)
    : stream_(std::make_unique<rtl::TFileStream>(fileName, rtl::fmOpenRead | rtl::fmShareDenyNone)) {
    const std::int64_t size = stream_->Size();
    // A size that is not positive counts as 0, which makes every read return 0.
    size_ = size > 0 ? std::uint64_t(size) : 0;
}

TCatalogFile::~TCatalogFile() = default;

std::size_t TCatalogFile::ReadUpTo(std::uint64_t offset, void* buffer, std::size_t count) {
    if (offset >= size_ || count == 0) return 0;
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // pread takes its own offset, so reads neither use nor move the stream's position.
        const ssize_t got = ::pread(stream_->Handle(), out + done, count - done, off_t(offset + done));
        // An interrupted call is repeated, since it would otherwise pass for a short file.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += std::size_t(got);
    }
    return done;
}

}  // namespace vxl
