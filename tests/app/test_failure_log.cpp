// The failure log across the marks of a kind: what is on disk before each
// mark, flushed by the log's own flush, checked against the head a stopped
// run left, on a log that can be opened to append and on one that cannot;
// a repair whose rename fails; what a stopped write left beside a log that
// is a symbolic link.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "app/import/run_bookkeeping.h"
#include "platform/rtl/text.h"
#include "tests/app/fake_import_reporter.h"
#include "tests/app/temp_folder.h"

namespace vxl {
namespace {

using testing::FakeImportReporter;
using testing::TempFolder;

const std::string Log = "Logs/FailedDoubleStarsImport.txt";
const std::string Unfinished = Log + std::string(UnfinishedLogSuffix);

// One kind's run in a folder of its own. ReadOnly: opening the log to
// append fails as it does for a read-only log (the tests may run as root,
// whom permissions do not stop). Calls counts the log's file calls.
struct TMarkingRun {
    explicit TMarkingRun(bool ReadOnly) : readOnly(ReadOnly) {
        book.LogsDir = root.MakeDir("Logs");
        TRunOptions o;
        o.MarkProcessed = true;
        book.BeginRun(o);
        book.LogCall = [this](TLogCall call, const std::string&) {
            ++calls[static_cast<int>(call)];
            return readOnly && call == TLogCall::Append ? EACCES : 0;
        };
        book.BeforeRename = [this](const std::string&, const std::string&) { onDisk.push_back(root.Read(Log)); };
        book.UseFailureLog(FailedDoubleStarsLog);
    }
    // A unit's lines, then its mark.
    void Unit(const std::vector<std::string>& Lines) {
        for (const std::string& l : Lines) book.FailedSL.Add(l);
        std::string fail;
        ASSERT_TRUE(book.MarkFileProcessed(root.Write("D/" + std::to_string(units++) + ".ini"), "", fail)) << fail;
    }
    int Calls(TLogCall Call) const { return calls[static_cast<int>(Call)]; }

