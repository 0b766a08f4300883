#pragma once
// Working records of lightcurve analysis results while they are being
// entered: texts exactly as typed, with a test whether anything is worth
// keeping (HasData) and whether what was typed is acceptable (ValidateData).
//
// ValidateData tidies the number texts in place (".5" becomes "0.5", "5."
// becomes "5.0"), so it may change fields even when it answers false. Each
// value text is followed by its uncertainty, named with "Err". A rule "A
// needs B" below means: A positive with B zero fails, and A zero with B
// positive fails (values rounded to the stated step).
#include <memory>
#include <string>

namespace vxl {

// Alternative period and amplitude solutions 2 to 4.
class TTempAmbiguous {
public:
    TTempAmbiguous() { Clear(); }

    std::string Period2, Period2Err, Amp2, Amp2Err;
    std::string Period3, Period3Err, Amp3, Amp3Err;
    std::string Period4, Period4Err, Amp4, Amp4Err;

    void Clear();
    // Period2 and Amp2 both positive.
    bool HasData() const;
    // All twelve texts numbers or empty, none negative, each period needing
    // its amplitude.
    bool ValidateData();
};

// A solution for an asteroid with a satellite.
class TTempBinary {
public:
    TTempBinary() { Clear(); }

    std::string BType;
    std::string Period1, Period1Err, Amp1, Amp1Err;
    std::string Period2, Period2Err, Amp2, Amp2Err;
    std::string POrb, POrbErr;
    std::string EventMin, EventMax;
    std::string DsDpFlag, DsDp, DsDpErr;
    std::string ADp, ADpErr;

    void Clear();
    bool HasData() const;
    bool ValidateData();
};

// Colour indices; an index may be negative, its uncertainty not.
class TTempColorIndex {
public:
    TTempColorIndex() { Clear(); }

    std::string BV, BVErr, BR, BRErr, VR, VRErr, VI, VIErr, RI, RIErr;
    std::string SGR, SGRErr, SRI, SRIErr, SIZ, SIZErr, ATLco, ATLcoErr;
    bool PanSTARRS = true;

    // Empties the texts; PanSTARRS becomes true.
    void Clear();
    // Any index below 90.
    bool HasData() const;
    bool ValidateData();
};

// A non-principal-axis rotation.
class TTempNPAR {
public:
    TTempNPAR() { Clear(); }

    std::string PAR;
    std::string Period2, Period2Err, Amp2, Amp2Err;

    void Clear();
    bool HasData() const;
    bool ValidateData();
};

// Spin-axis solutions: pole k at ecliptic longitude Lk and latitude Bk
// (degrees). An unset longitude is "-1.0", an unset latitude "-99.9" or
// empty. Q starts with one of the code letters P, R or U.
class TTempSpinAxis {
public:
    TTempSpinAxis() { Clear(); }

    std::string L1, L1Err, B1, B1Err;
    std::string L2, L2Err, B2, B2Err;
    std::string L3, L3Err, B3, B3Err;
    std::string L4, L4Err, B4, B4Err;
    std::string SidPer, SidPerErr;
    bool ShapeMod = false;
    std::string Q;

    // L1 .. L4 "-1.0", B1 "-99.9", everything else empty, ShapeMod false.
    void Clear();
    bool HasData() const;
    // Poles 2 to 4 with an unset longitude are reset to their empty form.
    bool ValidateData();
};

// One object of each class for the whole run of the program.
extern std::unique_ptr<TTempAmbiguous> TempAmbiguous;
extern std::unique_ptr<TTempBinary> TempBinary;
extern std::unique_ptr<TTempColorIndex> TempColorIndex;
extern std::unique_ptr<TTempNPAR> TempNPAR;
extern std::unique_ptr<TTempSpinAxis> TempSpinAxis;

}  // namespace vxl
