#pragma once
// The ephemeris component: turns the osculating elements of one minor planet
// or comet and the observer's site into positions (places, distances,
// magnitude, phase angle, phase-angle bisector, horizon coordinates,
// precessed places). It owns one orbit integrator, whose output handler is
// its own FindPositions.
//
// Calling order of an ephemeris: SetEphemerisData, SetElements,
// ComputeEphemeris, then read Positions (or LastError after False).
//
// Messages: nothing here touches a widget. What the user is to be told (the
// missing planetary file, a fault inside a position or magnitude
// computation) goes to OnMessage, or, when the owner connects nothing, to the
// program's message seam (ShowMessageDlg). While ComputeEphemeris runs, faults of single positions are
// not shown one by one: the computation returns False with the first fault
// in LastError. When only magnitudes failed, the positions (their Mag 99.9)
// and the elements brought to the date are kept all the same, since the
// places are sound. The missing planetary file is shown once per path.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "astro/ephemeris/orbit_integrator.h"
#include "foundation/types_records.h"
#include "platform/rtl/date_time.h"
#include "platform/ui/component.h"

namespace vxl {

// What tells one planetary file from another: the path opened, its size,
// modification time, device and inode. An empty path tells nothing.
struct TPlanetaryFileID {
    std::string Path;
    std::int64_t Size = 0, Time = 0, Device = 0, Inode = 0;
    friend bool operator==(const TPlanetaryFileID&, const TPlanetaryFileID&) = default;
};

enum class TOrbitMethod : std::uint8_t {
    omEllipticalIntegrated, omEllipticalSimple, omNearParabolic, omParabolic, omHyperbolic,
    omVaisala
};
enum class TPosDate : std::uint8_t { pd2000, pd1950, pdOfDate };
enum class TTwilightType : std::uint8_t { twtCivil, twtNautical, twtAstronomical };

// Rise and set (and transit) as date-times; -1 when none was found.
struct TRiseSet {
    rtl::TDateTime ORise = -1;
    rtl::TDateTime OSet = -1;
};
struct TRiseSetTransit {
    rtl::TDateTime ORise = -1;
    rtl::TDateTime OSet = -1;
    rtl::TDateTime OTransit = -1;
};

// One observation of a list for shape and spin modelling, owned by the
// caller: time (Julian date), magnitude or relative flux, and the values
// ComputeAsteroidCentricEclipticValues writes.
#pragma pack(push, 1)
struct TAsteroidCentricPoint {
    std::int32_t Index = 0;
    double JD = 0;
    double Value = 0;
    double Phase = 0;
    double SunX = 0, SunY = 0, SunZ = 0;
    double SunDist = 0;
    double EarthX = 0, EarthY = 0, EarthZ = 0;
    double EarthDist = 0;
    std::int32_t Tag = 0;
    bool Flag = false;
};
#pragma pack(pop)

// Shows one message to the user (the text may break lines with '\r').
using TEphemerisMessageEvent = std::function<void(const std::string& text)>;

class TEphemeris : public ui::TComponent {
public:
    // Site at 0, 0, 0; PJ2000FileName VXLCommonDir + "PJ2000.DAT"; TTOffset
    // 33 s; no elements loaded; no positions.
    TEphemeris(ui::TComponent* AOwner, double UTDays);
    ~TEphemeris() override;

