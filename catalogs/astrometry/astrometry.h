#pragma once
// TAstrometry: lays a CCD image and a star chart of the same sky on top of
// each other. It is linked (not owning) to the image, the stars extracted
// from it, the chart builder and an ephemeris; it owns a plate reduction,
// the photometry apertures and the lists of the last reference collection,
// keeps the aperture definitions and draws them, and measures centroids.
//
// Matching lays the chart on the image, either by similar triangles when
// the orientation and scale are unknown (MatchChartToStarsEx) or by pairs of
// stars when the orientation is roughly known (MatchChartToStars); the chart
// stars that land on image stars become the references of the plate.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "astro/ephemeris/astrometric_reductions.h"
#include "catalogs/chart_builder.h"
#include "foundation/types_chart.h"
#include "foundation/types_enums.h"
#include "foundation/types_records.h"
#include "foundation/types_session.h"
#include "catalogs/astrometry/triangle_match.h"
#include "platform/ui/component.h"

namespace vxl {

class TCCDImage;
class TEphemeris;
class TImageStars;

// The flux of the last centroid measured with GettingMag, for the callers
// that want the raw flux rather than a magnitude.
extern double AstrometryResultValue;
// Scatter of the photometric residuals of the last reference collection.
extern double PhotoResidualsSD;

// Target and comparison apertures of a photometry measurement.
class TPhotometryApertures {
public:
    std::vector<TApertureDefinition> Comps;
    TApertureDefinition Target{};
};

// The catalogs whose stars may serve as references.
bool IsReferenceCatalog(TCatalogs C);

// Magnitude of a failed measurement.
inline constexpr double kNoMagnitude = 99.9;

// A focal length in millimetres as the measured focal length holds it:
// whole millimetres in 32 bits, rounded halves to even, a value past either
// end of the 32-bit range held at that end. A value that is not a number
// raises rtl::EInvalidOp, as rtl::Round does.
std::int32_t MeasuredFocalLength(double mm);

// The passes of MatchChartToStarsEx, in the order it tries them.
enum class TTrianglePass : std::uint8_t {
    None,         // no plate accepted
    Neighbours,   // triplets of stars next to each other in brightness
    Window,       // triplets within a window of neighbours
    CentralDisc,  // the same within the discs about the image's and the chart's middles
    ChartDiscs,   // the image's central disc against discs all over the chart
};

class TAstrometry : public ui::TComponent {
public:
    TAstrometry(ui::TComponent* AOwner, double UTDays);
    ~TAstrometry() override;

    // ---- links (not owned)
    TCCDImage* CCDImage() const { return FCCDImage; }
    void SetCCDImage(TCCDImage* Value);
    TChartBuilder* ChartBuilder() const { return FChartBuilder; }
    void SetChartBuilder(TChartBuilder* Value);
    TImageStars* ImageStars() const { return FImageStars; }
    void SetImageStars(TImageStars* Value);
    // Also handed to the owned plate reduction, so that the reductions of
    // this component compute the target's place and O-C.
    TEphemeris* Ephemeris() const { return FEphemeris; }
    void SetEphemeris(TEphemeris* Value);

    // ---- owned
    TAstrometricReductions& Reductions() { return *FReductions; }
    const TAstrometricReductions& Reductions() const { return *FReductions; }
    TPhotometryApertures& PhotometryApertures() { return *FPhotometryApertures; }
    const TPhotometryApertures& PhotometryApertures() const { return *FPhotometryApertures; }
    std::vector<TRefStarData>& RefStarsList() { return FRefStarsList; }
    std::vector<TChartObj>& AAChartList() { return FAAChartList; }
    const std::vector<TChartObj>& AAChartList() const { return FAAChartList; }

