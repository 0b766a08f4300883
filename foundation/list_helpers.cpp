/*
 * Turns the rows of a query into list items and reports which item matches a wanted text, so that
 * a caller can preselect it. Errors end in a message box, and the rows read before one stay in the
 * list.
 */
#include "foundation/list_helpers.h"

#include <exception>

#include "foundation/message_dialogs.h"
#include "foundation/number_text.h"
#include "foundation/st_strl.h"
#include "platform/rtl/text.h"

namespace vxl {

int FillListFromQuery(db::TQuery& Query, const std::string& FieldName, const std::string& SecondField, int Width,
                      int Gap, const std::string& SelectText, rtl::TStringList& Items, bool ClearSQL)
{
    int result = -1;
    Items.Clear();
    const std::string wanted = rtl::Trim(SelectText);
    const bool twoColumns = !rtl::Trim(SecondField).empty();
    try {
        Query.Open();
        for (Query.First(); !Query.Eof(); Query.Next()) {
            std::string s = rtl::Trim(Query.FieldByName(FieldName).AsString());
            // Compared before the padding below changes s. Items.Count() is the index this row is
            // about to get.
            if (rtl::SameText(s, wanted)) result = Items.Count();
            if (twoColumns) s = PadRight(s, Width) + Spaces(Gap) + Query.FieldByName(SecondField).AsString();
            Items.Add(s);
        }
    } catch (const std::exception& e) {
        ShowMessageDlg(std::string("Error getting list") + '\r' + e.what(), {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK,
                       TMsgDlgType::mtError, 0, 0, 0);
    }
    Query.Close();
    if (ClearSQL) Query.SQL().Clear();
    return result;
}

}  // namespace vxl