    // ---- properties, stored and read directly unless said otherwise
    const TAstEphData& AstEphData() const { return FAstEphData; }
    void SetAstEphData(const TAstEphData& Value) { FAstEphData = Value; }
    const TOrbitalElements& Elements() const { return FElements; }
    void SetElements(const TOrbitalElements& Value) { FElements = Value; }
    bool ElementsLoaded() const { return FElemsLoaded; }
    void SetElementsLoaded(bool Value) { FElemsLoaded = Value; }
    std::int32_t Elevation() const { return FElevation; }
    void SetElevation(std::int32_t Value) { FElevation = Value; }
    const TEphData& EphemerisData() const { return FEphemerisData; }
    void SetEphemerisData(const TEphData& Value) { FEphemerisData = Value; }
    bool GeocentricPositions() const { return FGeocentricPos; }
    void SetGeocentricPositions(bool Value) { FGeocentricPos = Value; }
    double Latitude() const { return FLatitude; }
    void SetLatitude(double Value) { FLatitude = Value; }
    // East positive.
    double Longitude() const { return FLongitude; }
    void SetLongitude(double Value) { FLongitude = Value; }
    TOrbitIntegrator& OrbitIntegrator() { return *FOrbitIntegrator; }
    TOrbitMethod OrbitMethod() const { return FOrbitMethod; }
    void SetOrbitMethod(TOrbitMethod Value) { FOrbitMethod = Value; }
    // Also handed to the integrator (which keeps at most 255 characters of it).
    const std::string& PJ2000FileName() const { return FPJ2000FileName; }
    void SetPJ2000FileName(const std::string& Value);
    const std::vector<TPositionRec>& Positions() const { return FPositions; }
    std::vector<TPositionRec>& Positions() { return FPositions; }
    void SetPositions(std::vector<TPositionRec> Value) { FPositions = std::move(Value); }
    const TOrbitalElements& WorkElements() const { return FWorkElements; }
    void SetWorkElements(const TOrbitalElements& Value) { FWorkElements = Value; }
    const TVaisalaBox& VaisalaBox() const { return FVaisalaBox; }
    void SetVaisalaBox(const TVaisalaBox& Value) { FVaisalaBox = Value; }
    const TVaisalaElementsArray& VaisalaElems() const { return FVaisalaElems; }
    void SetVaisalaElems(const TVaisalaElementsArray& Value) { FVaisalaElems = Value; }
    const TVaisalaPositionsArray& VaisalaPos() const { return FVaisalaPos; }
    void SetVaisalaPos(const TVaisalaPositionsArray& Value) { FVaisalaPos = Value; }
    // TT - UT, seconds.
    double TTOffset() const { return FTTOffset; }
    void SetTTOffset(double Value) { FTTOffset = Value; }
    // Local date-time = UT + UTDays.
    double UTDays() const { return FUTDays; }
    void SetUTDays(double Value) { FUTDays = Value; }

    // Why the last ComputeEphemeris returned False; empty after True. One
    // line, fit for a failure list.
    const std::string& LastError() const { return FLastError; }

    // Where messages for the user go; without a handler they are shown
    // through ShowMessageDlg as plain boxes (no icon, the program's title),
    // centred (LastError still tells the caller).
    TEphemerisMessageEvent OnMessage;

    // ---- operations
    // Copies the elements, request, site, orbit method, planetary file (into
    // the integrator too), working elements, short-arc data and TTOffset of
    // another component; not AstEphData, Positions, UTDays or the working
    // vectors.
    void Assign(const TEphemeris& Source);
    // Empties Positions; the argument is not used.
    void SETPOSITIONSARRAY(std::int32_t I);

    // Fills Positions for EphemerisData and Elements. False, with LastError
    // and Positions empty, when the planetary file is missing or unreadable,
    // the request or elements are invalid, an integration fails (a date
    // outside the planetary file included), no orbit kernel fits the
    // eccentricity, or a position cannot be computed.
    bool ComputeEphemeris();

    // One position by two-body motion (the integrator's output handler).
    // AElements: ArgPer, AscNode, OrbInc in radians, MeanAnom in degrees.
    // A fault (elements that are not elliptic, a zero distance, a date
    // outside the Sun theory) shows "Ooops" and leaves the rest of the
    // record as it was; the result tells whether the position was computed.
    bool FindPositions(TPositionRec& PR, TOrbitalElements AElements, double MConst,
                       double OffSetJD, bool IntPos, bool OffSetOK, bool UseAstMag,
                       bool DoLightTime, bool DoShort);