    // ---- settings and results
    double UTDays = 0;
    double Saturation = 90.0;
    double MaxSaturation = 0;
    bool IgnoreSaturation = false;
    double ThresholdConst = 1.0;
    double EPerADU = 2.3;
    double MinSNR = 1.9;
    std::uint16_t MinCompSNR = 10;
    double MaxMIRSD = 0.05;
    double MaxScaleDifference = 3.0;
    double CleanLevel = 0.25;
    std::string AMTableName = "mpcorb";
    bool CircularApertures = true;
    bool ZeroFlagOnly = false;
    bool DoAstrometry = false;
    bool DoPhotometry = false;
    bool DrawBoxes = false;
    bool ShowingAApertures = false;
    bool ShowingPApertures = false;
    TApertureDefinition DefaultAperture{};
    TApertureDefinition DefaultCompAperture{};
    TApertureDefinition DefaultTargetAperture{};
    std::vector<TApertureDefinition> AstrometryApertures;
    TCentroidData CentroidData{};
    std::int32_t FieldOfViewH = 0;
    std::int32_t FieldOfViewV = 0;
    double ImageRotationAngle = 0;
    double ImageScaleH = 0;
    double ImageScaleV = 0;
    double RefZero = 0;
    double RefSlope = 0;
    double RefCorr = 0;
    std::int32_t RefCount = 0;
    double AssumedCenterRA = 0;
    double AssumedCenterDC = 0;
    double TrueCenterRA = 0;
    double TrueCenterDC = 0;
    TDrawingState DrawingState{};

    std::int32_t BoxOffset() const { return FBoxOffset; }
    // The pass of the last MatchChartToStarsEx that gave its accepted
    // plate (None when it accepted none).
    TTrianglePass LastTrianglePass() const { return FLastTrianglePass; }
    double ObjectSNR() const { return FObjectSNR; }

    // Copies the settings, links, apertures, last centroid and the plate
    // record of another astrometry component; any other source, or none, is
    // ignored.
    void Assign(const ui::TPersistent& Source) override;
    void Assign(const TAstrometry* AAst);
    void Notification(ui::TComponent* AComponent, ui::TOperation Operation) override;

    // Deletes the extractor's star file (errors ignored), empties the
    // reference stars and clears the plate reduction (not its observation).
    void Clear();

    // Chart positions of up to 300 reference-catalog stars inside 96 % of
    // the image field about the chart centre, none within 7 px in both X
    // and Y of one already taken.
    void GetChartBrightest(TChartBrightestArray& TmpBright) const;
    // Refreshes the positions of AAChartList from the chart objects of the
    // same names.
    void ResetAAChartList();
    // 360 points of an ellipse of semi-axes A (vertical before turning) and
    // B about (X, Y), scaled by the image's zoom, turned by Angle degrees
    // counter-clockwise on the screen. A 0 or 1 px aperture gives a circle
    // of at least 1 px radius.
    std::vector<ui::TPoint> EllipseOutline(std::int32_t X, std::int32_t Y, std::int32_t A,
                                           std::int32_t B, std::int32_t Angle) const;
    void FindLONEOS() {}
    void RefreshLayers(TDrawingState) {}

    // ---- apertures
    void RestoreDefaultApertures(bool FullReset);
    void UpdateDefaultApertures(const TAstrometry& Ast);
    void SetApertureColors(std::uint32_t AColor, std::uint32_t Target, TSetColorMode AMode);
    void SetApertureDimensions(std::int32_t H, std::int32_t W, std::int32_t DZ, std::int32_t Sky,
                               bool Circular, std::int32_t RotAngle, TApertureMode AMode);
    // An index outside the chosen set does nothing.
    void SetApertureXY(std::int32_t X, std::int32_t Y, std::int32_t Idx, TSetLocMode AMode,
                       std::uint32_t AColor, bool Visible);
    void ClearApertures(bool PhotoAps, bool HideOnly);
    // Copies the target and as many comparison apertures as both sets hold.
    void CopyApertures(TPhotometryApertures& ApPhoto, std::vector<TApertureDefinition>& ApAstr) const;
    void DrawAstrometryApertures(bool DoClear);
    void DrawPhotometryApertures(bool DoClear);
    void DrawSingleAperture(std::int32_t X, std::int32_t Y, bool DoClear, TApertureMode ApMode,
                            std::uint32_t Clr);
    void DrawReferences();

