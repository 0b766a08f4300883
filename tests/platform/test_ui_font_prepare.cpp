// The font configuration set up on a worker thread at start-up
// (TApplication::PrepareFontsInBackground, before the Qt application is
// made): fonts looked up after WaitForFonts, or at once without waiting (two
// set-ups racing), come out as they do without it, and Finalize waits for
// the worker. Each case runs in a fresh process, as the program starts.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/ui/application.h"

namespace {

// What the main thread sees of a few fonts of the main window: family found,
// pixel height and one text's width.
std::string Looks()
{
    std::string out;
    for (const char* family : {"Segoe UI", "Lucida Console"})
        for (const int bold : {0, 1}) {
            QFont f{QString::fromLatin1(family)};
            f.setPixelSize(13);
            f.setBold(bold != 0);
            const QFontMetrics m(f);
            out += QFontInfo(f).family().toStdString() + ":" + std::to_string(m.height()) + ":" +
                   std::to_string(m.horizontalAdvance(QStringLiteral("Import v10 to v12"))) + ";";
        }
    return out;
}

enum class TStart { Ordinary, Waiting, NotWaiting };

// Starts the GUI (with the font set-up in the background unless ordinary),
// looks at the fonts and ends the application; the exit status says whether
// the fonts came out as expected (0), differed (1) or the GUI failed (3).
[[noreturn]] void StartAndLook(TStart start, const std::string& expected, const char* printTo)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    vxl::ui::TApplication& app = vxl::ui::Application();
    if (start != TStart::Ordinary) {
        app.PrepareFontsInBackground();
        app.PrepareFontsInBackground();  // a second call adds no thread
    }
    if (!app.Initialize()) std::_Exit(3);
    if (start == TStart::Waiting) app.WaitForFonts();
    const std::string looks = Looks();
    app.Finalize();
    if (printTo) {
        if (FILE* f = std::fopen(printTo, "w")) {
            std::fputs(looks.c_str(), f);
            std::fclose(f);
        }
    }
    if (!expected.empty() && looks != expected) std::fprintf(stderr, "%s\n", looks.c_str());
    // _Exit: no leak report of the GUI library in this child.
    std::_Exit(expected.empty() || looks == expected ? 0 : 1);
}

TEST(FontsInBackground, LookupsWaitingOrNotMatchTheOrdinaryStart)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child processes run this body again: they take the parent's file
    // name from the environment.
    const char* given = std::getenv("VXL_TEST_FONT_LOOKS");
    const std::string file =
        given ? given : ::testing::TempDir() + "font_looks_" + std::to_string(::getpid()) + ".txt";
    ::setenv("VXL_TEST_FONT_LOOKS", file.c_str(), 1);
    // The ordinary start tells what the fonts look like here...
    EXPECT_EXIT(StartAndLook(TStart::Ordinary, {}, file.c_str()), ::testing::ExitedWithCode(0), "");
    std::string expected;
    if (FILE* f = std::fopen(file.c_str(), "r")) {
        char buf[4096];
        const std::size_t n = std::fread(buf, 1, sizeof buf, f);
        expected.assign(buf, n);
        std::fclose(f);
    }
    ASSERT_FALSE(expected.empty());
    // ...and the starts with the set-up in the background give the same,
    // several times over (the threads meet differently each time).
    for (int i = 0; i < 3; ++i) {
        EXPECT_EXIT(StartAndLook(TStart::Waiting, expected, nullptr), ::testing::ExitedWithCode(0), "")
            << "waiting, start " << i;
        EXPECT_EXIT(StartAndLook(TStart::NotWaiting, expected, nullptr), ::testing::ExitedWithCode(0), "")
            << "not waiting, start " << i;
    }
    std::remove(file.c_str());
}

}  // namespace
