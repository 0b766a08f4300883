// The astrometry importer under hostile files: files that cannot be read
// (a folder, a FIFO, a dangling link, no permission), empty and truncated
// files, non-numbers and numbers of megabytes where numbers belong, bytes
// that are not UTF-8, lines of several megabytes, and texts that look like
// SQL, quotes or column names. A refused file leaves the database byte for
// byte as it was; a taken file stores its texts as read and is found again.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/import/astrometry_importer.h"
#include "platform/rtl/text.h"
#include "tests/app/astrometry_sandbox.h"

namespace vxl {
namespace {

using testing::AstrometrySandbox;

const std::string kDate = "V12DateTime=44300.5\n";

// An astrometry file of one observation of Name in band V.
std::string AstFile(const std::string& objectKeys, const std::string& astrometryKeys = "")
{
    return "[OBJECTINFO]\n" + objectKeys + "[ASTROMETRY]\nMagBand=V\n" + astrometryKeys;
}

std::string Utf16LE(const std::string& ascii)
{
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) bytes += std::string{c, '\0'};
    return bytes;
}

class AstrometryHostile : public ::testing::Test {
protected:
    void SetUp() override
    {
        s.AddHeader(1, "Home");
        s.importer->AstHeader.HeaderName = "Home";
    }
    std::string DatabaseBytes()
    {
        s.dm->fdcnxAstrometry.Close();
        s.db->Close();
        const std::string bytes = testing::ReadWholeFile(s.DatabaseDir() + "astrometry.sdb");
        s.db->Open();
        return bytes;
    }

