// The observer profile in the settings database: loading the last profile
// (or the first stored one), listing names, reading a named profile and
// recording it as the last, storing a profile, and the profile chooser.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "data/profile_data.h"
#include "foundation/message_dialogs.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/string_list.h"
#include "platform/ui/combo_box.h"
#include "tests/data/db_test_support.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

using testing::TempDatabases;

// One profile row as plain strings. The tests use it both to seed a table and to hold what is read
// back from it, so expected and stored text compare byte for byte.
struct Row {
    std::string name;
    std::string settings;
};

// Every test gets its own fixture object and so its own database build. Q and T share the one
// connection cn, and T starts out on the profiles table with its Profile index.
class ProfileStorage : public ::testing::Test {
protected:
    void SetUp() override
    {
        dbs.Build("settings.sdb");
        cn.SetDatabase(dbs.Path("settings.sdb"));
        cn.Open();
        Q.SetConnection(&cn);
        T.SetConnection(&cn);
        T.SetTableName("profiles");
        T.SetIndexName("Profile");
    }
    // The query and the table run on cn, so they are closed before it.
    void TearDown() override
    {
        Q.Close();
        T.Close();
        cn.Close();
    }

    // The table name is joined into the statement because an SQL placeholder can stand only for a
    // value, so pass fixed names here. The name and settings are bound, which lets quotes and raw
    // bytes reach the row unchanged.
    void Insert(const char* table, const std::string& name, const std::string& settings)
    {
        cn.ExecSQL(std::string("insert into ") + table + " (ProfileName, Settings) values (?, ?)",
                   {db::TValue(name), db::TValue::Blob(settings)});
    }
    // Uses a query of its own, so looking at a table leaves Q as the tested call left it. Ordering
    // by rowid gives the rows in the order they were inserted, which is what lets the tests index
    // them as rows[0] and rows[1].
    std::vector<Row> Rows(const char* table)
    {
        db::TQuery q(&cn);
        q.SQL().Add(std::string("select ProfileName, Settings from ") + table + " order by rowid");
        q.Open();
        std::vector<Row> rows;
        for (q.First(); !q.Eof(); q.Next())
            rows.push_back({q.FieldByName("ProfileName").AsString(), q.FieldByName("Settings").AsString()});
        return rows;
    }
    // A call must hand Q back closed and with no SQL lines. Lines are added to the text one by
    // one, so a leftover line would become part of the next caller's statement.
    void ExpectQueryReset()
    {
        EXPECT_FALSE(Q.Active());
        EXPECT_EQ(Q.SQL().Count(), 0);
    }

    // Members are destroyed in reverse order, so Q and T go before cn, and cn goes before the
    // databases it has open.
    TempDatabases dbs;
    db::TConnection cn;
    db::TQuery Q;
    db::TTable T;
    std::vector<std::string> messages;
    // The handler appends to messages through this, so messages has to be declared above it to
    // exist first and be destroyed later.
    TScopedMessageDlgHandler dialogs{[this](const TMessageRequest& r) {
        messages.push_back(r.Msg);
        return TMessageReply(mrOk);
    }};
};

