/*
 * Converts between pixel positions of an image and right ascension and declination, following the
 * FITS world coordinate keywords. SetCType1 picks the projection and the axis order, while the CD
 * matrix, or CDelt1, CDelt2 and CRota2 when that matrix cannot be inverted, gives the linear part.
 * ToRADec goes from pixel offset to projection plane to sky, and ToXY takes the same steps
 * backwards, leaving their results in FRA and FDC or in XP and YP. ToXY relies on the inverse
 * matrix that SetHasMatrix last computed, so after a change to the CD terms SetHasMatrix or
 * ToRADec has to run before it.
 */
#include "astro/ephemeris/wcs.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "astro/ephemeris/singular_matrix.h"

namespace vxl {

namespace {

// Degrees per radian: keywords and results are in degrees, while the projection formulas work in
// radians.
constexpr double kDeg = 57.29577951308232;
constexpr double kTwoPi = 6.28318530717959;
constexpr double kPi = kTwoPi / 2;
constexpr double kHalfPi = kTwoPi / 4;
// Below this a cosine or a similar divisor counts as 0, near a pole or at the edge of a
// projection.
constexpr double kDeps = 0.00001;
// The degree-to-radian factor of the Mercator scale.
constexpr double kMercatorRad = 0.01745329252;

std::string Upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Quotes and blanks are dropped wherever they stand, not just at the ends, so a quoted and padded
// header value still matches the plain codes.
std::string WithoutQuotesAndBlanks(std::string_view s)
{
    std::string r;
    for (char c : s)
        if (c != '\'' && c != ' ') r += c;
    return r;
}

// The comparison is exact, so the caller has to pass upper case without quotes. A code that is not
// in the table gives WCS_UKN, for which both conversions return false.
TWCSProj ProjectionOfCode(const std::string& code)
{
    struct Entry {
        const char* code;
        TWCSProj proj;
    };
    static constexpr Entry table[] = {
        {"CAR", TWCSProj::WCS_CAR}, {"SIN", TWCSProj::WCS_SIN}, {"TAN", TWCSProj::WCS_TAN},
        {"TPV", TWCSProj::WCS_TPV}, {"ARC", TWCSProj::WCS_ARC}, {"NCP", TWCSProj::WCS_NCP},
        {"GLS", TWCSProj::WCS_GLS}, {"SFL", TWCSProj::WCS_SFL}, {"MER", TWCSProj::WCS_MER},
        {"AIT", TWCSProj::WCS_AIT}, {"TNX", TWCSProj::WCS_TNX}, {"ZPX", TWCSProj::WCS_ZPX},
    };
    for (const Entry& e : table)
        if (code == e.code) return e.proj;
    return TWCSProj::WCS_UKN;
}

// True when the CD matrix (a b / c d) can be inverted: its determinant is
// neither 0 nor lost in the rounding of its two products (rows in
// proportion).
bool CDInvertible(double a, double b, double c, double d)
{
    // The bound is relative to the products, so a fine pixel scale is not mistaken for a singular
    // matrix. For rows (0.1 0.2) and (0.3 0.6) both products are 0.06, and a remainder up to 0.12
    // * 1e-12 counts as rounding.
    return !DeterminantLost(a * d - b * c, std::fabs(a * d) + std::fabs(b * c));
}

// The scale terms of the Mercator and Aitoff forms.
double AxisScale(double a, double b)
{
    const double d = a + b;
    // A sum of 0 becomes 1, because the callers use the result as a step and a zero step would end
    // in 0 / 0.
    return d == 0 ? 1.0 : d;
}

struct TMercator {
    double g1, g2, g3;
};

// Fits the Mercator formula to the scale at the reference declination: g2 makes a step of d
// degrees in declination from there give d degrees in the plane, and g3 shifts the reference point
// to 0. For CRVal2 = 0 and d = 1, g3 is about 0 and g2 about 0.99995.
TMercator MercatorTerms(const TWCS& w, double cosr, double sinr)
{
    const double d = AxisScale(w.CDelt2 * cosr, w.CDelt1 * sinr);
    double y0 = (w.CRVal2 / 2 + 45) / kDeg;
    double x0 = y0 + d / 2 * kMercatorRad;
    y0 = std::log(std::tan(y0));
    x0 = std::log(std::tan(x0));
    TMercator t;
    t.g2 = (d / kDeg) / (x0 - y0);
    t.g3 = t.g2 * y0;
    t.g1 = std::cos(w.CRVal2 / kDeg);
    // ToRADec divides by g1, so a cosine that is not positive is replaced by 1.
    if (!(t.g1 > 0)) t.g1 = 1;
    return t;
}

struct TAitoff {
    double g1, g2, g3;
};

// The height of a point on the central meridian in the Aitoff projection, equal to 2 sin(a / 2)
// between -180 and 180 degrees: for 60 degrees, 0.8660 / 0.8660 = 1.
double AitoffH(double a) { return std::sin(a) / std::sqrt((1 + std::cos(a)) / 2); }

// Chooses the scales so that, from the reference point, a step d in declination moves m by d and a
// step e in right ascension moves l by e. g3 is the height of the reference point, which ToXY
// subtracts and ToRADec adds back.
TAitoff AitoffTerms(const TWCS& w, double cosr, double sinr)
{
    const double d = AxisScale(w.CDelt2 * cosr, w.CDelt1 * sinr) / kDeg;
    const double y0 = w.CRVal2 / kDeg;
    double q = AitoffH(y0 + d) - AitoffH(y0);
    if (q == 0) q = 1;
    TAitoff t;
    t.g2 = d / q;
    const double e = AxisScale(w.CDelt1 * cosr, -w.CDelt2 * sinr) / kDeg;
    double k = 2 * std::cos(y0) * std::sin(e / 2);
    if (k == 0) k = 1;
    t.g1 = e * std::sqrt((1 + std::cos(y0) * std::cos(e / 2)) / 2) / k;
    t.g3 = t.g2 * AitoffH(y0);
    return t;
}

// Written as a negated test so that NaN counts as outside, which keeps it from reaching asin or
// acos.
bool Outside1(double x) { return !(std::fabs(x) <= 1); }

}  // namespace

TWCS::TWCS() { Reset(); }

// Takes the axis name before the first dash and the projection code after the run of dashes:
// "DEC--TAN" gives p = 3, b = 5, the code TAN and CoorFlip set. SetIsValid reads WCSProj, so it
// has to run after this.
void TWCS::SetCType1(const std::string& Value)
{
    const std::size_t p = Value.find('-');
    if (p == std::string::npos) {
        WCSProj = TWCSProj::WCS_UKN;
        return;
    }
    FCType1 = Value;
    const std::string axis = Upper(WithoutQuotesAndBlanks(std::string_view(Value).substr(0, p)));
    if (axis == "RA") {
        CoorFlip = false;
    } else if (axis == "DEC") {
        CoorFlip = true;
    } else {
        CoorFlip = false;
        WCSProj = TWCSProj::WCS_UKN;
        return;
    }
    // The code follows the dashes after the axis name and ends at the next
    // dash ("RA---TAN-SIP": TAN with distortion terms we do not apply).
    std::size_t b = p;
    while (b < Value.size() && Value[b] == '-') ++b;
    const std::size_t e = Value.find('-', b);
    WCSProj = ProjectionOfCode(
        Upper(WithoutQuotesAndBlanks(std::string_view(Value).substr(b, e == std::string::npos ? std::string::npos : e - b))));
}

void TWCS::Reset()
{
    CD1_1 = CD1_2 = CD2_1 = CD2_2 = 0;
    CoorFlip = false;
    CRota1 = CRota2 = 0;
    CRPix1 = CRPix2 = 0;
    CRVal1 = CRVal2 = 0;
    CDelt1 = CDelt2 = 0;
    FCType1.clear();
    CType2.clear();
    CUnit1.clear();
    CUnit2.clear();
    FRA = FDC = 0;
    Equinox = FocalLen = 0;
    NXPix = NYPix = 0;
    XP = YP = 0;
    WCSProj = TWCSProj::WCS_UKN;
    // These two come last because they derive their flags from the fields cleared above; with zero
    // terms both flags end up false.
    SetHasMatrix();
    SetIsValid();
}

// Keeps the flag and the inverse in step. When the flag is false the DC terms keep their old
// values, and ToXY does not read them.
void TWCS::SetHasMatrix()
{
    FHasMatrix = CDInvertible(CD1_1, CD1_2, CD2_1, CD2_2);
    if (FHasMatrix) InvertMatrix(2);
}

void TWCS::SetIsValid()
{
    // Either form of scale is enough: an invertible matrix, or both CDelt values nonzero.
    const bool scale = CDInvertible(CD1_1, CD1_2, CD2_1, CD2_2) || (CDelt1 != 0 && CDelt2 != 0);
    FIsValid = scale && WCSProj != TWCSProj::WCS_UKN;
}

// Only the 2 x 2 case is handled. The inverse is the adjugate over the determinant: for rows (2 0)
// and (0 4), det = 8 and the diagonal becomes 0.5 and 0.25.
bool TWCS::InvertMatrix(int N)
{
    if (N != 2 || !CDInvertible(CD1_1, CD1_2, CD2_1, CD2_2)) return false;
    const double det = CD1_1 * CD2_2 - CD1_2 * CD2_1;
    DC1_1 = CD2_2 / det;
    DC1_2 = -CD1_2 / det;
    DC2_1 = -CD2_1 / det;
    DC2_2 = CD1_1 / det;
    return true;
}

bool TWCS::ToRADec(double X, double Y)
{
    // Impossible coordinates are set first, so a return of false leaves -1 and -99 instead of an
    // earlier result.
    FRA = -1;
    FDC = -99;
    SetHasMatrix();
    const double rot = CRota2 / kDeg;
    const double cosr = std::cos(rot), sinr = std::sin(rot);
    double dx = X - CRPix1, dy = Y - CRPix2;
    if (FHasMatrix) {
        const double x = CD1_1 * dx + CD1_2 * dy;
        const double y = CD2_1 * dx + CD2_2 * dy;
        dx = x;
        dy = y;
    } else {
        // Without a matrix, each axis needs its own scale.
        if (CDelt1 == 0 || CDelt2 == 0) return false;
        dx *= CDelt1;
        dy *= CDelt2;
        // The rotation acts on scaled offsets, so it must follow the multiplication by CDelt; ToXY
        // undoes the two in the opposite order.
        if (rot != 0) {
            const double x = dx * cosr - dy * sinr;
            const double y = dx * sinr + dy * cosr;
            dx = x;
            dy = y;
        }
    }
    // From here on dx runs along right ascension and dy along declination, whichever axis came
    // first in the header.
    if (CoorFlip) std::swap(dx, dy);

    const double ra0 = (CoorFlip ? CRVal2 : CRVal1) / kDeg;
    const double dec0 = (CoorFlip ? CRVal1 : CRVal2) / kDeg;
    const double l = dx / kDeg, m = dy / kDeg;
    const double s = l * l + m * m;
    const double cos0 = std::cos(dec0), sin0 = std::sin(dec0);
    double rat = 0, dect = 0;

    switch (WCSProj) {
    case TWCSProj::WCS_CAR:
        rat = ra0 + l;
        dect = dec0 + m;
        break;
    case TWCSProj::WCS_SIN: {
        if (s > 1) return false;
        // c is the component towards the reference point of a unit vector whose other two are l
        // and m, so s > 1 has no point on the sphere.
        const double c = std::sqrt(1 - s);
        const double t = sin0 * c + cos0 * m;
        if (Outside1(t)) return false;
        dect = std::asin(t);
        const double u = cos0 * c - sin0 * m;
        // Both 0 means a pole, where right ascension is undefined.
        if (u == 0 && l == 0) return false;
        rat = ra0 + std::atan2(l, u);
        break;
    }
    case TWCSProj::WCS_TAN:
    case TWCSProj::WCS_TNX:
    case TWCSProj::WCS_ZPX:
    case TWCSProj::WCS_TPV: {
        // The radius here is the tangent of the distance from the centre, so the limit of 1 is 45
        // degrees.
        if (s > 1) return false;
        const double t = cos0 - m * sin0;
        if (t == 0) return false;
        rat = ra0 + std::atan2(l, t);
        // The cosine has the sign of t, so the quotient keeps the right sign for a point beyond
        // the pole, where t is negative.
        dect = std::atan(std::cos(rat - ra0) * (m * cos0 + sin0) / t);
        break;
    }
    case TWCSProj::WCS_ARC: {
        // The radius is the angular distance itself, which has to stay below 180 degrees.
        if (s >= kTwoPi * kTwoPi / 4) return false;
        const double r = std::sqrt(s);
        const double c = std::cos(r);
        const double k = r == 0 ? 1.0 : std::sin(r) / r;
        const double t = m * cos0 * k + sin0 * c;
        if (Outside1(t)) return false;
        dect = std::asin(t);
        // a and b both carry an extra factor cos0, which cancels inside atan2.
        const double a = c - t * sin0;
        const double b = l * k * cos0;
        if (a == 0 && b == 0) return false;
        rat = ra0 + std::atan2(b, a);
        break;
    }
    case TWCSProj::WCS_NCP: {
        double t = cos0 - m * sin0;
        if (t == 0) return false;
        rat = ra0 + std::atan2(l, t);
        const double c = std::cos(rat - ra0);
        if (c == 0) return false;
        // t was cos(dec) times the cosine of the difference in right ascension; dividing leaves
        // cos(dec). Since acos gives no sign, the result takes that of dec0.
        t /= c;
        if (Outside1(t)) return false;
        dect = std::acos(t);
        if (dec0 < 0) dect = -dect;
        break;
    }
    case TWCSProj::WCS_GLS:
    case TWCSProj::WCS_SFL: {
        dect = dec0 + m;
        if (std::fabs(dect) > kHalfPi) return false;
        const double c = std::cos(dect);
        // A parallel reaches only pi * cos(dec) to either side of the centre; anything farther out
        // is off the map.
        if (std::fabs(l) > kTwoPi * c / 2) return false;
        rat = ra0;
        if (c > kDeps) rat += l / c;
        break;
    }
    case TWCSProj::WCS_MER: {
        const TMercator g = MercatorTerms(*this, cosr, sinr);
        rat = ra0 + l / g.g1;
        if (std::fabs(rat - ra0) > kTwoPi) return false;
        // This is the logarithm of tan(dec / 2 + 45 degrees), which the next line inverts.
        const double t = g.g2 == 0 ? 0.0 : (m + g.g3) / g.g2;
        dect = 2 * std::atan(std::exp(t)) - kHalfPi;
        break;
    }
    case TWCSProj::WCS_AIT: {
        const TAitoff g = AitoffTerms(*this, cosr, sinr);
        if (l == 0 && m == 0) {
            rat = ra0;
            dect = dec0;
            break;
        }
        // Before the root, z equals 2 + 2 cos(dec) cos(half the difference in right ascension). It
        // is 4 at the centre of the projection and 2 on the outline of the whole sky, so a value
        // below 2 lies outside the map.
        double z = 4 - l * l / (4 * g.g1 * g.g1) - ((m + g.g3) / g.g2) * ((m + g.g3) / g.g2);
        if (z > 4 || z < 2) return false;
        z = std::sqrt(z) / 2;
        const double t = (m + g.g3) * z / g.g2;
        if (Outside1(t)) return false;
        dect = std::asin(t);
        if (std::fabs(std::cos(dect)) < kDeps) return false;
        const double a = l * z / (2 * g.g1 * std::cos(dect));
        if (Outside1(a)) return false;
        rat = ra0 + 2 * std::asin(a);
        break;
    }
    case TWCSProj::WCS_STG: {
        // The point at angle c from the centre with tan(c / 2) = r / 2:
        // cos c = (4 - s) / (4 + s), sin c / r = 4 / (4 + s); its direction
        // through atan2, which keeps full precision next to the poles.
        const double z = (4 - s) / (4 + s);
        const double k = 4 / (4 + s);
        const double x = z * cos0 - m * k * sin0;
        const double y = l * k;
        dect = std::atan2(z * sin0 + m * k * cos0, std::hypot(x, y));
        rat = ra0 + std::atan2(y, x);
        break;
    }
    case TWCSProj::WCS_COE: {
        // Conic equal area: l = A sin(theta), m = cot(dec0) - A cos(theta),
        // theta = (ra - ra0) sin(dec0); l grows eastwards as on every
        // other projection.
        const double y = 1 / std::tan(dec0) - m;
        // The signed radius A is negative for dec0 < 0, so theta is atan2(-l, -y), which equals
        // -atan2(l, -y).
        const double a = dec0 < 0 ? std::atan2(l, -y) : std::atan2(l, y);
        rat = ra0 + (dec0 < 0 ? -a : a) / sin0;
        // Solves the radius formula for sin(dec). With dec0 = 0 this is NaN, which Outside1 turns
        // into a failure.
        const double t = (sin0 * sin0 * (1 - (l * l + y * y)) + 1) / (2 * sin0);
        if (Outside1(t)) return false;
        dect = std::asin(t);
        break;
    }
    default:
        return false;
    }
    if (!std::isfinite(rat) || !std::isfinite(dect)) return false;

    double ra = rat;
    // Folds the difference from ra0 into half a turn, then the angle into 0 to 360: 361 becomes 1.
    if (ra - ra0 > kPi) ra -= kTwoPi;
    if (ra - ra0 < -kPi) ra += kTwoPi;
    ra = std::fmod(ra * kDeg, 360.0);
    if (ra < 0) ra += 360.0;
    // A tiny negative angle plus 360 can round to exactly 360, which has to become 0.
    if (ra >= 360.0) ra -= 360.0;
    FRA = ra;
    FDC = dect * kDeg;
    return true;
}

bool TWCS::ToXY(double ARA, double ADC)
{
    const double rot = CRota2 / kDeg;
    const double cosr = std::cos(rot), sinr = std::sin(rot);
    const double ra0 = (CoorFlip ? CRVal2 : CRVal1) / kDeg;
    const double dec0 = (CoorFlip ? CRVal1 : CRVal2) / kDeg;
    const double dt = ARA - (CoorFlip ? CRVal2 : CRVal1);
    // When the reference pixel is more than 180 degrees from the image's origin, differences are
    // taken from 0 to 360, otherwise from -180 to 180. In the second case, 350 seen from a
    // reference of 10 becomes -10, a difference of -20.
    if (std::fabs(CRPix1 * CDelt1) > 180) {
        if (dt > 360) ARA -= 360;
        if (dt < 0) ARA += 360;
    } else {
        if (dt > 180) ARA -= 360;
        if (dt < -180) ARA += 360;
    }
    const double ra = ARA / kDeg, dec = ADC / kDeg;
    const double coss = std::cos(dec), sins = std::sin(dec);
    const double cdra = std::cos(ra - ra0);
    double l = std::sin(ra - ra0) * coss;
    // The cosine of the angular distance between the point and the reference point.
    const double sint = sins * std::sin(dec0) + coss * std::cos(dec0) * cdra;
    double m = 0;

    switch (WCSProj) {
    case TWCSProj::WCS_CAR:
        l = ra - ra0;
        m = dec - dec0;
        break;
    case TWCSProj::WCS_SIN:
        if (sint < 0) return false;
        m = sins * std::cos(dec0) - coss * std::sin(dec0) * cdra;
        break;
    case TWCSProj::WCS_TAN:
    case TWCSProj::WCS_TNX:
    case TWCSProj::WCS_ZPX:
    case TWCSProj::WCS_TPV:
        // A point 90 degrees or more from the centre has no image on the tangent plane.
        if (!(sint > 0)) return false;
        l /= sint;
        m = (sins * std::cos(dec0) - coss * std::sin(dec0) * cdra) / sint;
        break;
    case TWCSProj::WCS_ARC: {
        // Rounding can push the cosine just past 1, where acos would give NaN.
        m = std::acos(std::clamp(sint, -1.0, 1.0));
        const double k = m == 0 ? 1.0 : m / std::sin(m);
        l *= k;
        m = (sins * std::cos(dec0) - coss * std::sin(dec0) * cdra) * k;
        break;
    }
    case TWCSProj::WCS_NCP:
        if (dec0 == 0) return false;
        m = (std::cos(dec0) - coss * cdra) / std::sin(dec0);
        break;
    case TWCSProj::WCS_GLS:
    case TWCSProj::WCS_SFL:
        if (std::fabs(dec) > kHalfPi || std::fabs(dec0) > kHalfPi) return false;
        m = dec - dec0;
        l = (ra - ra0) * coss;
        break;
    case TWCSProj::WCS_MER: {
        const TMercator g = MercatorTerms(*this, cosr, sinr);
        l = g.g1 * (ra - ra0);
        const double t = std::tan(dec / 2 + kTwoPi / 8);
        // Towards the south pole the tangent goes to 0 and its logarithm to minus infinity.
        if (t < kDeps) return false;
        m = g.g2 * std::log(t) - g.g3;
        break;
    }
    case TWCSProj::WCS_AIT: {
        const double a = (ra - ra0) / 2;
        if (std::fabs(a) > kHalfPi) return false;
        const TAitoff g = AitoffTerms(*this, cosr, sinr);
        const double t = std::sqrt((1 + std::cos(dec) * std::cos(a)) / 2);
        if (std::fabs(t) < kDeps) return false;
        l = 2 * g.g1 * std::cos(dec) * std::sin(a) / t;
        m = g.g2 * std::sin(dec) / t - g.g3;
        break;
    }
    case TWCSProj::WCS_STG: {
        if (std::fabs(dec) > kHalfPi) return false;
        // 1 plus the cosine of the distance, which vanishes opposite the centre. At 90 degrees d
        // is 1 and the factor 2, giving the radius 2 tan(45 degrees) = 2.
        double d = 1 + sins * std::sin(dec0) + coss * std::cos(dec0) * cdra;
        if (std::fabs(d) < kDeps) return false;
        d = 2 / d;
        l *= d;
        m = d * (sins * std::cos(dec0) - coss * std::sin(dec0) * cdra);
        break;
    }
    case TWCSProj::WCS_COE: {
        // The exact radius of the conic equal-area projection about dec0,
        // signed like sin(dec0): A = sqrt(1 + s0^2 - 2 s0 sin(dec)) / s0.
        const double s0 = std::sin(dec0);
        if (s0 == 0) return false;
        const double q = 1 + s0 * s0 - 2 * s0 * sins;
        if (q < 0) return false;
        const double A = std::sqrt(q) / s0;
        const double theta = (ra - ra0) * s0;
        l = A * std::sin(theta);
        m = 1 / std::tan(dec0) - A * std::cos(theta);
        break;
    }
    default:
        return false;
    }
    double dx = l * kDeg, dy = m * kDeg;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return false;
    // Returns to the header's axis order before the linear part is undone, mirroring ToRADec.
    if (CoorFlip) std::swap(dx, dy);
    if (FHasMatrix) {
        const double x = DC1_1 * dx + DC1_2 * dy;
        const double y = DC2_1 * dx + DC2_2 * dy;
        dx = x;
        dy = y;
    } else {
        if (rot != 0) {
            const double x = dx * cosr + dy * sinr;
            const double y = dy * cosr - dx * sinr;
            dx = x;
            dy = y;
        }
        if (CDelt1 != 0) dx /= CDelt1;
        if (CDelt2 != 0) dy /= CDelt2;
    }
    double xp = dx + CRPix1;
    if (WCSProj == TWCSProj::WCS_CAR && CDelt1 != 0) {
        if (xp > NXPix) {
            const double x = xp - 360 / CDelt1;
            if (x > 0) xp = x;
        } else if (xp < 0) {
            const double x = xp + 360 / CDelt1;
            if (x <= NXPix) xp = x;
        }
    }
    // XP and YP are assigned only on success; after a return of false they still hold the earlier
    // position.
    XP = xp;
    YP = dy + CRPix2;
    return true;
}

}  // namespace vxl
