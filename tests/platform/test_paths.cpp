/*
 * Checks the path and file helpers: taking names apart, wildcard masks, finding paths whatever
 * their upper and lower case, mapping Windows paths to local ones, file operations and temporary
 * files. Pure text functions are driven by tables of cases; the others work on real files, mostly
 * in a scratch folder made for each test. Tests that change the current directory put it back,
 * since it belongs to the whole process. The last test forks a child, because cleanup at exit can
 * only be seen from outside the process that ends.
 */
#include "platform/rtl/paths.h"

#include "rtl_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vxl::rtl;
using vxl::rtl::testing::ReadBytes;
using vxl::rtl::testing::ScratchFolder;
using vxl::rtl::testing::WriteBytes;

namespace fs = std::filesystem;

// ------------------------------------------------------------------ names

struct NameCase {
    const char* path;
    // Keeps its trailing slash, while fileDir drops it unless the folder is the root itself.
    const char* filePath;
    const char* fileDir;
    const char* fileName;
    // Starts with the last dot of the file name, dot included, and is empty if there is none.
    const char* fileExt;
    const char* baseName;
};

class PathNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(PathNames, Parts)
{
    const auto& c = GetParam();
    EXPECT_EQ(ExtractFilePath(c.path), c.filePath);
    EXPECT_EQ(ExtractFileDir(c.path), c.fileDir);
    EXPECT_EQ(ExtractFileName(c.path), c.fileName);
    EXPECT_EQ(ExtractFileExt(c.path), c.fileExt);
    EXPECT_EQ(ExtractFileBaseName(c.path), c.baseName);
}

// A dot in a folder name starts no extension, as /data.old/file shows. Only the last suffix
// counts, so name.tar.gz splits into name.tar and .gz. A name like .bashrc is all extension and
// leaves an empty base name.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathNames,
    ::testing::Values(NameCase{"/home/u/x.sdb", "/home/u/", "/home/u", "x.sdb", ".sdb", "x"},
                      NameCase{"/home/u/", "/home/u/", "/home/u", "", "", ""},
                      NameCase{"/x", "/", "/", "x", "", "x"},
                      NameCase{"name.tar.gz", "", "", "name.tar.gz", ".gz", "name.tar"},
                      NameCase{"/data.old/file", "/data.old/", "/data.old", "file", "", "file"},
                      NameCase{"dir/2021.05_SESS.ini", "dir/", "dir", "2021.05_SESS.ini", ".ini", "2021.05_SESS"},
                      NameCase{".bashrc", "", "", ".bashrc", ".bashrc", ""},
                      NameCase{"", "", "", "", "", ""}));

TEST(Paths, TrailingDelimiter)
{
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
    // An empty path becomes the root, so a caller that means "no folder" has to test for that
    // first.
    EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a"), "/a");
    // The root keeps its slash, since removing it would leave an empty path.
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
    // One slash joins the parts, whether both, one or neither of them brings its own.
    EXPECT_EQ(JoinPath("/a/", "/b"), "/a/b");
    EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
}

TEST(Paths, ChangeFileExt)
{
    EXPECT_EQ(ChangeFileExt("/p/x.ini", ".bak"), "/p/x.bak");
    EXPECT_EQ(ChangeFileExt("/p/x", ".ini"), "/p/x.ini");
    // The dot in p.d belongs to the folder, so the extension is appended and nothing is replaced.
    EXPECT_EQ(ChangeFileExt("/p.d/x", ".ini"), "/p.d/x.ini");
    // An empty extension removes the last suffix only.
    EXPECT_EQ(ChangeFileExt("/p/x.tar.gz", ""), "/p/x.tar");
}

TEST(Paths, ExpandFileName)
{
    EXPECT_EQ(ExpandFileName("/a/./b/../c"), "/a/c");
    // Doubled slashes shrink to one, but a slash at the end is kept.
    EXPECT_EQ(ExpandFileName("/a//b/"), "/a/b/");
    // Going up from the root stays at the root.
    EXPECT_EQ(ExpandFileName("/.."), "/");
    EXPECT_EQ(ExpandFileName("rel"), IncludeTrailingPathDelimiter(GetCurrentDir()) + "rel");
}

// ------------------------------------------------------------- wildcards

struct MaskCase {
    const char* name;
    const char* mask;
    bool matches;
};

class PathMasks : public ::testing::TestWithParam<MaskCase> {};

TEST_P(PathMasks, MatchesMask)
{
    EXPECT_EQ(MatchesMask(GetParam().name, GetParam().mask), GetParam().matches)
        << GetParam().name << " ~ " << GetParam().mask;
}

