// The astrometry report header editor, offscreen: its validated fields,
// adding, editing and deleting headers, the long-text editor, and its run
// through the header selection.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QPlainTextEdit>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/ui/ast_headers_form.h"
#include "controls/entry/flex_edit.h"
#include "controls/entry/memo_dialogs.h"
#include "controls/panels/button.h"
#include "platform/db/table.h"
#include "platform/rtl/text.h"
#include "platform/ui/canvas.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/render.h"
#include "platform/ui/toggle_switch.h"
#include "tests/app/astrometry_sandbox.h"
#include "tests/controls/picture_dump.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

using testing::AstrometrySandbox;
using Rows = std::vector<std::vector<std::string>>;

// Every test here works the same way: rows are put into the sandbox databases by SQL, the editor
// is built on them, its controls are set or clicked from code, and the outcome is read back from
// the controls and from the headers table. The sandbox s, the editor and the list asked are shared
// by the helpers and the test bodies. Rows that a test wants listed must be stored before the
// editor is opened, because it loads its lists at that point. Questions are answered by a handler
// that also records them, so a test can check both their text and their number.
class AstHeadersEditorTest : public ::testing::Test {
protected:
    // The bands go into the lookups database before any editor exists, since its band list is
    // loaded from there. The profile's band R is what a new editor shows while the headers table
    // is empty.
    void SetUp() override
    {
        ui::testing::TestApp();
        auto lookups = s.Open("lookups.sdb");
        lookups->ExecBatch(
            "INSERT INTO magband_lookup (Flag, Descrip, SortOrder) VALUES ('V', 'Johnson V', 1), "
            "('R', 'Cousins R', 2), ('G', 'Gaia G', 3);");
        s.profile->MPCData.MagBand = "R";
        s.dm->fdcnxAstrometry.Open();
    }
    // The editor holds pointers to datasets of s.dm, so it has to go before the sandbox does. Its
    // place after s among the members gives the same order on destruction.
    void TearDown() override { editor.reset(); }

    // The editor as the header selection prepares it (Delete left visible).
    void Open()
    {
        // A test may open the editor several times and replace the rows by SQL in between, as the
        // delete cases do, so the table is closed before a new editor is given it.
        s.dm->fdtAstHead.Close();
        editor = ui::MakeOwned<TfrmAstHeaders>(nullptr);
        editor->FMPCData = s.profile->MPCData;
        editor->FTblS = &s.dm->fdtSetPro;
        editor->FTbl = &s.dm->fdtAstHead;
        editor->FOSQ = &s.dm->fdqAstrometry;
        editor->FCLU = &s.dm->fdcnxGeneric;
        editor->FGLU = &s.dm->fdqGeneric;
        // The bands are loaded before the headers. Right after this the tests expect the band box
        // to show an entry already: the stored band of the header shown, or the profile's when
        // there is no header.
        editor->LoadMagBandCombo();
        editor->LoadHeaders(true);
    }
    // Answers every question in turn (OK once the list is used up).
    ui::TScopedMessageDlgHandler Answer(std::vector<ui::TModalResult> replies = {})
    {
        // The message is recorded first, so the size of asked is the one-based number of the
        // current question: with {mrYes, mrCancel} the first question has size 1 and takes
        // replies[0], the second takes replies[1], and a third gets mrOk. A test that has already
        // collected messages must clear asked first, or the replies are counted from the wrong
        // place. The replies are captured by value because the parameter is gone when the handler
        // runs.
        return ui::TScopedMessageDlgHandler([this, replies](const ui::TMessageRequest& r) {
            asked.push_back(r.Msg);
            return asked.size() <= replies.size() ? ui::TMessageReply(replies[asked.size() - 1])
                                                  : ui::TMessageReply(ui::mrOk);
        });
    }
    // The user picks a header from the list.
    void Pick(const std::string& name)
    {
        // The handler is called directly after the index is set, standing in for the event of a
        // user's choice. A name that is not in the list gives index -1.
        editor->cmbxHeaderName->SetItemIndex(editor->cmbxHeaderName->Items().IndexOf(name));
        editor->cmbxHeaderNameSelect(editor->cmbxHeaderName);
    }
    // Values come back as SQL literals in HeaderID order, text in quotes and numbers bare, so a
    // comparison also notices a value stored with the wrong type.
    Rows Headers() { return testing::QuotedRows(*s.db, "headers", "HeaderID"); }
    // Each character is sent as its own key press, so the field's mask judges them one by one,
    // which SetText would not show. The key code is taken from the upper-case letter, as Qt
    // numbers its letter keys, while the text keeps the case typed. A failed focus check leaves
    // only this helper; the calling test goes on.
    void Type(TO32FlexEdit* field, const std::string& text)
    {
        ASSERT_TRUE(field->SetFocus());
        for (char ch : text)
            ui::testing::KeyClick(field->HostedWidget(), QChar(ch).toUpper().unicode(), QString(QChar(ch)));
    }

