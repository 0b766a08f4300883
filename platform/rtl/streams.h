#pragma once
// Streams of the run-time library: an abstract byte stream with a position,
// a stream in memory and a stream on a file. Counts and positions are 64-bit.
// Read and Write move as many bytes as they can and return that count;
// ReadBuffer and WriteBuffer insist on the full count and raise EStreamError.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vxl::rtl {

enum class TSeekOrigin : std::uint8_t { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;

    // Reads up to count bytes into buffer; returns the number read (0 at the end).
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    // Writes up to count bytes; returns the number written.
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    // Moves the position; returns the new position. A position beyond the end
    // is allowed (a later write fills the gap with zero bytes).
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

    std::int64_t Position();
    void SetPosition(std::int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
    virtual std::int64_t Size();
    // Truncates or extends the stream; the position is kept unless beyond the new end.
    virtual void SetSize(std::int64_t newSize) = 0;

    // Exactly count bytes or EStreamError ("Stream read error" / "Stream write error").
    void ReadBuffer(void* buffer, std::int64_t count);
    void WriteBuffer(const void* buffer, std::int64_t count);
    void WriteString(std::string_view bytes) { WriteBuffer(bytes.data(), std::int64_t(bytes.size())); }

    // Copies count bytes from source's position; count 0 copies the whole
    // source from its beginning (as in the Windows run-time library).
    // Returns the count.
    // Raises EStreamError when the source holds fewer bytes.
    std::int64_t CopyFrom(TStream& source, std::int64_t count);

protected:
    TStream() = default;
    TStream(const TStream&) = default;
    TStream& operator=(const TStream&) = default;
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return std::int64_t(data_.size()); }
    void SetSize(std::int64_t newSize) override;

    // The bytes (valid until the next size change).
    unsigned char* Memory() { return data_.data(); }
    const unsigned char* Memory() const { return data_.data(); }
    // The bytes as a text.
    std::string Bytes() const { return std::string(reinterpret_cast<const char*>(data_.data()), data_.size()); }

    void Clear();
    // Whole file into the stream (position 0); EInOutError naming a missing file.
    void LoadFromFile(const std::string& fileName);
    // Whole stream to the file (replaced atomically); EInOutError on failure.
    void SaveToFile(const std::string& fileName) const;
    // Replaces the content with source's whole content; position 0.
    void LoadFromStream(TStream& source);
    // Writes the whole content to dest at its position.
    void SaveToStream(TStream& dest) const;

private:
    std::vector<unsigned char> data_;
    std::int64_t pos_ = 0;
};

// A memory stream made from and read back as a text.
class TStringStream : public TMemoryStream {
public:
    TStringStream() = default;
    explicit TStringStream(std::string_view text);
    std::string DataString() const { return Bytes(); }
};

// Open modes of TFileStream, with the Windows run-time library's values (callers
// and stored settings use the numbers). The share flags are
// accepted and ignored (Linux has no mandatory sharing modes).
inline constexpr std::uint16_t fmCreate = 0xFF00;        // create or truncate, read and write
inline constexpr std::uint16_t fmOpenRead = 0x0000;
inline constexpr std::uint16_t fmOpenWrite = 0x0001;
inline constexpr std::uint16_t fmOpenReadWrite = 0x0002;
inline constexpr std::uint16_t fmShareCompat = 0x0000;
inline constexpr std::uint16_t fmShareExclusive = 0x0010;
inline constexpr std::uint16_t fmShareDenyWrite = 0x0020;
inline constexpr std::uint16_t fmShareDenyRead = 0x0030;
inline constexpr std::uint16_t fmShareDenyNone = 0x0040;

class TFileStream : public TStream {
public:
    // Opens fileName by mode; raises EInOutError with the file name and the
    // system's reason when it cannot ("Cannot open file "x". No such file or
    // directory", "Cannot create file "x". ...").
    TFileStream(const std::string& fileName, std::uint16_t mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override;
    void SetSize(std::int64_t newSize) override;

    const std::string& FileName() const { return fileName_; }
    int Handle() const { return fd_; }

private:
    std::string fileName_;
    int fd_ = -1;
};

}  // namespace vxl::rtl
