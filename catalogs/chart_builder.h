#pragma once
// TChartBuilder: the component that makes a star chart, a square picture of
// PixelsPerSide pixels covering DegreesPerSide degrees of sky. It owns one
// reader of each of the nine chart catalogs and the chart list (one
// TChartObj per star, deep-sky object, body or asteroid position), holds
// every chart setting, and saves and reloads its chart list (SaveToBackup,
// LoadFromBackup).
//
// Settings are read and written directly unless a setter is documented. The
// setters that redraw call DrawChart(true) unless the component is being
// loaded, destroyed or designed.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogs/area_readers.h"
#include "catalogs/catalog_atlas2.h"
#include "catalogs/catalog_ucac4.h"
#include "catalogs/chart_catalog.h"
#include "catalogs/database_catalogs.h"
#include "foundation/types_chart.h"
#include "foundation/types_records.h"
#include "platform/ui/component.h"
#include "platform/ui/types.h"

namespace vxl {

namespace db {
class TQuery;
}
namespace ui {
class TBitmap;
class TCanvas;
class TControl;
}

enum class TSortMethod : std::uint8_t {
    smClassAscending, smClassDescending, smAsteroidByJD, smAsteroidByXY, smBrightestFirst, smFaintestFirst,
    smXY, smDSOType, smAsteroidsList, smPriorityBrightestFirst, smPriorityBrightestLast
};
enum class TScaleType : std::uint8_t { stNone, stNormal, stDirectionsOnly };

// Chart positions of the brightest stars inside an image field.
using TChartBrightestArray = std::vector<ui::TPoint>;
struct TChartSpot {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    double Mag = 0;
    friend bool operator==(const TChartSpot&, const TChartSpot&) = default;
};
using TChartSpots = std::array<TChartSpot, 4>;
using TRefPoints = std::array<ui::TPoint, 2>;
// One asteroid at a first and a second time.
using TAsteroidMotion = std::array<TShortPositionRec, 2>;
// The control a chart is drawn into: any control. The components module
// gives each builder the picture control of its set's image display.
using TChartImageControl = ui::TControl;

// The order of TChartBuilder::Sort, a strict weak ordering: keys compared
// as integers (magnitude in thousandths, rounded half to even; X; Y), and
// for smBrightestFirst the catalog last, so objects of different catalogs
// never tie. A magnitude that is not a number sorts after every other.
bool ChartObjectBefore(TSortMethod SortBy, const TChartObj& A, const TChartObj& B);
// The objects the chart plate solution may use: those whose X and Y are the
// readers' projection of their own RA and Dec (catalog stars and deep-sky
// objects with a place on the sky), never bodies, asteroid positions, motion
// or cursor records.
bool FitsChartPlate(const TChartObj& CO);

using TDTerm = std::array<double, 4>;
using TMatrix = std::array<double, 9>;  // 3 x 3, row by row
// Stores the determinant of Matrix into DTerm[Member - 1] (Member 1 .. 4).
void Determinant(TDTerm& DTerm, const TMatrix& Matrix, std::int16_t Member);

// The RA/Dec window (degrees) of a chart centred on RA, Dec with half-width
// H. RA is widened by 1/cos of the pole-ward edge; a window that reaches a
// pole, or whose widened RA half-width is half a circle or more, takes the
// whole circle (RA 0 to 359.99999999). RAMin > RAMax when it spans 0 h.
// Both RA bounds lie in [0, 360) whatever the centre's RA; a centre or
// half-width that is not finite gives no window (all four not a number).
void GetChartWindow(double RA, double Dec, double H, double& RAMin, double& RAMax, double& DCMin, double& DCMax);
// The centre of a chart of these positions (RA20, DC20): the middle one of
// an odd number, the mean of the middle two of an even number, their RA
// taken along the shorter arc (so two places either side of 0 h centre the
// chart between them), taken into [0, 360). Nothing for no position.
void GetChartCentre(const std::vector<TPositionRec>& Positions, double& RA, double& DC);

class TChartBuilder : public ui::TComponent {
public:
    TChartBuilder(ui::TComponent* AOwner, double UTDays);
    ~TChartBuilder() override;