    AstrometrySandbox s;
    ui::TOwned<TfrmAstHeaders> editor;
    std::vector<std::string> asked;
};

TEST_F(AstHeadersEditorTest, FieldsTakeWhatTheirMasksAllow)
{
    Open();
    // Typing needs the keyboard focus, and Type insists on getting it, so the window is shown and
    // made active first.
    ASSERT_TRUE(ui::testing::ShowAndActivate(editor.get()));
    struct Case {
        TO32FlexEdit* field;
        const char* typed;
        const char* after;
    };
    const Case cases[] = {
        {editor->flxMPCCode, "G96 ab-1.xyz", "G96 ab-1.x"},   // any character, ten of them
        {editor->flxMPCAperture, "0.025", "0.025"},
        {editor->flxMPCAperture, "1x2", "12"},               // digits, '.', '-' and blanks only
        {editor->flxMPCAperture, "1234567", "123456"},       // six places
        {editor->flxMPCFRatio, "5.5f", "5.5"},
        {editor->flxMPCFRatio, "50.001", "50.00"},           // five places
        {editor->flxMPCObservers, "A. Smith; B. Jones", "A. Smith; B. Jones"},
    };
    // Counting starts before the first key. The table holds six keys that are refused: y and z in
    // the code, the x, the 7, the f and the last 1 of 50.001. The check at the end asks for two
    // beeps or more.
    const auto beeps = std::make_unique<ui::testing::TBeepCounter>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Several cases share a field, and text left from the case before would use up places of
        // the limited length.
        c.field->SetText("");
        Type(c.field, c.typed);
        EXPECT_EQ(c.field->Text(), c.after);
    }
    // The refused keystrokes beeped.
    EXPECT_GE(beeps->Count(), 2);
}

TEST_F(AstHeadersEditorTest, UpdateTakesNumbersOnlyInsideTheirRanges)
{
    struct Case {
        const char* aperture;
        const char* fratio;
        const char* stored;  // TelAperture|FRatio, nullptr: refused
    };
    // Both ends of each range are accepted, 0.025 to 30.000 for the aperture and 0.1 to 50.00 for
    // the focal ratio, and the nearest values outside are refused. An empty field is stored as
    // -1.0. The entries 1.2.3 and - consist of permitted characters but are not numbers. The
    // stored text reads 30.0 and not 30.000 because SQLite's quote() writes the number, not the
    // typed digits.
    const Case cases[] = {
        {"0.025", "0.1", "0.025|0.1"},  {"30.000", "50.00", "30.0|50.0"}, {"", "", "-1.0|-1.0"},
        {"0.024", "", nullptr},         {"30.001", "", nullptr},          {"", "0.09", nullptr},
        {"", "50.01", nullptr},         {"1.2.3", "", nullptr},           {"-", "", nullptr},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.aperture) + " / " + c.fratio);
        // With an empty table, an accepted case must add the only row, and a refused one can be
        // checked by a count of zero.
        s.db->ExecSQL("DELETE FROM headers");
        asked.clear();
        const auto answers = Answer();
        editor->cmbxHeaderName->SetText("Home");
        editor->flxMPCAperture->SetText(c.aperture);
        editor->flxMPCFRatio->SetText(c.fratio);
        editor->btnUpdate->PerformClick();
        if (c.stored) {
            EXPECT_TRUE(asked.empty());
            EXPECT_EQ(s.db->ExecSQLScalar("SELECT quote(TelAperture) || '|' || quote(FRatio) FROM headers").AsString(),
                      c.stored);
        } else {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_NE(asked[0].find("must be a number from"), std::string::npos) << asked[0];
            EXPECT_EQ(s.Count("SELECT COUNT(*) FROM headers"), 0);
        }
    }
    // OK refuses the same way and stays open.
    const auto answers = Answer();
    // The last case was refused and left its message in the list, which would make the count below
    // 2.
    asked.clear();
    editor->flxMPCFRatio->SetText("99");
    editor->btnOK->PerformClick();
    EXPECT_EQ(asked.size(), 1u);
    // The form closes through its modal result, so a result other than mrOk shows that the refused
    // values did not get through.
    EXPECT_NE(editor->ModalResult(), ui::mrOk);
}

