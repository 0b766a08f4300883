#pragma once
// TWCS: the world coordinate system of one image, from the FITS keywords
// CRPIXn, CRVALn, CDELTn, CROTA2, CDi_j and CTYPEn, converting pixels to
// right ascension and declination and back through the classic AIPS
// projections (TAN, SIN, ARC, NCP, CAR, GLS/SFL, MER, AIT, STG, COE; TNX,
// ZPX and TPV are taken as TAN, their polynomial terms not applied).
//
// Pixels are the image's 0-based pixels: CRPix1/CRPix2 hold FITS CRPIXn
// minus 1 (the header reader and writer convert), so ToRADec(x, y) is the
// FITS pixel (x + 1, y + 1). Angles are degrees.
//
// The CD matrix is used whenever its determinant is non-zero; otherwise
// CDELT1/CDELT2 and the rotation CROTA2. An unknown projection converts
// nothing: ToRADec and ToXY return False.
#include <cstdint>
#include <string>

#include "foundation/types_enums.h"

namespace vxl {

class TWCS {
public:
    TWCS();

    double CD1_1 = 0, CD1_2 = 0, CD2_1 = 0, CD2_2 = 0;
    // The inverse of the CD matrix, set by InvertMatrix.
    double DC1_1 = 0, DC1_2 = 0, DC2_1 = 0, DC2_2 = 0;
    // The first axis is declination (set by the CType1 setter).
    bool CoorFlip = false;
    double CRota1 = 0, CRota2 = 0;
    double CRPix1 = 0, CRPix2 = 0;
    double CRVal1 = 0, CRVal2 = 0;
    double CDelt1 = 0, CDelt2 = 0;
    std::string CType2, CUnit1, CUnit2;
    double Equinox = 0, FocalLen = 0;
    std::int32_t NXPix = 0, NYPix = 0;
    TWCSProj WCSProj = TWCSProj::WCS_UKN;
    // Pixel result of ToXY.
    double XP = 0, YP = 0;

    const std::string& CType1() const { return FCType1; }
    // Parses the axis type: the axis name before the first '-' ("RA" or
    // "DEC"), the projection code after the dashes ("RA---TAN",
    // "'DEC--SIN'", "RA---TAN-SIP" gives TAN). A text without '-' leaves
    // CType1 as it was and the projection unknown.
    void SetCType1(const std::string& Value);

    double RA() const { return FRA; }
    double DC() const { return FDC; }
    bool HasMatrix() const { return FHasMatrix; }
    bool IsValid() const { return FIsValid; }

    // Clears every keyword value, flag and result (not the inverse matrix).
    void Reset();
    // HasMatrix: the CD matrix can be inverted (its determinant is neither 0
    // nor lost in the rounding of its products, DeterminantLost); then it is
    // inverted.
    void SetHasMatrix();
    // IsValid: a usable scale (a CD matrix in use, or both CDELT non-zero)
    // and a known projection. Reference values and pixels of 0 are values.
    void SetIsValid();
    // Inverts the CD matrix into DC1_1 .. DC2_2; False, inverse unchanged,
    // for a singular matrix. N is the order (2).
    bool InvertMatrix(int N);

    // Pixel to sky: RA (0 <= RA < 360) and DC. False with RA -1 and DC -99
    // without a scale, for an unknown projection or a point the projection
    // cannot reach.
    bool ToRADec(double X, double Y);
    // Sky to pixel into XP, YP; False, XP and YP unchanged, for an unknown
    // projection or a place the projection cannot show.
    bool ToXY(double ARA, double ADC);

private:
    std::string FCType1;
    double FRA = 0, FDC = 0;
    bool FHasMatrix = false;
    bool FIsValid = false;
};

}  // namespace vxl