    // ---- chart geometry and placement
    std::int32_t PixelsPerSide() const { return FPixelsPerSide; }
    void SetPixelsPerSide(std::int32_t Value);  // redraws on a change
    double DegreesPerSide() const { return FDegreesPerSide; }
    // On a change also sets DegreesPerPixel (0 while PixelsPerSide is 0)
    // and redraws.
    void SetDegreesPerSide(double Value);
    double DegreesPerPixel() const { return FDegreesPerPixel; }
    void SetDegreesPerPixel(double Value) { FDegreesPerPixel = Value; }
    std::int32_t XCenter() const { return FXCenter; }
    void SetXCenter(std::int32_t Value) { FXCenter = Value; }
    std::int32_t YCenter() const { return FYCenter; }
    void SetYCenter(std::int32_t Value) { FYCenter = Value; }
    double ChartCenterRA() const { return FChartRACenter; }
    void SetChartCenterRA(double Value) { FChartRACenter = Value; }
    double ChartCenterDC() const { return FChartDCCenter; }
    void SetChartCenterDC(double Value) { FChartDCCenter = Value; }
    double ChartMinRA() const { return FChartMinRA; }
    void SetChartMinRA(double Value) { FChartMinRA = Value; }
    double ChartMaxRA() const { return FChartMaxRA; }
    void SetChartMaxRA(double Value) { FChartMaxRA = Value; }
    double ChartMinDC() const { return FChartMinDC; }
    void SetChartMinDC(double Value) { FChartMinDC = Value; }
    double ChartMaxDC() const { return FChartMaxDC; }
    void SetChartMaxDC(double Value) { FChartMaxDC = Value; }
    double LastChartRA() const { return FLastChartRA; }
    void SetLastChartRA(double Value) { FLastChartRA = Value; }
    double LastChartDC() const { return FLastChartDC; }
    void SetLastChartDC(double Value) { FLastChartDC = Value; }
    std::int32_t MidX() const { return FMidX; }
    void SetMidX(std::int32_t Value) { FMidX = Value; }
    std::int32_t MidY() const { return FMidY; }
    void SetMidY(std::int32_t Value) { FMidY = Value; }
    double ChartScalerX2Y() const { return FChartScalerX2Y; }
    void SetChartScalerX2Y(double Value) { FChartScalerX2Y = Value; }
    double Rotation() const { return FRotation; }
    void SetRotation(double Value) { FRotation = Value; }
    bool BuildStraightUp() const { return FStraightUp; }
    void SetBuildStraightUp(bool Value) { FStraightUp = Value; }
    bool ReverseEW() const { return FReverseEW; }
    void SetReverseEW(bool Value) { FReverseEW = Value; }
    bool ReverseNS() const { return FReverseNS; }
    void SetReverseNS(bool Value) { FReverseNS = Value; }
    std::int32_t TranslateX() const { return FTranslateX; }
    void SetTranslateX(std::int32_t Value) { FTranslateX = Value; }
    std::int32_t TranslateY() const { return FTranslateY; }
    void SetTranslateY(std::int32_t Value) { FTranslateY = Value; }
    bool WideAngle() const { return FWideAngle; }
    void SetWideAngle(bool Value) { FWideAngle = Value; }
    const TPlateConsts& ChartPlateConstants() const { return FPlateConstants; }
    void SetChartPlateConstants(const TPlateConsts& Value) { FPlateConstants = Value; }
    double ObserverFocalLength() const { return FObsFocalLength; }
    void SetObserverFocalLength(double Value);  // redraws on a change

    // ---- objects of the chart
    // Each entry a copy owned by the list.
    TChartList& ChartList() { return FChartList; }
    const TChartList& ChartList() const { return FChartList; }
    std::vector<TAsteroidMotion>& AsteroidsList() { return FAsteroidsList; }
    const std::vector<TAsteroidMotion>& AsteroidsList() const { return FAsteroidsList; }
    const std::vector<TPositionRec>& Positions() const { return FPositions; }
    void SetPositions(std::vector<TPositionRec> Value) { FPositions = std::move(Value); }
    const std::string& ObjectName() const { return FObjectName; }
    void SetObjectName(const std::string& Value) { FObjectName = Value; }
    std::int32_t ObjectNumber() const { return FObjectNumber; }
    void SetObjectNumber(std::int32_t Value) { FObjectNumber = Value; }
    bool AsteroidChart() const { return FAsteroidChart; }
    void SetAsteroidChart(bool Value) { FAsteroidChart = Value; }
    std::int16_t AsteroidPositions() const { return FAstPositions; }
    void SetAsteroidPositions(std::int16_t Value) { FAstPositions = Value; }
    TProcessedCatalogs ProcessedCatalogs() const { return FProcessedCatalogs; }
    // The control the chart is drawn into; cleared when that control goes.
    TChartImageControl* ChartImage() const { return FChartImage; }
    void SetChartImage(TChartImageControl* Value);
    // The query the four database catalogs are read through.
    db::TQuery* CatQ() const { return FCatQ; }
    void SetCatQ(db::TQuery* Value) { FCatQ = Value; }
    double UTDays() const { return FUTDays; }
    void SetUTDays(double Value) { FUTDays = Value; }

