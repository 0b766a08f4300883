// The failure log across the marks of a kind: what is on disk before each
// mark, flushed by the log's own flush, checked against the head a stopped
// run left, on a log that can be opened to append and on one that cannot;
// a repair whose rename fails; a log another program replaced, deleted or
// linked meanwhile; a disk that fills during an append; what a stopped write
// left beside a log that is a symbolic link, and such a log kept a link.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/import/run_bookkeeping.h"
#include "platform/rtl/text.h"
#include "tests/app/fake_import_reporter.h"
#include "tests/app/temp_folder.h"
#include "tests/platform/child_process_support.h"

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

// A head of 100 lines a stopped run left.
std::string StoppedRunsHead() {
    std::string head;
    for (int i = 0; i < 100; ++i) head += "Kept_" + std::to_string(i) + ".ini  a line of a stopped run  \r\n";
    return head;
}

// A run of the kind that follows in the same folder, as a user starts it
// after a run was stopped: one unit with one line, then the end of the kind.
// Gives back the log it leaves.
std::string NextRun(const TempFolder& Root, const std::string& Line) {
    FakeImportReporter shown;
    TRunBookkeeping book(shown);
    book.LogsDir = Root.Path("Logs");
    TRunOptions o;
    o.MarkProcessed = true;
    book.BeginRun(o);
    book.UseFailureLog(FailedDoubleStarsLog);
    book.FailedSL.Add(Line);
    std::string fail;
    EXPECT_TRUE(book.MarkFileProcessed(Root.Write("D/next.ini"), "", fail)) << fail;
    book.FinishKind(TImportMeter::CoreFiles, FailedDoubleStarsLog);
    return Root.Read(Log);
}

// Another program replaces, deletes, shortens or links the log between two
// marks: at the next mark, with or without a line of its own, the log under
// the name holds the kept head and every line so far again, and a run that
// was stopped there leaves them to the next run.
TEST(FailureLogMarks, ALogAnotherProgramChangedHoldsEveryLineAgainAtTheNextMark) {
    namespace fs = std::filesystem;
    const auto replace = [](const TempFolder& r) {
        fs::rename(r.Write("Logs/other.txt", "someone else's\r\n"), r.Path(Log));
    };
    struct Case {
        const char* name;
        std::function<void(const TempFolder&)> change;
        bool whileFlushing = false;  // while the next lines go to the disk
    } cases[] = {
        {"replaced", replace},
        {"replaced while the next lines go to the disk", replace, true},
        {"deleted", [](const TempFolder& r) { fs::remove(r.Path(Log)); }},
        {"deleted with its mark",
         [](const TempFolder& r) {
             fs::remove(r.Path(Log));
             fs::remove(r.Path(Unfinished));
         }},
        {"cut short in place", [](const TempFolder& r) { fs::resize_file(r.Path(Log), 0); }},
        {"made a link to another file",
         [](const TempFolder& r) {
             fs::remove(r.Path(Log));
             fs::create_symlink(r.Write("Elsewhere/other.txt", "someone else's\r\n"), r.Path(Log));
         }},
    };
    const std::string head = StoppedRunsHead();
    for (const Case& c : cases) {
        for (const bool readOnly : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (readOnly ? ", a log that cannot be opened to append" : ""));
            TMarkingRun run(readOnly);
            run.root.Write(Log, head);
            run.root.Write(Unfinished, "");
            run.Unit({"a"});
            run.Unit({"b"});
            bool armed = c.whileFlushing;
            if (armed) {
                run.book.SyncFile = [&](int fd) {
                    if (std::exchange(armed, false)) c.change(run.root);
                    return ::fsync(fd) == 0 ? 0 : errno;
                };
            } else {
                c.change(run.root);
            }
            run.Unit({});
            run.Unit({"c"});
            EXPECT_EQ(run.onDisk, (std::vector<std::string>{head + "a\r\n", head + "a\r\nb\r\n",
                                                            head + "a\r\nb\r\n", head + "a\r\nb\r\nc\r\n"}));
            // Stopped here: the next run keeps all of it.
            EXPECT_EQ(NextRun(run.root, "next"), head + "a\r\nb\r\nc\r\nnext\r\n");
        }
    }
}

