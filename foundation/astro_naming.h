#pragma once
// The astronomical vocabulary the components share: Julian dates, packed and
// readable minor-planet designations, filter, band and colour-index names,
// float and scaled-integer catalog magnitudes, angular distance, the
// full-circle arc tangent, an asteroid's number and name, and orbital
// elements read from a session's notes.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/types_chart.h"
#include "foundation/types_enums.h"
#include "foundation/types_records.h"
#include "platform/rtl/date_time.h"

namespace vxl {

namespace db {
class TDataSet;
}

// ---------------------------------------------------------------- Julian dates

// dt + 2415018.5.
double DateTimeToJD(rtl::TDateTime dt);
// Julian date of a calendar date and a time of day given as hours with the
// minutes as the first two decimals (12.30 is 12 h 30 min). The Julian
// calendar runs up to 1582-10-04, the Gregorian one from 1582-10-15; years
// before 1 count astronomically (year 0 is 1 BC).
double CalendarToJD(std::int16_t year, std::int16_t month, double day, double time);

// ----------------------------------------------------- minor-planet designations
//
// Readable: "433", "1995 XA", "2004 MN4", "2007 TA418", "2040 P-L", "3138 T-1".
// Packed: "00433", "C3456" (100000..619999), "~000z" (620000..15396335),
// "J95X00A", "K04M04N", "K07Tf8A", "PLS2040", "T1S3138".

// With number >= 1 the packed number (text ignored); otherwise the packed
// form of the provisional or survey designation in text (which may already
// be packed). "" for anything that has no packed form.
std::string PackDesignation(std::string_view text, std::int32_t number);
// The readable form of a packed (or readable) designation; isNumbered tells
// whether it is a number. "" for a text that is not a designation.
std::string UnpackDesignation(std::string_view packed, bool& isNumbered);
// 'A'..'Z' for 10..35, 'a'..'z' for 36..61, "" otherwise.
std::string PackedDigit(int value);

// ------------------------------------------------------------------- names

// Filter code of a report to its name ("CV", "CR", ...); "" for codes
// without one.
std::string FilterName(std::uint8_t code);
// "B", "V", ... "C"; "" for tfUnknown.
std::string MagBandName(TFilters filter);
// "B", "V", ... "GR"; "X" for mbUnknown.
std::string MagBandNameEx(TMagBand band);
// The band of a name (ignoring case; "G" is Gaia G); mbUnknown for others.
TMagBand MagBandFromName(std::string_view name);
// "None", then "B-V", "V-R", ... (or "BV", "VR", ... without hyphen).
std::string ColorIndexName(TCIBand band, bool withHyphen);
// The colour index of a name, hyphens ignored, case too; cibNone for others.
TCIBand ColorIndexFromName(std::string_view name);

// --------------------------------------------------------- catalog magnitudes
//
// scale is a power of ten (1000 keeps three decimals). 99.9 stands for a
// missing magnitude or index in the float record and kMissingMagCode in the
// integer record; a colour index exists only when both of its magnitudes do
// and their product is below 900, otherwise it is 30 ("no index").

constexpr double kMissingMag = 99.9;
constexpr std::int16_t kMissingMagCode = 32767;
constexpr double kNoColorIndex = 30.0;

// Magnitudes divided by scale (the missing code giving 99.9), indices
// recomputed from them. A scale below 1 gives a record of missing values.
TCatalogMagsF CatalogMagsToFloat(const TCatalogMagsI& mags, int scale);
// Each value times scale, rounded; a missing value, or one whose scaled
// value would not fit in 16 bits, gives kMissingMagCode. A scale below 1
// gives a record of missing codes.
TCatalogMagsI CatalogMagsToInteger(const TCatalogMagsF& mags, int scale);

// ----------------------------------------------------------------- geometry

// Angular distance in degrees of two positions given in degrees (haversine).
double AngularSeparation(double ra1, double dec1, double ra2, double dec2);
// Direction of the vector (x, y) in radians, 0 <= result < 2 pi; x = 0 gives
// pi/2 for y > 0, else 3 pi/2.
double ArcTan2Full(double y, double x);

// --------------------------------------------------------------- the rest

// name for number <= 0; "(433) 1995 XA" when name begins with a digit 1-9,
// else "433 Eros".
std::string NumberedName(std::int32_t number, std::string_view name);
// The orbital elements of section "ORBITAL_ELEMENTS" of an INI text (the
// session notes): Number (default -1), Name (cut to 30 characters), H, G,
// MeanAnom, ArgPer, AscNode, OrbInc, OrbEc, SMAxis, OscDate and PerJD.
// Without that section the record stays zeroed.
TOrbitalElements ReadElementsFromNotes(std::string_view notes);
// ReadElementsFromNotes of the "Notes" field of the table's current row.
TOrbitalElements ReadTempElements(const db::TDataSet& table);

}  // namespace vxl