    // ---- the nine catalog readers, owned
    TCatalogAPASS& CatalogAPASS() const { return *FCatalogAPASS; }
    TCatalogATLAS2& CatalogATLAS2() const { return *FCatalogATLAS2; }
    TCatalogBrightStars& CatalogBrightStars() const { return *FCatalogBrightStars; }
    TCatalogCMC15& CatalogCMC15() const { return *FCatalogCMC15; }
    TCatalogDeepSky& CatalogDeepSky() const { return *FCatalogDeepSky; }
    TCatalogLONEOS& CatalogLONEOS() const { return *FCatalogLONEOS; }
    TCatalogVXLSC3& CatalogVXLSC3() const { return *FCatalogVXLSC3; }
    TCatalogUCAC4& CatalogUCAC4() const { return *FCatalogUCAC4; }
    TCatalogUserStars& CatalogUserStars() const { return *FCatalogUserStars; }

    // ---- drawing settings
    std::uint32_t SkyColor() const { return FSkyColor; }
    void SetSkyColor(std::uint32_t Value) { FSkyColor = Value; }
    std::uint32_t StarColor() const { return FStarColor; }
    void SetStarColor(std::uint32_t Value) { FStarColor = Value; }
    const ui::TRect& CCDBox() const { return FCCDBox; }
    // A rectangle of the stored width and height is ignored, position and all.
    void SetCCDBox(const ui::TRect& Value);
    const ui::TRect& GuiderBox() const { return FGuiderBox; }
    void SetGuiderBox(const ui::TRect& Value);
    std::uint32_t CCDBoxColor() const { return FCCDBoxColor; }
    void SetCCDBoxColor(std::uint32_t Value);  // redraws even when unchanged
    std::uint32_t GuiderBoxColor() const { return FGuiderBoxColor; }
    void SetGuiderBoxColor(std::uint32_t Value);
    bool BinMags() const { return FBinMags; }
    void SetBinMags(bool Value);  // stored and redrawn only outside loading
    bool FillStars() const { return FFillStars; }
    void SetFillStars(bool Value) { FFillStars = Value; }
    double BuildChartMaxMag() const { return FBldChartMaxMag; }
    void SetBuildChartMaxMag(double Value) { FBldChartMaxMag = Value; }
    double BuildChartMinMag() const { return FBldChartMinMag; }
    void SetBuildChartMinMag(double Value) { FBldChartMinMag = Value; }
    double BuildChartFactor() const { return FBldChartFactor; }
    void SetBuildChartFactor(double Value) { FBldChartFactor = Value; }
    bool DrawDates() const { return FDrawDates; }
    void SetDrawDates(bool Value);
    bool DrawDSOLabels() const { return FDrawDSOLabels; }
    void SetDrawDSOLabels(bool Value);
    TScaleType ScaleType() const { return FScaleType; }
    void SetScaleType(TScaleType Value) { FScaleType = Value; }
    bool PrintEphemeris() const { return FPrintEphemeris; }
    void SetPrintEphemeris(bool Value) { FPrintEphemeris = Value; }
    bool PrintingChart() const { return FPrintingChart; }
    void SetPrintingChart(bool Value) { FPrintingChart = Value; }
    bool AllowRedraw() const { return FAllowRedraw; }
    void SetAllowRedraw(bool Value) { FAllowRedraw = Value; }
    // Given on a change to the eight star readers (not the deep-sky one).
    TMagBand DefMagBand() const { return FDefMagBand; }
    void SetDefMagBand(TMagBand Value);
    TCIBand DefCIBand() const { return FDefCIBand; }
    void SetDefCIBand(TCIBand Value);
    bool DrawDSO() const { return FDrawDSO; }
    void SetDrawDSO(bool Value);
    bool DrawMessier() const { return FDrawMessier; }
    void SetDrawMessier(bool Value);
    bool DrawAsteroid() const { return FDrawAsteroid; }
    void SetDrawAsteroid(bool Value) { FDrawAsteroid = Value; }

