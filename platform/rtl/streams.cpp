/*
 * Moves bytes between callers, memory and files. The base class builds exact-count transfers, size
 * and stream-to-stream copying on the virtual Read, Write and Seek, which the memory and file
 * streams supply. Each stream has one position, shared by reading and writing, so code that writes
 * and then reads back must seek in between. Primitive transfers report a shortfall through their
 * count, and the exact-count methods turn it into an exception.
 */
#include "platform/rtl/streams.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vxl::rtl {

// ---------------------------------------------------------------- TStream

std::int64_t TStream::Position() { return Seek(0, TSeekOrigin::soCurrent); }

std::int64_t TStream::Size()
{
    // Measures by seeking to the end, so the old position is noted first and restored afterwards.
    const std::int64_t pos = Seek(0, TSeekOrigin::soCurrent);
    const std::int64_t end = Seek(0, TSeekOrigin::soEnd);
    Seek(pos, TSeekOrigin::soBeginning);
    return end;
}

void TStream::ReadBuffer(void* buffer, std::int64_t count)
{
    if (count <= 0) return;
    auto* p = static_cast<unsigned char*>(buffer);
    std::int64_t done = 0;
    // Read may deliver less than asked, so the loop continues until it returns 0. On a shortage
    // the bytes already read stay in buffer and the position has moved past them.
    while (done < count) {
        const std::int64_t r = Read(p + done, count - done);
        if (r <= 0) break;
        done += r;
    }
    if (done != count) throw EStreamError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count)
{
    if (count <= 0) return;
    const auto* p = static_cast<const unsigned char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        const std::int64_t w = Write(p + done, count - done);
        if (w <= 0) break;
        done += w;
    }
    if (done != count) throw EStreamError("Stream write error");
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count)
{
    // Only the whole-source form rewinds source; a positive count starts where source stands, and
    // a negative one copies nothing.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    if (count < 0) count = 0;
    constexpr std::int64_t chunk = 1 << 16;
    std::vector<unsigned char> buf(static_cast<std::size_t>(std::min(count, chunk)));
    std::int64_t left = count;
    // A count of 150000 goes in pieces of 65536, 65536 and 18928 bytes. If source runs short, the
    // pieces already written stay in this stream.
    while (left > 0) {
        const std::int64_t n = std::min(left, chunk);
        source.ReadBuffer(buf.data(), n);
        WriteBuffer(buf.data(), n);
        left -= n;
    }
    return count;
}

// ---------------------------------------------------------- TMemoryStream

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count)
{
    const auto size = std::int64_t(data_.size());
    // Seek may have left the position past the end, where size - pos_ would be negative.
    if (count <= 0 || pos_ >= size) return 0;
    const std::int64_t n = std::min(count, size - pos_);
    std::memcpy(buffer, data_.data() + pos_, static_cast<std::size_t>(n));
    pos_ += n;
    return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count)
{
    if (count <= 0) return 0;
    const std::int64_t end = pos_ + count;
    // Grows but never shrinks: with 4 bytes held and the position at 10, writing 3 gives size 13
    // and zeros in bytes 4 to 9.
    if (end > std::int64_t(data_.size())) data_.resize(static_cast<std::size_t>(end), 0);
    std::memcpy(data_.data() + pos_, buffer, static_cast<std::size_t>(count));
    pos_ = end;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    std::int64_t base = 0;
    switch (origin) {
    case TSeekOrigin::soBeginning: base = 0; break;
    case TSeekOrigin::soCurrent: base = pos_; break;
    case TSeekOrigin::soEnd: base = std::int64_t(data_.size()); break;
    }
    const std::int64_t target = base + offset;
    // Checked before pos_ is assigned, so a failed seek leaves the position as it was.
    if (target < 0) throw EStreamError("Stream seek error");
    pos_ = target;
    return pos_;
}

void TMemoryStream::SetSize(std::int64_t newSize)
{
    if (newSize < 0) newSize = 0;
    data_.resize(static_cast<std::size_t>(newSize), 0);
    if (pos_ > newSize) pos_ = newSize;
}

void TMemoryStream::Clear()
{
    data_.clear();
    // clear() keeps the vector's capacity; this asks for the memory back.
    data_.shrink_to_fit();
    pos_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName)
{
    // Read in full before data_ is touched, so an exception here keeps the old content.
    const std::string bytes = ReadFileBytes(fileName);
    data_.assign(bytes.begin(), bytes.end());
    pos_ = 0;
}

