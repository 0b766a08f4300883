#pragma once
// TAstrometricReductions: the six-constant plate solution of one image, the
// target's computed place and its observed-minus-computed residuals, and the
// INI result file of an astrometric reduction.
//
// The plate model. Standard coordinates are the gnomonic projection about the
// plate centre A0 = Obs.ImageCenterRA, D0 = Obs.ImageCenterDC (radians,
// rounded to 7 decimals); F = Obs.MeasuredFL x 1000 (micrometres). A pixel
// (X, Y) maps to
//   zeta = Const1 X + Const2 Y + Const3 + X / F
//   eta  = Const4 X + Const5 Y + Const6 + Y / F
// and on to the sky by q = cos D0 - eta sin D0, r = sqrt(zeta^2 + q^2),
// RA = A0 + atan(zeta / q), Dec = atan((sin D0 + eta cos D0) / r).
//
// Pixels are the measured positions as the caller gives them (the image road
// uses 0-based pixels); RA and Dec cross the interface in degrees.
//
// Failures: a plate that cannot be solved (fewer than four stars in use, all
// used stars on one line, a focal length of 0) leaves Found False and both
// RMS values 1000; nothing here produces a NaN. Messages for the user go
// through the program's message seam (ShowMessageDlg).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/types_records.h"

namespace vxl {

class TEphemeris;
class TProfileData;
namespace db {
class TTable;
}

enum class TCalcType : std::uint8_t { ctUnknown, ctAsteroid, ctUser, ctPosition };

// Catalogue place of one reference star, radians.
struct TReductionRADC {
    double RA = 0;
    double DC = 0;
};
// The normal-equation matrix, row by row.
using TReductionMatrix = std::array<std::array<double, 3>, 3>;
// Determinants of the Cramer solution, used from index 1 to 4.
using TReductionDeterminant = std::array<double, 5>;

// RMS value of a plate without a solution.
inline constexpr double kNoSolutionRMS = 1000.0;
// Residual of a reference star not in use.
inline constexpr double kUnusedResidual = 99.9;

// Brightest first, ties by X and then by Y; keys are compared after
// rounding to 1e-4 (halves to even), so values closer than that count as
// equal. A magnitude or position with no whole key (not a number, infinite)
// raises EInvalidOp.
bool ReferenceStarBefore(const TAstrometryStar& A, const TAstrometryStar& B);

class TAstrometricReductions {
public:
    TAstrometricReductions();

    // ---- properties
    const TAstrometryRecord& AstrometryRecord() const { return FAstRecord; }
    TAstrometryRecord& AstrometryRecord() { return FAstRecord; }
    void SetAstrometryRecord(const TAstrometryRecord& Value) { FAstRecord = Value; }
    TCalcType CalcType() const { return FCalcType; }
    void SetCalcType(TCalcType Value) { FCalcType = Value; }
    // The observer profile; not owned.
    TProfileData* CPD() const { return FCPData; }
    void SetCPD(TProfileData* Value) { FCPData = Value; }
    bool ElementsLoaded() const { return FElemsLoaded; }
    void SetElementsLoaded(bool Value) { FElemsLoaded = Value; }
    // The ephemeris component for the target's computed place; not owned.
    TEphemeris* Ephemeris() const { return FEphemeris; }
    void SetEphemeris(TEphemeris* Value) { FEphemeris = Value; }
    double ImageAngle = 0;
    double ImageScaleX = 0;
    double ImageScaleY = 0;
    std::string LastUCode = "U";
    std::int32_t LastUNum = 0;
    std::int32_t MaxNameLen = 0;
    TMPCData MPCData;
    std::int16_t NumberStars() const { return FNumberStars; }
    const TPlateConsts& ReductionsConsts() const { return FReductionsConsts; }
    void SetReductionsConsts(const TPlateConsts& Value) { FReductionsConsts = Value; }

    // Standard coordinates of the last ComputeRADec.
    double EtaObject = 0;
    double ZetaObject = 0;
    std::int16_t SDACounter = 0;
    bool UserElems = false;
    // Catalogue place of each star in use at the last solution (index =
    // star), sized to the observation's star count.
    std::vector<TReductionRADC> Comps;