// Case is ignored, and *.* also matches a name without a dot, as on Windows. For "abcb" and a*b
// the star must reach past the first b to the last one; "acb" fails a*b*c because no c follows its
// b. A star accepts nothing at all, a question mark needs one character.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathMasks,
    ::testing::Values(MaskCase{"X_SESS.ini", "*SESS*.ini", true}, MaskCase{"x_sess_p.INI", "*SESS*.ini", true},
                      MaskCase{"X_OBS.ini", "*SESS*.ini", false}, MaskCase{"SESS.ini", "*SESS*.ini", true},
                      MaskCase{"a.txt", "?.txt", true}, MaskCase{"ab.txt", "?.txt", false},
                      MaskCase{"\xC3\xA9.txt", "?.txt", true},  // '?' is one character, not one byte
                      MaskCase{"noext", "*.*", true}, MaskCase{"anything", "*", true},
                      MaskCase{"abc", "a*b*c", true}, MaskCase{"aXbYc", "a*b*c", true},
                      MaskCase{"abcb", "a*b", true}, MaskCase{"acb", "a*b*c", false},
                      MaskCase{"PJ2000.DAT", "pj2000.dat", true}, MaskCase{"", "*", true},
                      MaskCase{"", "?", false}));

TEST(Paths, FindFilesIsCaseInsensitiveAndSortedByName)
{
    ScratchFolder dir;
    for (const char* n : {"b_SESS.ini", "A_sess.INI", "c_SESS_P.ini", "x_OBS.ini", "notes.txt"})
        WriteBytes(dir / n, "x");
    fs::create_directory(dir / "D_SESS.ini");  // a folder is not a file
    // The results are bare names in their spelling on disk, without the folder.
    EXPECT_EQ(FindFiles(dir.Path(), "*SESS*.ini"),
              (std::vector<std::string>{"A_sess.INI", "b_SESS.ini", "c_SESS_P.ini"}));
    EXPECT_EQ(FindDirectories(dir.Path(), "*sess*"), (std::vector<std::string>{"D_SESS.ini"}));
    // A missing folder gives an empty list and no error.
    EXPECT_TRUE(FindFiles(dir / "missing", "*").empty());

    const auto entries = FindEntries(dir.Path(), "notes.*");
    // Stops the test on a wrong count, because the next lines read the first entry.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Size, 1);
    EXPECT_FALSE(entries[0].IsDirectory);
}

// ---------------------------------------------------- case resolution

TEST(Paths, ResolvePathCaseFindsExistingComponents)
{
    ScratchFolder dir;
    fs::create_directories(dir / "IniFiles/Forms");
    WriteBytes(dir / "IniFiles/Forms/Main.ini", "");
    WriteBytes(dir / "PJ2000.DAT", "");

    struct Case {
        std::string given, expected;
    };
    // Each component is looked up in the folder resolved so far and takes the spelling found on
    // disk. From the first one that does not exist, the rest stays as given: in nothing/INIFILES
    // the second part is not corrected although such a folder exists higher up. A trailing slash
    // is kept.
    const std::vector<Case> cases = {
        {dir / "INIFILES/forms", dir / "IniFiles/Forms"},
        {dir / "inifiles/FORMS/", dir / "IniFiles/Forms/"},
        {dir / "inifiles/forms/MAIN.INI", dir / "IniFiles/Forms/Main.ini"},
        {dir / "pj2000.dat", dir / "PJ2000.DAT"},
        {dir / "IniFiles/Forms", dir / "IniFiles/Forms"},                        // exact stays
        {dir / "INIFILES/NewDir/x.ini", dir / "IniFiles/NewDir/x.ini"},          // missing kept as given
        {dir / "nothing/INIFILES", dir / "nothing/INIFILES"},                    // nothing resolved after a miss
        // Existing as given: the same spelling, doubled slashes made single.
        {dir / "IniFiles//Forms/../Forms/Main.ini", dir / "IniFiles/Forms/../Forms/Main.ini"},
        {dir / "IniFiles/./Forms//", dir / "IniFiles/./Forms/"},
        {dir / "inifiles/../IniFiles/forms", dir / "IniFiles/../IniFiles/Forms"},  // a miss first: resolved
    };
    for (const auto& c : cases) EXPECT_EQ(ResolvePathCase(c.given), c.expected) << c.given;

    EXPECT_TRUE(DirectoryExistsAnyCase(dir / "INIFILES/FORMS"));
    // The plain functions take the spelling literally; only the AnyCase ones try others.
    EXPECT_FALSE(DirectoryExists(dir / "INIFILES/FORMS"));
    EXPECT_TRUE(FileExistsAnyCase(dir / "Pj2000.Dat"));
    EXPECT_FALSE(FileExistsAnyCase(dir / "Pj2001.Dat"));
}