// Return in an open drop-down list picks the item and closes the list; the
// editor stays open. Only Return with the lists closed presses OK.
TEST_F(AstHeadersEditorTest, ReturnInAnOpenListPicksTheItemAndKeepsTheEditorOpen)
{
    Open();
    ASSERT_TRUE(ui::testing::ShowAndActivate(editor.get()));
    const auto answers = Answer();
    editor->cmbxHeaderName->SetText("Home");
    for (ui::TComboBox* combo : {editor->cmbxMPCType, editor->cmbxMPCCatalog, editor->cmbxMPCMagBand}) {
        SCOPED_TRACE(combo->Name());
        ASSERT_GE(combo->Items().Count(), 2);
        ASSERT_TRUE(combo->SetFocus());
        // Starting at entry 0, one Down moves to entry 1, which is why two entries are required
        // above. The result then differs from the start, so a Return that picked nothing would be
        // noticed.
        combo->SetItemIndex(0);
        combo->SetDroppedDown(true);
        ASSERT_TRUE(combo->DroppedDown());
        // An open list of a Qt combo box is a separate view that receives the keys itself, so they
        // are sent to the view and not to the box.
        QAbstractItemView* list = static_cast<QComboBox*>(combo->HostedWidget())->view();
        ui::testing::KeyClick(list, Qt::Key_Down);
        ASSERT_TRUE(combo->DroppedDown());
        ui::testing::KeyClick(list, Qt::Key_Return, "\r");
        QApplication::processEvents();
        EXPECT_FALSE(combo->DroppedDown());
        EXPECT_EQ(combo->ItemIndex(), 1);
        // Had the same Return also reached the default button, the modal result would have
        // changed.
        EXPECT_EQ(editor->ModalResult(), ui::mrNone);
        EXPECT_EQ(s.Count("SELECT COUNT(*) FROM headers"), 0);
        // Escape closes an open list, not the editor.
        combo->SetDroppedDown(true);
        ui::testing::KeyClick(static_cast<QComboBox*>(combo->HostedWidget())->view(), Qt::Key_Escape, "\x1b");
        QApplication::processEvents();
        EXPECT_FALSE(combo->DroppedDown());
        EXPECT_EQ(editor->ModalResult(), ui::mrNone);
    }
    EXPECT_TRUE(asked.empty());
    // With the list closed, Return is the default button's: OK closes the
    // editor with the band picked above.
    ui::testing::KeyClick(editor->cmbxMPCMagBand->HostedWidget(), Qt::Key_Return, "\r");
    EXPECT_EQ(editor->ModalResult(), ui::mrOk);
    // The bands are listed as V, R, G, and the last round left entry 1 selected, which is R. Only
    // the band itself is passed on, without the name shown beside it.
    EXPECT_EQ(editor->FMPCData.MagBand, "R");
}

