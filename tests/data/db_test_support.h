#pragma once
// A private folder holding the empty version 12 databases built from
// schema/, removed with the object.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "data/schema_builder.h"

namespace vxl::testing {

class TempDatabases {
public:
    TempDatabases() {
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("vxl-data-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~TempDatabases() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempDatabases(const TempDatabases&) = delete;
    TempDatabases& operator=(const TempDatabases&) = delete;

    // The folder with a trailing '/'.
    std::string Dir() const { return dir_.string() + "/"; }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    // Every database of an installation, built from schema/.
    void BuildAll() const { CreateEmptyDatabases(SchemaDir(), Dir()); }
    void Build(const std::string& dbFile) const { CreateDatabaseFromSchema(SchemaPath(dbFile), Path(dbFile)); }

    static std::string SchemaDir() { return std::string(VXL_SOURCE_DIR) + "/schema/"; }
    static std::string SchemaPath(const std::string& dbFile) { return SchemaDir() + SchemaFileOf(dbFile); }

private:
    std::filesystem::path dir_;
};

}  // namespace vxl::testing