TEST(Paths, ResolvePathCaseKeepsRelativePathsRelative)
{
    ScratchFolder dir;
    fs::create_directories(dir / "IniFiles");
    const std::string cwd = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(dir.Path()));
    // The folder is corrected, and the missing file name keeps its capitals. The result is
    // compared only after the old directory is back, so a failed check cannot leave the process
    // elsewhere.
    const std::string r = ResolvePathCase("inifiles/ROOTDIRS.INI");
    ASSERT_TRUE(SetCurrentDir(cwd));
    EXPECT_EQ(r, "IniFiles/ROOTDIRS.INI");
}

TEST(Paths, ResolvePathCasePrefersExactThenFirstByName)
{
    ScratchFolder dir;
    // Needs a file system that tells upper from lower case, where these are two folders.
    fs::create_directories(dir / "data");
    fs::create_directories(dir / "DATA");
    EXPECT_EQ(ResolvePathCase(dir / "DATA"), dir / "DATA");
    EXPECT_EQ(ResolvePathCase(dir / "data"), dir / "data");
    EXPECT_EQ(ResolvePathCase(dir / "Data"), dir / "DATA");  // "DATA" sorts before "data"
}

// ---------------------------------------------------------- Windows paths

TEST(Paths, MapWindowsPath)
{
    ScratchFolder home;
    fs::create_directories(home / "VXLv12/Databases");
    fs::create_directories(home / "VXL/V12Exports");
    const std::string root = ExcludeTrailingPathDelimiter(home.Path());

    struct Case {
        std::string given, expected;
    };
    const std::vector<Case> cases = {
        {"C:\\VXLv12\\Databases\\x.sdb", home / "VXLv12/Databases/x.sdb"},
        {"C:\\VXLv12\\", home / "VXLv12/"},
        {"c:\\vxlv12\\DATABASES\\", home / "VXLv12/Databases/"},
        {"C:\\VXL\\V12Exports\\", home / "VXL/V12Exports/"},
        {"D:\\Other\\Place.txt", home / "Other/Place.txt"},
        {"C:/VXLv12/Databases", home / "VXLv12/Databases"},
        {"C:\\", home.Path()},
        {"\\VXLv12\\x", home / "VXLv12/x"},
        {"/already/linux", "/already/linux"},
        {"plain.txt", "plain.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(MapWindowsPath(c.given, root), c.expected) << c.given;
    // A drive alone or a single backslash is enough to count as a Windows path.
    EXPECT_TRUE(IsWindowsPath("C:"));
    EXPECT_TRUE(IsWindowsPath("a\\b"));
    EXPECT_FALSE(IsWindowsPath("/a/b"));
}

TEST(Paths, MapWindowsPathDefaultsToHome)
{
    // With no root given, the home folder is used. The folder name is one that should not exist
    // there, so that its spelling is not adjusted.
    EXPECT_EQ(MapWindowsPath("C:\\zz-no-such-folder\\"), IncludeTrailingPathDelimiter(HomeDir()) + "zz-no-such-folder/");
}

// ---------------------------------------------------- file operations

TEST(Paths, ForceDirectoriesMakesAllParents)
{
    ScratchFolder dir;
    EXPECT_TRUE(ForceDirectories(dir / "a/b/c/"));
    EXPECT_TRUE(DirectoryExists(dir / "a/b/c"));
    EXPECT_TRUE(ForceDirectories(dir / "a/b/c"));  // already there
    EXPECT_FALSE(ForceDirectories(""));
    WriteBytes(dir / "file", "x");
    // A plain file stands where a parent folder would have to be made.
    EXPECT_FALSE(ForceDirectories(dir / "file/sub"));
}

TEST(Paths, ExistenceOfFilesAndFolders)
{
    ScratchFolder dir;
    WriteBytes(dir / "f.txt", "abc");
    EXPECT_TRUE(FileExists(dir / "f.txt"));
    EXPECT_FALSE(FileExists(dir.Path()));  // a folder is not a file
    EXPECT_TRUE(DirectoryExists(dir.Path()));
    EXPECT_FALSE(DirectoryExists(dir / "f.txt"));
    EXPECT_EQ(FileSizeOf(dir / "f.txt"), 3);
    // -1 marks a missing file, which keeps it apart from an empty one with size 0.
    EXPECT_EQ(FileSizeOf(dir / "none"), -1);
}

TEST(Paths, RenameFileRefusesAnExistingTarget)
{
    ScratchFolder dir;
    WriteBytes(dir / "X_SESS.ini", "s");
    WriteBytes(dir / "taken.ini", "t");
    EXPECT_TRUE(RenameFile(dir / "X_SESS.ini", dir / "X_SESS_P.ini"));
    EXPECT_FALSE(FileExists(dir / "X_SESS.ini"));
    EXPECT_EQ(ReadBytes(dir / "X_SESS_P.ini"), "s");
    // A plain POSIX rename would silently replace the target; here both files have to stay as they
    // were.
    EXPECT_FALSE(RenameFile(dir / "X_SESS_P.ini", dir / "taken.ini"));
    EXPECT_EQ(ReadBytes(dir / "taken.ini"), "t");
    EXPECT_FALSE(RenameFile(dir / "missing", dir / "other"));
    // The two spellings name the same file, so comparing the texts is not enough to recognise this
    // case.
    EXPECT_TRUE(RenameFile(dir / "taken.ini", dir / "./taken.ini"));  // onto itself
    fs::create_directory(dir / "folder");
    EXPECT_TRUE(RenameFile(dir / "folder", dir / "moved"));
    EXPECT_TRUE(DirectoryExists(dir / "moved"));
}

TEST(Paths, CopyFileKeepsContentModeAndTime)
{
    ScratchFolder dir;
    // The length is given because the text contains a zero byte, at which a plain literal would
    // end.
    WriteBytes(dir / "src.bin", std::string("a\0b", 3));
    ::chmod((dir / "src.bin").c_str(), 0640);
    ASSERT_TRUE(FileSetDate(dir / "src.bin", 44000.5));  // 2020-06-18 12:00 local time
    EXPECT_TRUE(CopyFile(dir / "src.bin", dir / "dst.bin", true));
    EXPECT_EQ(ReadBytes(dir / "dst.bin"), std::string("a\0b", 3));
    struct stat st {};
    ASSERT_EQ(::stat((dir / "dst.bin").c_str(), &st), 0);
    // With the common umask of 022 a new file would not get 0640, so the mode must come from the
    // source.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    double age = 0;
    ASSERT_TRUE(FileAge(dir / "dst.bin", age));
    // The tolerance of 1e-6 days is just under a tenth of a second.
    EXPECT_NEAR(age, 44000.5, 1e-6);

    WriteBytes(dir / "other.bin", "other");
    EXPECT_FALSE(CopyFile(dir / "other.bin", dir / "dst.bin", true));  // fail if exists
    EXPECT_EQ(ReadBytes(dir / "dst.bin"), std::string("a\0b", 3));
    EXPECT_TRUE(CopyFile(dir / "other.bin", dir / "dst.bin", false));  // replace
    EXPECT_EQ(ReadBytes(dir / "dst.bin"), "other");
    EXPECT_FALSE(CopyFile(dir / "missing", dir / "new.bin", false));
    EXPECT_FALSE(FileExists(dir / "new.bin"));
    // A missing target folder is an error and is not created.
    EXPECT_FALSE(CopyFile(dir / "other.bin", dir / "no/folder/x", false));
    // Nothing but the three files is left (no temporary copies).
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dst.bin", "other.bin", "src.bin"}));
}

TEST(Paths, DeleteFileAndDirectories)
{
    ScratchFolder dir;
    WriteBytes(dir / "f", "x");
    EXPECT_TRUE(DeleteFile(dir / "f"));
    EXPECT_FALSE(DeleteFile(dir / "f"));
    EXPECT_TRUE(CreateDir(dir / "d"));
    // DeleteFile is for files only; a folder, even an empty one, needs RemoveDir.
    EXPECT_FALSE(DeleteFile(dir / "d"));
    EXPECT_TRUE(RemoveDir(dir / "d"));
    EXPECT_FALSE(DirectoryExists(dir / "d"));
}

TEST(Paths, FileAgeIsLocalDateTime)
{
    ScratchFolder dir;
    WriteBytes(dir / "f", "x");
    // 2021-05-06 07:08:09 local time.
    struct tm lt {};
    // tm counts years from 1900 and months from 0, so 121 is 2021 and 4 is May.
    lt.tm_year = 121;
    lt.tm_mon = 4;
    lt.tm_mday = 6;
    lt.tm_hour = 7;
    lt.tm_min = 8;
    lt.tm_sec = 9;
    // Lets mktime find out whether daylight saving time applies on that day.
    lt.tm_isdst = -1;
    const time_t t = mktime(&lt);
    struct timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "f").c_str(), times, 0), 0);
    double age = 0;
    // The time of day is 25689 seconds, which is about 0.297326 of a day. The tolerance of 1e-8
    // days used below is less than a millisecond.
    ASSERT_TRUE(FileAge(dir / "f", age));
    // 2021-05-06 is day 44322 after 1899-12-30.
    EXPECT_NEAR(age, 44322 + (7 * 3600 + 8 * 60 + 9) / 86400.0, 1e-8);
    EXPECT_FALSE(FileAge(dir / "missing", age));

    // A quarter of a day is six hours, so the file must show 06:00 local time in any time zone.
    ASSERT_TRUE(FileSetDate(dir / "f", 44322.25));
    struct stat st {};
    ASSERT_EQ(::stat((dir / "f").c_str(), &st), 0);
    struct tm back {};
    localtime_r(&st.st_mtim.tv_sec, &back);
    EXPECT_EQ(back.tm_hour, 6);
    EXPECT_EQ(back.tm_min, 0);
    EXPECT_EQ(back.tm_mday, 6);
}