    // ---- settings kept for the component's users
    double AstMagLimit() const { return FAstMagLimit; }
    void SetAstMagLimit(double Value) { FAstMagLimit = Value; }
    std::int32_t BrightestMag() const { return FBrightestMag; }
    void SetBrightestMag(std::int32_t Value) { FBrightestMag = Value; }
    std::int32_t FaintestMag() const { return FFaintestMag; }
    void SetFaintestMag(std::int32_t Value) { FFaintestMag = Value; }
    std::int32_t MatchStars() const { return FMatchStars; }
    void SetMatchStars(std::int32_t Value) { FMatchStars = Value; }
    std::int32_t MatchAngle() const { return FMatchAngle; }
    void SetMatchAngle(std::int32_t Value) { FMatchAngle = Value; }
    double FixedFocalLength() const { return FFixedFocalLength; }
    void SetFixedFocalLength(double Value) { FFixedFocalLength = Value; }
    double TrackFocalLength() const { return FTrackFocalLength; }
    void SetTrackFocalLength(double Value);  // redraws on a change
    double HPixelSize() const { return FHPixelSize; }
    void SetHPixelSize(double Value) { FHPixelSize = Value; }
    double VPixelSize() const { return FVPixelSize; }
    void SetVPixelSize(double Value) { FVPixelSize = Value; }
    bool UseGeoPos() const { return FUseGeoPos; }
    void SetUseGeoPos(bool Value) { FUseGeoPos = Value; }
    TSortMethod SortMethod() const { return FSortMethod; }
    void SetSortMethod(TSortMethod Value) { FSortMethod = Value; }
    std::int32_t StoredChartAngle() const { return FStoredChartAngle; }
    void SetStoredChartAngle(std::int32_t Value) { FStoredChartAngle = Value; }
    double LastChartAngle() const { return FLastChartAngle; }
    void SetLastChartAngle(double Value) { FLastChartAngle = Value; }
    bool ChartAligned() const { return FChartAligned; }
    void SetChartAligned(bool Value) { FChartAligned = Value; }
    const TChartBrightestArray& ChartBrightest() const { return FChartBrightest; }
    void SetChartBrightest(TChartBrightestArray Value) { FChartBrightest = std::move(Value); }
    const TChartSpots& ChartSpots() const { return FChartSpots; }
    void SetChartSpots(const TChartSpots& Value) { FChartSpots = Value; }
    const TRefPoints& ChartReferences() const { return FChartRefs; }
    void SetChartReferences(const TRefPoints& Value) { FChartRefs = Value; }
    std::int32_t ChartNode1() const { return FChartNode1; }
    void SetChartNode1(std::int32_t Value) { FChartNode1 = Value; }
    std::int32_t ChartNode2() const { return FChartNode2; }
    void SetChartNode2(std::int32_t Value) { FChartNode2 = Value; }
    std::int32_t HChartNode1() const { return FHChartNode1; }
    void SetHChartNode1(std::int32_t Value) { FHChartNode1 = Value; }
    std::int32_t HChartNode2() const { return FHChartNode2; }
    void SetHChartNode2(std::int32_t Value) { FHChartNode2 = Value; }
    std::int32_t ChartMaxX() const { return FChartMaxX; }
    void SetChartMaxX(std::int32_t Value) { FChartMaxX = Value; }
    std::int32_t ChartMaxY() const { return FChartMaxY; }
    void SetChartMaxY(std::int32_t Value) { FChartMaxY = Value; }
    std::int32_t XC() const { return FXC; }
    void SetXC(std::int32_t Value) { FXC = Value; }
    std::int32_t YC() const { return FYC; }
    void SetYC(std::int32_t Value) { FYC = Value; }
    bool HoldCD2OK() const { return FHoldCD2OK; }
    void SetHoldCD2OK(bool Value) { FHoldCD2OK = Value; }
    bool HoldCD3OK() const { return FHoldCD3OK; }
    void SetHoldCD3OK(bool Value) { FHoldCD3OK = Value; }
    bool HoldCD4OK() const { return FHoldCD4OK; }
    void SetHoldCD4OK(bool Value) { FHoldCD4OK = Value; }
    bool LastChartGSC() const { return FLastChartGSC; }
    void SetLastChartGSC(bool Value) { FLastChartGSC = Value; }
    bool LastChartUSNO() const { return FLastChartUSNO; }
    void SetLastChartUSNO(bool Value) { FLastChartUSNO = Value; }
    bool LastChartUCAC() const { return FLastChartUCAC; }
    void SetLastChartUCAC(bool Value) { FLastChartUCAC = Value; }
    bool LastChartUCAC3() const { return FLastChartUCAC3; }
    void SetLastChartUCAC3(bool Value) { FLastChartUCAC3 = Value; }
    bool LastChartUCAC4() const { return FLastChartUCAC4; }
    void SetLastChartUCAC4(bool Value) { FLastChartUCAC4 = Value; }
    const std::string& IniFile() const { return FIniFile; }
    void SetIniFile(const std::string& Value) { FIniFile = Value; }

