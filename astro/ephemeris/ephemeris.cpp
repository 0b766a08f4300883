/*
 * Sets up and copies the ephemeris component, sends its faults to the user or to the result of a
 * run, and applies the coordinate routines to its stored site. The integrator it owns calls back
 * into FindPositions for output, so the two work as a pair. Faults meet in PositionFault, where
 * FComputing decides between showing and keeping them. The precession methods move a place between
 * the J2000, B1950 and of-date fields of one record.
 */
#include "astro/ephemeris/ephemeris.h"
#include "foundation/message_dialogs.h"

#include <cmath>

#include "astro/ephemeris/magnitude.h"
#include "astro/ephemeris/precession.h"
#include "astro/solarsystem/theory_dates.h"
#include "foundation/global_vars.h"
#include "platform/rtl/format_float.h"

namespace vxl {

TEphemeris::TEphemeris(ui::TComponent* AOwner, double UTDays)
    : ui::TComponent(AOwner), FOrbitIntegrator(std::make_unique<TOrbitIntegrator>()), FUTDays(UTDays)
{
    FPJ2000FileName = VXLCommonDir + "PJ2000.DAT";
    FOrbitIntegrator->SetPJ2000FileName(FPJ2000FileName);
    // The handler captures this, so the integrator stays bound to this very object. Assign
    // therefore copies settings but leaves each component its own integrator.
    FOrbitIntegrator->SetOnFindPositions(
        [this](TPositionRec& PR, TOrbitalElements AElements, double MConst, double OffSetJD,
               bool IntPos, bool OffSetOK, bool UseAstMag, bool DoLightTime, bool DoShort) {
            FindPositions(PR, AElements, MConst, OffSetJD, IntPos, OffSetOK, UseAstMag,
                          DoLightTime, DoShort);
        });
}

TEphemeris::~TEphemeris() = default;

void TEphemeris::SetPJ2000FileName(const std::string& Value)
{
    FPJ2000FileName = Value;
    if (FOrbitIntegrator) FOrbitIntegrator->SetPJ2000FileName(Value);
}

void TEphemeris::Assign(const TEphemeris& Source)
{
    if (&Source == this) return;
    FElements = Source.FElements;
    FElemsLoaded = Source.FElemsLoaded;
    FElevation = Source.FElevation;
    FEphemerisData = Source.FEphemerisData;
    FGeocentricPos = Source.FGeocentricPos;
    FLatitude = Source.FLatitude;
    FLongitude = Source.FLongitude;
    FOrbitMethod = Source.FOrbitMethod;
    // Goes through the setter so that this object's integrator gets the path as well.
    SetPJ2000FileName(Source.FPJ2000FileName);
    FWorkElements = Source.FWorkElements;
    FVaisalaBox = Source.FVaisalaBox;
    FVaisalaElems = Source.FVaisalaElems;
    FVaisalaPos = Source.FVaisalaPos;
    FTTOffset = Source.FTTOffset;
}

void TEphemeris::SETPOSITIONSARRAY(std::int32_t) { FPositions.clear(); }

void TEphemeris::Show(const std::string& text)
{
    if (OnMessage)
        OnMessage(text);
    else
        ShowMessageDlg(text, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK, TMsgDlgType::mtCustom, 0, 0, 0);
}

void TEphemeris::PositionFault(const std::string& message, const std::string& reason, bool placeKept)
{
    // The first reason is kept, but a later place fault still sets FPlaceFault: a magnitude fault
    // followed by a place fault leaves the magnitude's text with the flag true.
    if (FComputing) {
        if (FPositionFault.empty()) FPositionFault = reason;
        if (!placeKept) FPlaceFault = true;
    } else {
        Show(message);
    }
}

// Returns false so that a caller can record the reason, drop the positions and leave in one
// statement.
bool TEphemeris::Fail(std::string reason)
{
    FLastError = std::move(reason);
    FPositions.clear();
    return false;
}

void TEphemeris::Magnitude(TPositionRec& PR, double StdMag, double PhaseCoef, double,
                           bool UseAstMag)
{
    std::string error;
    // The closing true marks the place as kept, since a failed magnitude does not spoil the
    // coordinates.
    if (!ApparentMagnitude(PR, StdMag, PhaseCoef, UseAstMag, error))
        PositionFault("Oops: " + rtl::FormatFloat("##0.00000", PR.PA) + "\r" + error,
                      "Magnitude: " + error, true);
}

void TEphemeris::ComputeAltAz(double JD, double RA, double DC, double& Altitude,
                              double& Azimuth) const
{
    HorizonCoordinates(JD, RA, DC, FLatitude, FLongitude, Altitude, Azimuth);
}

void TEphemeris::ComputeParallaxPosition(double JD, double Parallax, double& RA, double& DC) const
{
    // On failure the place is still geocentric and in radians, so it is converted here; either way
    // the caller receives degrees.
    if (!TopocentricPlace(JD, Parallax, FLatitude, FLongitude, FElevation, RA, DC)) {
        RA *= kDegreesPerRadian;
        DC *= kDegreesPerRadian;
    }
}

double TEphemeris::GetAirMass(rtl::TDateTime DT, double RA, double DC) const
{
    double alt = 0, az = 0;
    // Local time is UT plus UTDays, so the offset is subtracted first: with UTDays 0.25, local
    // 0.75 is UT 0.50.
    ComputeAltAz(DateTimeToAJD(DT - FUTDays), RA, DC, alt, az);
    return AirMassAtAltitude(alt);
}

void TEphemeris::PrecessTo1950(TPositionRec& PR) const
{
    // Works on copies, because the routine changes its arguments in place and the J2000 fields
    // must survive.
    double ra = PR.RA20, dec = PR.DC20;
    PrecessJ2000ToB1950(ra, dec);
    PR.RA50 = ra;
    PR.DC50 = dec;
}

void TEphemeris::Precess1950To2000(double& RA, double& DC) const { PrecessB1950ToJ2000(RA, DC); }

void TEphemeris::PrecessToDate(double TJD, TPositionRec& PR) const
{
    double ra = PR.RA20, dec = PR.DC20;
    PrecessJ2000ToDate(TJD, ra, dec);
    PR.RAOD = ra;
    PR.DCOD = dec;
}

void TEphemeris::PrecessToJ2000(double TJD, TPositionRec& PR) const
{
    // The reverse of PrecessToDate: the of-date fields must be filled beforehand, and the J2000
    // fields are overwritten.
    double ra = PR.RAOD, dec = PR.DCOD;
    PrecessDateToJ2000(TJD, ra, dec);
    PR.RA20 = ra;
    PR.DC20 = dec;
}

void TEphemeris::ElementsToJ2000(TOrbitalElements& Ast) const { NormaliseEclipticElements(Ast); }

bool TEphemeris::PreOpposition(const TPositionRec& PR) const { return IsBeforeOpposition(PR); }

}  // namespace vxl