    bool readOnly;
    TempFolder root;
    FakeImportReporter shown;
    TRunBookkeeping book{shown};
    std::vector<std::string> onDisk;  // the log at each mark
    int calls[5] = {};
    int units = 0;
};

// The lines of each unit are checked against the kept head when they are
// appended, not only when the log is first written, and a kept line said
// once stays said for the later units: a line the kept head holds once and
// this run says twice is on disk twice, no more.
TEST(FailureLogMarks, LaterUnitsLinesAreCheckedAgainstTheKeptHead) {
    struct Case {
        const char* name;
        const char* kept;
        std::vector<std::vector<std::string>> units;
        std::vector<std::string> onDiskAtMarks;
    } cases[] = {
        {"a kept line said again by a later unit, then once more", "A\r\nB\r\n", {{"C"}, {"B"}, {"B"}},
         {"A\r\nB\r\nC\r\n", "A\r\nB\r\nC\r\n", "A\r\nB\r\nC\r\nB\r\n"}},
        {"a kept line said twice in one later unit", "A\r\nB\r\n", {{"C"}, {"B", "B"}, {"D"}},
         {"A\r\nB\r\nC\r\n", "A\r\nB\r\nC\r\nB\r\n", "A\r\nB\r\nC\r\nB\r\nD\r\n"}},
        {"a unit the stopped run marked, read again under its processed name", "X_SESS.ini  a\r\n",
         {{"Y.ini  b"}, {"X_SESS_P.ini  a"}, {"X_SESS_P.ini  a"}},
         {"X_SESS.ini  a\r\nY.ini  b\r\n", "X_SESS.ini  a\r\nY.ini  b\r\n",
          "X_SESS.ini  a\r\nY.ini  b\r\nX_SESS_P.ini  a\r\n"}},
        {"a processed file's kept line is not its twin's", "X_SESS_P.ini  a\r\n",
         {{"Y.ini  b"}, {"X_SESS.ini  a"}, {"X_SESS_P.ini  a"}},
         {"X_SESS_P.ini  a\r\nY.ini  b\r\n", "X_SESS_P.ini  a\r\nY.ini  b\r\nX_SESS.ini  a\r\n",
          "X_SESS_P.ini  a\r\nY.ini  b\r\nX_SESS.ini  a\r\n"}},
    };
    for (const Case& c : cases) {
        for (const bool readOnly : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (readOnly ? ", a log that cannot be opened to append" : ""));
            TMarkingRun run(readOnly);
            run.root.Write(Log, c.kept);
            run.root.Write(Unfinished, "");
            for (const auto& unit : c.units) run.Unit(unit);
            EXPECT_EQ(run.onDisk, c.onDiskAtMarks);
            run.book.FinishKind(TImportMeter::CoreFiles, FailedDoubleStarsLog);
            EXPECT_EQ(run.root.Read(Log), c.onDiskAtMarks.back());
        }
    }
}

// The lines appended for a unit are flushed by the log's own flush, of the
// log's own file holding every line so far, before the unit is marked; the
// first unit's go with the log written whole (the atomic writer flushes it).
TEST(FailureLogMarks, AppendedLinesAreFlushedInTheLogsOwnFile) {
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "a log that cannot be opened to append" : "a log that can");
        TMarkingRun run(readOnly);
        std::vector<std::string> flushed;  // the log's bytes, read through the flushed descriptor's file
        run.book.SyncFile = [&](int fd) {
            struct stat open {}, named {};
            const bool same = ::fstat(fd, &open) == 0 && ::stat(run.root.Path(Log).c_str(), &named) == 0 &&
                              open.st_ino == named.st_ino && open.st_dev == named.st_dev;
            flushed.push_back(same ? run.root.Read(Log).substr(0, std::size_t(open.st_size)) : "another file");
            return ::fsync(fd) == 0 ? 0 : errno;
        };
        run.Unit({"a"});
        run.Unit({"b"});
        run.Unit({"c", "d"});
        const std::vector<std::string> expected =
            readOnly ? std::vector<std::string>{"a\r\nb\r\nc\r\nd\r\n"}  // the second unit's went with the whole write
                     : std::vector<std::string>{"a\r\nb\r\n", "a\r\nb\r\nc\r\nd\r\n"};
        EXPECT_EQ(flushed, expected);
        EXPECT_EQ(run.onDisk, (std::vector<std::string>{"a\r\n", "a\r\nb\r\n", "a\r\nb\r\nc\r\nd\r\n"}));
    }
}

