#pragma once
// Sandboxes for the profile and equipment imports: a private folder with a
// copy of a version 10 fixture tree under "V12Exports/", empty version 12
// databases from schema/ under "Databases/", and dialogs that answer from a
// script and record what was asked.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/import/import_dialogs.h"
#include "app/import/import_request.h"
#include "app/import/profiles_importer.h"
#include "data/schema_builder.h"
#include "foundation/global_vars.h"
#include "platform/db/connection.h"
#include "tests/app/golden_tables.h"
#include "tests/app/temp_folder.h"

namespace vxl::testing {

// Answers the questions in order from Answers (the first button of a
// question when none is left), chooses Files in the open dialog and Folder
// in the folder chooser (nothing when empty), and records every request.
struct ScriptedDialogs {
    std::deque<ui::TMsgDlgBtn> Answers;
    std::vector<std::string> Files;
    std::string Folder;

    std::vector<TCaptionQuestion> Questions;
    std::vector<TOpenFilesRequest> OpenRequests;
    std::vector<std::string> FolderStarts;

    TImportDialogs Dialogs()
    {
        TImportDialogs d;
        d.Ask = [this](const TCaptionQuestion& q) {
            Questions.push_back(q);
            if (Answers.empty()) return q.Buttons.front();
            const ui::TMsgDlgBtn a = Answers.front();
            Answers.pop_front();
            return a;
        };
        d.OpenFiles = [this](const TOpenFilesRequest& r) {
            OpenRequests.push_back(r);
            return Files;
        };
        d.ChooseFolder = [this](const std::string&, std::string& folder) {
            FolderStarts.push_back(folder);
            if (Folder.empty()) return false;
            folder = Folder;
            return true;
        };
        return d;
    }
    std::vector<std::string> QuestionTexts() const
    {
        std::vector<std::string> texts;
        for (const TCaptionQuestion& q : Questions) texts.push_back(q.Text);
        return texts;
    }
};

// Every file below dir (relative name -> bytes).
inline std::map<std::string, std::string> TreeBytes(const std::string& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            files[std::filesystem::relative(e.path(), dir).string()] = ReadWholeFile(e.path().string());
    return files;
}

using Rows = std::vector<std::vector<std::string>>;

// The rows of a query on a database file, as texts (a null as "NULL").
inline Rows QueryRows(const std::string& dbFile, const std::string& sql)
{
    db::TConnection cn;
    cn.SetDatabase(dbFile);
    cn.Open();
    return RowTexts(cn, sql);
}

inline void ExecOn(const std::string& dbFile, const std::string& batch)
{
    db::TConnection cn;
    cn.SetDatabase(dbFile);
    cn.Open();
    cn.ExecBatch(batch);
}

// A version 10 tree copied from fixtures/<fixture>/ and a database folder
// holding the given databases, made from schema/.
class ImportSandbox {
public:
    ImportSandbox(const std::string& fixture, const std::vector<std::string>& databases)
    {
        std::filesystem::copy(std::string(VXL_FIXTURES_DIR) + "/" + fixture, folder_.Path("V12Exports"),
                              std::filesystem::copy_options::recursive);
        folder_.MakeDir("Databases");
        for (const std::string& db : databases)
            CreateDatabaseFromSchema(std::string(VXL_SOURCE_DIR) + "/schema/" + SchemaFileOf(db), Database(db));
    }
    std::string Root() const { return folder_.Dir(); }
    std::string V10Root() const { return folder_.Dir() + "V12Exports/"; }
    std::string DatabaseDir() const { return folder_.Dir() + "Databases/"; }
    std::string Database(const std::string& name) const { return DatabaseDir() + name; }
    std::string MakeDir(const std::string& name) const { return folder_.MakeDir(name); }
    bool Exists(const std::string& name) const { return folder_.Exists(name); }

private:
    TempFolder folder_;
};

// The installation folders a profiles run reads (VXLRootDir, VXLAnalysisDir)
// pointed elsewhere while this object lives.
class ScopedInstallFolders {
public:
    ScopedInstallFolders(const std::string& root, const std::string& analysis)
        : root_(VXLRootDir), analysis_(VXLAnalysisDir)
    {
        VXLRootDir = root;
        VXLAnalysisDir = analysis;
    }
    ~ScopedInstallFolders()
    {
        VXLRootDir = root_;
        VXLAnalysisDir = analysis_;
    }
    ScopedInstallFolders(const ScopedInstallFolders&) = delete;
    ScopedInstallFolders& operator=(const ScopedInstallFolders&) = delete;

private:
    std::string root_, analysis_;
};

// A profiles run from sandbox's version 10 tree into its databases, with
// options, as the Profiles button starts it.
inline bool RunProfiles(TImportEngine& engine, const ImportSandbox& sandbox, ScriptedDialogs& dialogs,
                        const TRunOptions& options)
{
    engine.Book.BeginRun(options);
    EXPECT_TRUE(SetV10Paths(sandbox.V10Root(), engine.V10, engine.Reporter()));
    engine.V12Path = sandbox.DatabaseDir();
    return ProcessProfiles(engine, dialogs.Dialogs());
}

}  // namespace vxl::testing