// A disk that fills in the middle of an append (a limit on the size of the
// files the run may write, in a child process): the part of the line that
// was written is taken back, so the log holds whole lines only, when the
// run ends and after the next run. The end says the log could not be saved.
TEST(FailureLogMarks, AnAppendThatFailsLeavesNoPartOfALine) {
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "a log that cannot be opened to append" : "a log that can");
        TMarkingRun run(readOnly);
        const testing::TChildResult r = testing::RunInChild(
            [&] {
                run.Unit({"U934.ini: CAUTION  a first line"});
                run.Unit({"U935.ini: CAUTION  a second line"});
                ::signal(SIGXFSZ, SIG_IGN);
                struct rlimit limit {};
                limit.rlim_cur = limit.rlim_max = rlim_t(std::filesystem::file_size(run.root.Path(Log)) + 10);
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
                run.Unit({"U936.ini: CAUTION  a line of which the disk takes only a part"});
                run.book.FinishKind(TImportMeter::CoreFiles, FailedDoubleStarsLog);
                return run.shown.messages.size() == 1 &&
                               run.shown.messages[0].starts_with("The errors could not be saved in ")
                           ? 0
                           : 1;
            },
            std::chrono::seconds(30));
        ASSERT_EQ(r.ExitCode, 0);
        const std::string held = "U934.ini: CAUTION  a first line\r\nU935.ini: CAUTION  a second line\r\n";
        EXPECT_EQ(run.root.Read(Log), held);
        EXPECT_EQ(NextRun(run.root, "next"), held + "next\r\n");
    }
}

// Every descriptor of the log the run opens is closed again: at a mark only
// the one held for a log that cannot be opened to append is open, also after
// the log was written whole once more, and none once the kind has ended.
TEST(FailureLogMarks, NoDescriptorOfTheLogOutlivesItsUse) {
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "a log that cannot be opened to append" : "a log that can");
        TMarkingRun run(readOnly);
        const std::string logs = run.root.Path("Logs");
        const auto openInLogs = [&] {
            int open = 0;
            for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
                std::error_code ec;
                if (std::filesystem::read_symlink(e.path(), ec).string().starts_with(logs)) ++open;
            }
            return open;
        };
        std::vector<int> atMarks;
        run.book.BeforeRename = [&](const std::string&, const std::string&) { atMarks.push_back(openInLogs()); };
        for (int u = 0; u < 5; ++u) {
            if (u == 3) std::filesystem::rename(run.root.Write("Logs/other.txt"), run.root.Path(Log));
            run.Unit({"unit " + std::to_string(u)});
        }
        // The first unit's lines go with the first whole write; the held
        // one is the write after the first append failed.
        EXPECT_EQ(atMarks, (readOnly ? std::vector<int>{0, 1, 1, 1, 1} : std::vector<int>(5, 0)));
        run.book.FinishKind(TImportMeter::CoreFiles, FailedDoubleStarsLog);
        EXPECT_EQ(openInLogs(), 0);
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

// A log that is a symbolic link stays one at the end of every kind: the log
// it leads to is emptied by a run without lines, or written whole, and the
// next run writes through the link again.
TEST(FailureLogLinks, ALogThatIsALinkStaysALink) {
    struct Case {
        const char* name;
        bool stoppedBefore;  // a stopped run's head in the log
        std::vector<std::string> lines;
        const char* after;  // the log the link leads to after the run
    } cases[] = {
        {"a run without lines", false, {}, ""},
        {"a run with lines", false, {"a"}, "a\r\n"},
        {"a run without lines after a stopped one", true, {}, "stopped\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMarkingRun run(false);
        const std::string target = run.root.Write("Elsewhere/failures.txt", c.stoppedBefore ? "stopped\r\n" : "earlier\r\n");
        ASSERT_EQ(::symlink(target.c_str(), run.root.Path(Log).c_str()), 0);
        if (c.stoppedBefore) run.root.Write(Unfinished, "");
        run.Unit(c.lines);
        run.book.FinishKind(TImportMeter::CoreFiles, FailedDoubleStarsLog);
        EXPECT_TRUE(std::filesystem::is_symlink(run.root.Path(Log)));
        EXPECT_EQ(run.root.Read("Elsewhere/failures.txt"), c.after);
        EXPECT_EQ(NextRun(run.root, "next"), "next\r\n");
        EXPECT_TRUE(std::filesystem::is_symlink(run.root.Path(Log)));
    }
}

}  // namespace
}  // namespace vxl