// A log that cannot be opened to append is written whole once, when that
// first fails, and held open: the later units' lines are appended to it, so
// a mark costs the same however long the run. A file put under the log's
// name meanwhile is not written past: the log is written whole again.
TEST(FailureLogMarks, ALogThatCannotBeOpenedToAppendIsWrittenWholeOnce) {
    struct Case {
        const char* name;
        int replacedBeforeUnit;  // -1: never
        int wholeWrites;
    } cases[] = {
        {"the log left alone", -1, 2},
        {"another file put under the log's name", 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMarkingRun run(true);
        std::string all;
        for (int u = 0; u < 6; ++u) {
            if (u == c.replacedBeforeUnit) {
                ASSERT_EQ(::unlink(run.root.Path(Log).c_str()), 0);
                run.root.Write(Log, "someone else's\r\n");
            }
            const std::string line = "unit " + std::to_string(u);
            all += line + "\r\n";
            run.Unit({line});
            EXPECT_EQ(run.onDisk.back(), all) << "at the mark of unit " << u;
        }
        EXPECT_EQ(run.Calls(TLogCall::Replace), c.wholeWrites);
        run.book.FinishKind(TImportMeter::CoreFiles, FailedDoubleStarsLog);
        EXPECT_EQ(run.root.Read(Log), all);
        EXPECT_EQ(run.shown.messages.size(), 1u);
        EXPECT_EQ(run.shown.messages[0], "Errors saved in " + run.root.Path(Log));
    }
}

// A repair's rename that fails takes its line back: the log on disk holds
// the RENAME FAILED line in its place, before anything else happens.
TEST(FailureLogRepairs, ARenameThatFailsLeavesOnlyItsLineOnDisk) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        bool sets;
        std::vector<std::string> lines;  // of the log on disk after the repair, each found in its line
    } cases[] = {
        {"a pair's partner", {"X_SESS_P.ini", "X_OBS.ini"}, false,
         {"X_OBS.ini: RENAME FAILED (half of a pair marked PROCESSED beside X_SESS_P.ini)"}},
        {"a set's first partner", {"S_HEADER_P.ini", "S_HEADER_COMPS.ini"}, true,
         {"S_HEADER_COMPS.ini: RENAME FAILED (part of a set half marked PROCESSED with S_HEADER_P.ini)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        FakeImportReporter shown;
        TRunBookkeeping book(shown);
        book.LogsDir = root.MakeDir("Logs");
        book.BeginRun(TRunOptions{});
        const std::string dir = root.MakeDir("Data");
        for (const std::string& f : c.files) root.Write("Data/" + f);
        // The file goes away between its line and its rename.
        book.BeforeRename = [](const std::string& from, const std::string&) { ::unlink(from.c_str()); };
        if (c.sets)
            book.RepairHalfMarkedSets(FailedDoubleStarsLog, dir, "*_HEADER*.ini", [](const std::string& n) {
                if (rtl::PosText("_COMPS", n) != std::string::npos) return std::vector<std::string>();
                return std::vector<std::string>{rtl::StringReplace(n, "_HEADER", "_HEADER_COMPS", true)};
            });
        else
            book.RepairHalfMarkedPairs(FailedDoubleStarsLog, dir, "*SESS*.ini", [](const std::string& n) {
                return rtl::StringReplace(n, "_SESS", "_OBS", true);
            });
        const std::string onDisk = root.Read(Log);
        std::vector<std::string> lines;
        for (std::size_t at = 0, end; (end = onDisk.find("\r\n", at)) != std::string::npos; at = end + 2)
            lines.push_back(onDisk.substr(at, end - at));
        ASSERT_EQ(lines.size(), c.lines.size()) << onDisk;
        for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_NE(lines[i].find(c.lines[i]), std::string::npos) << lines[i];
        ASSERT_EQ(book.FailedSL.Count(), int(c.lines.size()));
    }
}

// What a stopped write of the log left is found where the atomic writer
// puts it: for a log that is a symbolic link, beside the link's target.
TEST(FailureLogTemporaries, AStoppedWriteBesideALinksTargetIsRemoved) {
    TempFolder root;
    FakeImportReporter shown;
    TRunBookkeeping book(shown);
    book.LogsDir = root.MakeDir("Logs");
    book.BeginRun(TRunOptions{});
    root.Write("Elsewhere/failures.txt", "");
    ASSERT_EQ(::symlink(root.Path("Elsewhere/failures.txt").c_str(), root.Path(Log).c_str()), 0);
    const std::string left = "Elsewhere/.failures.txt.tmpA1b2C3", other = "Elsewhere/.notes.txt.tmpA1b2C3";
    root.Write(left);
    root.Write(other);
    book.UseFailureLog(FailedDoubleStarsLog);
    book.AddFailure("a", "", "");
    std::string fail;
    ASSERT_TRUE(book.MarkFileProcessed(root.Write("D/1.ini"), "", fail));
    EXPECT_FALSE(root.Exists(left));
    EXPECT_TRUE(root.Exists(other));
    book.FinishKind(TImportMeter::CoreFiles, FailedDoubleStarsLog);
    EXPECT_EQ(root.Read("Elsewhere/failures.txt"), "a    \r\n");
    EXPECT_TRUE(std::filesystem::is_symlink(root.Path(Log)));
}

}  // namespace
}  // namespace vxl