TEST_F(ProfileStorage, GetLastProfileTakesTheLastRowElseTheFirstStoredOne)
{
    struct Case {
        const char* what;
        std::vector<Row> last;
        std::vector<Row> profiles;
        bool result;
        std::string name;
        // Compared only when result is true, so the 0 in the failing case is never checked.
        double focalLength;
        std::vector<std::string> messages;
    };
    // In the third case Second is inserted before First and is the one expected, so storage order
    // decides and not the alphabet. In the last case the byte E9 must arrive as the UTF-8 pair C3
    // A9, and 3050 is the focal length a profile has when its text gives none.
    const std::vector<Case> cases{
        {"both tables empty: the profile stays as it was", {}, {}, false, "Kept", 0, {"No records in lastprofile or profiles tables"}},
        {"the last profile",
         {{"Mine", "[PROFILE]\nProfileName=Mine\n[OBSERVER]\nFocalLength=2000\n"}},
         {{"Other", "[PROFILE]\nProfileName=Other\n"}},
         true, "Mine", 2000, {}},
        {"no last profile: the first stored row, with a notice",
         {},
         {{"Second", "[PROFILE]\nProfileName=Second\n[OBSERVER]\nFocalLength=1200\n"},
          {"First", "[PROFILE]\nProfileName=First\n"}},
         true, "Second", 1200, {"No records in lastprofile\rFirst record in profiles used"}},
        {"a text naming no profile gives \"Default\"",
         {{"", "[OBSERVER]\nFocalLength=900\n"}},
         {},
         true, "Default", 900, {}},
        {"a text with a byte-order mark and Windows-1252 bytes",
         {{"Caf\xc3\xa9", "\xef\xbb\xbf[PROFILE]\nProfileName=Caf\xe9\n"}},
         {},
         true, "Caf\xc3\xa9", 3050, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once per test, not once per case, so rows of the previous case have to be
        // removed here.
        cn.ExecBatch("delete from lastprofile; delete from profiles;");
        for (const Row& r : c.last) Insert("lastprofile", r.name, r.settings);
        for (const Row& r : c.profiles) Insert("profiles", r.name, r.settings);
        messages.clear();
        TProfileData p;
        // A name that no row holds, so the empty case can show that a failed load leaves it alone.
        p.ProfName = "Kept";
        EXPECT_EQ(p.GetLastProfile(Q), c.result);
        EXPECT_EQ(p.ProfName, c.name);
        if (c.result) {
            EXPECT_EQ(p.LastProfile, c.name);
            EXPECT_EQ(p.Observer.FocalLen, c.focalLength);
        }
        EXPECT_EQ(messages, c.messages);
        ExpectQueryReset();
        // Nothing is written without a settings table.
        EXPECT_EQ(Rows("profiles").size(), c.profiles.size());
    }
}

TEST_F(ProfileStorage, GetLastProfileStoresTheLoadedTextBackThroughTheSettingsTable)
{
    Insert("lastprofile", "Default", "[OBSERVER]\nFocalLength=800\n");
    Insert("profiles", "Other", "[PROFILE]\nProfileName=Other\n");
    // The last profile's text names no profile and so loads as Default. This row has the same name
    // and must be overwritten in place: two rows remain and Other keeps its text.
    Insert("profiles", "Default", "old text");
    TProfileData p;
    // Setting TSettings is what turns on the write back to profiles; the cases above leave it
    // unset and their row counts stay the same.
    p.TSettings = &T;
    ASSERT_TRUE(p.GetLastProfile(Q));
    const std::vector<Row> rows = Rows("profiles");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].settings, "[PROFILE]\nProfileName=Other\n");
    EXPECT_EQ(rows[1].name, "Default");
    // The text as loaded, with the name keys the load added.
    EXPECT_EQ(rows[1].settings,
              "[OBSERVER]\nFocalLength=800\n[PROFILE]\nProfileName=Default\nLastProfile=Default\n");
    EXPECT_TRUE(messages.empty());
}

