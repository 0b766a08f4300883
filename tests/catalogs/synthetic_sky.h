#pragma once
// A synthetic sky for automatic astrometry, end to end: a truth TAN
// projection (wcslib) at any rotation and scale, optionally mirrored against
// the chart; a VXLSC3 catalog generated around it; the image rendered from
// the catalog by the star-field generator with some catalog stars missing
// and some spurious stars added; the image loaded, its stars extracted by the
// real extractor, a chart built from the catalog around the (slightly wrong)
// pointing; and an astrometry component linked to all of them with the
// settings an observer profile gives (focal length possibly off).
//
// The tests and the benchmark share it. The caller provides the Qt
// application (the extraction and the chart need one).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/images/star_field.h"

namespace vxl {
class TAstrometry;
class TCCDImage;
class TChartBuilder;
class TImageStars;
}  // namespace vxl

namespace vxl::testing {

struct SkyFieldSpec {
    std::uint64_t Seed = 1;
    int Width = 1024;
    int Height = 1024;
    double RACentre = 150.0;  // the true sky place of the image centre
    double DecCentre = 20.0;
    double ArcsecPerPixel = 1.5;
    double RotationDeg = 0;
    // The image is the sky's mirror image against the chart (no rotation
    // brings one onto the other).
    bool Mirrored = false;
    int FieldStars = 60;            // catalog stars that fall on the image
    double MissingFraction = 0.1;   // of those, the share missing from the image
    double SpuriousFraction = 0.1;  // image stars in no catalog, as a share of FieldStars
    double MinFlux = 6e3, MaxFlux = 5e5;
    // Catalog stars fainter than the faintest drawn (0.5 to 2.5 magnitudes
    // below MinFlux), this many on the image: a catalog that reaches
    // deeper than the image. They are charted but not drawn.
    int FaintCatalogStars = 0;
    // An image deeper than the catalog: stars down to this many magnitudes
    // below MinFlux, as many per magnitude as the catalog's, are drawn on
    // the image and are in no catalog.
    double ImageDeeperMag = 0;
    double MagNoise = 0.03;        // catalog magnitude error
    // The image band against the catalog's: each star has a colour (drawn
    // about 0.65 with a scatter of 0.35, a spread of B - V) and its
    // catalog magnitudes are those of the image band less
    // ColourTerm (colour - 0.65).
    double ColourTerm = 0;
    // Hot pixels (single pixels) and cosmic-ray hits (tracks of 2 to 5
    // pixels) put on the image after it was rendered, in no catalog.
    int HotPixels = 0;
    int CosmicRays = 0;
    // The profile's mirror setting: the chart is drawn with east and west
    // reversed.
    bool ProfileReverseEW = false;
    double FocalLengthFactor = 1;  // the profile's focal length over the true one
    // The chart is built about a place this far (in units of the field
    // width) from the true centre, in a seeded direction.
    double PointingError = 0.05;
    // The chart is built about a place this many degrees north of the
    // field, where the catalog holds other stars and none of the image's.
    double OtherSkyDeg = 0;
    double PixelSizeMicrons = 9;
    double FWHM = 3.0;
    std::string DateObs = "2024-03-01T22:10:00";
    double Exposure = 60;  // seconds
    // Drawn on the image and in no catalog (a moving target); no other
    // star comes within 12 px of them.
    std::vector<SkyStar> Uncatalogued;
    // The stars are extracted by the star-extraction component's run (which
    // waits about a second for the program to settle) rather than by the
    // same extractor started directly.
    bool ExtractThroughComponent = false;

    std::string Describe() const;
};

// One catalog star of the generated sky.
struct CatalogStar {
    double RA = 0, Dec = 0;  // degrees
    double Mag = 0;          // V
    double Colour = 0.65;    // the star's colour (see SkyFieldSpec::ColourTerm)
    bool OnImage = false;    // rendered on the image
};

// Arc seconds between two sky places (degrees).
double SkySeparation(double RA1, double Dec1, double RA2, double Dec2);

class SyntheticSky {
public:
    explicit SyntheticSky(const SkyFieldSpec& spec);
    ~SyntheticSky();
    SyntheticSky(const SyntheticSky&) = delete;
    SyntheticSky& operator=(const SyntheticSky&) = delete;

    // Empty when the field, its extraction and its chart were made;
    // otherwise what failed.
    const std::string& Error() const { return FError; }

    const SkyFieldSpec& Spec() const { return FSpec; }
    const StarFieldSpec& FieldSpec() const { return FField; }
    const StarField& Field() const { return FRendered; }
    const std::vector<CatalogStar>& Catalog() const { return FCatalog; }
    double TrueFocalLength() const;     // millimetres
    double ProfileFocalLength() const;  // what the chart and the profile assume
    // The truth: sky place of a 0-based image pixel, and back.
    bool TruthSky(double X, double Y, double& RA, double& Dec) const;
    bool TruthPixel(double RA, double Dec, double& X, double& Y) const;

    // The worst distance, arc seconds, between the plate solution of the
    // astrometry component and the truth at the image's centre and its four
    // corners; 1e9 without a solution.
    double WorstPlateError();

    TAstrometry& Ast() { return *FAst; }
    TChartBuilder& Chart() { return *FChart; }
    TCCDImage& Image() { return *FImage; }
    TImageStars& Stars() { return *FStars; }
    // The folder of the extractor, the catalog and the image.
    const std::string& Folder() const { return FFolder; }
    // The extracted stars as the extractor wrote them (X, Y, magnitude).
    const std::string& StarFile() const { return FStarFile; }

private:
    struct Parts;
    void Make();

    SkyFieldSpec FSpec;
    StarFieldSpec FField;
    StarField FRendered;
    std::vector<CatalogStar> FCatalog;
    std::string FError;
    std::string FFolder;
    std::string FStarFile;
    std::unique_ptr<Parts> FParts;
    TAstrometry* FAst = nullptr;
    TChartBuilder* FChart = nullptr;
    TCCDImage* FImage = nullptr;
    TImageStars* FStars = nullptr;
};

}  // namespace vxl::testing