    // Phase angle, elongation and magnitude of PR (MagConst has no effect); a
    // fault shows "Oops: " and sets Mag to 99.9.
    void Magnitude(TPositionRec& PR, double StdMag, double PhaseCoef, double MagConst,
                   bool UseAstMag);

    // Altitude and azimuth of a J2000 place at the Julian date (UT) from the
    // site; the place is precessed to the date first.
    void ComputeAltAz(double JD, double RA, double DC, double& Altitude, double& Azimuth) const;
    // RA and DC: a geocentric J2000 place in radians in, the topocentric J2000
    // place in degrees out; Parallax is the horizontal parallax in radians.
    // An invalid parallax (not finite, negative, 90 degrees or more) leaves
    // the place geocentric (converted to degrees).
    void ComputeParallaxPosition(double JD, double Parallax, double& RA, double& DC) const;
    // Air mass of a J2000 place at the local date-time DT; 0 when the place
    // is at or below the horizon or within about 2.85 degrees above it.
    double GetAirMass(rtl::TDateTime DT, double RA, double DC) const;
    void PrecessTo1950(TPositionRec& PR) const;
    void Precess1950To2000(double& RA, double& DC) const;
    void PrecessToDate(double TJD, TPositionRec& PR) const;
    void PrecessToJ2000(double TJD, TPositionRec& PR) const;
    void ElementsToJ2000(TOrbitalElements& Ast) const;
    bool PreOpposition(const TPositionRec& PR) const;

    // ---- rise, set, transit and twilight (rise_set.cpp)
    // Crossings of a fixed altitude within the 24 hours from the local
    // date-time JD, sampled hourly and the crossing refined within its hour
    // (a fixed place: each minute of the local day of the clock, linearly
    // interpolated); local date-times, -1
    // where the body does not cross. Sun -0.83333 degrees, Moon 0.125,
    // civil, nautical and astronomical twilight -5.875, -11.875, -17.875
    // (ORise the morning crossing, OSet the evening one), a fixed place
    // -0.58333 and its transit azimuth 180.
    TRiseSet SunRiseSet(rtl::TDateTime JD) const;
    TRiseSet MoonRiseSet(rtl::TDateTime JD) const;
    TRiseSet TwilightStartEnd(TTwilightType TwiType, rtl::TDateTime JD) const;
    // A J2000 place (degrees) on the current local day of the clock
    // (rtl::Now).
    TRiseSetTransit RiseSetTransit(double RA, double DC) const;

    // ---- orbits from two places (vaisala.cpp)
    // Trial orbits with perihelion at the second observation for ten
    // assumed geocentric distances 0.5, 0.7 .. 2.3 AU: each trial's a and
    // e into VElems, the angles and dates too when 0 <= a - r <= 0.5 AU;
    // Elems becomes the last such trial. VPos comes back zero. False when
    // no trial is accepted, also for identical times or an observation at
    // a pole; no field becomes NaN.
    bool FindVaisalaElements(const TInitPosArray& InitPos, TOrbitalElements& Elems,
                             TVaisalaElementsArray& VElems, TVaisalaPositionsArray& VPos) const;

    // ---- asteroid-centric values (asteroid_centric.cpp)
    // For each observation of AList (in order) from Elements by two-body
    // motion: the Sun and the Earth seen from the asteroid (ecliptic J2000,
    // AU), their distances and the phase angle; unless LTC the time moves
    // earlier by the light time (0.00577552 day per AU) and the geometry is
    // taken again; magnitudes (IsSparse) reduced to unit distances unless
    // Reduced, relative fluxes reduced and normalised to a mean of 1 when
    // Reduced. MinPhase is the least phase angle (1e10 for an empty list).
    // False at the first record whose geometry cannot be computed: records
    // before it are written, the rest and MinPhase left as they were.
    bool ComputeAsteroidCentricEclipticValues(std::vector<TAsteroidCentricPoint*>& AList, bool LTC,
                                              bool Reduced, bool IsSparse, double& MinPhase) const;

