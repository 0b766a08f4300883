#pragma once
// Shared records: photometry sessions, comparison stars, centroids and the
// measuring state of asteroid targets. None of them is written to a file byte
// for byte; the fixed-size ones are packed because they are nested in each
// other and copied whole.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/short_string.h"
#include "foundation/types_chart.h"
#include "foundation/types_enums.h"
#include "foundation/types_records.h"

namespace vxl {

#pragma pack(push, 1)

// The result of a centroid measurement without the radial profile.
struct TShortCentroidData {
    bool Use = false;
    bool Saturated = false;
    std::int32_t DataPix = 0;
    std::int32_t TotalPix = 0;
    std::int32_t Threshold = 0;
    double Cutoff = 0;
    double MaxPix = 0;
    double SNR = 0;
    double FWHM = 0;
    double HFRadius = 0;
    double ObjectMag = 0;
    double ObjectInstMag = 0;
    double XCentroid = 0;
    double YCentroid = 0;

    friend bool operator==(const TShortCentroidData&, const TShortCentroidData&) = default;
};
static_assert(sizeof(TShortCentroidData) == 86);

// One point of the radial profile of a star.
struct TStarProfileData {
    double Value = 0;
    double Distance = 0;

    friend bool operator==(const TStarProfileData&, const TStarProfileData&) = default;
};
static_assert(sizeof(TStarProfileData) == 16);

// The catalog definition of a comparison star in float form.
struct TCorvaneCSDefFloat {
    S40 CatName;
    double CatRA = 0;
    double CatDC = 0;
    double CatMag = 0;
    S10 CatMagBand;
    double CatCI = 0;
    S10 CatCIBand;
    S10 CatCatalog;
    TCatalogMagsF CatMags;

    friend bool operator==(const TCorvaneCSDefFloat&, const TCorvaneCSDefFloat&) = default;
};
static_assert(sizeof(TCorvaneCSDefFloat) == 218);

// The catalog definition of a comparison star in scaled integer form.
struct TCorvaneCSDefInteger {
    bool Use = false;
    S40 Name;
    std::uint32_t RA = 0;
    std::int32_t DC = 0;
    std::int16_t Mag = 0;
    S8 MagBand;
    std::int16_t CI = 0;
    S8 CIBand;
    S20 Catalog;
    TCatalogMagsI CatMags;

    friend bool operator==(const TCorvaneCSDefInteger&, const TCorvaneCSDefInteger&) = default;
};
static_assert(sizeof(TCorvaneCSDefInteger) == 121);

// The measurement of the first comparison star and a second reference position.
struct TComp1Data {
    S40 C1Name;
    double C1InstMag = 0;
    std::int32_t C1TotPix = 0;
    double C1MaxPix = 0;
    double C1X = 0;
    double C1Y = 0;
    double C1XOffset = 0;
    double C1YOffset = 0;
    double C1RA = 0;
    double C1DC = 0;
    double C1RAOffset = 0;
    double C1DCOffset = 0;
    double C2X = 0;
    double C2Y = 0;
    double C2XOffset = 0;
    double C2YOffset = 0;
    double C2RA = 0;
    double C2DC = 0;
    double C2RAOffset = 0;
    double C2DCOffset = 0;

    friend bool operator==(const TComp1Data&, const TComp1Data&) = default;
};
static_assert(sizeof(TComp1Data) == 189);

// The last observation of a target or comparison star.
struct TLastObs {
    double DateTime = 0;
    TShortCentroidData CD;
    double Rotation = 0;
    double C1OffX = 0;
    double C1OffY = 0;
    double AstOffX = 0;
    double AstOffY = 0;

