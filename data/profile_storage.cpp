// The observer profile's rows in the settings database: "profiles" holds
// every named profile, "lastprofile" the one used last, each with the
// profile's INI text in "Settings". The texts are loaded and written through
// in-memory INI objects, so nothing is left on disk, and names reach SQL
// only as bound values.
#include <exception>
#include <memory>
#include <string>

#include "data/profile_data.h"
#include "foundation/message_dialogs.h"
#include "foundation/number_text.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/text.h"
#include "platform/rtl/text_file.h"
#include "platform/ui/application.h"
#include "platform/ui/combo_box.h"

namespace vxl {

namespace {

constexpr const char* kProfilesTable = "profiles";
constexpr const char* kProfilesIndex = "Profile";
constexpr const char* kLastProfileTable = "lastprofile";
constexpr const char* kLastProfileIndex = "MRProfile";

void showError(const std::string& text)
{
    ShowMessageDlg(text, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK, TMsgDlgType::mtError, 0, -1, -1);
}

void closeAndEmpty(db::TQuery& Q)
{
    Q.Close();
    Q.SQL().Clear();
}

// Closes and empties a query however the operation ends.
class TQueryReset {
public:
    explicit TQueryReset(db::TQuery& q) : q_(q) { closeAndEmpty(q_); }
    ~TQueryReset() { closeAndEmpty(q_); }
    TQueryReset(const TQueryReset&) = delete;
    TQueryReset& operator=(const TQueryReset&) = delete;

private:
    db::TQuery& q_;
};

// The Settings text of the dataset's current row, as UTF-8 (a text written
// by another program may carry a byte-order mark or Windows-1252 bytes).
std::string settingsText(const db::TDataSet& ds)
{
    return rtl::DecodeText(ds.FieldByName("Settings").AsString());
}

void pointTable(db::TTable& T, const char* table, const char* index)
{
    T.Close();
    T.SetTableName(table);
    T.SetIndexName(index);
}

// Cancels a pending edit, ignoring what a broken connection may raise.
void cancelQuietly(db::TDataSet& ds)
{
    try {
        ds.Cancel();
    } catch (const std::exception&) {
    }
}

}  // namespace

bool TProfileData::LoadFromSettingsField(db::TQuery& Q)
{
    Clear();
    auto ini = rtl::TMemIniFile::FromText(settingsText(Q));
    return LoadFromText(*ini);
}

bool TProfileData::loadLastProfileRow(db::TQuery& Q)
{
    ProfName = rtl::Trim(Q.FieldByName("ProfileName").AsString());
    if (ProfName.empty()) ProfName = "Default";
    LastProfile = ProfName;

    auto ini = rtl::TMemIniFile::FromText(settingsText(Q));
    const bool loaded = LoadFromText(*ini);

    // The stored row of this profile gets the text as loaded (with the name
    // keys a load adds). A failure here is not the caller's concern.
    if (TSettings) {
        try {
            if (!TSettings->Active()) TSettings->Open();
            if (TSettings->FindKey({db::TValue(ProfName)})) {
                TSettings->Edit();
                try {
                    TSettings->FieldByName("ProfileName").SetAsString(ProfName);
                    TSettings->FieldByName("Settings").SetAsBlob(ini->Text());
                    TSettings->Post();
                } catch (const std::exception&) {
                    cancelQuietly(*TSettings);
                }
            }
        } catch (const std::exception&) {
        }
    }
    return loaded;
}

bool TProfileData::GetLastProfile(db::TQuery& Q, bool NoticeFallback)
{
    TQueryReset reset(Q);
    bool result = false;
    bool fromProfiles = false;
    try {
        Q.SQL().Add("Select * from lastprofile");
        Q.Open();
        if (!Q.IsEmpty()) {
            Q.First();
            result = loadLastProfileRow(Q);
            return result;
        }
        fromProfiles = true;
        closeAndEmpty(Q);
        Q.SQL().Add("select * from profiles");
        Q.Open();
        if (Q.IsEmpty()) {
            showError("No records in lastprofile or profiles tables");
            return false;
        }
        Q.First();
        result = loadLastProfileRow(Q);
        if (NoticeFallback) showError("No records in lastprofile\rFirst record in profiles used");
    } catch (const std::exception& e) {
        showError(std::string(fromProfiles ? "Exception reading profiles in lieu of lastprofiles\r"
                                           : "Exception reading lastprofile\r") +
                  e.what());
    }
    return result;
}

void TProfileData::GetProfileNames(db::TQuery& Q, rtl::TStringList& Names)
{
    Names.Clear();
    TQueryReset reset(Q);
    try {
        Q.SQL().Add("Select ProfileName from profiles");
        Q.SQL().Add("Order by ProfileName");
        Q.Open();
        for (Q.First(); !Q.Eof(); Q.Next()) Names.Add(Q.FieldByName("ProfileName").AsString());
    } catch (const std::exception&) {
        // The names gathered so far are the list.
    }
}

bool TProfileData::ReadSettings(db::TQuery& Q, db::TTable& T)
{
    TQueryReset reset(Q);
    bool result = false;
    try {
        // The name is a bound value: a quote in it, or a name that is also
        // a column's, cannot change the statement.
        if (!rtl::Trim(ProfName).empty()) {
            Q.SQL().Add("Select ProfileName, Settings from profiles");
            Q.SQL().Add("Where ProfileName = :ProfileName");
            Q.ParamByName("ProfileName").SetAsString(ProfName);
        } else {
            Q.SQL().Add("Select ProfileName, Settings from lastprofile");
        }
        Q.Open();
        if (Q.IsEmpty()) {
            closeAndEmpty(Q);
            showError("No data found for " + ProfName);
            return false;
        }
        Q.First();
        if (rtl::Trim(ProfName).empty()) ProfName = Q.FieldByName("ProfileName").AsString();
        result = true;
        LoadFromSettingsField(Q);
    } catch (const std::exception&) {
        closeAndEmpty(Q);
        showError("Exception reading settings for " + ProfName);
        return false;
    }

    // Recorded as the profile used last.
    bool editing = false;
    try {
        pointTable(T, kLastProfileTable, kLastProfileIndex);
        T.Open();
        T.First();
        if (T.IsEmpty()) T.Append();
        else T.Edit();
        editing = true;
        T.FieldByName("ProfileName").SetAsString(LastProfile);
        T.FieldByName("Settings").SetValue(Q.FieldByName("Settings").Value());
        T.Post();
    } catch (const std::exception&) {
        if (editing) {
            cancelQuietly(T);
            showError("Could not update lastprofiles table");
        } else {
            showError("Could not open generic table to update lastprofile table");
        }
    }
    try {
        pointTable(T, kProfilesTable, kProfilesIndex);
    } catch (const std::exception&) {
    }
    return result;
}

bool TProfileData::WriteSettings(db::TTable& T, bool SaveToDB)
{
    rtl::TMemIniFile ini;
    if (!WriteToText(ini)) return false;
    auto lines = NewStringList();
    lines->SetText(ini.Text());
    SpaceIniSectionLines(*lines);
    const std::string text = lines->Text();
    if (!SaveToDB) return true;

    // Both rows go in one transaction: a failure on the second leaves the
    // first as it was.
    db::TConnection* cn = T.Connection();
    bool ownTransaction = false;
    const char* failure = "Exception writing to profiles table";
    try {
        pointTable(T, kProfilesTable, kProfilesIndex);
        T.Open();
        if (cn && !cn->InTransaction() && !Debugging) {
            cn->StartTransaction();
            ownTransaction = true;
        }
        if (T.FindKey({db::TValue(ProfName)})) {
            T.Edit();
        } else {
            T.Append();
            T.FieldByName("ProfileName").SetAsString(ProfName);
        }
        T.FieldByName("Settings").SetAsBlob(text);
        if (Debugging) T.Cancel();
        else T.Post();

        failure = "Exception writing to lastprofile table";
        pointTable(T, kLastProfileTable, kLastProfileIndex);
        T.Open();
        T.First();
        if (T.IsEmpty()) T.Append();
        else T.Edit();
        T.FieldByName("ProfileName").SetAsString(ProfName);
        T.FieldByName("Settings").SetAsBlob(text);
        if (Debugging) T.Cancel();
        else T.Post();
        if (ownTransaction) cn->Commit();
    } catch (const std::exception&) {
        cancelQuietly(T);
        T.Close();
        if (ownTransaction) {
            try {
                cn->Rollback();
            } catch (const std::exception&) {
            }
        }
        showError(failure);
        return false;
    }
    return true;
}

void TProfileData::UpdateProfileSelection(db::TQuery& Q, ui::TComboBox& CBX, ui::TNotifyEvent SelFunc)
{
    rtl::TStringList names;
    GetProfileNames(Q, names);
    CBX.OnSelect = nullptr;
    CBX.Items().Assign(names);
    CBX.SetItemIndex(names.IndexOf(ProfName));
    CBX.Repaint();
    ui::Application().ProcessMessages();
    CBX.OnSelect = std::move(SelFunc);
}

}  // namespace vxl
