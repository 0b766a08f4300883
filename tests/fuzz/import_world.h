#pragma once
// What the import fuzz targets share: a folder of empty version 12
// databases, a connection moved into memory with its schema, the input cut
// at NUL bytes into the files of one unit, and one-number queries.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/import/run_bookkeeping.h"
#include "data/schema_builder.h"
#include "platform/db/connection.h"
#include "platform/rtl/text_file.h"
#include "tests/app/fake_import_reporter.h"

namespace vxl::fuzz {

// "<dir>/Databases/" made anew with every empty database of the schema.
inline std::string MakeDatabases(const std::filesystem::path& dir)
{
    const std::string databases = (dir / "Databases").string() + "/";
    std::filesystem::create_directories(databases);
    CreateEmptyDatabases(std::string(VXL_SOURCE_DIR) + "/schema/", databases);
    return databases;
}

// The connection reopened on an in-memory database made from schema/<file>.
inline void OpenInMemory(db::TConnection& cn, const std::string& schemaFile)
{
    cn.Close();
    cn.SetDatabase(":memory:");
    cn.SetOpenMode(db::TOpenMode::omCreate);
    cn.Open();
    cn.ExecBatch(rtl::ReadTextFile(std::string(VXL_SOURCE_DIR) + "/schema/" + schemaFile));
}

// The input cut at its first count - 1 NUL bytes into count parts (missing
// parts empty).
inline std::vector<std::string> SplitAtNul(const std::uint8_t* data, std::size_t size, std::size_t count)
{
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size; ++i) {
        const char c = char(data[i]);
        if (c == '\0' && parts.size() < count)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    parts.resize(count);
    return parts;
}

inline std::int64_t Scalar(db::TConnection& cn, const char* sql) { return cn.ExecSQLScalar(sql).AsInteger(); }

// One kind's importer over its data module, whose connection (Conn) is moved
// into memory with schema/<SchemaFile>, in a folder of this process that is
// removed with the world.
template <class TDm, class TImporter>
struct TImporterWorld {
    std::filesystem::path dir;
    testing::FakeImportReporter reporter;
    std::unique_ptr<TDm> dm;
    std::unique_ptr<TRunBookkeeping> book;
    std::unique_ptr<TImporter> importer;

    TImporterWorld(const std::string& name, db::TConnection TDm::*Conn, const std::string& SchemaFile)
    {
        dir = TempPath(name, "");
        std::filesystem::remove_all(dir);
        dm = std::make_unique<TDm>(MakeDatabases(dir), [](const std::string&) {});
        OpenInMemory((*dm).*Conn, SchemaFile);
        book = std::make_unique<TRunBookkeeping>(reporter);
        book->LogsDir = dir.string() + "/";
        importer = std::make_unique<TImporter>(*book, *dm);
    }
    ~TImporterWorld()
    {
        importer.reset();
        book.reset();
        dm.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    TImporterWorld(const TImporterWorld&) = delete;
    TImporterWorld& operator=(const TImporterWorld&) = delete;
};

}  // namespace vxl::fuzz