TEST(Paths, FileSetDateRefusesDatesOutsideTheDateTimeRange)
{
    ScratchFolder dir;
    WriteBytes(dir / "f", "x");
    ASSERT_TRUE(FileSetDate(dir / "f", 44322.25));
    double before = 0;
    // Read back rather than taken from the number set above, so that the comparison below can be
    // exact.
    ASSERT_TRUE(FileAge(dir / "f", before));
    // Counted from 1899-12-30, -693594 is the day before 0001-01-01. NAN needs its own case, as it
    // compares false with both limits and would slip through a test for "too small or too large".
    const double outside[] = {1e300, -1e300, 1e17, -1e17, 2958466.0 * 10, -693594.0, NAN, INFINITY};
    for (double v : outside) {
        SCOPED_TRACE(v);
        EXPECT_FALSE(FileSetDate(dir / "f", v));
        double age = 0;
        ASSERT_TRUE(FileAge(dir / "f", age));
        EXPECT_EQ(age, before) << "a refused date left the file's time changed";
    }
}

TEST(Paths, CurrentDir)
{
    ScratchFolder dir;
    const std::string cwd = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(dir.Path()));
    // The system reports the current directory with symbolic links resolved, so the expected path
    // is resolved too.
    EXPECT_EQ(IncludeTrailingPathDelimiter(GetCurrentDir()), fs::canonical(dir.Path()).string() + "/");
    EXPECT_FALSE(SetCurrentDir(dir / "missing"));
    ASSERT_TRUE(SetCurrentDir(cwd));
}

