#pragma once
// What the cases of the program's own start share: an installation in a
// temporary folder that the start finds, and the rule of one start per
// process.
//
// RunProgram makes and ends the program's one application object, so a
// process starts the program once. ctest registers every case of this
// program as a test of its own that runs it alone (app_start.<Suite>.<Case>,
// see tests/CMakeLists.txt). A second case in the same process (the test
// program run by hand without a filter) fails and says why: a case that did
// not run never passes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/schema_builder.h"
#include "platform/db/connection.h"
#include "tests/app/temp_folder.h"

namespace vxl::testing {

inline bool ProgramStartedBefore()
{
    static int starts = 0;
    return starts++ > 0;
}

#define VXL_ONE_PROGRAM_PER_PROCESS()                                                                     \
    do {                                                                                                  \
        if (::vxl::testing::ProgramStartedBefore())                                                       \
            FAIL() << "not run: the program starts once per process; run each case alone (--gtest_filter), " \
                      "as ctest does";                                                                    \
    } while (false)

// An installation the program's start finds from the current folder: the
// settings folder, the version 12 databases built from schema/, the common
// folder with the planetary file, the OpenSSL links of the Programs folder;
// and the default version 10 folder. HOME and the current folder are the
// test's own.
class Installation {
public:
    Installation()
    {
        namespace fs = std::filesystem;
        ::setenv("HOME", tmp.MakeDir("home").c_str(), 1);
        tmp.MakeDir("home/VXL/V12Exports");  // the version 10 folder the window starts with
        root = tmp.MakeDir("VXLv12");
        tmp.MakeDir("VXLv12/IniFiles");
        CreateEmptyDatabases(std::string(VXL_SOURCE_DIR) + "/schema/", tmp.MakeDir("VXLv12/Databases"));
        tmp.MakeDir("VXLv12/Common");
        fs::copy_file(std::string(VXL_FIXTURES_DIR) + "/import/PJ2000.DAT", root + "Common/PJ2000.DAT");
        const std::string script = std::string(VXL_SOURCE_DIR) + "/tools/link-ssl-libs";
        EXPECT_EQ(std::system(("\"" + script + "\" \"" + root + "Programs\"").c_str()), 0);
        fs::current_path(root);
    }

    TempFolder tmp;
    std::string root;
};

// Another program's connection to a database file: Lock takes the
// database's exclusive lock, Unlock ends it.
struct TOtherProgram {
    explicit TOtherProgram(const std::string& file)
    {
        cn.SetDatabase(file);
        cn.Open();
    }
    void Lock() { cn.ExecSQL("BEGIN EXCLUSIVE"); }
    void Unlock() { cn.ExecSQL("COMMIT"); }
    db::TConnection cn;
};

}  // namespace vxl::testing