    // ---- events, handed to every reader before each chart
    const TOnProgressEvent& OnChartProgress() const { return FOnProgress; }
    void SetOnChartProgress(TOnProgressEvent Value) { FOnProgress = std::move(Value); }
    const TOnStatusEvent& OnChartStatus() const { return FOnStatus; }
    void SetOnChartStatus(TOnStatusEvent Value) { FOnStatus = std::move(Value); }

    // ---- operations
    // Acts only on another chart builder: copies its settings directly
    // (without setters or drawing) except AsteroidsList, Positions,
    // ChartImage, CatQ, ProcessedCatalogs, AstMagLimit, the chart window,
    // the chart nodes and LastChartUCAC; replaces the chart list by copies of
    // the source's records; each reader takes the settings of the source's
    // reader of its kind; the two events are copied. Any other source, or
    // none, is ignored.
    void Assign(const ui::TPersistent& Source) override;
    void Assign(const ui::TPersistent* Source);

    void AppendToChartList(const TChartObj& CO);
    void ClearChartList();
    void ClearAsteroidsList();
    // Copies record I into CO; false (CO unchanged) when I is not an index
    // of the list.
    bool GetChartObjectRecord(std::int32_t I, TChartObj& CO) const;
    // Overwrites record I; nothing when I is not an index of the list.
    void EditChartObjectRecord(std::int32_t I, const TChartObj& CO);

    // Writes the chart list to FN (a UTF-8 path), replacing any file of
    // that name only once the whole list is written: 278 bytes a record in
    // list order, no header. Raises rtl::EInOutError when it cannot.
    void SaveToBackup(const std::string& FN);
    // When FN exists, replaces the chart list by its records. What a record
    // holds is never trusted: a text's length is cut to its field, an
    // enumeration byte out of range reads as tcUnknown, mbUnknown, cibNone or
    // coetNone, a Boolean byte as 0 or 1, X and Y are held within
    // ChartPixelLimit. A last record cut short is not
    // added and raises rtl::EInOutError after the complete ones are in. A
    // missing file changes nothing.
    void LoadFromBackup(const std::string& FN);