TEST_F(ProfileStorage, GetLastProfileReportsATableItCannotRead)
{
    cn.ExecSQL("drop table lastprofile");
    TProfileData p;
    EXPECT_FALSE(p.GetLastProfile(Q));
    ASSERT_EQ(messages.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. What follows the \r is left open.
    EXPECT_EQ(messages[0].rfind("Exception reading lastprofile\r", 0), 0u) << messages[0];
    ExpectQueryReset();
}

TEST_F(ProfileStorage, ProfileNamesAreSortedAndAMissingTableGivesNone)
{
    for (const char* name : {"Zeta", "alpha", "Mid"}) Insert("profiles", name, "");
    TProfileData p;
    rtl::TStringList names;
    names.Add("stale");
    p.GetProfileNames(Q, names);
    // The order is by byte value, capitals before small letters: Z is 0x5A and a is 0x61, so Zeta
    // precedes alpha. The stale entry is gone because the call replaces the list's contents.
    EXPECT_EQ(names.Text(), "Mid\nZeta\nalpha\n");
    ExpectQueryReset();

    cn.ExecSQL("drop table profiles");
    // The list still holds three names from the first call, so a count of 0 shows that it is
    // emptied even when the query fails. Unlike GetLastProfile, this failure raises no message.
    p.GetProfileNames(Q, names);
    EXPECT_EQ(names.Count(), 0);
    EXPECT_TRUE(messages.empty());
    ExpectQueryReset();
}

TEST_F(ProfileStorage, ReadSettingsLoadsANamedProfileAndRecordsItAsTheLast)
{
    struct Case {
        const char* what;
        std::string name;
    };
    // Names that would have broken or widened an SQL text built by hand.
    for (const Case& c : std::vector<Case>{{"plain", "Backyard"},
                                           {"quotes", "O'Brien \"North\" obs"},
                                           {"a column's name", "ProfileName"},
                                           {"SQL inside", "x\" or 1=1; --"}}) {
        SCOPED_TRACE(c.what);
        cn.ExecBatch("delete from lastprofile; delete from profiles;");
        // Stored first, so a condition that matched too much would find this row before the wanted
        // one. With the name ProfileName, for example, comparing the column with itself would be
        // true for every row.
        Insert("profiles", "Decoy", "[PROFILE]\nProfileName=Decoy\n");
        const std::string text = "[PROFILE]\nProfileName=" + c.name + "\n[OBSERVER]\nElevation=321\n";
        Insert("profiles", c.name, text);
        Insert("lastprofile", "Earlier", "earlier text");
        messages.clear();

        TProfileData p;
        p.ProfName = c.name;
        ASSERT_TRUE(p.ReadSettings(Q, T));
        EXPECT_EQ(p.ProfName, c.name);
        EXPECT_EQ(p.Observer.Elevation, 321);
        const std::vector<Row> last = Rows("lastprofile");
        ASSERT_EQ(last.size(), 1u);
        EXPECT_EQ(last[0].name, c.name);
        // The text is recorded exactly as stored, without the LastProfile key that a load through
        // TSettings adds.
        EXPECT_EQ(last[0].settings, text);
        EXPECT_TRUE(messages.empty());
        ExpectQueryReset();
        EXPECT_FALSE(T.Active());
        EXPECT_EQ(T.TableName(), "profiles");
        EXPECT_EQ(T.IndexName(), "Profile");
    }
}

TEST_F(ProfileStorage, ReadSettingsWithoutANameReadsTheLastProfile)
{
    const std::string text = "[PROFILE]\nProfileName=Roof\n[OBSERVER]\nElevation=12\n";
    Insert("lastprofile", "Roof", text);
    TProfileData p;
    // The loaded text says nothing about photometry, so the V expected below shows that a load
    // resets absent values to their defaults instead of keeping old ones.
    p.Photometry.DefFilter = "stale";
    ASSERT_TRUE(p.ReadSettings(Q, T));
    EXPECT_EQ(p.ProfName, "Roof");
    EXPECT_EQ(p.Observer.Elevation, 12);
    EXPECT_EQ(p.Photometry.DefFilter, "V");
    const std::vector<Row> last = Rows("lastprofile");
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].name, "Roof");
    EXPECT_EQ(last[0].settings, text);
}

