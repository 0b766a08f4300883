// The controls of the program's own main window, as its start makes them:
// the check list of the core kinds (settings, boxes and crosses, where a
// click ticks), the meters (height, legible percent), the run-option radio
// buttons, the page controls, the picture panel's gradient, the default
// catalog list, the folder edits' lines, what a core-files run leaves
// enabled, the Review page's search options and its row count after an
// import.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/import/astrometry_importer.h"
#include "app/ui/review_page.h"
#include "controls/entry/controller.h"
#include "platform/ui/render.h"
#include "tests/app/main_window_sandbox.h"
#include "tests/controls/check_list_pixels.h"

namespace vxl {
namespace {

using testing::MainWindowSandbox;
using testing::TTestCarryover;
using ui::PixelColor;

void Keep(const QImage& image, const std::string& name)
{
    const char* dir = std::getenv("VXL_SCREENSHOT_DIR");
    if (!dir || !*dir) return;
    ASSERT_TRUE(image.save(QString::fromStdString(std::string(dir) + "/" + name + ".png")));
}

// A window shown with the version 10 fixture tree and the sandbox's
// databases in its folder edits.
TTestCarryover& ShownWindow(MainWindowSandbox& sb)
{
    TTestCarryover& w = sb.OpenWindow();
    EXPECT_TRUE(ui::testing::ShowAndActivate(&w));
    w.flxV10Path->SetText(sb.v10);
    w.flxV12Path->SetText(sb.databases);
    return w;
}

// --- the check list of the core kinds --------------------------------------------

// A press at dx in item's row and its release, in the row of releaseItem
// (the same row when negative) after a move there with the button held.
void ClickItem(TOvcBasicCheckList& list, int item, int dx, Qt::KeyboardModifiers mods = Qt::NoModifier,
               int releaseItem = -1)
{
    auto* area = static_cast<QAbstractScrollArea*>(list.HostedWidget());
    const auto point = [&](int i) {
        const ui::TRect r = list.ItemRect(i);
        return QPoint(r.Left + dx - list.FrameWidth(), r.Top + 9 - list.FrameWidth());
    };
    const QPoint at = point(item);
    ui::testing::SendMouse(area->viewport(), QEvent::MouseButtonPress, Qt::LeftButton, at, mods);
    QPoint up = at;
    if (releaseItem >= 0) {
        up = point(releaseItem);
        ui::testing::SendMouse(area->viewport(), QEvent::MouseMove, Qt::LeftButton, up, mods);
    }
    ui::testing::SendMouse(area->viewport(), QEvent::MouseButtonRelease, Qt::LeftButton, up, mods);
}

std::vector<bool> Ticks(const TOvcBasicCheckList& list)
{
    std::vector<bool> t;
    for (int i = 0; i < list.Count(); ++i) t.push_back(list.Selected(i));
    return t;
}

TEST(MainWindowControls, CoreKindsShowBoldRedCrossesInWholeRows)
{
    MainWindowSandbox sb;
    TTestCarryover& w = ShownWindow(sb);
    TOvcBasicCheckList& list = *w.cklstCoreFiles;
    EXPECT_EQ(list.ItemHeight(), 18);
    EXPECT_EQ(list.BoxMargin(), 3);
    EXPECT_TRUE(list.ExtendedSelect());
    EXPECT_EQ((list.Height() - 2 * list.FrameWidth()) % 18, 0) << "whole rows only";
    EXPECT_EQ(list.Height(), 4 * 18 + 2 * list.FrameWidth()) << "four kinds, no empty row";
    EXPECT_EQ(list.Controller(), GetDefaultController());
    list.SetSelected(1, true);
    list.SetSelected(3, true);
    const QImage img = ui::RenderControl(list);
    Keep(img, "core_kinds");
    testing::ExpectBoldCrossItems(img, list);
}

// Only a press inside the box (up to L+17) changes the ticks; a press on the
// text moves the caret and leaves every kind as it was.
TEST(MainWindowControls, OnlyAClickInTheBoxChangesTheCoreKinds)
{
    MainWindowSandbox sb;
    TTestCarryover& w = ShownWindow(sb);
    TOvcBasicCheckList& list = *w.cklstCoreFiles;
    using V = std::vector<bool>;
    ClickItem(list, 0, 8);
    EXPECT_EQ(Ticks(list), (V{true, false, false, false}));
    ClickItem(list, 2, 8, Qt::ControlModifier);
    EXPECT_EQ(Ticks(list), (V{true, false, true, false}));
    for (int x : {30, 60, 18}) {
        SCOPED_TRACE(x);
        ClickItem(list, 1, x);
        EXPECT_EQ(Ticks(list), (V{true, false, true, false})) << "a click on the text ticks nothing";
        EXPECT_EQ(list.CaretIndex(), 1);
    }
    ClickItem(list, 3, 17, Qt::ControlModifier);
    EXPECT_EQ(Ticks(list), (V{true, false, true, true})) << "x = L+17 is still the box";
    // A plain box click starts a drag that ends with its release: a press on
    // a text that the hand moves a little before letting go ticks nothing.
    ClickItem(list, 1, 8);
    EXPECT_EQ(Ticks(list), (V{false, true, false, false}));
    ClickItem(list, 2, 40, Qt::NoModifier, 3);
    EXPECT_EQ(Ticks(list), (V{false, true, false, false}));
    ClickItem(list, 0, 8, Qt::ControlModifier);
    ClickItem(list, 2, 8, Qt::ControlModifier);
    ClickItem(list, 3, 8, Qt::ControlModifier);
    // What a run reads.
    const TImportRequest r = w.MakeRequest(w.btnProcessCoreFiles);
    EXPECT_EQ(std::vector<bool>(r.CoreFiles.begin(), r.CoreFiles.end()), (V{true, true, true, true}));
}

// --- meters, radio buttons, page controls, the picture panel -------------------------

// The pixels of a meter's bar that are neither of its two colours.
struct TTextPixels {
    int dark = 0;      // the black percent text
    int inverted = 0;  // blue over yellow, red over aqua
};

TTextPixels TextPixels(const QImage& img)
{
    TTextPixels t;
    for (int y = 2; y < img.height() - 2; ++y)
        for (int x = 2; x < img.width() - 2; ++x) {
            const ui::TColor c = PixelColor(img, x, y);
            const int r = ui::GetRValue(c), g = ui::GetGValue(c), b = ui::GetBValue(c);
            if (r < 0x60 && g < 0x60 && b < 0x60) ++t.dark;
            if ((b > 0xA0 && r < 0x60 && g < 0x60) || (r > 0xA0 && g < 0x60 && b < 0x60)) ++t.inverted;
        }
    return t;
}

TEST(MainWindowControls, MetersShowTheirPercentInBlackOnBothColours)
{
    MainWindowSandbox sb;
    TTestCarryover& w = ShownWindow(sb);
    for (TOvcMeter* m : {w.mtrCoreFile, w.mtrCorvaneExports, w.mtrAstrometry}) {
        SCOPED_TRACE(m->Name());
        EXPECT_EQ(m->Height(), 24);
        EXPECT_GE(m->Width(), 170);
        EXPECT_LE(m->Width(), 285);
        for (int percent : {0, 50, 100}) {
            SCOPED_TRACE(percent);
            m->SetPercent(percent);
            const QImage img = ui::RenderControl(*m);
            if (m == w.mtrCoreFile) Keep(img, "meter_" + std::to_string(percent));
            const TTextPixels t = TextPixels(img);
            EXPECT_GT(t.dark, 15) << "the percent is drawn in black";
            EXPECT_EQ(t.inverted, 0) << "and not inverted against the bar";
        }
        m->SetPercent(0);
    }
}

TEST(MainWindowControls, RunOptionsCarryTheirCaptionLeftOfTheGlyph)
{
    MainWindowSandbox sb;
    TTestCarryover& w = ShownWindow(sb);
    const ui::TColor face = ui::MakeColor(0xF3F3F3);
    for (TRzRadioButton* r : {w.rbtnSkipProcessed, w.rbtnIgnoreProcessed}) {
        SCOPED_TRACE(r->Name());
        int x = 0, y = 0;
        r->GetGlyphPosition(x, y);
        EXPECT_EQ(x, r->Width() - 13) << "the glyph at the right end";
        const QImage img = ui::RenderControl(*r);
        Keep(img, "radio_" + r->Name());
        int ink = 0;
        for (int i = 0; i < x - 2; ++i)
            for (int j = 0; j < r->Height(); ++j) ink += ui::GetRValue(PixelColor(img, i, j)) < 0x80;
        EXPECT_GT(ink, 5) << "the caption before it";
        EXPECT_EQ(PixelColor(img, 1, 1), face) << "in the colour of its group box";
    }
    // Skip checked at start; checking Process unchecks it.
    EXPECT_TRUE(w.rbtnSkipProcessed->Checked());
    w.rbtnIgnoreProcessed->SetChecked(true);
    EXPECT_FALSE(w.rbtnSkipProcessed->Checked());
    EXPECT_FALSE(w.SkipProcessed);
}

// Clicks along the row of the two run options, at window points, reach
// whatever control lies there: from the start of "Skip" to the glyph of
// "Process" every point chooses one of them, but for a narrow gap between
// the two. A control placed wider than its caption lets its auto-size move
// its left edge and leaves a dead strip before its word.
TEST(MainWindowControls, EveryPointOfTheRunOptionsRowChoosesAnOption)
{
    MainWindowSandbox sb;
    TTestCarryover& w = ShownWindow(sb);
    TRzRadioButton* skip = w.rbtnSkipProcessed;
    TRzRadioButton* process = w.rbtnIgnoreProcessed;
    QWidget* top = w.Widget()->window();
    const int y = skip->Height() / 2;
    const QPoint from = skip->Widget()->mapTo(top, QPoint(0, y));
    const QPoint to = process->Widget()->mapTo(top, QPoint(process->Width() - 1, y));
    ASSERT_EQ(from.y(), to.y());
    std::string chosen;  // per point: 's', 'p' or '-' for neither
    for (int x = from.x(); x <= to.x(); ++x) {
        // The other option of the one under the point, or Skip, checked first.
        QWidget* hit = top->childAt(QPoint(x, from.y()));
        (hit == skip->Widget() ? process : skip)->SetChecked(true);
        if (hit) ui::testing::MouseClick(hit, Qt::LeftButton, hit->mapFrom(top, QPoint(x, from.y())));
        chosen += hit == skip->Widget() && skip->Checked()         ? 's'
                  : hit == process->Widget() && process->Checked() ? 'p'
                                                                   : '-';
    }
    SCOPED_TRACE(chosen);
    const std::size_t gapStart = chosen.find_first_not_of('s');
    const std::size_t gapEnd = chosen.find('p');
    ASSERT_NE(gapStart, std::string::npos);
    ASSERT_NE(gapEnd, std::string::npos);
    EXPECT_EQ(gapStart, std::size_t(skip->Width())) << "all of Skip answers";
    EXPECT_LE(gapEnd - gapStart, 4U) << "the dead gap between the options";
    EXPECT_EQ(chosen.find_first_not_of('p', gapEnd), std::string::npos) << "all of Process answers";
    EXPECT_EQ(chosen.size() - gapEnd, std::size_t(process->Width()));
}

TEST(MainWindowControls, PageControlsHaveBoldCurrentTabsAndTheirFirstPagesByDefault)
{
    MainWindowSandbox sb;
    TTestCarryover& w = ShownWindow(sb);
    struct Case {
        TRzPageControl* pages;
        TRzTabSheet* first;
        TRzTabStyle style;
    };
    for (const Case& c : {Case{w.nbkMain, w.tsConvert, TRzTabStyle::tsSingleSlant},
                          Case{w.pgcImportFiles, w.tsCorvaneExports, TRzTabStyle::tsRoundCorners}}) {
        SCOPED_TRACE(c.pages->Name());
        EXPECT_TRUE(c.pages->BoldCurrentTab());
        EXPECT_EQ(c.pages->ActivePage(), c.first);
        EXPECT_EQ(c.pages->ActivePageDefault(), c.first);
        EXPECT_EQ(c.pages->TabStyle(), c.style);
    }
    EXPECT_FALSE(w.nbkMain->DblClickUndocks());
    EXPECT_EQ(w.nbkMain->Align(), ui::TAlign::alClient);
    Keep(ui::RenderControl(w), "start");
}

// The picture panel fills from white at the top to light blue at the
// bottom, inside its lowered frame.
TEST(MainWindowControls, PicturePanelIsAGradientFromWhiteToLightBlue)
{
    MainWindowSandbox sb;
    TTestCarryover& w = ShownWindow(sb);
    TRzPanel& p = *w.pnlGraphic;
    const QImage img = ui::RenderControl(p);
    Keep(img, "picture_panel");
    const ui::TColor stop = ui::MakeColor(0xF0CAA6);
    const auto near = [](ui::TColor a, ui::TColor b, int tolerance) {
        return std::abs(ui::GetRValue(a) - ui::GetRValue(b)) <= tolerance &&
               std::abs(ui::GetGValue(a) - ui::GetGValue(b)) <= tolerance &&
               std::abs(ui::GetBValue(a) - ui::GetBValue(b)) <= tolerance;
    };
    const int x = p.Width() / 2;
    EXPECT_TRUE(near(PixelColor(img, x, 3), ui::clWhite, 4)) << std::hex << PixelColor(img, x, 3);
    EXPECT_TRUE(near(PixelColor(img, x, p.Height() - 4), stop, 4)) << std::hex << PixelColor(img, x, p.Height() - 4);
    // Between them, between the two; the same along a row.
    const ui::TColor mid = PixelColor(img, x, p.Height() / 4);
    EXPECT_LT(ui::GetRValue(mid), 0xFF);
    EXPECT_GT(ui::GetRValue(mid), ui::GetRValue(stop));
    EXPECT_EQ(PixelColor(img, 10, p.Height() / 4), mid);
}

// The five single-line edits of the program's windows keep one line.
TEST(MainWindowControls, FolderEditsKeepOneLine)
{
    MainWindowSandbox sb;
    TTestCarryover& w = ShownWindow(sb);
    for (TO32FlexEdit* e : {w.flxV10Path, w.flxV12Path}) {
        SCOPED_TRACE(e->Name());
        EXPECT_EQ(e->EditLines().MaxLines(), 1);
        EXPECT_EQ(e->EditLines().FocusedLines(), 1);
        EXPECT_EQ(e->EditLines().MouseOverLines(), 1);
        const int height = e->Height();
        ASSERT_TRUE(e->SetFocus());
        EXPECT_EQ(e->Height(), height);
    }
}

// --- the default catalog -----------------------------------------------------------------

TEST(MainWindowControls, DefaultCatalogIsATLAS2OnlyWhenListed)
{
    struct Case {
        const char* name;
        const char* sql;  // run on the lookups database before the start
        bool filled;
        const char* selected;
        bool unreadable;  // the error box is shown and the start goes on
    };
    // ATLAS2 is not the first entry, so a selection of entry 0 shows.
    const char* atlasLast = "update starcatalogs set SortOrder = 99 where Catalog = 'ATLAS2'";
    for (const Case& c :
         {Case{"ATLAS2 listed", "", true, "ATLAS2", false}, Case{"ATLAS2 listed last", atlasLast, true, "ATLAS2", false},
          Case{"ATLAS2 missing", "delete from starcatalogs where Catalog = 'ATLAS2'", true, "", false},
          Case{"no catalogs", "delete from starcatalogs", false, "", false},
          Case{"no catalog table", "drop table starcatalogs", false, "", true}}) {
        SCOPED_TRACE(c.name);
        MainWindowSandbox sb;
        if (*c.sql) sb.Open("lookups.sdb")->ExecSQL(c.sql);
        TTestCarryover& w = sb.OpenWindow();
        ASSERT_FALSE(w.StartupFailed());
        EXPECT_EQ(w.cmbxDefCat->Items().Count() > 0, c.filled);
        EXPECT_EQ(w.cmbxDefCat->Items().IndexOf("ATLAS2") >= 0, std::string(c.selected) == "ATLAS2");
        EXPECT_EQ(w.cmbxDefCat->Text(), c.selected);
        if (!*c.selected) {
            EXPECT_EQ(w.cmbxDefCat->ItemIndex(), -1);
        }
        int errors = 0;
        for (const std::string& m : sb.Messages()) {
            if (m.find("catalogs list") == std::string::npos) continue;
            ++errors;
            EXPECT_TRUE(c.unreadable) << m;
            EXPECT_EQ(m.rfind("error: Error getting catalogs list. Close program and try again\r", 0), 0u) << m;
            EXPECT_GT(m.size(), m.find('\r') + 1) << "the failure's own message follows";
        }
        EXPECT_EQ(errors, c.unreadable ? 1 : 0);
    }
}

// --- during a core-files run ---------------------------------------------------------------

// While the core kinds run, only their box can be used: the export groups'
// Add, Delete and Clear, the astrometry box and the other Import buttons
// cannot be pressed; afterwards every box is back.
TEST(MainWindowControls, ACoreFilesRunLeavesOnlyItsAbortButtonToPress)
{
    MainWindowSandbox sb;
    TTestCarryover& w = ShownWindow(sb);
    w.cklstCoreFiles->SetSelected(0, true);
    w.ckbxMarkProcessed->SetChecked(false);
    std::vector<ui::TControl*> idle = {w.btnAddExports, w.btnAddAstrometry, w.btnSetHeader, w.btnProcessProfiles,
                                       w.btnProcessCameras, w.btnProcessTelescopes, w.tvCorvaneExports,
                                       w.rbtnPrimary, w.rbtnUser};
    std::vector<std::string> usableDuringRun;
    bool abortUsable = false, seen = false;
    auto done = std::make_shared<bool>(false);
    std::function<void()> poll;
    poll = [&, done] {
        if (*done) return;
        if (!w.Processing() || w.mtrCoreFile->Percent() == 0) {
            ui::PostCall(&w, poll);
            return;
        }
        *done = seen = true;
        // Neither pressable nor drawn as if it were.
        for (ui::TControl* c : idle)
            if (c->Enabled() || c->Widget()->isEnabled()) usableDuringRun.push_back(c->Name());
        for (ui::TControl* c : std::vector<ui::TControl*>{w.btnProcessCoreFiles, w.cklstCoreFiles})
            if (c->Enabled() || c->Widget()->isEnabled()) usableDuringRun.push_back(c->Name());
        abortUsable = w.btnAbortCoreFiles->Enabled() && w.btnAbortCoreFiles->Widget()->isEnabled();
        Keep(ui::RenderControl(w), "run_mid");
    };
    ui::PostCall(&w, poll);
    w.btnProcessCoreFiles->PerformClick();
    ASSERT_TRUE(seen);
    EXPECT_TRUE(usableDuringRun.empty()) << ::testing::PrintToString(usableDuringRun);
    EXPECT_TRUE(abortUsable);
    for (ui::TControl* c : idle)
        EXPECT_TRUE(c->Enabled() && c->Widget()->isEnabled()) << c->Name() << " after the run";
    EXPECT_FALSE(w.btnAbortCoreFiles->Enabled());
}

// --- the Review page -------------------------------------------------------------------------

// The search options: three columns of equal width from x = 20, each glyph
// at the start of its own column and well clear of the caption before it.
TEST(MainWindowControls, SearchOptionsStandInEvenColumns)
{
    MainWindowSandbox sb;
    TTestCarryover& w = ShownWindow(sb);
    w.nbkMain->SetActivePage(w.tsReview);
    TRzRadioGroup& group = *w.ReviewPage->rgSearchOption;
    ASSERT_EQ(group.Items().Count(), 3);
    const QImage img = ui::RenderControl(group);
    Keep(img, "search_options");
    const int column = (group.Width() - 20 - 10) / 3;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        TRzGroupButton* b = group.Buttons(i);
        EXPECT_EQ(b->Left(), 20 + i * column);
        EXPECT_LE(b->Left() + b->Width(), group.Width() - 2);
        if (i == 0) continue;
        // The last ink of the caption before this glyph.
        TRzGroupButton* before = group.Buttons(i - 1);
        int lastInk = -1;
        for (int x = before->Left() + 16; x < b->Left(); ++x)
            for (int y = b->Top(); y < b->Top() + b->Height(); ++y)
                if (ui::GetRValue(PixelColor(img, x, y)) < 0x80) lastInk = x;
        ASSERT_GE(lastInk, 0) << "the caption before is drawn";
        int glyph = 0, gy = 0;
        b->GetGlyphPosition(glyph, gy);
        EXPECT_GE(b->Left() + glyph - lastInk, 10) << "the glyph stands apart from the caption before it";
    }
}

// After an import into the table shown, coming back to the Review page
// shows the table's rows now and their count.
TEST(MainWindowControls, ReviewShowsTheRowsAnImportAdded)
{
    MainWindowSandbox sb;
    TTestCarryover& w = ShownWindow(sb);
    TReviewPage& page = *w.ReviewPage;
    w.nbkMain->SetActivePage(w.tsReview);
    page.SetViewCombos("photometry", page.cmbxDBs, false);
    page.cmbxTables->SetItemIndex(page.cmbxTables->Items().IndexOf("phsess"));
    page.SetViewCombos("phsess", page.cmbxTables, false);
    ASSERT_EQ(page.lblRecords->Caption(), "Records: 0");

    w.nbkMain->SetActivePage(w.tsConvert);
    w.cklstCoreFiles->SetSelected(0, true);
    w.ckbxMarkProcessed->SetChecked(false);
    w.btnProcessCoreFiles->PerformClick();
    const int rows = sb.Open("photometry.sdb")->ExecSQLScalar("select count(*) from phsess").AsInteger();
    ASSERT_GT(rows, 0);

    w.nbkMain->SetActivePage(w.tsReview);
    EXPECT_TRUE(page.GenericTable().Active());
    EXPECT_EQ(page.GenericTable().TableName(), "phsess");
    EXPECT_EQ(page.GenericTable().RecordCount(), rows);
    EXPECT_EQ(page.lblRecords->Caption(), "Records: " + std::to_string(rows));
    // The navigator's refresh keeps the count in step.
    sb.Open("photometry.sdb")->ExecSQL("delete from phsess where rowid = (select min(rowid) from phsess)");
    page.GenericTable().Refresh();
    EXPECT_EQ(page.lblRecords->Caption(), "Records: " + std::to_string(rows - 1));
    Keep(ui::RenderControl(w), "review_after_import");
}

// The Review page looked at during a run, of the core files or of the
// astrometry box, and then kept in view or left again before the run ends:
// after the run it shows the rows the table holds and their count. The
// look is the page's show driven from inside the run (as a click on its
// tab does) once the run's meter stands above 0.
TEST(MainWindowControls, ReviewLookedAtDuringARunShowsTheRowsAfterIt)
{
    struct TCase {
        const char* what;
        const char* database;
        const char* table;
        bool leaveBeforeTheEnd;
    };
    const TCase cases[] = {
        {"core files, kept in view", "photometry", "phsess", false},
        {"core files, left again", "photometry", "phsess", true},
        {"astrometry, kept in view", "astrometry", "observations", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindowSandbox sb;
        TTestCarryover& w = ShownWindow(sb);
        TReviewPage& page = *w.ReviewPage;
        const bool astrometry = std::string(c.database) == "astrometry";
        w.nbkMain->SetActivePage(w.tsReview);
        page.SetViewCombos(c.database, page.cmbxDBs, false);
        page.cmbxTables->SetItemIndex(page.cmbxTables->Items().IndexOf(c.table));
        page.SetViewCombos(c.table, page.cmbxTables, false);
        ASSERT_EQ(page.lblRecords->Caption(), "Records: 0");
        w.nbkMain->SetActivePage(w.tsConvert);

        TRzBitBtn* start = w.btnProcessCoreFiles;
        TOvcMeter* meter = w.mtrCoreFile;
        if (astrometry) {
            sb.Open("astrometry.sdb")->ExecSQL("INSERT INTO headers (HeaderID, Name) VALUES (1, 'Home')");
            w.astImporter->AstHeader.HeaderName = "Home";
            const std::string dir = sb.v10 + "Astrometry/";
            sb.answers.push_back({ui::mrOk, {dir + "Eros_AST.ini", dir + "Vesta_AST.ini"}});
            w.btnAddAstrometry->PerformClick();
            ASSERT_EQ(w.cklstAstrometry->Items().Count(), 2);
            start = w.btnProcessAstrometry;
            meter = w.mtrAstrometry;
        } else {
            w.cklstCoreFiles->SetSelected(0, true);
            w.ckbxMarkProcessed->SetChecked(false);
        }

        std::string shownDuringRun;
        auto done = std::make_shared<bool>(false);
        std::function<void()> poll;
        poll = [&, done] {
            if (*done) return;
            if (meter->Percent() == 0) {
                ui::PostCall(&w, poll);
                return;
            }
            *done = true;
            w.nbkMain->SetActivePage(w.tsReview);
            shownDuringRun = page.lblRecords->Caption();
            if (c.leaveBeforeTheEnd) w.nbkMain->SetActivePage(w.tsConvert);
        };
        ui::PostCall(&w, poll);
        start->PerformClick();
        ASSERT_TRUE(*done);
        EXPECT_FALSE(shownDuringRun.empty());

        const int rows =
            sb.Open(std::string(c.database) + ".sdb")->ExecSQLScalar(std::string("select count(*) from ") + c.table)
                .AsInteger();
        ASSERT_GT(rows, 0);
        EXPECT_NE(shownDuringRun, "Records: " + std::to_string(rows)) << "the run had more to write";
        if (c.leaveBeforeTheEnd) w.nbkMain->SetActivePage(w.tsReview);
        ASSERT_TRUE(page.Showing());
        EXPECT_TRUE(page.GenericTable().Active());
        EXPECT_EQ(page.GenericTable().TableName(), c.table);
        EXPECT_EQ(page.GenericTable().RecordCount(), rows);
        EXPECT_EQ(page.lblRecords->Caption(), "Records: " + std::to_string(rows));
        if (astrometry) Keep(ui::RenderControl(w), "review_after_astrometry_run");
    }
}

}  // namespace
}  // namespace vxl