    // ---- chart geometry and queries
    // Rotates every object's X, Y about (XOffset, YOffset) by Angle radians,
    // rounding half to even. Deep-sky angles and motion points stay.
    void RotateChart(std::int32_t XOffset, std::int32_t YOffset, double Angle);
    // X about MidX by Scaler; Y about MidY by Scaler and the result times
    // YScaler. Progress 0, every fifth percent, 0.
    void ScaleChart(double Scaler, double YScaler);
    // Adds TranslateX, TranslateY to every object.
    void TranslateChart();
    // Mirror one object about MidX (left-right) or MidY (top-bottom), with
    // a deep-sky object's position angle and a motion object's two points.
    void ReverseObjectEW(TChartObj& CO) const;
    void ReverseObjectNS(TChartObj& CO) const;
    // Sorts the chart list by smBrightestFirst, smXY, smPriorityBrightestFirst
    // or smPriorityBrightestLast (any other method leaves it); the same list
    // always gets the same order (see ChartObjectBefore).
    void Sort(TSortMethod SortBy);
    // Solves ChartPlateConstants for a chart centred on RAC, DCC (degrees)
    // from at most 50 objects drawn at random among the fitting objects of
    // the first 255 (FitsChartPlate). False, with Found false, for fewer
    // than four, no focal length, a centre that is not finite or lies beyond
    // a pole, or a normal matrix that is singular up to rounding
    // (NormalMatrixSingular). Objects whose own place is not on the sky are
    // never drawn (FitsChartPlate).
    bool GetChartPlateConstants(double RAC, double DCC);
    // RA (0 <= RA < 360) and DC (degrees) of chart pixel (XI, YI) through the
    // plate constants. False, RA and DC unchanged, when unsolved or when the
    // place is not finite (a chart centre that is not a number).
    bool GetChartCursorRADec(std::int32_t XI, std::int32_t YI, double& RA, double& DC) const;
    // The objects within Radius pixels of (X, Y'), Y' corrected by
    // ChartScalerX2Y about MidY, and a "Cursor" record when solved.
    std::vector<TChartObj> GetChartObjectsAtXY(std::int32_t X, std::int32_t Y, std::int32_t Radius) const;
    // The objects whose pixel, turned into RA and Dec, lies within Radius
    // arcseconds of (RA, DC). Cats is not consulted.
    std::vector<TChartObj> GetObjectsAtRADec(double RA, double DC, TProcessedCatalogs Cats,
                                             std::int32_t Radius) const;
    // Index of the first object less than 4 pixels from (X, Y) in both
    // directions, copied into CO; -1 and CO unchanged when none.
    std::int32_t GetNodeAtXY(std::int32_t X, std::int32_t Y, TChartObj& CO) const;

    // ---- building a chart
    // Builds the chart for Positions: checks the image, the positions, the
    // chart size, the file catalogs and the centre of the positions (a
    // message box names what is wrong), gathers it (GetChartData), sorts it
    // brightest first, rotates it, draws it when Redraw and solves the chart
    // plate constants. False, with the chart list untouched, when a check
    // fails. An error raised while gathering passes to the caller with
    // DoingChart false, AllowRedraw as it was and the default cursor.
    bool BuildChart(bool Redraw, bool FillTemp);
    bool BuildChartCurrentCenter() { return BuildChart(true, true); }
    // True when every file catalog in use has its folder and marker file;
    // otherwise false with Msg saying which folders to check.
    bool CheckCatalogDirectories(std::string& Msg);
    // Appends the objects of a chart centred on RACenter, DCCenter to the
    // chart list: the catalogs in their order, the bodies, the asteroid's
    // positions (DoAsteroid) and the asteroid motion; then mirrors. False
    // only when Positions is empty, the chart has no size or the centre is
    // not finite with Dec -90 to 90.
    bool GetChartData(double RACenter, double DCCenter, bool DoAsteroid, bool WideAngle);
    // Replaces the asteroid and motion objects of the chart list by one
    // motion object per entry of AsteroidsList whose first place lies on the
    // chart. SimpleText, when given, receives a progress line every 1000
    // entries (a status bar's simple text).
    void GetAsteroidMotion(const std::function<void(const std::string&)>& SimpleText = {});
    // The star catalogs in use: the file catalogs used with a priority above
    // 0, LONEOS and the user stars when used.
    TProcessedCatalogs GetChartingCatalogs() const;
    // True from the start to the end of BuildChart.
    bool DoingChart() const { return FDoingChart; }

    // ---- drawing
    // Draws the chart list into ChartImage (a picture control's surface or
    // an image's bitmap); nothing without one. Every setter's redraw arrives
    // here.
    virtual void DrawChart(bool FillTemp);
    // Draws the chart list into AImage; FillTemp paints the background.
    void DrawChart(TChartImageControl* AImage, bool FillTemp);
    // Draws the chart list onto a bitmap of PixelsPerSide square; the canvas
    // stays the one that DisplayCCDBoxes draws on.
    void DrawChartOn(ui::TBitmap& Bitmap, bool FillTemp);
    // Shows (Visible) or removes the CCD and guider boxes on the last
    // drawing, each once; DrawCenter marks the chart centre.
    void DisplayCCDBoxes(bool Visible, bool DrawCenter);
    // Symbol size of a star of magnitude M for the current DegreesPerSide.
    std::int32_t GetStarSize(double M) const;