// ---------------------------------------------------------- temporary files

TEST(Paths, PrivateTempFolderAndUniqueFiles)
{
    const std::string tmp = PrivateTempDir();
    EXPECT_EQ(tmp.back(), '/');
    EXPECT_TRUE(DirectoryExists(tmp));
    EXPECT_EQ(PrivateTempDir(), tmp);  // one folder for the process
    struct stat st {};
    ASSERT_EQ(::stat(tmp.c_str(), &st), 0);
    // Only the owner may enter, list or change the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const std::string a = UniqueTempFileName("TempSessionNotes", ".ini");
    const std::string b = UniqueTempFileName("TempSessionNotes", ".ini");
    EXPECT_NE(a, b);
    EXPECT_EQ(ExtractFilePath(a), tmp);
    EXPECT_EQ(ExtractFileExt(a), ".ini");
    // Searching backwards from position 0 can only match at the start, so this is a starts-with
    // test.
    EXPECT_EQ(ExtractFileName(a).rfind("TempSessionNotes", 0), 0u);
    // The name comes with an empty file already created, which keeps it taken.
    EXPECT_TRUE(FileExists(a));
    EXPECT_EQ(FileSizeOf(a), 0);
}

TEST(Paths, PrivateTempFolderRemovedAtExit)
{
    int fds[2];
    // The child sends the name of its folder through this pipe, as the parent cannot know it
    // otherwise.
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        const std::string tmp = PrivateTempDir();
        // A file inside makes the folder non-empty, so removing it takes more than a plain rmdir.
        WriteBytes(UniqueTempFileName(), "data");
        const ssize_t w = ::write(fds[1], tmp.data(), tmp.size());
        ::close(fds[1]);
        std::exit(w == ssize_t(tmp.size()) ? 0 : 1);  // runs the exit handlers
    }
    ::close(fds[1]);
    char buf[4096];
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_GT(n, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Valid only after waitpid, when the child's exit handlers have finished. The length is passed
    // because the pipe delivers no terminating zero.
    EXPECT_FALSE(DirectoryExists(std::string(buf, std::size_t(n))));
}