    // ---- centroids
    bool GetCentroid(std::int32_t X, std::int32_t Y, TCCDImage* APhoto, bool GettingMag,
                     TApertureMode ApMode);
    bool GetBestCentroid(std::int32_t X, std::int32_t Y, TCCDImage* APhoto, bool GettingMag,
                         std::int32_t SearchSize, TApertureMode ApMode);
    bool FindMeanCentroid(std::int32_t X, std::int32_t Y, TCCDImage* APhoto, bool GettingMag,
                          std::int32_t SearchSize, TApertureMode ApMode);
    // 99.99 without a zero point, else the instrumental magnitude plus it.
    double ComputeObjectMag(double IMag) const;

    // ---- references and residuals (references.cpp)
    // Collects up to 75 references from the chart as it lies on the image
    // (priority 1 to 5, reference catalogs, 5 px inside the image, measured
    // with at least MinCompSNR): plate stars, photometric references,
    // apertures and chart objects; then the zero point and the residuals.
    // False only without three brightest chart points; MsgStr holds the
    // summary or "Unable to compute reference slope/intercept".
    bool AutoAstrometry(std::string& MsgStr);
    // The same after a triangle match: the chart (TmpCB, a copy of the
    // linked one) is laid on the image with the match's transform and
    // becomes the linked chart, and the matched objects of RefsList are the
    // candidates. False, with a message, when a setting it needs is missing.
    bool AutoAstrometryEx(TChartBuilder& TmpCB, const std::vector<TRefMatch>& RefsList, double OrigDPS,
                          double Scale, double RotAng, TPointF OffP, std::string& MsgStr);
    // Zero point and scatter of the references in use, outliers taken out
    // one at a time from ten references on; the number in use.
    std::int32_t ComputeRefValues();
    // Mean and sample SD of Mag - InstMag of the references in use (0 for
    // fewer than three); the number used.
    std::int32_t ComputeOffsetAndSD();
    // PhotoResidualsSD from the residuals in use (0.05 for fewer than two).
    void ComputePhotoResidualsSD();
    // Switch off the plate star with the largest residual from CleanLevel
    // on (from a quarter of the plate's pixel on, where that is more;
    // residuals of 90" and more are never chosen) and solve again, while ten
    // or more references remain in use. Every star of the record is looked
    // at in every round.
    void CleanBadResiduals1();
    // The same on the plate solved afresh first.
    void CleanBadResiduals2();

    // ---- matching by triangles (triangle_align.cpp)
    // Lays the chart on the image at an unknown scale and turn. Triangles of
    // stars next to each other in brightness order are tried first, then
    // triangles of stars within a window of neighbours, then (for a
    // non-square image) the same within the disc about the image's middle;
    // only pairs of a scale the profile's focal length allows (within 15 %)
    // count. True when an alignment was found and accepted (enough matched
    // chart objects spread over the image before it is laid; at least 6
    // references in use, most of those given kept by the cleaning and
    // spread over the image, both RMS residuals within 1"): the chart's objects, centre, first
    // position and plate are then the aligned ones, while its scale, turn
    // and middle are back at their values before. Anything short of that
    // leaves the chart and the plate reduction as they were; a missing
    // setting or an error is reported in an error box.
    bool MatchChartToStarsEx();
    // Tries each pair as a chart-to-image transform (drawing the trial on
    // the image) and aligns the chart with the one that brings the most
    // chart objects onto image stars; MaxMatched is that number (0 when no
    // pair passes). True when the alignment was accepted.
    bool ProcessMatchTriangles(const std::vector<TTriMatch>& Matches, std::int32_t& MaxMatched);