TEST_F(AstHeadersEditorTest, HeadersAreAddedEditedAndFoundByTheirOwnName)
{
    Open();
    // An empty table: the fields are empty but for the profile's band.
    EXPECT_EQ(editor->cmbxHeaderName->Items().Count(), 0);
    EXPECT_EQ(editor->cmbxMPCMagBand->Text(), "R    Cousins R");
    EXPECT_EQ(editor->flxMPCObservatory->Text(), "");
    {
        const auto answers = Answer();
        // Without a name nothing is stored, which the next step confirms: the header added there
        // still gets identifier 1 and is the only row.
        editor->btnUpdate->PerformClick();
        EXPECT_EQ(asked, std::vector<std::string>{"Please specifiy a header name"});
    }
    // The first header gets HeaderID 1, every column from its control.
    editor->cmbxHeaderName->SetText("Home");
    editor->tglsMPCADES->SetState(ui::TToggleSwitchState::tssOn);
    editor->cmbxMPCType->SetItemIndex(2);
    editor->flxMPCCode->SetText(" G96 ");
    editor->flxMPCObservatory->SetText("Mt. Lemmon");
    editor->flxMPCSubmitter->SetText("A. Smith");
    editor->flxMPCObservers->SetText("A. Smith; B. Jones");
    editor->flxMPCMeasurers->SetText("C. Brown");
    editor->flxMPCAperture->SetText("0.355");
    editor->flxMPCDesign->SetText("reflector");
    editor->flxMPCFRatio->SetText("6.3");
    editor->flxMPCDetector->SetText("CCD");
    editor->cmbxMPCCatalog->SetItemIndex(3);
    // Setting the index alone does not stand for a user's choice, so the handler is called too.
    // Nothing in this test sets cmbxAstCat, yet it shows GAIA afterwards and both catalog columns
    // are stored as GAIA.
    editor->cmbxMPCCatalogSelect(editor->cmbxMPCCatalog);
    editor->cmbxMPCMagBand->SetItemIndex(0);
    editor->flxMPCComments->SetText("said \"hi\"; it's fine");
    editor->flxMPCEmail->SetText("obs@mpc.example");
    editor->flxUserEmail->SetText("me@example.org");
    editor->btnUpdate->PerformClick();
    // The row differs from the typed input in a few places: the code has lost its outer blanks,
    // and the band is stored as V alone, not as the whole list entry. The doubled quote in it''s
    // comes from the SQL literal and is not part of the stored text.
    const std::vector<std::string> home = {"1",     "'Home'",       "1",           "1",           "2",
                                           "'G96'", "'Mt. Lemmon'", "'A. Smith'",  "'A. Smith; B. Jones'",
                                           "'C. Brown'", "0.355",   "'reflector'", "6.3",         "'CCD'",
                                           "'GAIA'", "'GAIA'",      "'V'",         "'said \"hi\"; it''s fine'",
                                           "'obs@mpc.example'",     "'me@example.org'"};
    EXPECT_EQ(Headers(), Rows{home});
    EXPECT_EQ(editor->cmbxAstCat->Text(), "GAIA");

    // Two more, one named like a column; the names are found as they are.
    for (const char* name : {"Name", "O'Brien \"dome\""}) {
        // The fields not set here keep what was entered for Home, so both new rows also get the
        // detector CCD, which later checks rely on. The second name contains both kinds of quote,
        // which would break an SQL text put together without escaping.
        editor->cmbxHeaderName->SetText(name);
        editor->flxMPCObservatory->SetText(std::string("at ") + name);
        editor->btnUpdate->PerformClick();
    }
    EXPECT_EQ(s.db->ExecSQLScalar("SELECT group_concat(HeaderID || '=' || Name, ',') FROM headers").AsString(),
              "1=Home,2=Name,3=O'Brien \"dome\"");
    for (const auto& [name, observatory] : std::vector<std::pair<std::string, std::string>>{
             {"Home", "Mt. Lemmon"}, {"Name", "at Name"}, {"O'Brien \"dome\"", "at O'Brien \"dome\""}}) {
        SCOPED_TRACE(name);
        // The header added last is the one shown when the loop begins, so each pick in this order
        // moves to a different header. A pick of the one already shown would leave the fields
        // alone and prove nothing.
        Pick(name);
        EXPECT_EQ(editor->flxMPCObservatory->Text(), observatory);
        EXPECT_EQ(editor->cmbxHeaderName->Text(), name);
    }

    // An edit keeps the row and its identifier.
    Pick("Name");
    editor->flxMPCDetector->SetText("CMOS");
    editor->btnUpdate->PerformClick();
    EXPECT_EQ(s.db->ExecSQLScalar("SELECT HeaderID || TelDetector FROM headers WHERE Name = 'Name'").AsString(),
              "2CMOS");
    // A name typed over the header shown stores under that name's own row.
    Pick("Home");
    // The target row is found by the name in the box, not by the header picked before. Row 2 takes
    // the new detector, while row 1, whose values were on show, keeps CCD.
    editor->cmbxHeaderName->SetText("Name");
    editor->flxMPCDetector->SetText("Photographic");
    editor->btnUpdate->PerformClick();
    EXPECT_EQ(s.db->ExecSQLScalar("SELECT group_concat(HeaderID || '=' || TelDetector, ',') FROM headers").AsString(),
              "1=CCD,2=Photographic,3=CCD");
    // Picking the header already shown keeps the edits in the controls.
    editor->flxMPCDetector->SetText("unsaved");
    Pick("Name");
    EXPECT_EQ(editor->flxMPCDetector->Text(), "unsaved");
    // A name typed with blanks around it is that header's, stored without them.
    editor->cmbxHeaderName->SetText("  Name ");
    // The name is trimmed before the search, so row 2 is changed and no fourth row appears. The
    // brackets in the query would make leftover blanks visible.
    editor->btnUpdate->PerformClick();
    EXPECT_EQ(s.db->ExecSQLScalar("SELECT group_concat(HeaderID || '=[' || Name || ']=' || TelDetector, ',') FROM headers")
                  .AsString(),
              "1=[Home]=CCD,2=[Name]=unsaved,3=[O'Brien \"dome\"]=CCD");
}

