#pragma once
// The chart catalogs kept in tables of the catalogs database: bright stars
// (mag7), deep-sky objects (deepsky), LONEOS photometric stars (loneos) and
// the user's own stars (userstars). Each reader builds one SELECT over the
// chart window, runs it on the query it is given (the catalogs module's
// general query) and hands every row's chart object through the chart star
// limit to CheckData. The query is left closed with an empty SQL text.
//
// These readers are called through their own GetData, which takes the query
// as a thirteenth argument; the base class's virtual GetData stays abstract
// for them.
#include <cstdint>
#include <string>
#include <vector>

#include "catalogs/chart_catalog.h"

namespace vxl {

namespace db {
class TQuery;
}

// The lines of the SELECT of a table over a window: the RA bounds widened by
// half of DegreesPerSide (and wrapped through 0 h), the Dec bounds as given,
// ordered by RA; no RA condition near a pole (|DCCenter| >= 90 - half) or
// when the widened RA range takes the whole circle. Numbers are written in
// the general format with '.'. Empty when a bound is not a number.
std::vector<std::string> CatalogQueryLines(const std::string& Table, double DegreesPerSide, double DCCenter,
                                           double RAMin, double RAMax, double DCMin, double DCMax);

class TDatabaseCatalog : public TChartCatalog {
public:
    bool NoReportErrors() const { return FNoReportErrors; }  // kept, not consulted
    void SetNoReportErrors(bool v) { FNoReportErrors = v; }

    using TChartCatalog::GetData;
    // Reads the rows of the window through Q. Any error while the query runs
    // or its rows are read ends the reading with the message "Error running
    // query on " and the table (through ShowMessageDlg); the objects already
    // appended stay. OnCatalogProgress rises with each row and is 0 at the end.
    void GetData(TChartList& AList, double RACenter, double DCCenter, double RAMin, double RAMax, double DCMin,
                 double DCMax, std::int32_t MaxVal, std::int32_t XCenter, std::int32_t YCenter, double Scale,
                 double Up, db::TQuery* Q);

    const std::string& TableName() const { return FTable; }
    // The chart object of the query's current row; false skips the row (a
    // band the table does not give, a position that is NULL, blank or not a
    // number).
    virtual bool RowToObject(const db::TQuery& Q, TChartObj& CO) const = 0;

protected:
    TDatabaseCatalog(std::string Table, std::string ErrorName);
    TDatabaseCatalog(std::string Table, std::string ErrorName, TWithoutDefaults);

private:
    std::string FTable;
    std::string FErrorName;
    bool FNoReportErrors = false;
};

// mag7: PPM, Name, Con, RA, DC, Mag. Charted as tcMag7 in V with priority 1.
class TCatalogBrightStars : public TDatabaseCatalog {
public:
    TCatalogBrightStars();

protected:
    bool RowToObject(const db::TQuery& Q, TChartObj& CO) const override;
};

// deepsky: Name, NGC, Messier, Type, Subtype, Con, RA, DC, Mag, MajAxis,
// MinAxis, PosAng. Charted as tcDeepSky in V with priority 1.
class TCatalogDeepSky : public TDatabaseCatalog {
public:
    TCatalogDeepSky();

protected:
    bool RowToObject(const db::TQuery& Q, TChartObj& CO) const override;
};

// loneos: MagB .. MagSZ, Name, GSC, RA, DC, LandoltStd. The chart magnitude
// is that of DefMagBand (PW and the Gaia bands skip the row). Made without
// the base defaults: its limits 0 and 0 admit nothing until they are set.
class TCatalogLONEOS : public TDatabaseCatalog {
public:
    TCatalogLONEOS();

protected:
    TCatalogLONEOS(std::string Table, std::string ErrorName);
    bool RowToObject(const db::TQuery& Q, TChartObj& CO) const override;
    // The LONEOS object of the row with its catalog kinds.
    bool PhotometricRow(const db::TQuery& Q, bool SloanStd, TCatalogs Plain, TCatalogs Standard,
                        TCOExtendedType Ext, TChartObj& CO) const;
};

// userstars: the loneos columns and SloanStd; a star that is a Landolt or a
// Sloan standard is charted as tcStdUserStars.
class TCatalogUserStars : public TCatalogLONEOS {
public:
    TCatalogUserStars();

protected:
    bool RowToObject(const db::TQuery& Q, TChartObj& CO) const override;
};

}  // namespace vxl
