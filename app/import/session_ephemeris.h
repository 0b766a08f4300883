#pragma once
// The orbital elements and ephemeris values of one imported photometry
// session: the asteroid is identified from the session's name, its
// osculating elements are read from the "mpcorb" table of the asteroids
// database and written into the session's notes, and the ephemeris
// component computes phase angle, phase-angle bisector, estimated magnitude,
// distances and the magnitude changes over half a day, which replace the
// values the version 10 file carried.
//
// The session keeps every value of its file that no computed value
// replaces: a name that is not an asteroid's, an asteroid that is not found
// (or found more than once), or an ephemeris that cannot be computed leave
// the file's phase, magnitudes and distances as they were.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "foundation/types_records.h"
#include "foundation/types_session.h"

namespace vxl {

class TAsteroidRun;
class TEphemeris;

namespace db {
class TQuery;
}

// Results of GetSessionElements.
inline constexpr std::int32_t seComputed = 0;          // elements found, values replaced
inline constexpr std::int32_t seError = -1;            // not an asteroid's name, or an error
inline constexpr std::int32_t seNotFound = 1;          // no row, or more than one, matched
inline constexpr std::int32_t seNoEphemeris = 4;       // elements found, ephemeris not computed

// The name looked up for a session name and the selection on "mpcorb" that
// finds it. Texts are written as SQL string literals, so a name holding a
// quote, a ';' or a column's name selects nothing but that text.
struct TElementsSelection {
    std::string Name;  // the name as looked up ("(433) Eros" gives "433 Eros")
    std::string SQL;
};
TElementsSelection BuildElementsSelection(std::string_view SessName);

// The elements of a "mpcorb" row as the session notes and the ephemeris
// take them (rounded per column; IsNEA when the perihelion distance is at
// most 1.3 AU).
TOrbitalElements ElementsFromMPCOrbRow(const db::TQuery& Row);

// What a selection found in "mpcorb": the number of rows, and the elements
// when there was one. The import keeps them by the selection's SQL for the
// sessions of one pair, which mostly concern one asteroid.
struct TElementsLookup {
    int Rows = 0;
    TOrbitalElements Elements;
};
using TElementsMemo = std::unordered_map<std::string, TElementsLookup>;

// Looks up the session's asteroid through Query (on the asteroids
// database; through Memo first, when given, which then keeps what the
// query found), writes its elements into Sess.Notes through Run and, with
// EphComp, replaces Phase, PABL, PABB, EstMag, EarthDist, SunDist,
// DMagMinus and DMagPlus by the values 0.25 days after the session's time.
// Returns one of the se* results. ErrText holds the failure text after
// seError, and a plain description of why nothing was computed after
// seNotFound and seNoEphemeris. FileName is not used. Another program's
// lock on the asteroids database, met past the connection's wait, is no
// answer about the session: it passes as the db::EDatabaseError it is
// (IsLocked), with Sess as it was and nothing kept in Memo.
std::int32_t GetSessionElements(db::TQuery& Query, const TAsteroidRun& Run, TEphemeris& EphComp,
                                const std::string& FileName, TSessRec& Sess, std::string& ErrText,
                                TElementsMemo* Memo = nullptr);

}  // namespace vxl