TEST_F(ProfileStorage, ReadSettingsFailures)
{
    struct Case {
        const char* what;
        // Statement that damages the schema for this case, or null to leave it whole.
        const char* drop;
        std::string name;
        bool result;
        std::string message;
    };
    // The last case expects true together with a message: failing to record the last profile does
    // not undo a successful load.
    const std::vector<Case> cases{
        {"no such profile", nullptr, "Nobody", false, "No data found for Nobody"},
        {"no profiles table", "drop table profiles", "Nobody", false, "Exception reading settings for Nobody"},
        {"no lastprofile table: loaded all the same", "drop table lastprofile", "Here", true,
         "Could not open generic table to update lastprofile table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Deleting rows cannot bring back a dropped table, so each case rebuilds the file. The
        // connection is closed first because the file under it is about to be removed.
        cn.Close();
        std::filesystem::remove(dbs.Path("settings.sdb"));
        dbs.Build("settings.sdb");
        cn.Open();
        Insert("profiles", "Here", "[PROFILE]\nProfileName=Here\n");
        if (c.drop) cn.ExecSQL(c.drop);
        messages.clear();
        TProfileData p;
        p.ProfName = c.name;
        EXPECT_EQ(p.ReadSettings(Q, T), c.result);
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
        ExpectQueryReset();
        EXPECT_FALSE(T.Active());
    }
}

TEST_F(ProfileStorage, WriteSettingsStoresTheSpacedTextInBothTables)
{
    TProfileData p;
    auto seed = rtl::TMemIniFile::FromText("[PROFILE]\nProfileName=Dome\n");
    p.LoadFromText(*seed);
    ASSERT_TRUE(p.WriteSettings(T, true));
    // WriteSettings leaves T open on lastprofile, so the second call below starts from that state
    // and must still update both tables.
    EXPECT_TRUE(T.Active());
    EXPECT_EQ(T.TableName(), "lastprofile");

    p.Observer.Elevation = 777;
    ASSERT_TRUE(p.WriteSettings(T, true));
    const std::vector<Row> profiles = Rows("profiles");
    const std::vector<Row> last = Rows("lastprofile");
    ASSERT_EQ(profiles.size(), 1u);  // edited in place the second time
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(profiles[0].name, "Dome");
    EXPECT_EQ(last[0].name, "Dome");
    EXPECT_EQ(profiles[0].settings, last[0].settings);
    const std::string& text = profiles[0].settings;
    // A blank line separates the sections, and LastProfile repeats the profile's own name.
    EXPECT_EQ(text.rfind("[PROFILE]\nProfileName=Dome\nLastProfile=Dome\n\n[OBSERVER]\n", 0), 0u) << text;
    EXPECT_NE(text.find("Elevation=777\n"), std::string::npos);
    EXPECT_NE(text.find("\n\n[EXPORTDIRS]\n"), std::string::npos);

    // The stored text loads back into the same profile.
    TProfileData back;
    back.ProfName = "Dome";
    T.Close();
    ASSERT_TRUE(back.ReadSettings(Q, T));
    EXPECT_EQ(back.Observer.Elevation, 777);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ProfileStorage, WriteSettingsThatWritesNothing)
{
    Insert("profiles", "Dome", "stored");
    Insert("lastprofile", "Dome", "stored");
    TProfileData p;
    p.ProfName = "Dome";
    p.Observer.Elevation = 5;
    // Writing nothing still counts as success. The second argument false is enough to skip the
    // write, and so is Debugging, even when true is passed.
    EXPECT_TRUE(p.WriteSettings(T, false));
    p.Debugging = true;
    EXPECT_TRUE(p.WriteSettings(T, true));
    // Debugging is still on, so a name without a row must not be inserted either; the row counts
    // below would show it.
    p.ProfName = "New";
    EXPECT_TRUE(p.WriteSettings(T, true));
    for (const char* table : {"profiles", "lastprofile"}) {
        const std::vector<Row> rows = Rows(table);
        ASSERT_EQ(rows.size(), 1u) << table;
        EXPECT_EQ(rows[0].settings, "stored") << table;
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(ProfileStorage, WriteSettingsStoresBothRowsOrNeither)
{
    Insert("profiles", "Dome", "stored");
    // With lastprofile gone only half of the write can succeed, and the profiles row must then
    // keep its old text.
    cn.ExecSQL("drop table lastprofile");
    TProfileData p;
    p.ProfName = "Dome";
    EXPECT_FALSE(p.WriteSettings(T, true));
    EXPECT_EQ(messages, std::vector<std::string>{"Exception writing to lastprofile table"});
    // A transaction left open would take in whatever runs next on this connection.
    EXPECT_FALSE(cn.InTransaction());
    const std::vector<Row> rows = Rows("profiles");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].settings, "stored");
}

TEST_F(ProfileStorage, TheChooserListsTheNamesAndSelectsTheProfileSilently)
{
    ui::testing::TestApp();
    // Inserted as South, North but listed sorted, so South ends up at index 1.
    for (const char* name : {"South", "North"}) Insert("profiles", name, "");
    auto combo = ui::MakeOwned<ui::TComboBox>(nullptr);
    combo->Items().Add("stale");
    int earlier = 0, later = 0;
    // This handler is in place before the call. It must neither fire during the selection nor
    // survive it, since the handler passed in takes its place.
    combo->OnSelect = [&](ui::TComponent*) { ++earlier; };

    TProfileData p;
    p.ProfName = "South";
    p.UpdateProfileSelection(Q, *combo, [&](ui::TComponent*) { ++later; });
    ASSERT_EQ(combo->Items().Count(), 2);
    EXPECT_EQ(combo->Items()[0], "North");
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(earlier + later, 0);
    ASSERT_TRUE(combo->OnSelect);
    combo->OnSelect(combo.get());
    EXPECT_EQ(later, 1);
    EXPECT_EQ(earlier, 0);

    // A name missing from the list clears the selection to -1 instead of leaving the earlier index
    // 1.
    p.ProfName = "Elsewhere";
    p.UpdateProfileSelection(Q, *combo, nullptr);
    EXPECT_EQ(combo->ItemIndex(), -1);
}

}  // namespace
}  // namespace vxl