TEST_F(AstHeadersEditorTest, AStoredBandIsFoundWhateverItsCase)
{
    // The lookup table has the band as V and the header has it as v. The match ignores case, and
    // the next Update writes the lookup's spelling. The aperture 0.3 and the ratio 8 are inside
    // their ranges, so no question gets in the way.
    s.db->ExecSQL(
        "INSERT INTO headers (HeaderID, Name, ReportType, MagBand, PhotoCat, TelAperture, FRatio) "
        "VALUES (1, 'Old', 2, 'v', 'GAIA', 0.3, 8)");
    Open();
    EXPECT_EQ(editor->cmbxMPCMagBand->Text(), "V    Johnson V");
    editor->btnUpdate->PerformClick();
    EXPECT_EQ(s.db->ExecSQLScalar("SELECT MagBand FROM headers").AsString(), "V");
}

TEST_F(AstHeadersEditorTest, ChoicesOutsideTheListsAreStoredAsNone)
{
    // The type 255 has no entry, so the box has index -1, and Update stores 255 again, which is -1
    // held in one unsigned byte. The unknown band Q becomes an empty text. Gaia is matched
    // regardless of case and rewritten as GAIA.
    s.db->ExecSQL(
        "INSERT INTO headers (HeaderID, Name, ReportType, MagBand, PhotoCat, TelAperture, FRatio) "
        "VALUES (4, 'Old', 255, 'Q', 'Gaia', -1, 0)");
    Open();
    EXPECT_EQ(editor->cmbxMPCType->ItemIndex(), -1);
    EXPECT_EQ(editor->cmbxMPCMagBand->ItemIndex(), -1);
    EXPECT_EQ(editor->cmbxMPCCatalog->Text(), "GAIA");
    // Stored values outside the ranges are shown and kept as they are.
    EXPECT_EQ(editor->flxMPCAperture->Text(), "-1.000");
    EXPECT_EQ(editor->flxMPCFRatio->Text(), "0.00");
    const auto answers = Answer();
    // The ratio 0.00 lies below the lowest value that may be typed, but it came from the table and
    // was not changed, so Update takes it without a question.
    editor->btnUpdate->PerformClick();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(s.db->ExecSQLScalar(
                     "SELECT ReportType || '|' || MagBand || '|' || PhotoCat || '|' || TelAperture || '|' || FRatio "
                     "FROM headers")
                  .AsString(),
              "255||GAIA|-1.0|0.0");
}

