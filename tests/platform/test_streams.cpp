/*
 * Exercises the memory, file and string streams through the calls they share: reading, writing,
 * seeking, resizing and copying. Tests that touch the disk work in a ScratchFolder of their own
 * and mostly check the file through ReadBytes, so the stream is not judged by its own reading
 * alone. Read and Write return how many bytes they moved, whereas ReadBuffer and WriteBuffer raise
 * EStreamError when they cannot move the full amount. A write leaves the position behind the last
 * byte written, so a test moves it back before it reads.
 */
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include "rtl_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vxl::rtl;
using vxl::rtl::testing::ReadBytes;
using vxl::rtl::testing::ScratchFolder;
using vxl::rtl::testing::WriteBytes;

TEST(MemoryStream, WriteReadSeek)
{
    TMemoryStream m;
    EXPECT_EQ(m.Size(), 0);
    m.WriteString("hello world");
    EXPECT_EQ(m.Position(), 11);
    EXPECT_EQ(m.Size(), 11);
    EXPECT_EQ(m.Seek(6, TSeekOrigin::soBeginning), 6);
    char buf[16] = {};
    EXPECT_EQ(m.Read(buf, 100), 5);  // only what is there
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(m.Read(buf, 1), 0);  // at the end
    // The position is 11 here; 5 back from the end gives 6, and 1 back from there gives 5. Only a
    // target below zero raises.
    EXPECT_EQ(m.Seek(-5, TSeekOrigin::soEnd), 6);
    EXPECT_EQ(m.Seek(-1, TSeekOrigin::soCurrent), 5);
    EXPECT_THROW(m.Seek(-1, TSeekOrigin::soBeginning), EStreamError);
    EXPECT_EQ(std::memcmp(m.Memory(), "hello", 5), 0);
}

TEST(MemoryStream, WriteBeyondTheEndFillsWithZeros)
{
    TMemoryStream m;
    m.SetPosition(3);
    m.WriteString("x");
    // The length is given because the text starts with a zero byte, at which a plain literal would
    // end.
    EXPECT_EQ(m.Bytes(), std::string("\0\0\0x", 4));
}

TEST(MemoryStream, SetSizeAndClear)
{
    TMemoryStream m;
    m.WriteString("abcdef");
    // Cutting the stream below its position pulls the position back, here from 6 to 3.
    m.SetSize(3);
    EXPECT_EQ(m.Bytes(), "abc");
    EXPECT_EQ(m.Position(), 3);
    m.SetSize(5);
    EXPECT_EQ(m.Bytes(), std::string("abc\0\0", 5));
    m.Clear();
    EXPECT_EQ(m.Size(), 0);
    EXPECT_EQ(m.Position(), 0);
}

struct ShortCase {
    const char* name;
    std::int64_t available;
    std::int64_t asked;
    bool raises;
};

class StreamReadBuffer : public ::testing::TestWithParam<ShortCase> {};

TEST_P(StreamReadBuffer, ShortReadRaises)
{
    TMemoryStream m;
    m.WriteString(std::string(std::size_t(GetParam().available), 'x'));
    m.SetPosition(0);
    std::string buf(std::size_t(GetParam().asked), '\0');
    if (GetParam().raises)
        EXPECT_THROW(m.ReadBuffer(buf.data(), GetParam().asked), EStreamError);
    else
        EXPECT_NO_THROW(m.ReadBuffer(buf.data(), GetParam().asked));
}

// "Nothing" marks the boundary: asking for 0 bytes of an empty stream is not a short read, asking
// for 1 is.
INSTANTIATE_TEST_SUITE_P(Cases, StreamReadBuffer,
                         ::testing::Values(ShortCase{"Exact", 4, 4, false}, ShortCase{"Less", 8, 4, false},
                                           ShortCase{"Short", 3, 4, true}, ShortCase{"Empty", 0, 1, true},
                                           ShortCase{"Nothing", 0, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileStream, ShortReadRaises)
{
    ScratchFolder dir;
    WriteBytes(dir / "three", "abc");
    TFileStream f(dir / "three", fmOpenRead | fmShareDenyWrite);
    char buf[8];
    EXPECT_THROW(f.ReadBuffer(buf, 4), EStreamError);
}

TEST(FileStream, CreateWriteReopenRead)
{
    ScratchFolder dir;
    {
        // The block closes the stream before ReadBytes looks at the file.
        TFileStream f(dir / "f.bin", fmCreate);
        f.WriteString("0123456789");
        EXPECT_EQ(f.Size(), 10);
        f.SetSize(4);
        EXPECT_EQ(f.Position(), 4);
    }
    EXPECT_EQ(ReadBytes(dir / "f.bin"), "0123");
    {
        TFileStream f(dir / "f.bin", fmOpenReadWrite);
        f.Seek(0, TSeekOrigin::soEnd);
        f.WriteString("AB");
        f.SetPosition(1);
        // Three zeroed bytes for a read of two, so the last one ends the string for the
        // comparison.
        char buf[3] = {};
        f.ReadBuffer(buf, 2);
        EXPECT_STREQ(buf, "12");
    }
    EXPECT_EQ(ReadBytes(dir / "f.bin"), "0123AB");
    TFileStream r(dir / "f.bin", fmOpenRead);
    EXPECT_EQ(r.Write("x", 1), 0);  // a read-only stream writes nothing
    EXPECT_THROW(r.WriteBuffer("x", 1), EStreamError);
}

TEST(FileStream, MissingFileRaisesWithItsName)
{
    ScratchFolder dir;
    try {
        TFileStream f(dir / "missing.dat", fmOpenRead);
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find("missing.dat"), std::string::npos);
    }
    EXPECT_THROW(TFileStream(dir / "no/folder/x", fmCreate), EInOutError);
    EXPECT_THROW(TFileStream(dir.Path(), fmOpenRead), EInOutError);  // a folder
}

TEST(Stream, CopyFrom)
{
    TStringStream src("abcdef");
    TMemoryStream dst;
    src.SetPosition(2);
    EXPECT_EQ(dst.CopyFrom(src, 3), 3);
    EXPECT_EQ(dst.Bytes(), "cde");
    TMemoryStream all;
    // The first copy left the source at 5, yet all six bytes arrive, so a count of 0 rewinds the
    // source first.
    EXPECT_EQ(all.CopyFrom(src, 0), 6);  // 0: the whole source from its beginning
    EXPECT_EQ(all.Bytes(), "abcdef");
    src.SetPosition(5);
    // From position 5 only "f" is left, and a copy of two bytes must raise instead of stopping
    // short.
    EXPECT_THROW(dst.CopyFrom(src, 2), EStreamError);
}

TEST(MemoryStream, FilesRoundTrip)
{
    ScratchFolder dir;
    TMemoryStream m;
    m.WriteString(std::string("\x00\xFF\x10", 3));
    m.SaveToFile(dir / "m.bin");
    EXPECT_EQ(ReadBytes(dir / "m.bin"), std::string("\x00\xFF\x10", 3));
    TMemoryStream back;
    back.LoadFromFile(dir / "m.bin");
    EXPECT_EQ(back.Bytes(), m.Bytes());
    EXPECT_EQ(back.Position(), 0);
    EXPECT_THROW(back.LoadFromFile(dir / "missing"), EInOutError);

    TFileStream fs(dir / "m.bin", fmOpenRead);
    TMemoryStream viaStream;
    viaStream.LoadFromStream(fs);
    EXPECT_EQ(viaStream.Bytes(), m.Bytes());
}
