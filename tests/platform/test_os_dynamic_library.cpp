/*
 * Loads the SQLite library that is already linked into the test by its full path and looks up
 * symbols in it, then checks that other kinds of path are refused with an error text.
 */
#include "platform/os/dynamic_library.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sqlite3.h>
#include <string>

using namespace vxl::os;

namespace {

// Full path of the SQLite library this test is linked with.
std::string sqliteLibraryPath()
{
    Dl_info info{};
    // dladdr names the shared object that contains the given address, so no install path has to be
    // written down here.
    if (::dladdr(reinterpret_cast<void*>(&sqlite3_libversion), &info) == 0 || !info.dli_fname) return {};
    return info.dli_fname;
}

}  // namespace

TEST(DynamicLibrary, LoadsByFullPathAndFindsSymbols)
{
    const std::string path = sqliteLibraryPath();
    ASSERT_FALSE(path.empty());
    // A full path is a precondition of the load below, which refuses relative names.
    ASSERT_EQ(path.front(), '/');
    std::string error;
    auto lib = LoadDynamicLibrary(path, &error);
    ASSERT_NE(lib, nullptr) << error;
    EXPECT_EQ(lib->FileName(), path);
    // The same file is mapped once: the symbol is the one this test links.
    EXPECT_EQ(lib->Symbol("sqlite3_libversion"), reinterpret_cast<void*>(&sqlite3_libversion));
    EXPECT_EQ(lib->Symbol("no_such_symbol_here", &error), nullptr);
    // The message has to name the symbol that was looked for.
    EXPECT_NE(error.find("no_such_symbol_here"), std::string::npos) << error;
}

TEST(DynamicLibrary, RefusesWhatIsNotALoadableFullPath)
{
    struct Case {
        const char* path;
        const char* why;
    };
    const Case cases[] = {
        {"", "empty"},
        {"libsqlite3.so.0", "bare name would search the system folders"},
        {"./libsqlite3.so.0", "relative path"},
        {"/nonexistent/folder/libnothing.so", "missing file"},
        {"/etc/hostname", "not a library"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(LoadDynamicLibrary(c.path, &error), nullptr) << c.why;
        EXPECT_FALSE(error.empty()) << c.why;
    }
}
