#pragma once
// Pieces of the FITS file format shared by the reader and the writer.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace vxl {

inline constexpr std::int64_t kFITSBlock = 2880;
inline constexpr int kFITSCard = 80;

// n rounded up to a whole number of blocks.
constexpr std::int64_t FITSPadded(std::int64_t n) { return (n + kFITSBlock - 1) / kFITSBlock * kFITSBlock; }

// The END card: "END" followed by blanks only (ENDTIME and the like are
// other keywords).
inline bool IsEndCard(std::string_view card)
{
    if (card.size() < 3 || card.substr(0, 3) != "END") return false;
    return card.find_first_not_of(' ', 3) == std::string_view::npos;
}

// Where the bytes of a FITS file come from.
class TFitsSource {
public:
    virtual ~TFitsSource() = default;
    virtual std::int64_t Size() const = 0;
    // Reads n bytes at offset into dst; false when they are not all there.
    virtual bool Read(std::int64_t offset, void* dst, std::int64_t n) = 0;
    // Why the last Read failed, as a line for the user.
    virtual std::string ReadFailure() const { return "the bytes are not all there"; }
};

class TMemoryFitsSource final : public TFitsSource {
public:
    explicit TMemoryFitsSource(std::string_view bytes) : bytes_(bytes) {}
    std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
    bool Read(std::int64_t offset, void* dst, std::int64_t n) override
    {
        if (offset < 0 || n < 0 || offset + n > Size()) return false;
        if (n > 0) std::memcpy(dst, bytes_.data() + offset, static_cast<std::size_t>(n));
        return true;
    }

private:
    std::string_view bytes_;
};

// A regular file opened for reading. Anything else named like an image (a
// named pipe, a device or a link to one, a socket, a folder) is refused
// without being opened for its contents, and the open itself never waits on
// a pipe without a writer. When the file cannot be used, IsOpen is false,
// Size -1 and Failure says why, naming the file.
class TFileFitsSource final : public TFitsSource {
public:
    explicit TFileFitsSource(const std::string& path);
    ~TFileFitsSource() override;
    TFileFitsSource(const TFileFitsSource&) = delete;
    TFileFitsSource& operator=(const TFileFitsSource&) = delete;
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Failure() const { return failure_; }
    std::int64_t Size() const override { return size_; }
    std::int64_t ModNs() const { return modNs_; }
    bool Read(std::int64_t offset, void* dst, std::int64_t n) override;
    std::string ReadFailure() const override { return readFailure_; }

private:
    int fd_ = -1;
    std::int64_t size_ = -1;
    std::int64_t modNs_ = 0;
    std::string failure_;
    std::string readFailure_;
};

// Writes a file through the platform's replacement (rtl::TAtomicReplacement:
// a temporary file beside the target, flushed and renamed over it, a link
// followed, a file the user may not write refused) when Produce returns
// true; otherwise, and on any failure, the temporary file is removed and the
// target stays as it was. Produce hands its bytes to the writer it is given.
// Raises EInOutError naming the file when the file system fails. A write
// first removes the temporary files of the same target that no writer holds
// any longer (left by a killed run).
using TByteWriter = std::function<void(const void*, std::size_t)>;
void WriteFileAtomicStreamed(const std::string& fileName, const std::function<bool(const TByteWriter&)>& Produce);

// Size and modification time (nanoseconds) of a file; false when it cannot
// be read.
bool FileStamp(const std::string& path, std::int64_t& size, std::int64_t& modNs);

}  // namespace vxl