void TMemoryStream::SaveToFile(const std::string& fileName) const
{
    WriteFileAtomic(fileName, std::string_view(reinterpret_cast<const char*>(data_.data()), data_.size()));
}

void TMemoryStream::LoadFromStream(TStream& source)
{
    source.SetPosition(0);
    const std::int64_t n = source.Size();
    // Collected in a separate buffer, so a short read leaves the present content in place.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(n));
    source.ReadBuffer(bytes.data(), n);
    data_ = std::move(bytes);
    pos_ = 0;
}

void TMemoryStream::SaveToStream(TStream& dest) const
{
    dest.WriteBuffer(data_.data(), std::int64_t(data_.size()));
}

TStringStream::TStringStream(std::string_view text)
{
    WriteString(text);
    // Writing left the position at the end; reading must start at the first byte.
    SetPosition(0);
}

// ------------------------------------------------------------ TFileStream

TFileStream::TFileStream(const std::string& fileName, std::uint16_t mode) : fileName_(fileName)
{
    int flags = O_CLOEXEC;
    // Tested on the high byte before the access bits, because the low bits of fmCreate equal those
    // of fmOpenRead.
    const bool create = (mode & 0xFF00) == fmCreate;
    if (create) {
        flags |= O_RDWR | O_CREAT | O_TRUNC;
    } else {
        // The mask drops the share flags: 0x0022 becomes 2, read and write.
        switch (mode & 0x0003) {
        case fmOpenWrite: flags |= O_WRONLY; break;
        case fmOpenReadWrite: flags |= O_RDWR; break;
        default: flags |= O_RDONLY; break;
        }
    }
    fd_ = ::open(fileName.c_str(), flags, 0666);
    if (fd_ >= 0) {
        struct stat st {};
        // Linux opens a directory read-only without complaint, so it is turned away here, with
        // errno set for the message below.
        if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd_);
            fd_ = -1;
            errno = EISDIR;
        }
    }
    if (fd_ < 0) {
        // Saved at once, since building the message may change errno.
        const int err = errno;
        throw EInOutError(std::string(create ? "Cannot create file \"" : "Cannot open file \"") + fileName +
                          "\". " + std::strerror(err));
    }
}

TFileStream::~TFileStream()
{
    if (fd_ >= 0) ::close(fd_);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count)
{
    if (count <= 0) return 0;
    for (;;) {
        const ssize_t r = ::read(fd_, buffer, static_cast<std::size_t>(count));
        // A signal interrupted the call before any byte moved, so it is repeated. Other errors
        // return 0, which ReadBuffer turns into EStreamError.
        if (r < 0 && errno == EINTR) continue;
        return r < 0 ? 0 : r;
    }
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count)
{
    if (count <= 0) return 0;
    for (;;) {
        const ssize_t w = ::write(fd_, buffer, static_cast<std::size_t>(count));
        if (w < 0 && errno == EINTR) continue;
        return w < 0 ? 0 : w;
    }
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    int whence = SEEK_SET;
    if (origin == TSeekOrigin::soCurrent) whence = SEEK_CUR;
    if (origin == TSeekOrigin::soEnd) whence = SEEK_END;
    const off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (r < 0) throw EStreamError("Stream seek error on \"" + fileName_ + "\"");
    return r;
}

std::int64_t TFileStream::Size()
{
    struct stat st {};
    // fstat gives the size without moving the position; seeking is the fallback.
    if (::fstat(fd_, &st) != 0) return TStream::Size();
    return st.st_size;
}

void TFileStream::SetSize(std::int64_t newSize)
{
    if (newSize < 0) newSize = 0;
    const std::int64_t pos = Position();
    if (::ftruncate(fd_, static_cast<off_t>(newSize)) != 0)
        throw EStreamError("Stream size change failed on \"" + fileName_ + "\": " + std::strerror(errno));
    // ftruncate leaves the file offset alone, so a position of 500 in a file cut to 100 is pulled
    // back to 100.
    if (pos > newSize) Seek(newSize, TSeekOrigin::soBeginning);
}

}  // namespace vxl::rtl
