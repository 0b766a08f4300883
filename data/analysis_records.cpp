/*
 * Judges typed texts by the rounded numbers they stand for, for five kinds of record. ValidateData
 * works from form to meaning: the number texts are tidied in place first, because the later tests
 * on signs, pairs and ranges read them through Val. HasData changes nothing and does not call
 * ValidateData; it has its own tests and rounding steps, so the two can answer differently for one
 * record. The fields themselves are the only state, and the global objects at the top share them
 * with the rest of the program.
 */
#include "data/analysis_records.h"

#include <cmath>
#include <initializer_list>

#include "foundation/number_text.h"
#include "foundation/st_strl.h"
#include "platform/rtl/text.h"

namespace vxl {

// The constructors call Clear, so each object starts in its empty form and then keeps its texts
// until Clear is called. Static initialisers in other source files may run before these and find
// the pointers still null.
std::unique_ptr<TTempAmbiguous> TempAmbiguous = std::make_unique<TTempAmbiguous>();
std::unique_ptr<TTempBinary> TempBinary = std::make_unique<TTempBinary>();
std::unique_ptr<TTempColorIndex> TempColorIndex = std::make_unique<TTempColorIndex>();
std::unique_ptr<TTempNPAR> TempNPAR = std::make_unique<TTempNPAR>();
std::unique_ptr<TTempSpinAxis> TempSpinAxis = std::make_unique<TTempSpinAxis>();

namespace {

// Rounding steps: the value is rounded to the nearest multiple of 1/steps.
constexpr unsigned kWhole = 1;
constexpr unsigned k2 = 100;
constexpr unsigned k3 = 1000;
constexpr unsigned k4 = 10000;
constexpr unsigned k6 = 1000000;
constexpr unsigned k8 = 100000000;

// def stands in for a text without a number, which lets a caller tell an empty field from a typed
// zero.
double Val(const std::string& text, unsigned steps, double def = 0.0) {
    return TextToRoundedFloat(text, def, steps);
}

bool Blank(const std::string& text) { return rtl::Trim(text).empty(); }

// Cleans every text in order; false at the first that is not a number.
bool CleanAll(std::initializer_list<std::string*> texts, bool allowEmpty) {
    for (std::string* t : texts)
        if (!CleanNumberText(*t, allowEmpty)) return false;
    return true;
}

// The sign is judged after rounding, so steps decides how far below zero a value must lie to be
// refused.
bool NoneNegative(std::initializer_list<const std::string*> texts, unsigned steps) {
    for (const std::string* t : texts)
        if (Val(*t, steps) < 0) return false;
    return true;
}

// A needs B: neither may be positive while the other is zero.
bool Needs(double a, double b) { return !((a > 0 && b == 0) || (a == 0 && b > 0)); }

// Nothing but blanks is left once the allowed characters are removed.
bool OnlyChars(const std::string& text, std::string_view chars) { return Blank(RemoveChars(text, chars)); }

// Compares a value with an "unset" marker without relying on exact floating-point equality. Values
// rounded with k2 lie 0.01 apart, so the tolerance of 0.001 matches one step only: -1.004 rounds
// to -1.00 and matches, -1.01 does not.
bool Near(double a, double b) { return std::fabs(a - b) <= 0.001; }

bool StartsWithQualityCode(std::string_view q) {
    return !q.empty() && (q.front() == 'P' || q.front() == 'R' || q.front() == 'U');
}

}  // namespace

// ============================================================ TTempAmbiguous

void TTempAmbiguous::Clear() {
    for (std::string* t : {&Period2, &Period2Err, &Amp2, &Amp2Err, &Period3, &Period3Err, &Amp3, &Amp3Err,
                           &Period4, &Period4Err, &Amp4, &Amp4Err})
        t->clear();
}

// A period of 0.0000004 rounds to zero at six decimals and does not count as data.
bool TTempAmbiguous::HasData() const { return Val(Period2, k6) > 0 && Val(Amp2, k3) > 0; }

bool TTempAmbiguous::ValidateData() {
    if (!CleanAll({&Period2, &Period2Err, &Amp2, &Amp2Err, &Period3, &Period3Err, &Amp3, &Amp3Err, &Period4,
                   &Period4Err, &Amp4, &Amp4Err},
                  true))
        return false;
    if (!NoneNegative({&Period2, &Period2Err, &Amp2, &Amp2Err, &Period3, &Period3Err, &Amp3, &Amp3Err,
                       &Period4, &Period4Err, &Amp4, &Amp4Err},
                      kWhole))
        return false;
    // Both sides are rounded before they are paired: a period of 0.00004 becomes 0 at four
    // decimals, so with an amplitude of 0.1 it fails, while two empty texts pass as zero and zero.
    return Needs(Val(Period2, k4), Val(Amp2, k3)) && Needs(Val(Period3, k4), Val(Amp3, k3)) &&
           Needs(Val(Period4, k4), Val(Amp4, k3));
}

// =============================================================== TTempBinary

void TTempBinary::Clear() {
    for (std::string* t : {&BType, &Period1, &Period1Err, &Amp1, &Amp1Err, &Period2, &Period2Err, &Amp2,
                           &Amp2Err, &POrb, &POrbErr, &EventMin, &EventMax, &DsDpFlag, &DsDp, &DsDpErr, &ADp,
                           &ADpErr})
        t->clear();
}

// The type is required. After the Period1 test, the first positive value of Period2 and POrb
// decides alone: with a positive Period2, POrb is not looked at. A type with no positive period at
// all is enough.
bool TTempBinary::HasData() const {
    if (Blank(BType)) return false;
    if (Val(Period1, k6) > 0 && Val(Period1Err, k6) == 0) return false;
    if (Val(Period2, k6) > 0) return Val(Period2Err, k6) > 0;
    if (Val(POrb, k6) > 0) return Val(POrbErr, k6) > 0;
    return true;
}

bool TTempBinary::ValidateData() {
    // BType and DsDpFlag are left out because they are not number texts.
    if (!CleanAll({&Period1, &Period1Err, &Amp1, &Amp1Err, &Period2, &Period2Err, &Amp2, &Amp2Err, &POrb,
                   &POrbErr, &EventMin, &EventMax, &DsDp, &DsDpErr, &ADp, &ADpErr},
                  true))
        return false;
    if (!NoneNegative({&Period1, &Period1Err, &Amp1, &Amp1Err, &Period2, &Period2Err, &Amp2, &Amp2Err, &POrb,
                       &POrbErr, &EventMin, &EventMax, &DsDp, &DsDpErr, &ADp, &ADpErr},
                      kWhole))
        return false;
    if (!Needs(Val(Period1, k8), Val(Period1Err, k8))) return false;
    if (!Needs(Val(Amp1, k3), Val(Amp1Err, k3))) return false;
    if (!Needs(Val(Period2, k8), Val(Period2Err, k6))) return false;
    {
        // A zero amplitude is judged at the finer step.
        const double amp = Val(Amp2, k3);
        // This replaces a plain Needs test: an amplitude of 0.0004 is 0 at three decimals but not
        // at six, so together with an uncertainty of 0.01 it passes here, where Needs at k3 would
        // refuse it.
        const double err = Val(Amp2Err, k3);
        if ((amp > 0 && err == 0) || (Val(Amp2, k6) == 0 && err > 0)) return false;
    }
    if (!Needs(Val(POrb, k8), Val(POrbErr, k8))) return false;
    // A flag needs its depth; a depth may stand without a flag.
    if (!Blank(DsDpFlag) && Blank(DsDp)) return false;
    if (!Needs(Val(DsDp, k3), Val(DsDpErr, k3))) return false;
    return Needs(Val(ADp, k3), Val(ADpErr, k3));
}

// =========================================================== TTempColorIndex

void TTempColorIndex::Clear() {
    for (std::string* t : {&BV, &BVErr, &BR, &BRErr, &VR, &VRErr, &VI, &VIErr, &RI, &RIErr, &SGR, &SGRErr,
                           &SRI, &SRIErr, &SIZ, &SIZErr, &ATLco, &ATLcoErr})
        t->clear();
    PanSTARRS = true;
}

bool TTempColorIndex::HasData() const {
    // An empty index reads as 99.9 and so fails the test below 90, while zero and negative indices
    // count as data.
    for (const std::string* t : {&BV, &BR, &VR, &VI, &RI, &SGR, &SRI, &SIZ, &ATLco})
        if (Val(*t, k3, 99.9) < 90) return true;
    return false;
}

bool TTempColorIndex::ValidateData() {
    if (!CleanAll({&BV, &BVErr, &VR, &VRErr, &VI, &VIErr, &RI, &RIErr, &SGR, &SGRErr, &SRI, &SRIErr, &SIZ,
                   &SIZErr, &BR, &BRErr, &ATLco, &ATLcoErr},
                  true))
        return false;
    if (!NoneNegative({&BVErr, &BRErr, &VRErr, &VIErr, &RIErr, &SGRErr, &SRIErr, &SIZErr, &ATLcoErr}, k3))
        return false;
    // The texts are compared, not their values: an uncertainty typed as 0 counts as given, but an
    // index without one, or an uncertainty without its index, fails.
    const std::pair<const std::string*, const std::string*> pairs[] = {
        {&BV, &BVErr},   {&BR, &BRErr},   {&VR, &VRErr},   {&VI, &VIErr},     {&RI, &RIErr},
        {&SGR, &SGRErr}, {&SRI, &SRIErr}, {&SIZ, &SIZErr}, {&ATLco, &ATLcoErr}};
    for (const auto& [value, err] : pairs)
        if (Blank(*value) != Blank(*err)) return false;
    return true;
}

// ================================================================= TTempNPAR

void TTempNPAR::Clear() {
    for (std::string* t : {&PAR, &Period2, &Period2Err, &Amp2, &Amp2Err}) t->clear();
}

bool TTempNPAR::HasData() const {
    if (Blank(PAR)) return false;
    // Period and amplitude must be both positive or both blank; one without the other means no
    // data.
    if (!Blank(Period2) && !Blank(Amp2)) return Val(Period2, k6) > 0 && Val(Amp2, k3) > 0;
    return Blank(Period2) && Blank(Amp2);
}

bool TTempNPAR::ValidateData() {
    if (!Blank(PAR) && !OnlyChars(PAR, "01234+-")) return false;
    if (!CleanAll({&Period2, &Period2Err, &Amp2, &Amp2Err}, true)) return false;
    if (Blank(Period2)) return Blank(Amp2);
    // The amplitude is rounded to two decimals here, so 0.004 is refused although HasData, with
    // three, accepts it.
    return Val(Period2, k6) > 0 && Val(Amp2, k2) > 0;
}

// ============================================================= TTempSpinAxis

void TTempSpinAxis::Clear() {
    for (std::string* t : {&L1Err, &B1Err, &L2Err, &B2, &B2Err, &L3Err, &B3, &B3Err, &L4Err, &B4, &B4Err,
                           &SidPer, &SidPerErr, &Q})
        t->clear();
    // Set to the markers rather than emptied, because ValidateData refuses an empty text for L1 to
    // L4 and B1.
    L1 = L2 = L3 = L4 = "-1.0";
    B1 = "-99.9";
    ShapeMod = false;
}

bool TTempSpinAxis::HasData() const {
    const double l = Val(L1, k2, -1.0);
    const double b = Val(B1, k2, -99.9);
    // With a longitude given, the ranges alone decide. Without one, the record can still be kept
    // for its Q code, provided B1 is unset or within 90 degrees.
    if (!Near(l, -1.0)) return l >= 0 && std::fabs(b) <= 90;
    return (Near(b, -99.9) || std::fabs(b) <= 90) && StartsWithQualityCode(rtl::Trim(Q));
}

bool TTempSpinAxis::ValidateData() {
    struct Step {
        std::string* text;
        bool allowEmpty;
    };
    const Step steps[] = {{&L1, false},    {&L1Err, true}, {&B1, false},    {&B1Err, true}, {&L2, false},
                          {&L2Err, true},  {&B2, true},    {&B2Err, true},  {&L3, false},   {&L3Err, true},
                          {&B3, true},     {&B3Err, true}, {&L4, false},    {&L4Err, true}, {&B4, true},
                          {&B4Err, true},  {&SidPer, true}, {&SidPerErr, true}};
    for (const Step& s : steps)
        if (!CleanNumberText(*s.text, s.allowEmpty)) return false;

    if (!Blank(Q) && !OnlyChars(Q, "012345+-RPU.")) return false;

    if (!NoneNegative({&L1Err, &B1Err, &L2Err, &B2Err, &L3Err, &B3Err, &L4Err, &B4Err}, k2)) return false;
    if (!NoneNegative({&SidPer, &SidPerErr}, k6)) return false;

    {
        const double l = Val(L1, k2, -1.0);
        const double b = Val(B1, k2, -99.9);
        if (Near(l, -1.0)) {
            if (!(Near(b, -99.9) || std::fabs(b) <= 90)) return false;
            // A record without a first pole has to carry a quality code; with a pole, Q may be
            // blank. The copy is upper-cased for this test and Q itself stays as typed.
            if (!StartsWithQualityCode(rtl::UpperCase(rtl::Trim(Q)))) return false;
        } else if (l < 0 || std::fabs(b) > 90) {
            return false;
        }
    }

    struct Pole {
        std::string* l;
        std::string* lErr;
        std::string* b;
        std::string* bErr;
    };
    const Pole poles[] = {{&L2, &L2Err, &B2, &B2Err}, {&L3, &L3Err, &B3, &B3Err}, {&L4, &L4Err, &B4, &B4Err}};
    for (const Pole& p : poles) {
        const double l = Val(*p.l, k2, -1.0);
        // An empty latitude reads as -99.9, so a pole with a longitude but no latitude fails the
        // 90 degree test below.
        const double b = Val(*p.b, k2, -99.9);
        if (Near(l, -1.0)) {
            *p.l = "-1.0";
            // Whatever was typed beside an unset longitude is discarded, not refused. This stays
            // done even when a later pole or the sidereal period makes the answer false.
            p.lErr->clear();
            p.b->clear();
            p.bErr->clear();
        } else if (l < 0 || std::fabs(b) > 90) {
            return false;
        }
    }

    return Needs(Val(SidPer, k8), Val(SidPerErr, k8));
}

}  // namespace vxl