    // ---- printing
    // DoPrint: one page on the platform printer (the current printer, else
    // a PDF file in the user-data folder). Otherwise the chart picture is
    // written to "tempprint.bmp" in the user-data folder.
    void PrintChart(bool DoPrint);

protected:
    void Notification(ui::TComponent* AComponent, ui::TOperation Operation) override;

private:
    bool Quiet() const;  // loading, destroying or designing
    void Redraw();
    // Places an object the builder makes itself (bodies, asteroid positions
    // and motion) by the builder's projection rule; true when it lies on
    // the chart.
    bool PlaceOwnObject(double RA, double DC, double RACenter, double DCCenter, double RAMin, double RAMax,
                        std::int32_t XC, std::int32_t YC, std::int32_t& X, std::int32_t& Y) const;
    void AddPlanetsSunMoon(double RACenter, double DCCenter, double RAMin, double RAMax, double DegreesPerSide);
    void AddAsteroids(double RACenter, double DCCenter, double RAMin, double RAMax, double DegreesPerSide);
    // The drawing routines, one object or the whole chart each, on
    // FTempCanvas (nothing without it).
    void DrawStars(const TChartObj& CO);
    void DrawDeepSkyObjects(const TChartObj& CO);
    void DrawSolarSystemBody(const TChartObj& CO);
    void DrawTargetMark(std::int32_t X, std::int32_t Y);
    void DrawAsteroidMotion(TChartObj& CO);
    void DrawAsteroidDates();
    void DrawScaleBar();
    void DrawCCDBox();
    void DrawGuiderBox();
    void DrawStarLabel(const TChartObj& CO, std::int32_t S, std::int32_t X, std::int32_t Y);
    // The eight readers of stars (all but the deep-sky one).
    std::array<TChartCatalog*, 8> StarReaders() const;
    // All nine readers.
    std::array<TChartCatalog*, 9> AllReaders() const;
    // Sizes the chart image and its bitmap to PixelsPerSide square. A
    // picture control gets a new blank picture, and so a new drawing
    // surface, unless KeepOwnPicture and it still shows the blank picture set
    // for the last chart: that surface is kept for a chart that clears it
    // (only what was drawn on it since the last chart is cleared again).
    // Returns whether it was kept.
    bool SizeChartImage(bool KeepOwnPicture = false);

