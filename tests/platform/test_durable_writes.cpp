// Files replaced through a temporary file and a rename are durable: the new
// bytes are flushed to the disk before the rename makes them the file, and
// the folder is flushed after it, so that a crash or power cut soon after a
// save leaves the old or the new file, never an empty one.
//
// fsync is observed by defining it in this executable: the platform library
// is linked statically and binds to this definition, which records what it
// flushes and then calls the C library's own.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/text_file.h"
#include "rtl_test_support.h"
#include "tests/platform/child_process_support.h"

namespace {

struct SyncRecord {
    std::string path;      // what the descriptor named at the time
    bool folder = false;
    std::int64_t size = 0; // bytes of a file at the time
};

struct SyncLog {
    std::mutex lock;
    bool recording = false;
    std::vector<SyncRecord> records;
};

SyncLog& syncLog()
{
    static SyncLog* log = new SyncLog;  // used by fsync calls until the process ends
    return *log;
}

void recordSync(int fd)
{
    SyncLog& log = syncLog();
    std::lock_guard g(log.lock);
    if (!log.recording) return;
    SyncRecord r;
    char buf[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
    if (n > 0) r.path.assign(buf, std::size_t(n));
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        r.folder = S_ISDIR(st.st_mode);
        r.size = st.st_size;
    }
    log.records.push_back(std::move(r));
}

}  // namespace

extern "C" int fsync(int fd)
{
    using Fn = int (*)(int);
    static const Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "fsync"));
    recordSync(fd);
    return real ? real(fd) : 0;
}