    // ---- matching by star pairs (pair_align.cpp)
    // Lays the chart on an image turned against it by less than the chart's
    // MatchAngle, through the pair of star pairs that brings the most of the
    // brightest stars together and the two-star alignment on it. True and
    // false as MatchChartToStarsEx.
    bool MatchChartToStars();
    // Aligns the chart so that chart objects CObj1 and CObj2 (list indices
    // CObj1Node, CObj2Node) lie on image stars Star1 and Star2, collects the
    // references and re-centres the chart. False, with everything given
    // back, when the chart's degrees change by more than MaxScaleDifference
    // against OrigDPS, when the centre cannot be read or on an error. Auto
    // is not used.
    bool MatchChartToStars(bool Auto, const TChartObj& CObj1, std::int32_t CObj1Node, const TChartObj& CObj2,
                           std::int32_t CObj2Node, const TStarData& Star1, const TStarData& Star2,
                           double OrigDPS);
    // Scales, turns and shifts the chart so that its reference points fall
    // on the first two reference stars of the plate, FocalLen the focal
    // length of the new scale. False and nothing changed with fewer than two
    // reference stars, ChartNode1 past the chart list, or no scale to be
    // had; with ChartNode1 negative the chart is moved once and the result
    // is False.
    bool TranslateChart(bool Redraw, double& FocalLen);

private:
    const TApertureDefinition& DefaultApertureOf(TApertureMode ApMode) const;
    ui::TCanvas* DisplayCanvas() const;
    // The chart image's canvas set for the reference numbers (Arial 10,
    // white, no background); nullptr without a chart image to write on.
    ui::TCanvas* ChartLabelCanvas() const;
    // The settings that laying the chart on the image divides by or draws
    // on (the profile and the container set them): true when all are
    // there; otherwise Missing names each one that is not, a line each.
    bool CheckAlignmentSettings(std::string& Missing) const;
    // CheckAlignmentSettings and, for the matchers, the extracted stars and
    // a chart position to record the found centre in; what is missing is
    // shown in an error box.
    bool MatchSettingsReady() const;
    // Shows what CheckAlignmentSettings found missing.
    static void ReportMissingSettings(const std::string& Missing);
    // The canvas of the chart picture; nullptr without one.
    ui::TCanvas* ChartCanvas() const;
    // One trial of the triangle matcher shown on the image: the image
    // triangle with target apertures, the moved chart triangle with
    // comparison apertures.
    void DrawTriangleTrial(const TTriMatch& M, const TTriTransform& T);
    // The alignment with the best triangle pair: the chart laid on the
    // image, references collected, the plate solved, the chart re-centred.
    bool AlignWithTrianglePair(const TBestTriMatch& Best);
    // ProcessMatchTriangles drawing every trial, or only the pairs whose
    // vertices meet (the many pairs of windowed triplets).
    bool ProcessMatchTriangles(const std::vector<TTriMatch>& Matches, std::int32_t& MaxMatched, bool DrawEveryTrial);
    // Image pixels per chart pixel at the profile's focal length.
    double ExpectedTriangleScale() const;
    // The tests of a measured reference star (CentroidData) for chart
    // object CO: not saturated unless that is ignored, bright enough, and
    // a catalog magnitude.
    bool AcceptableReference(const TChartObj& CO) const;
    // Appends one reference of the collection: the plate star, the
    // photometric reference, an astrometry aperture at (ApX, ApY) marking
    // the chart object CO, and the chart object itself.
    void AddReference(const TChartObj& CO, const TAstrometryStar& Star, const TRefStarData& Ref, std::int32_t ApX,
                      std::int32_t ApY, std::vector<TAstrometryStar>& Stars);
    // The end both collections share: the stars to the plate, the labels,
    // the zero point, the summary and the residuals.
    void FinishCollection(const std::vector<TAstrometryStar>& Stars, std::string& MsgStr);

    TCCDImage* FCCDImage = nullptr;
    TChartBuilder* FChartBuilder = nullptr;
    TImageStars* FImageStars = nullptr;
    TEphemeris* FEphemeris = nullptr;
    std::unique_ptr<TAstrometricReductions> FReductions;
    std::unique_ptr<TPhotometryApertures> FPhotometryApertures;
    std::vector<TRefStarData> FRefStarsList;
    std::vector<TChartObj> FAAChartList;
    std::int32_t FBoxOffset = 0;
    double FObjectSNR = 0;
    TTrianglePass FLastTrianglePass = TTrianglePass::None;
};

}  // namespace vxl