    friend bool operator==(const TLastObs&, const TLastObs&) = default;
};
static_assert(sizeof(TLastObs) == 134);

// One comparison star of a photometry session with its catalog data and
// measurement. It holds a whole chart object; a copy copies it with it.
struct TCorvaneCompStar {
    std::uint32_t ObsSession = 0;
    std::uint16_t Number = 0;
    bool Use = false;
    S40 Name;
    double RA = 0;
    double DC = 0;
    double Mag = 0;
    S10 MagBand;
    S10 Filter;
    double CI = 0;
    S10 CIBand;
    S10 Catalog;
    bool Show = false;
    bool IsSolar = false;
    bool IsComp1 = false;
    TChartObj CO;
    std::uint16_t Flag = 0;
    double DateTime = 0;
    double X = 0;
    double Y = 0;
    double InstMag = 0;
    std::uint16_t Exposure = 0;
    std::int32_t Temp = 0;
    double MaxPix = 0;
    double SNR = 0;
    std::int32_t TotPix = 0;
    TCorvaneCSDefFloat CatData;
    TComp1Data C1Data;
    TLastObs LastObs;
    std::int32_t Tag = 0;

    friend bool operator==(const TCorvaneCompStar&, const TCorvaneCompStar&) = default;
};
static_assert(sizeof(TCorvaneCompStar) == 1010);

// The predicted path of an asteroid in an image.
struct TAsteroidPath {
    double TNaut = 0;  // date-time
    double ImgX1 = 0;
    double ImgY1 = 0;
    double ImgRA1 = 0;
    double ImgDC1 = 0;
    std::int32_t ImgPX1 = 0;
    std::int32_t ImgPY1 = 0;
    double ImgPRA1 = 0;
    double ImgPDC1 = 0;
    std::int32_t ImgPX2 = 0;
    std::int32_t ImgPY2 = 0;
    double ImgPRA2 = 0;
    double ImgPDC2 = 0;
    double ImgX1Offset = 0;
    double ImgY1Offset = 0;
    double ImgRA1Offset = 0;
    double ImgDC1Offset = 0;

    friend bool operator==(const TAsteroidPath&, const TAsteroidPath&) = default;
};
static_assert(sizeof(TAsteroidPath) == 120);

// The motion of a target between two images.
struct TTargetTracklet {
    double TNaut1 = 0;  // date-time
    double TNaut2 = 0;  // date-time
    double DeltaT = 0;  // date-time
    double Img1C1X = 0;
    double Img1C1Y = 0;
    double C1RA = 0;
    double C1DC = 0;
    double Img1X1 = 0;
    double Img1Y1 = 0;
    double Img1X2 = 0;
    double Img1Y2 = 0;
    double DeltaX = 0;
    double DeltaY = 0;
    double DeltaXOffset = 0;
    double DeltaYOffset = 0;
    double SlopeX = 0;
    double SlopeXOffset = 0;
    double SlopeY = 0;
    double SlopeYOffset = 0;
    double ParamX = 0;
    double ParamY = 0;
    double DeltaRA = 0;
    double DeltaDC = 0;
    double DeltaRAOffset = 0;
    double DeltaDCOffset = 0;
    double SlopeRA = 0;
    double SlopeRAOffset = 0;
    double SlopeDC = 0;
    double SlopeDCOffset = 0;
    double ParamRA = 0;
    double ParamDC = 0;