namespace {

using vxl::rtl::testing::ScratchFolder;

struct DurableCase {
    const char* what;
    // Replaces folder + "target.txt" (which exists) with text.
    std::function<void(const std::string& folder, const std::string& text)> save;
    bool keepsMode = true;  // a replaced file keeps its permission bits
};

const std::vector<DurableCase>& durableCases()
{
    using namespace vxl::rtl;
    static const std::vector<DurableCase> cases = {
        {"WriteFileAtomic", [](const std::string& f, const std::string& t) { WriteFileAtomic(f + "target.txt", t); }},
        {"WriteFileAtomicKeepOpen",
         [](const std::string& f, const std::string& t) { ::close(WriteFileAtomicKeepOpen(f + "target.txt", t)); }},
        {"TStringList::SaveToFile",
         [](const std::string& f, const std::string& t) {
             TStringList l;
             l.SetText(t);
             l.SaveToFile(f + "target.txt");
         }},
        {"TMemoryStream::SaveToFile",
         [](const std::string& f, const std::string& t) {
             TStringStream s(t);
             s.SaveToFile(f + "target.txt");
         }},
        {"TMemIniFile::UpdateFile",
         [](const std::string& f, const std::string& t) {
             TMemIniFile ini(f + "target.txt");
             ini.SetText(t);
             ini.UpdateFile();
         }},
        {"TIniFile batch (BeginUpdate .. EndUpdate)",
         [](const std::string& f, const std::string& t) {
             TIniFile ini(f + "target.txt");
             ini.BeginUpdate();
             ini.SetText(t);
             ini.EndUpdate();
         }},
        {"CopyFile over the target",
         [](const std::string& f, const std::string& t) {
             WriteFileAtomic(f + "source.txt", t);
             if (!CopyFile(f + "source.txt", f + "target.txt", false))
                 throw EInOutError("Cannot copy to \"" + f + "target.txt\". " + std::strerror(errno));
         },
         false},
    };
    return cases;
}

TEST(DurableWrites, FlushTheNewBytesBeforeTheRenameAndTheFolderAfter)
{
    for (const DurableCase& c : durableCases()) {
        SCOPED_TRACE(c.what);
        ScratchFolder dir;
        const std::string text = "[Section]\nKey=new value\n";
        vxl::rtl::WriteFileAtomic(dir / "target.txt", "old text\n");
        {
            std::lock_guard g(syncLog().lock);
            syncLog().records.clear();
            syncLog().recording = true;
        }
        c.save(dir.Path(), text);
        std::vector<SyncRecord> records;
        {
            std::lock_guard g(syncLog().lock);
            syncLog().recording = false;
            records = syncLog().records;
        }
        ASSERT_EQ(vxl::rtl::testing::ReadBytes(dir / "target.txt"), text);

        const std::string folder = dir.Path().substr(0, dir.Path().size() - 1);
        bool fileSynced = false, folderSynced = false;
        for (const SyncRecord& r : records) {
            if (r.folder) {
                folderSynced = folderSynced || r.path == folder;
            } else if (r.path.rfind(folder + "/", 0) == 0 && r.path != folder + "/target.txt" &&
                       r.size == std::int64_t(text.size())) {
                fileSynced = true;  // the temporary file, complete, before it became the target
            }
        }
        EXPECT_TRUE(fileSynced) << "the new bytes were not flushed before the rename";
        EXPECT_TRUE(folderSynced) << "the folder was not flushed after the rename";
    }
}

// A batch of many keys reaches the disk with one write: one flush of the
// new file and one of its folder, not two per key.
TEST(DurableWrites, IniBatchOfManyKeysFlushesOnce)
{
    ScratchFolder dir;
    {
        std::lock_guard g(syncLog().lock);
        syncLog().records.clear();
        syncLog().recording = true;
    }
    vxl::rtl::TIniFile ini(dir / "state.ini");
    ini.BeginUpdate();
    for (int i = 0; i < 18; ++i) ini.WriteInteger("FormState", "Key" + std::to_string(i), i);
    ini.EndUpdate();
    std::vector<SyncRecord> records;
    {
        std::lock_guard g(syncLog().lock);
        syncLog().recording = false;
        records = syncLog().records;
    }
    EXPECT_EQ(records.size(), 2u);
    EXPECT_EQ(ini.ReadInteger("FormState", "Key17", -1), 17);
}

// A file is replaced only where a plain open could write it: a file its
// owner made read-only is refused with the error such an open gives, and it
// keeps its bytes and its mode; the super-user, whom a plain open lets
// write, replaces it.
TEST(DurableWrites, AFileItsUserMayNotWriteIsRefusedAndKept)
{
    struct Case {
        const char* what;
        mode_t mode;
        bool ordinaryUser;
        bool saved;
    };
    const Case cases[] = {
        {"a read-only file of an ordinary user", 0444, true, false},
        {"a writable file of an ordinary user", 0644, true, true},
        {"a read-only file of this process's user", 0444, false, ::geteuid() == 0},
    };
    const std::string text = "[Section]\nKey=new value\n";
    for (const Case& c : cases) {
        for (const DurableCase& w : durableCases()) {
            SCOPED_TRACE(std::string(c.what) + ", " + w.what);
            ScratchFolder dir;
            const std::string target = dir / "target.txt";
            vxl::rtl::WriteFileAtomic(target, "old text\n");
            ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
            const auto save = [&]() -> std::string {
                try {
                    w.save(dir.Path(), text);
                    return "saved";
                } catch (const vxl::rtl::Exception& e) {
                    return e.Message();
                }
            };
            const std::string said = c.ordinaryUser ? vxl::testing::AsOrdinaryUser(dir.Path(), save) : save();
            struct stat st {};
            ASSERT_EQ(::stat(target.c_str(), &st), 0);
            if (!c.saved || w.keepsMode) {
                EXPECT_EQ(st.st_mode & 07777, c.mode);
            }
            if (c.saved) {
                EXPECT_EQ(said, "saved");
                EXPECT_EQ(vxl::rtl::testing::ReadBytes(target), text);
            } else {
                EXPECT_NE(said.find("\"" + target + "\". Permission denied"), std::string::npos) << said;
                EXPECT_EQ(vxl::rtl::testing::ReadBytes(target), "old text\n");
            }
            for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
                EXPECT_NE(e.path().filename().string()[0], '.') << "a temporary file was left: " << e.path();
        }
    }
}

// A name that is a symbolic link: the file it leads to is replaced, with
// its permission bits, and the link stays.
TEST(DurableWrites, ASymbolicLinkStaysAndTheFileItLeadsToIsReplaced)
{
    const std::string text = "[Section]\nKey=new value\n";
    for (const DurableCase& w : durableCases()) {
        SCOPED_TRACE(w.what);
        ScratchFolder dir;
        ASSERT_EQ(::mkdir((dir / "data").c_str(), 0755), 0);
        const std::string real = dir / "data/real.txt";
        vxl::rtl::WriteFileAtomic(real, "old text\n");
        ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
        ASSERT_EQ(::symlink("data/real.txt", (dir / "target.txt").c_str()), 0);
        w.save(dir.Path(), text);
        struct stat st {};
        ASSERT_EQ(::lstat((dir / "target.txt").c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(vxl::rtl::testing::ReadBytes(real), text);
        ASSERT_EQ(::stat(real.c_str(), &st), 0);
        if (w.keepsMode) {
            EXPECT_EQ(st.st_mode & 07777, 0640u);
        }
    }
}

}  // namespace
