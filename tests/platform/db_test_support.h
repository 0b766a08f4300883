#pragma once
// Test support of the database layer tests: a scratch folder removed with its
// contents afterwards, and small helpers on top of a connection.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/db/connection.h"

namespace vxl::db::testing {

class DbScratch {
public:
    DbScratch() {
        const char* t = std::getenv("TMPDIR");
        std::string templ = std::string(t && *t ? t : "/tmp") + "/vxl-db-test-XXXXXX";
        if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        path_ = templ + "/";
    }
    ~DbScratch() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    DbScratch(const DbScratch&) = delete;
    DbScratch& operator=(const DbScratch&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

// Opens (creating) a database file on cn and runs the schema batch.
inline void CreateDatabase(TConnection& cn, const std::string& file, const std::string& schema) {
    cn.SetDatabase(file);
    cn.SetOpenMode(TOpenMode::omCreate);
    cn.Open();
    cn.ExecBatch(schema);
}

inline std::int64_t CountRows(TConnection& cn, const std::string& table) {
    return cn.ExecSQLScalar("SELECT count(*) FROM " + table).AsInteger();
}

inline void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream f(name, std::ios::binary | std::ios::trunc);
    f << bytes;
}

}  // namespace vxl::db::testing
