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
    if (::dladdr(reinterpret_cast<void*>(&sqlite3_libversion), &info) == 0 || !info.dli_fname) return {};
    return info.dli_fname;
}

}  // namespace

TEST(DynamicLibrary, LoadsByFullPathAndFindsSymbols)
{
    const std::string path = sqliteLibraryPath();
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(path.front(), '/');
    std::string error;
    auto lib = LoadDynamicLibrary(path, &error);
    ASSERT_NE(lib, nullptr) << error;
    EXPECT_EQ(lib->FileName(), path);
    // The same file is mapped once: the symbol is the one this test links.
    EXPECT_EQ(lib->Symbol("sqlite3_libversion"), reinterpret_cast<void*>(&sqlite3_libversion));
    EXPECT_EQ(lib->Symbol("no_such_symbol_here", &error), nullptr);
    EXPECT_NE(error.find("no_such_symbol_here"), std::string::npos) << error;
}

TEST(DynamicLibrary, LoadsApartFromTheProgramOncePerFile)
{
    const std::string path = sqliteLibraryPath();
    ASSERT_FALSE(path.empty());
    std::string error;
    auto first = LoadDynamicLibraryApart(path, nullptr, &error);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_EQ(first->FileName(), path);
    // Its own copy, not the one this test links (nor bound to it)...
    void* version = first->Symbol("sqlite3_libversion", &error);
    ASSERT_NE(version, nullptr) << error;
    EXPECT_NE(version, reinterpret_cast<void*>(&sqlite3_libversion));
    EXPECT_STREQ(reinterpret_cast<const char* (*)()>(version)(), sqlite3_libversion());
    // ...mapped once however it is reached again: by its path, or as the
    // companion of a library loaded beside it.
    auto again = LoadDynamicLibraryApart(path, nullptr, &error);
    ASSERT_NE(again, nullptr) << error;
    EXPECT_EQ(again->Symbol("sqlite3_libversion"), version);
    auto beside = LoadDynamicLibraryApart(path, first.get(), &error);
    ASSERT_NE(beside, nullptr) << error;
    EXPECT_EQ(beside->Symbol("sqlite3_libversion"), version);
    // Freeing the first keeps the others' copy.
    first.reset();
    EXPECT_EQ(beside->Symbol("sqlite3_libversion"), version);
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
        error.clear();
        EXPECT_EQ(LoadDynamicLibraryApart(c.path, nullptr, &error), nullptr) << c.why << " (apart)";
        EXPECT_FALSE(error.empty()) << c.why << " (apart)";
    }
}
