/*
 * Turns the name of an imported session into a query on the asteroid table, reads the matching
 * orbital elements and replaces the session's phase, magnitudes and distances with computed ones.
 * GetSessionElements drives the work: BuildElementsSelection supplies the SQL,
 * ElementsFromMPCOrbRow converts a single matching row, and the ephemeris component then computes
 * three positions from those elements. The SQL text doubles as the key of the optional memo, so
 * sessions that lead to the same text share one lookup. The computed values are checked before the
 * first of them is stored in the session.
 */
#include "app/import/session_ephemeris.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>

#include "astro/ephemeris/ephemeris.h"
#include "data/measuring_run.h"
#include "foundation/st_date.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/sql_text.h"
#include "platform/rtl/conversions.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/text.h"

namespace vxl {

namespace {

// Failure text for a session name holding a '/', as comet designations such as C/1995 O1 do; such
// a name is turned away before the query is touched.
constexpr std::string_view kNonAsteroid = ": NON-FATAL ERROR:  May be a variable star, comet, etc.";

// At most n bytes of s, not cutting a UTF-8 sequence in two.
std::string Head(std::string_view s, std::size_t n)
{
    // A cut at n is valid only if byte s[n] starts a character. Continuation bytes have the bit
    // pattern 10xxxxxx, so n steps back past them: if bytes 254 to 256 form one character and n is
    // 255, the cut moves to 254 and the whole character is dropped.
    if (s.size() <= n) return std::string(s);
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return std::string(s.substr(0, n));
}

bool IsInt32Text(std::string_view s, int& value) { return rtl::TryStrToInt(s, value); }

std::string Lit(std::string_view s) { return db::QuotedSQLStr(s); }

std::string ByNameOrDesig(const std::string& n)
{
    return "Select * from mpcorb where (Name = " + Lit(n) + ") or (Desig = " + Lit(n) + ")";
}

std::string ByNumber(int k) { return "Select * from mpcorb where (Number = " + db::SQLInteger(k) + ")"; }

std::string ExceptionText(const std::string& name)
{
    return ": Exception getting orbital elements for " + name + "   " + "May be a variable or comet";
}

// RoundTo takes a power of ten, hence the sign change: R(x, 2) rounds to hundredths.
double R(double x, int decimals) { return rtl::RoundTo(x, -decimals); }

}  // namespace

// Reduces the name to plain text, then picks a query by the number of blanks in it and by whether
// its first word is an integer. Name and SQL are set on each path, even for an empty name, which
// simply becomes a search for an empty text.
TElementsSelection BuildElementsSelection(std::string_view SessName)
{
    TElementsSelection sel;
    // A view of the name unless brackets are taken out of it: a hostile
    // name may be as long as its file, and all but its first 255 bytes are
    // cut below.
    std::string_view n = rtl::TrimView(SessName);
    // Declared outside the branch because n may become a view of it; it has to live, unchanged, as
    // long as n is read.
    std::string unbracketed;
    if (n.find('(') != std::string_view::npos || n.find(')') != std::string_view::npos) {
        unbracketed.assign(n);
        unbracketed.erase(std::remove_if(unbracketed.begin(), unbracketed.end(),
                                         [](char c) { return c == '(' || c == ')'; }),
                          unbracketed.end());
        n = unbracketed;
    } else if (const auto bang = n.find("!!"); bang != std::string_view::npos) {
        n = rtl::TrimView(n.substr(0, bang));
    }

    // Only whether the name holds no, one or more blanks matters: the count
    // stops at the second.
    const auto firstBlank = n.find(' ');
    int blanks = 0;
    if (firstBlank != std::string_view::npos) blanks = n.find(' ', firstBlank + 1) == std::string_view::npos ? 1 : 2;
    // The first word, or the whole name when there is no blank. It decides whether a leading
    // number can be used.
    const std::string_view word = firstBlank == std::string_view::npos ? n : n.substr(0, firstBlank);
    int k = 0;
    std::string name;
    // No name or designation is longer than 255 bytes: a longer text (a
    // hostile file's) is cut, so the query stays small.
    if (blanks == 1) {
        // With one blank, "433 Eros" matches the full text as Name or Desig, or the row with
        // Number 433 and Name "Eros". Number and name must agree, because the first word may be a
        // year: "1999 AB" must not select asteroid 1999 merely by its number.
        const std::string rest = Head(n.substr(firstBlank + 1), 255);
        name = Head(n, 255);
        std::string q = "Select * from mpcorb where (((Name = " + Lit(name) + ") or (Desig = " + Lit(name) + "))";
        if (IsInt32Text(word, k))
            q += " or ((Number = " + db::SQLInteger(k) + ") and  (Name = " + Lit(rest) + ")))";
        else
            q += ")";
        sel.SQL = std::move(q);
    } else if (blanks > 1) {
        // With two or more blanks a leading number is enough: "433 Eros run 2" selects Number 433.
        // Without one, the first word is dropped and the rest is searched, so "Asteroid 1999 AB"
        // looks for "1999 AB".
        if (IsInt32Text(rtl::TrimView(word), k)) {
            name = Head(n, 255);
            sel.SQL = ByNumber(k);
        } else {
            name = Head(rtl::TrimView(n.substr(firstBlank + 1)), 255);
            sel.SQL = ByNameOrDesig(name);
        }
    } else if (IsInt32Text(n, k)) {
        name.assign(n);
        sel.SQL = ByNumber(k);
    } else {
        name = Head(n, 255);
        sel.SQL = ByNameOrDesig(name);
    }
    sel.Name = std::move(name);
    return sel;
}

TOrbitalElements ElementsFromMPCOrbRow(const db::TQuery& Row)
{
    TOrbitalElements el;
    const auto num = Row.FieldByName("Number").AsInteger();
    // A number outside the 32-bit range becomes 0 rather than being wrapped into some other
    // asteroid's number.
    el.Number = num < INT32_MIN || num > INT32_MAX ? 0 : std::int32_t(num);
    el.Name = Head(Row.FieldByName("Name").AsString(), 30);
    el.H = R(Row.FieldByName("H").AsFloat(), 2);
    el.G = R(Row.FieldByName("G").AsFloat(), 3);
    el.MeanAnom = R(Row.FieldByName("MeanAnom").AsFloat(), 6);
    el.ArgPer = R(Row.FieldByName("ArgPer").AsFloat(), 6);
    el.AscNode = R(Row.FieldByName("AscNode").AsFloat(), 6);
    el.OrbInc = R(Row.FieldByName("OrbInc").AsFloat(), 6);
    el.OrbEc = R(Row.FieldByName("OrbEc").AsFloat(), 6);
    el.SMAxis = R(Row.FieldByName("SMAxis").AsFloat(), 7);
    el.OscDate = R(Row.FieldByName("OscDate").AsFloat(), 1);
    el.PerihelionJD = R(Row.FieldByName("PerTime").AsFloat(), 6);
    // Perihelion distance is a(1 - e), taken from the values already rounded above: an axis of 1.5
    // with eccentricity 0.2 gives 1.2 and sets the flag, while 2.5 with 0.1 gives 2.25 and does
    // not.
    el.IsNEA = el.SMAxis * (1.0 - el.OrbEc) <= 1.3;
    return el;
}

// Runs the lookup, then the notes, then the ephemeris, and returns at the first stage that gives
// no result. The notes are written before the ephemeris is computed, so after seNoEphemeris the
// session holds the new elements in its notes but still has the file's phase, magnitudes and
// distances.
std::int32_t GetSessionElements(db::TQuery& Query, const TAsteroidRun& Run, TEphemeris& EphComp,
                                const std::string& /*FileName*/, TSessRec& Sess, std::string& ErrText,
                                TElementsMemo* Memo)
{
    ErrText.clear();
    if (Sess.SessName.find('/') != std::string::npos) {
        ErrText = std::string(kNonAsteroid);
        return seError;
    }
    Query.Close();
    const TElementsSelection sel = BuildElementsSelection(Sess.SessName);

    // The file's distances stay unless the ephemeris replaces them.
    try {
        // Without a memo the iterator is merely a placeholder; the tests of Memo below keep it
        // from being compared or read.
        const auto known = Memo ? Memo->find(sel.SQL) : TElementsMemo::iterator();
        TElementsLookup found;
        if (Memo && known != Memo->end()) {
            found = known->second;
        } else {
            Query.SQL().Clear();
            Query.SQL().Add(sel.SQL);
            Query.Open();
            found.Rows = Query.RecordCount();
            if (found.Rows == 1) found.Elements = ElementsFromMPCOrbRow(Query);
            Query.Close();
            // Counts of zero or several rows are kept too, so a name that fails is queried once
            // per memo. A query that throws never gets here, and the next session with that name
            // asks the database again.
            if (Memo) Memo->emplace(sel.SQL, found);
        }
        const int rows = found.Rows;
        if (rows != 1) {
            ErrText = rows == 0 ? "No orbital elements found for " + sel.Name
                                : "More than one set of orbital elements found for " + sel.Name;
            return seNotFound;
        }
        const TOrbitalElements& el = found.Elements;

        Sess.Notes = Run.SaveSessionNotes(TSessionNotesType::sntMPC, Sess.Notes, el);

        TEphData req;
        req.EphDate = DateTimeToDayNumber(Sess.SessDate);
        req.EphUT = DateTimeToSecondsOfDay(Sess.SessDate);
        // Three positions at steps of 0.25 days: the session's time, then 0.25 and 0.5 days after
        // it. The middle one, p[1], supplies the session's values, and its two neighbours serve
        // the magnitude differences.
        req.EphPos = 3;
        req.EphIndex = 0;
        req.EphInt = 0.25;
        req.EphDays = true;
        req.EphAMag = true;
        req.EphConst = 0;
        EphComp.SetEphemerisData(req);
        EphComp.SetElements(el);
        if (!EphComp.ComputeEphemeris() || EphComp.Positions().size() < 3) {
            ErrText = "Ephemeris not computed for " + sel.Name;
            if (!EphComp.LastError().empty()) ErrText += " (" + EphComp.LastError() + ")";
            return seNoEphemeris;
        }
        const auto& p = EphComp.Positions();
        // All three positions are tested before the first assignment below, so the session never
        // ends up with a mix of computed values and those of its file.
        for (int i = 0; i < 3; ++i) {
            const TPositionRec& r = p[std::size_t(i)];
            if (!std::isfinite(r.Mag) || !std::isfinite(r.PA) || !std::isfinite(r.EDist) ||
                !std::isfinite(r.SDist) || !std::isfinite(r.PABLong) || !std::isfinite(r.PABLat)) {
                ErrText = "Ephemeris not computed for " + sel.Name + " (a value is not a number)";
                return seNoEphemeris;
            }
        }
        Sess.PABL = R(p[1].PABLong, 1);
        Sess.PABB = R(p[1].PABLat, 1);
        Sess.Phase = R(p[1].PA, 1);
        Sess.EstMag = R(p[1].Mag, 2);
        Sess.EarthDist = R(p[1].EDist, 4);
        Sess.SunDist = R(p[1].SDist, 4);
        // Both differences are the middle magnitude minus a neighbour. With 14.1200, 14.1300 and
        // 14.1500, DMagMinus is 0.0100 and DMagPlus is -0.0200. The second rounding removes the
        // binary residue of the subtraction.
        const double m0 = R(p[0].Mag, 4), m1 = R(p[1].Mag, 4), m2 = R(p[2].Mag, 4);
        Sess.DMagMinus = R(m1 - m0, 4);
        Sess.DMagPlus = R(m1 - m2, 4);
        return seComputed;
    } catch (const db::EDatabaseError& e) {
        Query.Close();
        // Another program's lock says nothing of the name: it passes, the
        // session as it was.
        if (e.IsLocked()) throw;
        // For failures other than a lock, the exception's own message is not passed on; the caller
        // gets the general text with the name that was looked up.
        ErrText = ExceptionText(sel.Name);
        return seError;
    } catch (const std::exception&) {
        Query.Close();
        ErrText = ExceptionText(sel.Name);
        return seError;
    }
}

}  // namespace vxl