    bool FAllowRedraw = true;
    bool FAsteroidChart = true;
    double FAstMagLimit = 100.0;
    std::int16_t FAstPositions = 0;
    std::vector<TAsteroidMotion> FAsteroidsList;
    bool FBinMags = false;
    double FBldChartMaxMag = 13.0;
    double FBldChartMinMag = 0.0;
    double FBldChartFactor = 6.0;
    std::int32_t FBrightestMag = -10;
    std::unique_ptr<TCatalogAPASS> FCatalogAPASS;
    std::unique_ptr<TCatalogATLAS2> FCatalogATLAS2;
    std::unique_ptr<TCatalogBrightStars> FCatalogBrightStars;
    std::unique_ptr<TCatalogCMC15> FCatalogCMC15;
    std::unique_ptr<TCatalogDeepSky> FCatalogDeepSky;
    std::unique_ptr<TCatalogLONEOS> FCatalogLONEOS;
    std::unique_ptr<TCatalogVXLSC3> FCatalogVXLSC3;
    std::unique_ptr<TCatalogUCAC4> FCatalogUCAC4;
    std::unique_ptr<TCatalogUserStars> FCatalogUserStars;
    db::TQuery* FCatQ = nullptr;
    ui::TRect FCCDBox{};
    std::uint32_t FCCDBoxColor = 0x0000FF;
    bool FChartAligned = false;
    TChartBrightestArray FChartBrightest;
    double FChartDCCenter = 0;
    TChartSpots FChartSpots{};
    TChartImageControl* FChartImage = nullptr;
    TChartList FChartList;
    double FChartMaxDC = 0;
    double FChartMaxRA = 0;
    std::int32_t FChartMaxX = 0;
    std::int32_t FChartMaxY = 0;
    double FChartMinDC = 0;
    double FChartMinRA = 0;
    std::int32_t FChartNode1 = 0;
    std::int32_t FChartNode2 = 0;
    double FChartRACenter = 0;
    TRefPoints FChartRefs{};
    double FChartScalerX2Y = 1.0;
    TCIBand FDefCIBand = TCIBand::cibNone;
    TMagBand FDefMagBand = TMagBand::mbB;
    double FDegreesPerPixel = 0;
    double FDegreesPerSide = 0;
    bool FDrawAsteroid = false;
    bool FDrawDates = false;
    bool FDrawDSO = false;
    bool FDrawDSOLabels = false;
    bool FDrawMessier = false;
    std::int32_t FFaintestMag = 100;
    bool FFillStars = false;
    double FFixedFocalLength = 2540.0;
    ui::TRect FGuiderBox{};
    std::uint32_t FGuiderBoxColor = 0x00FF00;
    double FHPixelSize = 0;
    bool FHoldCD2OK = false;
    bool FHoldCD3OK = false;
    bool FHoldCD4OK = false;
    std::int32_t FHChartNode1 = 0;
    std::int32_t FHChartNode2 = 0;
    std::string FIniFile;
    double FLastChartAngle = 0;
    double FLastChartDC = 0;
    bool FLastChartGSC = false;
    double FLastChartRA = 0;
    bool FLastChartUSNO = false;
    bool FLastChartUCAC = false;
    bool FLastChartUCAC3 = false;
    bool FLastChartUCAC4 = false;
    std::int32_t FMatchStars = 20;
    std::int32_t FMatchAngle = 30;
    std::int32_t FMidX = 0;
    std::int32_t FMidY = 0;
    std::string FObjectName;
    std::int32_t FObjectNumber = 0;
    double FObsFocalLength = 2540.0;
    std::int32_t FPixelsPerSide = 0;
    TPlateConsts FPlateConstants{};
    std::vector<TPositionRec> FPositions;
    bool FPrintEphemeris = false;
    bool FPrintingChart = false;
    TProcessedCatalogs FProcessedCatalogs;
    bool FReverseEW = false;
    bool FReverseNS = false;
    double FRotation = 0;
    TScaleType FScaleType = TScaleType::stNone;
    std::uint32_t FSkyColor = 0;
    TSortMethod FSortMethod = TSortMethod::smClassAscending;
    std::uint32_t FStarColor = 0xFFFFFF;
    std::int32_t FStoredChartAngle = 0;
    bool FStraightUp = false;
    double FTrackFocalLength = 0;
    std::int32_t FTranslateX = 0;
    std::int32_t FTranslateY = 0;
    bool FUseGeoPos = false;
    double FVPixelSize = 0;
    bool FWideAngle = false;
    double FUTDays = 0;
    std::int32_t FXC = 0;
    std::int32_t FXCenter = 0;
    std::int32_t FYC = 0;
    std::int32_t FYCenter = 0;
    TOnProgressEvent FOnProgress;
    TOnStatusEvent FOnStatus;
    bool FDoingChart = false;
    bool FDisplayingCCDIBox = false;
    bool FDisplayingCCDGBox = false;
    // The canvas being drawn on, set only while a drawing or a box runs
    // (the chart image's bitmap may be replaced between drawings, so the
    // boxes find it again through ChartImage).
    ui::TCanvas* FTempCanvas = nullptr;
    bool FChartDrawn = false;  // a drawing was made on ChartImage
    // The blank picture last set on a picture control (its image's cache
    // key, which another picture or a change to it would not have).
    std::int64_t FOwnPictureKey = 0;
};

// Greek star names: Name trimmed; a last digit set aside; one of the 24
// letter names (exact case) becomes the letter that shows it in the Symbol
// font, followed by the digit, and the result is true. Otherwise Name keeps
// its text (digit included) and the result is false.
bool BayerNameToSymbolText(std::string& Name);

// The layout of a printed chart page in the printer's device pixels.
struct TChartPageLayout {
    std::int32_t LeftMargin = 0;   // 225 per 300 dpi
    std::int32_t TopMargin = 0;    // 75 per 300 dpi
    std::int32_t LegendUnit = 0;   // dpi div 10
    std::int32_t ChartWidth = 0;   // the chart at 300 chart pixels an inch
    std::int32_t ChartHeight = 0;
};
TChartPageLayout ChartPageLayout(std::int32_t Dpi, std::int32_t BitmapWidth, std::int32_t BitmapHeight);
// The ephemeris lines of a printed chart: one per position whose JD exceeds
// 1, at most 16, each cut to 255 characters; and the heading for that many.
std::vector<std::string> ChartEphemerisLines(const std::vector<TPositionRec>& Positions);
std::string ChartEphemerisHeading(std::size_t LineCount);

}  // namespace vxl