    // ---- plate solution
    // "U", 0, no plate constants, no stars; with All also an empty
    // observation (MagBand "X").
    void Clear(bool All);
    // Every field of ARed, the stars included (a copy of them), and the
    // references to the profile and the ephemeris.
    void CopyData(const TAstrometricReductions& ARed);
    // The stars become a copy of SD; Obs.NumStars its length.
    void SetStars(const std::vector<TAstrometryStar>& SD);
    // Sorts SD (not the object's stars) by ReferenceStarBefore, the
    // hourglass cursor showing meanwhile and the cursor restored however the
    // sort ends. A raise leaves SD as it was.
    void SortStars(std::vector<TAstrometryStar>& SD) const;
    // Fits the plate to the stars in use: ReductionsConsts, NumberStars,
    // Comps, every star's residuals (arc seconds; 99.9 for stars not in use)
    // and Obs.RMSRA, Obs.RMSDC. "Invalid date in Photo Date" is shown for an
    // observation date that is not valid; the solution goes on.
    void ComputeReductionConstants();
    // The determinant of Matrix (rule of Sarrus) into DTerm[Member].
    static void Determinant(TReductionDeterminant& DTerm, const TReductionMatrix& Matrix,
                            int Member);
    // Pixel to sky in radians (rounded to 7 decimals) with the plate centre
    // and focal length of AR; sets ZetaObject and EtaObject. False, RA and
    // Dec unchanged, for a focal length of 0 or a result that is not finite.
    bool ComputeRADec(double X, double Y, const TAstrometryRecord& AR, double& RA, double& Dec);
    // Pixel to sky in degrees (0 <= RA < 360, 7 decimals). False with RA -1
    // and DC 99 without a solution or focal length.
    bool GetRADec(double X, double Y, const TAstrometryRecord& AR, double& RA, double& DC) const;
    // The whole pixel whose sky place lies nearest to RA/DC, by coarse scans
    // of 2 MD probes along row 0 and column 0 and a fine search around their
    // best. False with X = Y = 0 when nothing lies within Tol degrees; False
    // with X = Y = -1 when MD is not positive.
    bool FindXY(double RA, double DC, std::int32_t MaxX, std::int32_t MaxY, std::int32_t& X,
                std::int32_t& Y, double Tol, std::int32_t MD) const;

    // ---- the target's place and residuals
    // The topocentric place (degrees, 7 decimals) of the target at
    // AR.Obs.ObsDate from the ephemeris component's elements into
    // AR.Obs.ComputedRA/DC. Without a name, an ephemeris, a usable date or a
    // computed position the record is left as it was; the component's
    // elements are restored in every case.
    void ComputeObjPos(TAstrometryRecord& AR);
    // The position for the date-time JD (UT) from OE, RA20/DC20 replaced by
    // the topocentric place; False when no position could be computed. The
    // component keeps OE as its elements.
    bool CorrectedPosition(const TOrbitalElements& OE, double JD, TPositionRec& PR);
    // Measured place from Obs.XPos/YPos, and O-C (arc seconds, the RA
    // difference taken within +-180 degrees) when the measured place is
    // valid.
    void ComputeDeltaPos(TAstrometryRecord& AR);
    // Solves the plate and computes the target's place and O-C for the own
    // record, when it has stars and a valid date.
    void UpdateArray();

    // ---- the result file
    // Writes the observation and stars of AR and the own plate constants.
    // The file is replaced whole or not at all: False, with the file as it
    // was, when it cannot be written.
    bool SaveData(const std::string& AstFileName, const TAstrometryRecord& AR) const;
    // Reads FN into the own record, then looks the target's elements up in
    // the table named by Obs.AMTable of ATable's connection and hands them to
    // the ephemeris component. False, with a message, without an ephemeris
    // component or when the file cannot be read.
    bool LoadData(const std::string& FN, db::TTable& ATable);
    // Reads FN into AR; false, with AR as it was, when the file cannot be
    // read or is refused.
    bool ReadResultFile(TAstrometryRecord& AR, const std::string& FN) const;

private:
    TAstrometryRecord FAstRecord;
    TCalcType FCalcType = TCalcType::ctUnknown;
    TProfileData* FCPData = nullptr;
    bool FElemsLoaded = false;
    TEphemeris* FEphemeris = nullptr;
    std::int16_t FNumberStars = 0;
    double FObjSNR = 0;
    TPlateConsts FReductionsConsts;
    double FRefCorr = 0;
    double FTmpCorr = 99.0;
    double FTmpSlope = 99.0;
    double FTmpZero = 99.0;

    void NoSolution();
};

}  // namespace vxl