    AstrometrySandbox s;
};

// Every file here is refused with a line of its own naming the file and the
// cause; the run goes on with the next file and writes nothing of them.
TEST_F(AstrometryHostile, FilesThatHoldNoObservationAreRefusedAndWriteNothing)
{
    struct Case {
        const char* what;
        std::string name;
        std::string content;  // the file's bytes
        std::string cause;    // part of the failure line
    };
    const std::string mb3(3 << 20, '7');
    std::vector<Case> cases = {
        {"a folder", "Folder_AST.ini", "", "a folder, not a file"},
        {"a FIFO", "Pipe_AST.ini", "", "It is a FIFO, not a file"},
        {"a link to nothing", "Dangling_AST.ini", "", "file not found"},
        {"an empty file", "Empty_AST.ini", "", "no [OBJECTINFO] section"},
        {"binary bytes with NULs", "Binary_AST.ini", std::string("\x00\x01\x89PNG\r\n\x1a\n\x00\xff", 12),
         "no [OBJECTINFO] section"},
        {"truncated in the section name", "Cut1_AST.ini", "[OBJECTIN", "no [OBJECTINFO] section"},
        {"truncated before the date", "Cut2_AST.ini", "[OBJECTINFO]\nName=Ceres\nV12Da", "no observation date"},
        {"truncated before the name", "Cut3_AST.ini", "[OBJECTINFO]\n" + kDate + "Na", "no asteroid name"},
        {"a date that is a word", "Word_AST.ini", AstFile("Name=Ceres\nV12DateTime=yesterday\n"),
         "V12DateTime: \"yesterday\" is not a number"},
        {"NaN", "NaN_AST.ini", AstFile("Name=Ceres\n" + kDate + "EstMag=nan\n"), "EstMag: \"nan\" is not a number"},
        {"infinity", "Inf_AST.ini", AstFile("Name=Ceres\n" + kDate, "XPos=1e999\n"), "XPos: \"1e999\" is not a number"},
        {"SQL after a number", "Sql_AST.ini", AstFile("Number=1; DROP TABLE observations\n" + kDate),
         "Number: \"1; DROP TABLE observations\" is not a whole number"},
        {"a decimal focal length", "FL_AST.ini", AstFile("Name=Ceres\n" + kDate, "FocalLen=2540.5\n"),
         "FocalLen: \"2540.5\" is not a whole number"},
        {"a number beyond 32 bits", "Big_AST.ini", AstFile("Number=4294967296\n" + kDate),
         "Number: 4294967296 does not fit its field"},
        {"a number of three megabytes", "HugeNum_AST.ini", AstFile("Name=Ceres\n" + kDate, "YPos=" + mb3 + "\n"),
         "YPos: \"7777777777"},
        {"a whole number of three megabytes", "HugeWhole_AST.ini", AstFile("Number=" + mb3 + "\n" + kDate),
         "Number: \"7777777777"},
    };
    if (::geteuid() != 0)  // the superuser reads every file
        cases.push_back({"a file without read permission", "Locked_AST.ini", AstFile("Name=Ceres\n" + kDate),
                         "Permission denied"});

    std::vector<std::string> paths;
    for (const Case& c : cases) {
        const std::string path = s.tmp.Path(c.name);
        if (c.name == "Folder_AST.ini") {
            std::filesystem::create_directory(path);
        } else if (c.name == "Pipe_AST.ini") {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        } else if (c.name == "Dangling_AST.ini") {
            std::filesystem::create_symlink(s.tmp.Path("Nowhere_AST.ini"), path);
        } else {
            s.tmp.Write(c.name, c.content);
            if (c.name == "Locked_AST.ini") ::chmod(path.c_str(), 0);
        }
        paths.push_back(path);
    }
    const std::string before = DatabaseBytes();
    ASSERT_TRUE(s.Run(AstrometrySandbox::Entries(paths)));
    EXPECT_TRUE(DatabaseBytes() == before) << "the database changed";

    const std::vector<std::string> lines = s.Failures();
    ASSERT_EQ(lines.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(lines[i].rfind(cases[i].name + ": Error reading data. Observation not added\r    ", 0), 0u) << lines[i];
        EXPECT_NE(lines[i].find(cases[i].cause), std::string::npos) << lines[i].substr(0, 300);
        // A line the user can read: a value of megabytes is shown in part.
        EXPECT_LT(lines[i].size(), 400u);
    }
    EXPECT_EQ(s.importer->Counts().FilesRefused, int(cases.size()));
    EXPECT_EQ(s.importer->Counts().FilesSeen, int(cases.size()));
}

// Texts are values, never parts of a statement: each is stored as it was
// read (cut to its field), and the same file imported again finds its own
// row and no other.
TEST_F(AstrometryHostile, TextsAreStoredAsReadAndFoundAgain)
{
    struct Case {
        const char* what;
        std::string content;
        std::vector<std::string> stored;  // AstName, AstDesig, MPCNotes, AstCat
        std::string caution;              // part of the failure line, "" for none
    };
    const std::string mb4(4 << 20, 'A');
    const std::vector<Case> cases = {
        {"SQL and quotes", AstFile("Name='); DROP TABLE x;--\nDesig=\" OR 1=1 --\n" + kDate, "Note1=';--\nAstCat=\"\"\n"),
         {"'); DROP TABLE x;--", "\" OR 1=1 --", "';--", "\"\""}, ""},
        {"column names", AstFile("Name=AstDesig\nDesig=AstName\n" + kDate, "Note1=ObsID\nAstCat=MagBand\n"),
         {"AstDesig", "AstName", "ObsID", "MagBand"}, ""},
        {"LIKE patterns and backslashes", AstFile("Name=50%_\\x\nDesig=*?[a]\n" + kDate, "Note1=%\nAstCat=C:\\Cat\\\n"),
         {"50%_\\x", "*?[a]", "%", "C:\\Cat\\"}, ""},
        {"Windows-1252 bytes", AstFile("Name=J\xFCrgen\nDesig=K\xF6ln\n" + kDate, "AstCat=UCAC4\n"),
         {"J\xC3\xBCrgen", "K\xC3\xB6ln", "", "UCAC4"},
         "CAUTION  2 byte(s) that are not UTF-8 were read as Windows-1252"},
        {"a text line of four megabytes", AstFile("Name=" + mb4 + "\n" + kDate, "AstCat=UCAC4\n"),
         {std::string(20, 'A'), "", "", "UCAC4"}, ""},
        {"a line of four megabytes in a section not read", AstFile("Name=Ceres\n" + kDate, "AstCat=UCAC4\n[STARS]\nSTAR01=" + mb4 + "\n"),
         {"Ceres", "", "", "UCAC4"}, ""},
        {"a byte-order mark and CR LF line ends", "\xEF\xBB\xBF[OBJECTINFO]\r\nName=Pallas\r\n" + kDate +
                                                      "[ASTROMETRY]\r\nMagBand=V\r\nAstCat=UCAC4\r\n",
         {"Pallas", "", "", "UCAC4"}, ""},
        {"UTF-16", Utf16LE(AstFile("Name=Hygiea\n" + kDate, "AstCat=UCAC4\n")), {"Hygiea", "", "", "UCAC4"}, ""},
    };
    // An observation whose name equals its designation, at the same date and
    // band: a name compared as a column name would match it.
    s.db->ExecSQL("INSERT INTO observations (HeaderID, ObsID, AstName, AstDesig, ObsDate, MagBand) "
                  "VALUES (1, 1, 'Juno', 'Juno', 44300.5, 'V')");
    std::int64_t obsID = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = s.tmp.Write("Case_AST.ini", c.content);
        ASSERT_TRUE(s.Run(AstrometrySandbox::Entries({file, file})));
        ++obsID;
        EXPECT_EQ(s.Count("SELECT COUNT(*) FROM observations"), obsID) << "not found again, or another row taken";
        EXPECT_EQ(s.db->ExecSQLScalar("SELECT AstName || '|' || AstDesig FROM observations WHERE ObsID = 1").AsString(),
                  "Juno|Juno");
        const auto row = testing::RowTexts(
            *s.db, "SELECT AstName, AstDesig, MPCNotes, AstCat FROM observations WHERE ObsID = " + std::to_string(obsID));
        ASSERT_EQ(row.size(), 1u);
        EXPECT_EQ(row[0], c.stored);
        const std::vector<std::string> lines = s.Failures();
        if (c.caution.empty()) {
            EXPECT_TRUE(lines.empty()) << lines.front();
        } else {
            ASSERT_EQ(lines.size(), 2u);  // once per run of the file
            EXPECT_EQ(lines[0].rfind("Case_AST.ini: " + c.caution, 0), 0u) << lines[0];
        }
        EXPECT_EQ(s.importer->Counts().ObservationsUpdated, 1);
        s.importer->ResetCounts();
    }
}

}  // namespace
}  // namespace vxl