    // ---- printed ephemeris (print_ephemeris.cpp)
    // The first EphemerisData().EphPos rows of Positions as a text report
    // saved under FileName (blanks in the file's name, not in its folder,
    // become '_'). Raises the text list's save error.
    void PrintEphemeris(const std::string& FileName, TPosDate PosDate, bool IncUT, bool IncAltAz,
                        bool LPPos) const;

    // Working Gaussian vectors of the last position: P times a and Q times b.
    double AX = 0, AY = 0, AZ = 0;
    double BX = 0, BY = 0, BZ = 0;

private:
    // The position itself; False with error set on a fault.
    bool ComputePosition(TPositionRec& PR, const TOrbitalElements& el, double OffSetJD,
                         bool IntPos, bool OffSetOK, bool UseAstMag, bool DoLightTime,
                         bool DoShort, std::string& error);
    // A fault of a position or magnitude: shown at once outside
    // ComputeEphemeris, kept for its result inside. placeKept: a magnitude
    // fault, which leaves the place computed.
    void PositionFault(const std::string& message, const std::string& reason, bool placeKept = false);
    // False with the first fault in LastError, the positions kept: only
    // magnitudes failed.
    bool MagnitudesFailed();
    void Show(const std::string& text);
    bool Fail(std::string reason);
    bool ComputeElliptic(double jd0, double start, double iv, double span);
    bool ComputeOtherOrbits(double start, double iv);
    // Precessed places, horizon coordinates and magnitude of one record
    // (faults noted as position faults), and of all of them.
    void FinishPosition(TPositionRec& pr);
    bool FinishPositions();

    TAstEphData FAstEphData;
    bool FGeocentricPos = false;
    TOrbitalElements FElements;
    bool FElemsLoaded = false;
    std::int32_t FElevation = 0;
    TEphData FEphemerisData;
    double FLatitude = 0;
    double FLongitude = 0;
    std::unique_ptr<TOrbitIntegrator> FOrbitIntegrator;
    TOrbitMethod FOrbitMethod = TOrbitMethod::omEllipticalIntegrated;
    std::string FPJ2000FileName;
    std::vector<TPositionRec> FPositions;
    TOrbitalElements FWorkElements;
    TVaisalaBox FVaisalaBox;
    TVaisalaElementsArray FVaisalaElems{};
    TVaisalaPositionsArray FVaisalaPos{};
    double FTTOffset = 33;
    double FUTDays = 0;

    std::string FLastError;
    // Set while ComputeEphemeris runs; the first position or magnitude
    // fault of the run, and whether a place itself failed.
    bool FComputing = false;
    std::string FPositionFault;
    bool FPlaceFault = false;
    // The planetary file path whose absence was last shown.
    std::string FMissingFileShown;

    // The last integration of the elliptic road to 0h UT of a start date
    // (the road of fractional intervals), with everything it was computed
    // from. A request that repeats all of it (the sessions of one night of
    // one asteroid) takes the integrated elements from here: the same
    // computation on the same inputs, so the same bits, without the
    // integration, and the integrator left as that integration left it (no
    // run or change of it since). Only successful integrations are kept.
    struct TIntegrationMemo {
        bool Valid = false;
        TOrbitalElements From;  // the working elements before the integration
        double Jd0 = 0;      // 0h UT of the start date
        bool MoveBack = false;  // moved back by Margin first
        double Margin = 0;
        bool UseAMag = false;
        double MagConst = 0;
        TPlanetaryFileID File;
        std::uint64_t Generation = 0;  // the integrator's, after it
        TOrbitalElements To;  // the working elements after it
    };
    TIntegrationMemo FIntegrationMemo;
    // The planetary file of the running ComputeEphemeris.
    TPlanetaryFileID FPlanetaryFileID;
    // The planetary file last opened and found sound under the very name
    // asked for, with the time of its last status change.
    struct TPlanetaryFileCheck {
        bool Valid = false;
        TPlanetaryFileID ID;
        std::int64_t Changed = 0;
    };
    TPlanetaryFileCheck FPlanetaryFileCheck;
};

}  // namespace vxl
