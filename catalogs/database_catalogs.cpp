/*
 * Reads chart objects from database tables: bright stars, deep-sky objects and two tables of stars
 * with photometry. GetData drives the work: it has CatalogQueryLines write the SQL for the chart
 * window, runs it on the caller's query and passes the rows to the virtual RowToObject, which a
 * catalog class overrides to fill a TChartObj or refuse the row. Accepted objects go to HandOn,
 * which can end the reading early. The two photometric catalogs share PhotometricRow and differ in
 * the table and in how a star comes to be marked as a standard.
 */
#include "catalogs/database_catalogs.h"

#include <cmath>
#include <exception>

#include "foundation/message_dialogs.h"
#include "platform/db/query.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/text.h"

namespace vxl {

namespace {

std::string Num(double v) { return rtl::FloatToStr(v); }

double Field(const db::TQuery& Q, const char* name) { return Q.FieldByName(name).AsFloat(); }
std::string Text(const db::TQuery& Q, const char* name) { return rtl::Trim(Q.FieldByName(name).AsString()); }

// The row's RA and DC; false when either is NULL, blank or not finite (a
// missing position would otherwise read as 0).
bool Position(const db::TQuery& Q, double& ra, double& dc) {
    if (Text(Q, "RA").empty() || Text(Q, "DC").empty()) return false;
    ra = Field(Q, "RA");
    dc = Field(Q, "DC");
    return std::isfinite(ra) && std::isfinite(dc);
}

}  // namespace

// Returns the SQL as separate lines, or nothing when the declination limits are not finite. The RA
// limits are widened by half of DegreesPerSide on either side, the declination limits are used as
// given.
std::vector<std::string> CatalogQueryLines(const std::string& Table, double DegreesPerSide, double DCCenter,
                                           double RAMin, double RAMax, double DCMin, double DCMax) {
    if (!std::isfinite(DCMin) || !std::isfinite(DCMax)) return {};
    const std::string first = "Select * from " + Table + " ";
    const double half = DegreesPerSide / 2;
    const std::string decLo = Num(DCMin), decHi = Num(DCMax);

    // Where the chart reaches a pole all RA values can occur, so RA is left out: with DCCenter =
    // 88 and 5 degrees a side, 88 is not below 87.5. Limits that are not finite drop it as well.
    bool restrictRA = std::fabs(DCCenter) < 90 - half && std::isfinite(RAMin) && std::isfinite(RAMax);
    if (restrictRA) {
        // RAMin above RAMax means a window through 0: 350 to 10 gives 10 + 360 - 350 = 20 degrees.
        const double span = RAMax >= RAMin ? RAMax - RAMin : RAMax + 360 - RAMin;
        if (span + 2 * half >= 360) restrictRA = false;  // the widened window is the whole circle
    }
    if (!restrictRA)
        return {first, "where ((DC >= " + decLo + ") and ", "       (DC <= " + decHi + "))", "Order by RA"};

    double lo = RAMin - half, hi = RAMax + half;
    // Widening can push a limit past 0 or 360. RAMin = 1 and RAMax = 5 with half = 2 give -1 and
    // 7, so lo becomes 359 and hi stays 7.
    if (lo < 0) lo += 360;
    if (hi >= 360) hi -= 360;
    if (hi > lo)
        return {first,
                "where ((RA >= " + Num(lo) + ") and ",
                "(RA <= " + Num(hi) + ")) ",
                "and ((DC >= " + decLo + ") and ",
                "     (DC <= " + decHi + "))",
                "Order by RA"};
    // Here hi is not above lo, so the window runs through 0 and no single range can hold it.
    // Limits of 359 and 7 ask for 359 to 360 or 0 to 7.
    return {first,
            "where (((RA >= " + Num(lo) + ") and (RA <= 360.0)) or",
            "((RA >= 0.0) and (RA <= " + Num(hi) + ")))",
            "and ((DC >= " + decLo + ") and ",
            "     (DC <= " + decHi + "))",
            "Order by RA"};
}

// ------------------------------------------------------------------ base

TDatabaseCatalog::TDatabaseCatalog(std::string Table, std::string ErrorName)
    : FTable(std::move(Table)), FErrorName(std::move(ErrorName)) {}

// Passes the tag on to TChartCatalog. TCatalogLONEOS, and through it TCatalogUserStars, is built
// this way.
TDatabaseCatalog::TDatabaseCatalog(std::string Table, std::string ErrorName, TWithoutDefaults w)
    : TChartCatalog(w), FTable(std::move(Table)), FErrorName(std::move(ErrorName)) {}

// A failure is reported to the user and not thrown to the caller, and objects handed on before it
// are not taken back. The query belongs to the caller: it is emptied before and after use but not
// deleted.
void TDatabaseCatalog::GetData(TChartList& AList, double RACenter, double DCCenter, double RAMin, double RAMax,
                               double DCMin, double DCMax, std::int32_t MaxVal, std::int32_t XCenter,
                               std::int32_t YCenter, double Scale, double Up, db::TQuery* Q) {
    auto progress = [this](double perCent) {
        if (OnCatalogProgress()) OnCatalogProgress()(this, std::int32_t(rtl::Round(perCent)));
    };
    const TChartWindowArgs w{RACenter, DCCenter, RAMin, RAMax, DCMin, DCMax, MaxVal, XCenter, YCenter, Scale, Up};
    bool failed = false;
    try {
        // Thrown inside the try block so that a missing query ends in the same message as a failed
        // one.
        if (!Q) throw std::runtime_error("no query");
        Q->Close();
        Q->SQL().Clear();
        const std::vector<std::string> lines =
            CatalogQueryLines(FTable, DegreesPerSide(), DCCenter, RAMin, RAMax, DCMin, DCMax);
        if (!lines.empty()) {
            for (const std::string& line : lines) Q->SQL().Add(line);
            Q->Open();
            const int count = Q->RecordCount();
            Q->First();
            // With no rows Eof holds at once, so the division by count is not reached.
            for (int k = 1; !Q->Eof(); ++k) {
                progress(double(k) / double(count) * 100);
                TChartObj co;
                // A row that RowToObject refuses is skipped, while a false from HandOn ends the
                // loop with the remaining rows unread.
                if (RowToObject(*Q, co) && !HandOn(AList, w, co)) break;
                Q->Next();
            }
        }
    } catch (const std::exception&) {
        failed = true;
    }
    // The message is shown outside the catch block, and the query is closed after it whether or
    // not the reading failed.
    if (failed)
        ShowMessageDlg("Error running query on " + FErrorName, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK,
                       TMsgDlgType::mtError, 0, 0, 0);
    if (Q) {
        Q->Close();
        Q->SQL().Clear();
    }
    progress(0);
}

// ------------------------------------------------------------ bright stars

TCatalogBrightStars::TCatalogBrightStars() : TDatabaseCatalog("mag7", "mag7 (BrightStars)") {}

// A row without a usable position returns false before CO is touched. Otherwise CO is reset first,
// so no field keeps an old value. The magnitude is held to one decimal: 7.46 becomes 7.5.
bool TCatalogBrightStars::RowToObject(const db::TQuery& Q, TChartObj& CO) const {
    double ra = 0, dc = 0;
    if (!Position(Q, ra, dc)) return false;
    CO = TChartObj{};
    CO.Catalog = TCatalogs::tcMag7;
    CO.Priority = 1;
    CO.MagBand = TMagBand::mbV;
    CO.Name1 = "PPM: " + std::to_string(Q.FieldByName("PPM").AsInteger());
    CO.Name2 = Text(Q, "Name");
    CO.Con = Text(Q, "Con");
    CO.RA = rtl::RoundTo(ra, -6);
    CO.DC = rtl::RoundTo(dc, -6);
    CO.Mag = rtl::RoundTo(Field(Q, "Mag"), -1);
    return true;
}

// ---------------------------------------------------------------- deep sky

TCatalogDeepSky::TCatalogDeepSky() : TDatabaseCatalog("deepsky", "deepsky") {}

bool TCatalogDeepSky::RowToObject(const db::TQuery& Q, TChartObj& CO) const {
    double ra = 0, dc = 0;
    if (!Position(Q, ra, dc)) return false;
    CO = TChartObj{};
    CO.Catalog = TCatalogs::tcDeepSky;
    CO.Priority = 1;
    CO.MagBand = TMagBand::mbV;
    CO.Name1 = Text(Q, "Name");
    CO.Name2 = Text(Q, "NGC");
    CO.Messier = Text(Q, "Messier");
    // The slash is written even when one or both parts are blank.
    CO.DSOType = Text(Q, "Type") + "/" + Text(Q, "Subtype");
    CO.Con = Text(Q, "Con");
    CO.RA = rtl::RoundTo(ra, -6);
    CO.DC = rtl::RoundTo(dc, -6);
    CO.Mag = rtl::RoundTo(Field(Q, "Mag"), -1);
    CO.MajAxis = rtl::RoundTo(Field(Q, "MajAxis"), -2);
    CO.MinAxis = rtl::RoundTo(Field(Q, "MinAxis"), -2);
    CO.PosAng = static_cast<std::int16_t>(Q.FieldByName("PosAng").AsInteger());
    return true;
}

// ------------------------------------------------------ LONEOS, user stars

TCatalogLONEOS::TCatalogLONEOS() : TCatalogLONEOS("loneos", "loneos") {}

// Lets a derived catalog with the same columns, such as TCatalogUserStars, name its own table.
TCatalogLONEOS::TCatalogLONEOS(std::string Table, std::string ErrorName)
    : TDatabaseCatalog(std::move(Table), std::move(ErrorName), TWithoutDefaults{}) {}

// The fixed false means that the LandoltStd column alone can make a star of this table a standard.
bool TCatalogLONEOS::RowToObject(const db::TQuery& Q, TChartObj& CO) const {
    return PhotometricRow(Q, false, TCatalogs::tcLoneos, TCatalogs::tcStdLONEOS, TCOExtendedType::coetLONEOS, CO);
}

// Fills CO from a row with eight magnitudes. It returns false, leaving CO as it was, when the
// default band is not one of those listed or the position is missing.
bool TCatalogLONEOS::PhotometricRow(const db::TQuery& Q, bool SloanStd, TCatalogs Plain, TCatalogs Standard,
                                    TCOExtendedType Ext, TChartObj& CO) const {
    TCatalogMagsF m;
    m.B = rtl::RoundTo(Field(Q, "MagB"), -3);
    m.V = rtl::RoundTo(Field(Q, "MagV"), -3);
    m.R = rtl::RoundTo(Field(Q, "MagR"), -3);
    m.I = rtl::RoundTo(Field(Q, "MagI"), -3);
    m.SG = rtl::RoundTo(Field(Q, "MagSG"), -3);
    m.SR = rtl::RoundTo(Field(Q, "MagSR"), -3);
    m.SI = rtl::RoundTo(Field(Q, "MagSI"), -3);
    m.SZ = rtl::RoundTo(Field(Q, "MagSZ"), -3);

    double mag;
    // The object's single magnitude follows the catalog's default band; mbPG, mbPR, mbPI and mbPZ
    // share the columns of mbSG, mbSR, mbSI and mbSZ.
    switch (DefMagBand()) {
        case TMagBand::mbB: mag = m.B; break;
        case TMagBand::mbV: mag = m.V; break;
        case TMagBand::mbR: mag = m.R; break;
        case TMagBand::mbI: mag = m.I; break;
        case TMagBand::mbSG:
        case TMagBand::mbPG: mag = m.SG; break;
        case TMagBand::mbSR:
        case TMagBand::mbPR: mag = m.SR; break;
        case TMagBand::mbSI:
        case TMagBand::mbPI: mag = m.SI; break;
        case TMagBand::mbSZ:
        case TMagBand::mbPZ: mag = m.SZ; break;
        default: return false;
    }
    double ra = 0, dc = 0;
    if (!Position(Q, ra, dc)) return false;

    // The colours come from magnitudes already rounded; the second rounding clears the small
    // binary error of the subtraction.
    m.BV = rtl::RoundTo(m.B - m.V, -3);
    m.VR = rtl::RoundTo(m.V - m.R, -3);
    m.VI = rtl::RoundTo(m.V - m.I, -3);
    m.SGR = rtl::RoundTo(m.SG - m.SR, -3);
    m.SRI = rtl::RoundTo(m.SR - m.SI, -3);
    // A value of 30 or more in either band gives 99.9 in place of a difference: 14.2 and 14.05
    // give 0.15, 14.2 and 99.99 give 99.9.
    m.SIZ = m.SI < 30 && m.SZ < 30 ? rtl::RoundTo(m.SI - m.SZ, -3) : 99.9;

    const bool landolt = Q.FieldByName("LandoltStd").AsBoolean();
    CO = TChartObj{};
    // Either flag is enough to file the star under the Standard catalog.
    CO.Catalog = landolt || SloanStd ? Standard : Plain;
    CO.Priority = 1;
    CO.MagBand = DefMagBand();
    CO.Mag = mag;
    CO.Name1 = Text(Q, "Name");
    CO.Name2 = Text(Q, "GSC");
    CO.RA = rtl::RoundTo(ra, -6);
    CO.DC = rtl::RoundTo(dc, -6);
    CO.LandoltStd = landolt;
    CO.SloanStd = SloanStd;
    CO.ExtMag.Cat = Ext;
    CO.ExtMag.Mags = m;
    return true;
}

TCatalogUserStars::TCatalogUserStars() : TCatalogLONEOS("userstars", "userstars") {}

// Reads the SloanStd column from the row itself, so the userstars table must have it; the LONEOS
// version does not ask for it.
bool TCatalogUserStars::RowToObject(const db::TQuery& Q, TChartObj& CO) const {
    return PhotometricRow(Q, Q.FieldByName("SloanStd").AsBoolean(), TCatalogs::tcUserStars,
                          TCatalogs::tcStdUserStars, TCOExtendedType::coetUserStars, CO);
}

}  // namespace vxl