TEST_F(AstHeadersEditorTest, DeleteTakesTheLinkedRowsAfterAQuestion)
{
    struct Case {
        const char* what;
        std::int64_t header;
        std::vector<ui::TModalResult> answers;
        std::size_t questions;
        bool deleted;
    };
    // The second question comes only when the header has linked rows, and both answers must agree
    // before anything is deleted. Header 3 has none, so one Yes is enough.
    const Case cases[] = {
        {"No", 2, {ui::mrNo}, 1, false},
        {"Yes, then Cancel", 2, {ui::mrYes, ui::mrCancel}, 2, false},
        {"Yes, then Continue", 2, {ui::mrYes, ui::mrOk}, 2, true},
        {"nothing linked", 3, {ui::mrYes}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Some cases really delete, so every round starts from fresh rows. Observation 1 belongs
        // to header 1, observations 2 and 3 to header 2, and the single submission is for
        // observation 2 of header 2.
        s.db->ExecBatch(
            "DELETE FROM headers; DELETE FROM observations; DELETE FROM submissions;"
            "INSERT INTO headers (HeaderID, Name) VALUES (1, 'Home'), (2, 'Name'), (3, 'Spare');"
            "INSERT INTO observations (HeaderID, ObsID) VALUES (1, 1), (2, 2), (2, 3);"
            "INSERT INTO submissions (HeaderID, ObsID, SubmitID) VALUES (2, 2, 1);");
        Open();
        Pick(c.header == 2 ? "Name" : "Spare");
        asked.clear();
        const auto answers = Answer(c.answers);
        editor->btnDelete->PerformClick();
        // This has to stop the test on a mismatch, because the lines below index into the list.
        ASSERT_EQ(asked.size(), c.questions);
        EXPECT_EQ(asked[0], "Delete the selected header?");
        if (c.questions > 1) {
            EXPECT_EQ(asked[1], "There are observations and/or submissions tied to this header\r\rIf you continue, "
                                "those data will be deleted.");
        }
        // The text is headers|observations|submissions. Deleting header 2 takes observations 2 and
        // 3 and the submission, leaving 1,3|1| with an empty last part; deleting header 3 takes
        // only its own row. The ifnull in the query matters for that empty part: group_concat over
        // no rows is NULL, and joining NULL would turn the whole text into NULL.
        const std::string left = c.deleted ? (c.header == 2 ? "1,3|1|" : "1,2|1,2,3|2") : "1,2,3|1,2,3|2";
        EXPECT_EQ(s.db->ExecSQLScalar("SELECT (SELECT group_concat(HeaderID) FROM headers) || '|' || "
                                      "(SELECT group_concat(ObsID) FROM observations) || '|' || "
                                      "ifnull((SELECT group_concat(ObsID) FROM submissions), '')")
                      .AsString(),
                  left);
        if (c.deleted) {
            // The list no longer offers it; the first header shows.
            EXPECT_EQ(editor->cmbxHeaderName->Items().IndexOf(c.header == 2 ? "Name" : "Spare"), -1);
            EXPECT_EQ(editor->cmbxHeaderName->Text(), "Home");
        }
        editor.reset();
    }
}

TEST_F(AstHeadersEditorTest, LongTextsAreEditedOneNamePerLine)
{
    Open();
    editor->flxMPCObservers->SetText("Smith; Jones;Brown");
    std::vector<std::string> shown;
    // The action is registered before the call that opens the dialog, since that call returns only
    // when the dialog is closed. The click on OK inside is what ends it.
    ui::testing::WhenModalShows([&](QWidget* modal) {
        auto* memo = dynamic_cast<TOvcfrmMemoDlg*>(ui::TControl::FromWidget(modal));
        ASSERT_NE(memo, nullptr);
        for (const std::string& line : memo->Memo->Lines()) shown.push_back(line);
        EXPECT_FALSE(memo->btnSave->Visible());
        memo->btnOK->PerformClick();
    });
    editor->EditLongText(editor->flxMPCObservers);
    // The text is split at the semicolons alone, and the blank before Jones stays. Joining the
    // lines with semicolons therefore gives back exactly the text it began with.
    EXPECT_EQ(shown, (std::vector<std::string>{"Smith", " Jones", "Brown"}));
    EXPECT_EQ(editor->flxMPCObservers->Text(), "Smith; Jones;Brown");

    ui::testing::WhenModalShows([&](QWidget* modal) {
        auto* memo = dynamic_cast<TOvcfrmMemoDlg*>(ui::TControl::FromWidget(modal));
        ASSERT_NE(memo, nullptr);
        memo->Memo->Editor()->setPlainText("Smith\nJones\n\nGreen\n");
        memo->btnOK->PerformClick();
    });
    editor->EditLongText(editor->flxMPCObservers);
    // The empty line between two names is kept as an empty name, hence the two semicolons, while
    // the line break at the end adds nothing.
    EXPECT_EQ(editor->flxMPCObservers->Text(), "Smith;Jones;;Green");
}

// The band entries are the band padded to three characters and two blanks
// before the name: the names stand under each other.
TEST_F(AstHeadersEditorTest, BandNamesStandUnderEachOther)
{
    ui::testing::TestApp();
    // These two join the three bands from SetUp, before the editor loads its list. A wide pair of
    // letters and a narrow single one would start their names at different places in a
    // proportional font.
    s.Open("lookups.sdb")->ExecBatch("INSERT INTO magband_lookup (Flag, Descrip, SortOrder) VALUES "
                                     "('Mw', 'Wide', 4), ('i', 'Sloan i', 5);");
    Open();
    ASSERT_GE(editor->cmbxMPCMagBand->Items().Count(), 5);
    const QFontMetrics metrics(editor->cmbxMPCMagBand->HostedWidget()->font());
    std::set<int> nameStarts;
    for (int i = 0; i < editor->cmbxMPCMagBand->Items().Count(); ++i) {
        const std::string item = editor->cmbxMPCMagBand->Items()[i];
        // The first five characters are the padded band and the two blanks, so their width is
        // where the name begins. The set keeps one entry per distinct width, and a size of 1 means
        // that all the names line up.
        nameStarts.insert(metrics.horizontalAdvance(QString::fromStdString(item.substr(0, 5))));
    }
    EXPECT_EQ(nameStarts.size(), 1u) << ::testing::PrintToString(nameStarts);
}

// The four buttons: Delete by its picture alone, Update and OK with their
// pictures before the caption (OK's at the left, as the default button),
// Cancel with the stock picture its blanks clear. Each picture shows in
// colour, the face through its free part, and greyed once the button is
// disabled.
TEST_F(AstHeadersEditorTest, ButtonsShowTheirPicturesAndCaptions)
{
    Open();
    editor->Show();
    QApplication::processEvents();
    struct Case {
        TRzBitBtn* TfrmAstHeaders::*button;
        std::string caption, hint;
        bool picture;   // a glyph of its own
        bool coloured;  // other than greys
    } cases[] = {
        {&TfrmAstHeaders::btnDelete, "", "Delete selected header", true, false},
        {&TfrmAstHeaders::btnUpdate, "Update", "Append or Update headers table (does not close)", true, true},
        {&TfrmAstHeaders::btnOK, "  OK", "Close and transfer current values", true, true},
        {&TfrmAstHeaders::btnCancel, "     Cancel", "Close without transferring data", false, true},
    };
    // A pixel of the rendered window inside the button, by button place.
    const auto at = [](const QImage& shot, TRzBitBtn* b, int x, int y) {
        return QColor::fromRgb(shot.pixel(b->Left() + x, b->Top() + y));
    };
    for (const Case& c : cases) {
        TRzBitBtn* b = editor.get()->*c.button;
        SCOPED_TRACE(b->Name());
        EXPECT_EQ(b->Caption(), c.caption);
        EXPECT_EQ(b->Hint(), c.hint);
        EXPECT_TRUE(b->ShowHint());
        EXPECT_EQ(b->Glyph().Empty(), !c.picture);
        if (c.picture) {
            EXPECT_EQ(b->NumGlyphs(), 2);
        }
        const ui::TRect g = b->GlyphRect();
        if (c.picture) {
            EXPECT_GE(b->CaptionRect().Left, g.Right);
        }
        EXPECT_LE(g.Right, b->Width());
        EXPECT_LE(g.Bottom, b->Height());
        for (bool enabled : {true, false}) {
            b->SetEnabled(enabled);
            const QImage shot = ui::RenderControl(*editor);
            testing::KeepPicture(shot, "ast_headers_editor_buttons" + std::string(enabled ? "" : "_disabled"));
            // The pixel just left of the picture, at half its height, serves as the face colour
            // against which the picture's pixels are compared.
            const QColor face = at(shot, b, g.Left - 1, g.Top + g.Height() / 2);
            int drawn = 0, colourful = 0;
            for (int y = g.Top; y < g.Bottom; ++y)
                for (int x = g.Left; x < g.Right; ++x) {
                    const QColor p = at(shot, b, x, y);
                    drawn += p != face;
                    // A grey has nearly equal red, green and blue, so the spread between the
                    // largest and the smallest tells colour from grey: 200, 190, 150 has a spread
                    // of 50 and counts, 120, 110, 100 has 20 and does not.
                    colourful += std::max({p.red(), p.green(), p.blue()}) - std::min({p.red(), p.green(), p.blue()}) > 40;
                }
            SCOPED_TRACE(enabled ? "enabled" : "disabled");
            // The two limits together require a picture that is really drawn and still lets the
            // face through. For a picture of 16 by 16 that means more than 51 and fewer than 256
            // differing pixels.
            EXPECT_GT(drawn, g.Width() * g.Height() / 5);
            EXPECT_LT(drawn, g.Width() * g.Height());
            if (c.picture) {
                EXPECT_EQ(colourful > 0, enabled && c.coloured) << colourful;
                // The picture's free corner shows the face.
                EXPECT_EQ(at(shot, b, g.Left, g.Bottom - 1), face);
            }
        }
        // The last pass left the button disabled, and the shot taken after the loop needs it in
        // its normal state.
        b->SetEnabled(true);
    }

    // Delete is just wide enough for its picture, which sits in the middle.
    const ui::TRect g = editor->btnDelete->GlyphRect();
    // An odd remainder cannot be split evenly, so the margins may differ by one pixel: a width of
    // 25 with a picture of 18 leaves 3 and 4.
    EXPECT_LE(std::abs(g.Left - (editor->btnDelete->Width() - g.Right)), 1);

    // OK is the default button, its caption at the left of the space after
    // the picture; Update's in the middle of that space.
    EXPECT_TRUE(editor->btnOK->Default());
    EXPECT_EQ(editor->btnOK->Kind(), TBitBtnKind::bkCustom);
    // OK has no modal result of its own, so a click does not close the form by itself. The close
    // depends on the fields being accepted, as the range test shows.
    EXPECT_EQ(editor->btnOK->ModalResult(), ui::mrNone);
    EXPECT_TRUE(editor->btnCancel->Cancel());
    EXPECT_EQ(editor->btnCancel->Kind(), TBitBtnKind::bkCancel);
    const QImage shot = ui::RenderControl(*editor);
    ui::TCanvas measure;
    for (TRzBitBtn* b : {editor->btnOK, editor->btnUpdate}) {
        SCOPED_TRACE(b->Name());
        measure.Font().Assign(b->Font());
        const ui::TRect r = b->CaptionRect();
        const ui::testing::Ink ink =
            ui::testing::InkColumns(shot, QRect(b->Left() + r.Left, b->Top() + r.Top, r.Width(), r.Height()));
        ASSERT_GT(ink.count, 0);
        // Both are empty columns inside the caption area. Right lies one past the area while
        // ink.last is itself an inked column, hence the extra 1: with Right at 60 and the last ink
        // at 43, 16 columns are free.
        const int before = ink.first - (b->Left() + r.Left), after = b->Left() + r.Right - 1 - ink.last;
        // The caption of OK begins with blanks that move its letters to the right without leaving
        // ink. Their width is the difference between the full and the trimmed caption, and it is
        // allowed for in the check at the left.
        const int blanks = measure.TextWidth(b->Caption()) - measure.TextWidth(rtl::Trim(b->Caption()));
        if (b == editor->btnOK) {
            EXPECT_LE(before, blanks + 2);
            EXPECT_GT(after, before);
        } else {
            EXPECT_LE(std::abs(before - after), 2);
        }
    }
}

TEST_F(AstHeadersEditorTest, TheSelectionRunsTheEditorOnTheFirstHeaderByName)
{
    // The order by name is the reverse of the order by identifier, and the profile names Zulu, so
    // seeing Alpha's observatory can only come from the order by name.
    s.db->ExecBatch("INSERT INTO headers (HeaderID, Name, Observatory) VALUES (1, 'Zulu', 'Z'), (2, 'Alpha', 'A');");
    s.profile->MPCData.HeaderName = "Zulu";
    // The importer reaches the editor through this callback, so the test connects the real form
    // here with the sandbox's data module.
    s.importer->RunHeaderEditor = [this](const TAstHeaderEditorSetup& setup, TMPCData& chosen) {
        return RunAstHeadersEditor(nullptr, *s.dm, setup, chosen);
    };
    struct Case {
        ui::TModalResult close;
        bool chosen;
    };
    for (const Case c : {Case{ui::mrCancel, false}, Case{ui::mrOk, true}}) {
        std::string shown;
        // The starting values are the opposite of what is expected, so the checks below fail if
        // the dialog never appears.
        bool deleteVisible = true;
        ui::testing::WhenModalShows([&](QWidget* modal) {
            auto* form = dynamic_cast<TfrmAstHeaders*>(ui::TControl::FromWidget(modal));
            ASSERT_NE(form, nullptr);
            shown = form->flxMPCObservatory->Text();
            deleteVisible = form->btnDelete->Visible();
            testing::KeepPicture(ui::RenderControl(*form), "ast_headers_editor");
            (c.close == ui::mrOk ? form->btnOK : form->btnCancel)->PerformClick();
        });
        // An empty header before each round makes the name checked below the work of that round:
        // it stays empty after Cancel and becomes Alpha after OK.
        s.importer->AstHeader = TMPCData{};
        EXPECT_EQ(s.importer->SelectAstrometryHeader(s.V10Dir(), s.DatabaseDir(), false), c.chosen);
        EXPECT_EQ(shown, "A");
        EXPECT_FALSE(deleteVisible);
        EXPECT_EQ(s.importer->AstHeader.HeaderName, c.chosen ? "Alpha" : "");
    }
    // The checks before the editor.
    struct Check {
        std::string v10, v12, message;
    };
    // Each case has one wrong directory and one right one, so the single message expected can be
    // put down to that directory. No action for a dialog is registered here, as the selection must
    // return false before it runs the editor.
    const Check checks[] = {
        {s.Root() + "nowhere/", s.DatabaseDir(), "The v10 BASE directory is invalid"},
        {s.V10Dir(), s.LogsDir(),
         "The settings, astrometry, catalogs, and/or lookups databases were not found in " + s.LogsDir()},
    };
    for (const Check& c : checks) {
        s.reporter.messages.clear();
        EXPECT_FALSE(s.importer->SelectAstrometryHeader(c.v10, c.v12, false));
        EXPECT_EQ(s.reporter.messages, std::vector<std::string>{c.message});
    }
}

}  // namespace
}  // namespace vxl