    friend bool operator==(const TTargetTracklet&, const TTargetTracklet&) = default;
};
static_assert(sizeof(TTargetTracklet) == 248);

#pragma pack(pop)

// One photometry session as read from a version 10 session file.
struct TSessRec {
    std::uint32_t ObsSession = 0;
    std::string SessName;
    double SessDate = 0;
    std::string SessDateStr;
    std::string Filter;
    std::string MagBand;
    std::string Catalog;
    double DeltaComp = 0;
    double EstMag = 0;
    double DMagMinus = 0;
    double DMagPlus = 0;
    double G = 0;
    double G1 = 0;
    double G2 = 0;
    double Phase = 0;
    double PABL = 0;
    double PABB = 0;
    double EarthDist = 0;
    double SunDist = 0;
    std::string RA;
    std::string DC;
    std::string Telescope;
    double FolcalLen = 0;
    std::string Camera;
    std::int32_t Temp = 0;
    std::uint16_t Exposure = 0;
    double ObjCIMag = 0;
    std::string ObjCIBand;
    std::string MPCProfile;
    std::string Notes;
};

// One comparison star as read from a version 10 session file.
struct TCompRec {
    bool Use = false;
    std::string Name;
    double RA = 0;
    double DC = 0;
    double Mag = 0;
    double CI = 0;
    bool Show = false;
    bool IsSolar = false;
    bool IsComp1 = false;
    double BMag = 0;
    double VMag = 0;
    double RMag = 0;
    double IMag = 0;
    double SGMag = 0;
    double SRMag = 0;
    double SIMag = 0;
    double SZMag = 0;
    double BV = 0;
    double VR = 0;
    double VI = 0;
    double SGR = 0;
    double SRI = 0;
    double SIZ = 0;
    std::int32_t Flag = 0;
    double Img1X = 0;
    double Img1Y = 0;
};

// The result of a centroid measurement with its radial profile.
struct TCentroidData {
    bool Saturated = false;
    std::int32_t DataPix = 0;
    std::int32_t TotalPix = 0;
    std::int32_t Threshold = 0;
    double Cutoff = 0;
    double MaxPix = 0;
    double SNR = 0;
    double FWHM = 0;
    double HFRadius = 0;
    double ObjectMag = 0;
    double ObjectInstMag = 0;
    std::vector<TStarProfileData> ProfileData;
    double XCentroid = 0;
    double YCentroid = 0;
};

// One asteroid target of a measuring run.
struct TAsteroidTargetData {
    bool IsPrimary = false;
    bool IsImageTarget = false;
    std::int32_t Number = 0;
    std::string Name;
    double MidDateTime = 0;
    double DeltaComp = 0;
    double EstMag = 0;
    std::string Filter;
    std::string MagBand;
    TShortCentroidData Centroid;
    std::string CIBand;
    double ObjCI = 0;
    std::string Camera;
    std::uint16_t Exposure = 0;
    std::string Telescope;
    double FocalLen = 0;
    std::int32_t Temp = 0;
    double DeltaMagPlus = 0;
    double DeltaMagMinus = 0;
    TOrbitalElements OrbElems;
    double Phase = 0;
    double PABL = 0;
    double PABB = 0;
    double EarthDist = 0;
    double SunDist = 0;
    double RA = 0;
    double DC = 0;
    TAsteroidPath AsteroidPath;
    TApertureDefinition AsteroidAperture;
    TApertureDefinition CompAperture;
    TLastObs LastObs;
};
using PAsteroidTargetData = TAsteroidTargetData*;

// The measuring state of one asteroid target.
struct TAsteroidMeasuringData {
    TAsteroidTargetData TargetData;
    bool CreateSession = false;
    bool SessionCreated = false;
    std::uint32_t ObsSession = 0;
    S40 SessName;
    TTargetTracklet Tracklet;
};

// One photometry session with its comparison stars.
struct TAsteroidSessionRecord {
    std::int64_t ObsSession = 0;
    bool IsActive = false;
    std::string Catalog;
    std::string SessName;
    std::int32_t Number = 0;
    std::string Name;
    double SessionDate = 0;
    std::string SessionDateStr;
    std::string Filter;
    std::string MagBand;
    std::string CIBand;
    double ObjCI = 0;
    double DeltaComp = 0;
    double EstMag = 0;
    double DeltaMagPlus = 0;
    double DeltaMagMinus = 0;
    double G = 0;
    double G1 = 0;
    double G2 = 0;
    double Phase = 0;
    double PABL = 0;
    double PABB = 0;
    double EarthDist = 0;
    double SunDist = 0;
    std::string RA;
    std::string DC;
    std::string Telescope;
    double FocalLen = 0;
    std::string Camera;
    std::int32_t Temp = 0;
    std::uint16_t Exposure = 0;
    TOrbitalElements OrbElems;
    std::string MPCProfile;
    std::vector<TCorvaneCompStar> Comps;
    std::int32_t CompsCount = 0;
    std::string Notes;
};

// The previous session with its number of comparison stars.
struct TPreviousSession {
    TAsteroidSessionRecord SR;
    std::int32_t NumComps = 0;
};

}  // namespace vxl
