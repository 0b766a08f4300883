#include "tests/catalogs/synthetic_sky.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "catalogs/area_catalog.h"
#include "catalogs/astrometry/astrometry.h"
#include "catalogs/chart_builder.h"
#include "foundation/byte_order.h"
#include "foundation/message_pump.h"
#include "images/ccd_image.h"
#include "images/extraction/image_stars.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/ui/image_control.h"

namespace vxl::testing {

namespace {

constexpr double kArcsecPerRadian = 206264.80624709636;
// Catalog magnitude of a star of flux 1 ADU.
constexpr double kCatalogZeroPoint = 25.0;
// Image stars are no closer than this (pixels).
constexpr double kMinSeparation = 8.0;

// VXLSC3 files of the stars: 23-byte records grouped by area, and the index.
bool WriteVXLSC3(const std::string& dir, const std::vector<CatalogStar>& stars) {
    std::vector<std::vector<std::array<std::uint8_t, 23>>> byArea(kAreaCount + 1);
    for (const CatalogStar& s : stars) {
        std::array<std::uint8_t, 23> rec{};
        LEWriter w(rec);
        const auto ra = static_cast<std::uint32_t>(std::min(359999999.0, std::nearbyint(s.RA * 1e6)));
        const auto dc = static_cast<std::int32_t>(std::nearbyint(s.Dec * 1e6));
        w.put(ra);
        w.put(dc);
        // B V R I and the three Sloan bands.
        // The chart reads B: the band the image is taken in, but for the
        // colour term (see SkyFieldSpec::ColourTerm).
        for (double m : {s.Mag + 0.6, s.Mag, s.Mag - 0.4, s.Mag - 0.8, s.Mag - 0.2, s.Mag + 0.4, s.Mag - 0.5})
            w.put(static_cast<std::int16_t>(std::nearbyint(m * 1000)));
        w.put(std::uint8_t{0});
        byArea[static_cast<std::size_t>(AreaZoneOf(dc / 1e6) * kAreaBins + AreaBinOf(ra / 1e6) + 1)].push_back(rec);
    }
    std::ofstream dat(dir + "VXLSC3.dat", std::ios::binary), idx(dir + "VXLSC3.idx", std::ios::binary);
    std::uint32_t first = 0;
    for (int a = 1; a <= kAreaCount; ++a) {
        const auto& recs = byArea[static_cast<std::size_t>(a)];
        for (const auto& r : recs) dat.write(reinterpret_cast<const char*>(r.data()), 23);
        std::array<std::uint8_t, 10> e{};
        LEWriter w(e);
        w.put(static_cast<std::uint16_t>(a));
        w.put(first);
        w.put(static_cast<std::int32_t>(recs.size()));
        idx.write(reinterpret_cast<const char*>(e.data()), 10);
        first += static_cast<std::uint32_t>(recs.size());
    }
    return dat.good() && idx.good();
}

// Stars placed uniformly over a square of image pixels about the image
// centre (side `span` times the larger image side), kMinSeparation apart,
// until `inImage` of them fall on the image. Returns pixel positions.
std::vector<std::pair<double, double>> ScatterStars(FieldRandom& random, int width, int height, double span,
                                                    int inImage) {
    const double side = span * std::max(width, height);
    const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
    std::vector<std::pair<double, double>> out;
    int on = 0;
    for (int tries = 0; on < inImage && tries < inImage * 400; ++tries) {
        const double x = cx + (random.Uniform() - 0.5) * side, y = cy + (random.Uniform() - 0.5) * side;
        bool clear = true;
        for (const auto& p : out)
            if (std::fabs(p.first - x) < kMinSeparation && std::fabs(p.second - y) < kMinSeparation) clear = false;
        if (!clear) continue;
        out.emplace_back(x, y);
        if (x >= 0 && y >= 0 && x <= width - 1 && y <= height - 1) ++on;
    }
    return out;
}

bool OnImage(double x, double y, int width, int height) {
    return x >= 0 && y >= 0 && x <= width - 1 && y <= height - 1;
}

}  // namespace

std::string SkyFieldSpec::Describe() const {
    std::ostringstream s;
    s << "seed " << Seed << ", " << Width << "x" << Height << ", " << ArcsecPerPixel << "\"/px, turned "
      << RotationDeg << " deg" << (Mirrored ? ", mirrored" : "") << ", " << FieldStars << " stars, FL x "
      << FocalLengthFactor << (OtherSkyDeg != 0 ? ", chart of another sky" : "") << ", RA " << RACentre
      << " Dec " << DecCentre;
    if (MagNoise != 0.03) s << ", mag error " << MagNoise;
    if (ColourTerm != 0) s << ", colour term " << ColourTerm;
    if (MissingFraction != 0.1 || SpuriousFraction != 0.1)
        s << ", missing " << MissingFraction << " extra " << SpuriousFraction;
    if (FaintCatalogStars) s << ", " << FaintCatalogStars << " catalog stars too faint for the image";
    if (FWHM != 3.0) s << ", FWHM " << FWHM << " px";
    if (ImageDeeperMag != 0) s << ", image " << ImageDeeperMag << " mag deeper than the catalog";
    if (HotPixels || CosmicRays) s << ", " << HotPixels << " hot pixels " << CosmicRays << " cosmic rays";
    if (PointingError != 0.05) s << ", hint off " << PointingError;
    if (ProfileReverseEW) s << ", profile mirrored";
    return s.str();
}

struct SyntheticSky::Parts {
    db::TConnection cn;
    db::TQuery q;
    ui::TOwned<ui::TImage> chartImage;
    ui::TOwned<TCCDImage> image;
    ui::TOwned<TImageStars> stars;
    ui::TOwned<TChartBuilder> chart;
    ui::TOwned<TAstrometry> ast;
};

namespace {

bool InstallExtractor(const std::string& folder) {
    const std::string install = std::string(VXL_SOURCE_DIR) + "/tools/install-extractor '" + folder + "'";
    return std::system(install.c_str()) == 0;
}

// The extractor installed once for the process (its folder, with a
// trailing slash; empty when it cannot be installed), removed when the
// process ends.
const std::string& SharedExtractor() {
    struct Installed {
        std::string folder;
        Installed() {
            const std::string f = (std::filesystem::temp_directory_path() /
                                   ("vxl-sky-extract-" + std::to_string(::getpid())))
                                      .string() +
                                  "/";
            std::error_code ec;
            std::filesystem::remove_all(f, ec);
            if (InstallExtractor(f)) folder = f;
        }
        ~Installed() {
            std::error_code ec;
            if (!folder.empty()) std::filesystem::remove_all(folder, ec);
        }
    };
    static const Installed installed;
    return installed.folder;
}

}  // namespace

SyntheticSky::SyntheticSky(const SkyFieldSpec& spec) : FSpec(spec), FParts(std::make_unique<Parts>()) {
    static std::atomic<int> counter{0};
    FFolder = (std::filesystem::temp_directory_path() /
               ("vxl-sky-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
                  .string() +
              "/";
    std::filesystem::remove_all(FFolder);
    std::filesystem::create_directories(FFolder + "area");
    Make();
}

SyntheticSky::~SyntheticSky() {
    // The components go before the folder their files are in.
    FParts.reset();
    std::error_code ec;
    std::filesystem::remove_all(FFolder, ec);
}

double SyntheticSky::TrueFocalLength() const {
    return FSpec.PixelSizeMicrons / 1000 / (FSpec.ArcsecPerPixel / kArcsecPerRadian);
}

double SyntheticSky::ProfileFocalLength() const { return TrueFocalLength() * FSpec.FocalLengthFactor; }

bool SyntheticSky::TruthSky(double X, double Y, double& RA, double& Dec) const {
    FieldProjection p(FField);
    return p.PixelToSky(X, Y, RA, Dec);
}

double SkySeparation(double RA1, double Dec1, double RA2, double Dec2) {
    const double a = RA1 / 57.29577951308232, d = Dec1 / 57.29577951308232;
    const double b = RA2 / 57.29577951308232, e = Dec2 / 57.29577951308232;
    const double s = std::sin((e - d) / 2), t = std::sin((b - a) / 2);
    return 2 * std::asin(std::min(1.0, std::sqrt(s * s + std::cos(d) * std::cos(e) * t * t))) * kArcsecPerRadian;
}

double SyntheticSky::WorstPlateError() {
    const double w = FSpec.Width - 1, h = FSpec.Height - 1;
    TAstrometricReductions& red = FAst->Reductions();
    double worst = 0;
    for (const auto& [x, y] : {std::pair{w / 2, h / 2}, std::pair{0.0, 0.0}, std::pair{w, 0.0}, std::pair{0.0, h},
                               std::pair{w, h}}) {
        double ra = 0, dc = 0, tra = 0, tdc = 0;
        if (!red.GetRADec(x, y, red.AstrometryRecord(), ra, dc) || !TruthSky(x, y, tra, tdc)) return 1e9;
        worst = std::max(worst, SkySeparation(ra, dc, tra, tdc));
    }
    return worst;
}

bool SyntheticSky::TruthPixel(double RA, double Dec, double& X, double& Y) const {
    FieldProjection p(FField);
    return p.SkyToPixel(RA, Dec, X, Y);
}

void SyntheticSky::Make() {
    const SkyFieldSpec& s = FSpec;
    FField.Seed = s.Seed;
    FField.Width = s.Width;
    FField.Height = s.Height;
    FField.RACentre = s.RACentre;
    FField.DecCentre = s.DecCentre;
    FField.ArcsecPerPixel = s.ArcsecPerPixel;
    FField.RotationDeg = s.RotationDeg;
    // The image shows row 0 at the top, the chart north up and east to the
    // left: the generator's unmirrored field (north up as FITS shows it,
    // row 0 at the bottom) is the mirror image of the chart. Unturned, the
    // image lies on the chart as it is.
    FField.MirrorY = !s.Mirrored;
    FField.FWHM = s.FWHM;
    FField.DateObs = s.DateObs;
    FField.Exposure = s.Exposure;

    FieldRandom random(s.Seed * 104729 + 3);
    FieldRandom colours(s.Seed * 7727 + 11);
    FieldProjection projection(FField);
    // The chart reaches MaxVal * sqrt(2) / 4 beyond its sides; the sky made
    // covers that at any rotation and focal-length error.
    const double span = 2.6 / std::min(1.0, s.FocalLengthFactor);
    const int spurious = static_cast<int>(std::lround(s.SpuriousFraction * s.FieldStars));
    const int missing = static_cast<int>(std::lround(s.MissingFraction * s.FieldStars));
    const double logMin = std::log(s.MinFlux), logMax = std::log(s.MaxFlux);
    // Stars of the image fainter than the catalog reaches, at the catalog's
    // density per magnitude.
    const double catalogMags = 2.5 * std::log10(s.MaxFlux / s.MinFlux);
    const int deeper = static_cast<int>(std::lround(s.FieldStars * s.ImageDeeperMag / catalogMags));
    auto places = ScatterStars(random, s.Width, s.Height, span, s.FieldStars + spurious + deeper);
    for (const SkyStar& u : s.Uncatalogued) {
        double ux = 0, uy = 0;
        if (!projection.SkyToPixel(u.RA, u.Dec, ux, uy)) continue;
        std::erase_if(places, [ux, uy](const auto& p) { return std::hypot(p.first - ux, p.second - uy) < 12; });
    }

    // Each star of the sky with its catalog entry (-1: a spurious star).
    std::vector<std::pair<SkyStar, std::ptrdiff_t>> sky;
    int spuriousLeft = spurious, deeperLeft = deeper;
    for (const auto& [x, y] : places) {
        SkyStar star;
        if (!projection.PixelToSky(x, y, star.RA, star.Dec)) continue;
        star.Flux = std::exp(logMin + (logMax - logMin) * random.Uniform());
        // The first stars on the image are the spurious ones.
        if (OnImage(x, y, s.Width, s.Height) && spuriousLeft > 0) {
            --spuriousLeft;
            sky.emplace_back(star, -1);
            continue;
        }
        // Then those of the image below the catalog's limit.
        if (OnImage(x, y, s.Width, s.Height) && deeperLeft > 0) {
            --deeperLeft;
            const double u = (std::log(star.Flux) - logMin) / (logMax - logMin);
            star.Flux = s.MinFlux * std::pow(10.0, -0.4 * s.ImageDeeperMag * u);
            sky.emplace_back(star, -1);
            continue;
        }
        // The colour is drawn from its own stream, so fields without a
        // colour term are the same as before it existed.
        const double colour = std::clamp(0.65 + 0.35 * colours.Normal(), -0.3, 2.0);
        const double mag = kCatalogZeroPoint - 2.5 * std::log10(star.Flux) + s.MagNoise * random.Normal() -
                           s.ColourTerm * (colour - 0.65);
        sky.emplace_back(star, static_cast<std::ptrdiff_t>(FCatalog.size()));
        FCatalog.push_back(CatalogStar{star.RA, star.Dec, mag, colour, OnImage(x, y, s.Width, s.Height)});
    }
    // Catalog stars missing from the image, drawn among those on it.
    std::vector<std::size_t> onCatalog;
    for (std::size_t i = 0; i < FCatalog.size(); ++i)
        if (FCatalog[i].OnImage) onCatalog.push_back(i);
    for (int k = 0; k < missing && !onCatalog.empty(); ++k) {
        const auto pick = static_cast<std::size_t>(random.Uniform() * static_cast<double>(onCatalog.size()));
        FCatalog[onCatalog[pick]].OnImage = false;
        onCatalog.erase(onCatalog.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    // A catalog deeper than the image: fainter stars strewn over the same
    // square as the others, from their own stream.
    if (s.FaintCatalogStars > 0) {
        FieldRandom faint(s.Seed * 2203 + 29);
        const double side = span * std::max(s.Width, s.Height);
        const double cx = (s.Width - 1) / 2.0, cy = (s.Height - 1) / 2.0;
        const double faintest = kCatalogZeroPoint - 2.5 * std::log10(s.MinFlux);
        for (int on = 0; on < s.FaintCatalogStars;) {
            const double x = cx + (faint.Uniform() - 0.5) * side, y = cy + (faint.Uniform() - 0.5) * side;
            CatalogStar c;
            if (!projection.PixelToSky(x, y, c.RA, c.Dec)) continue;
            c.Mag = faintest + 0.5 + 2 * faint.Uniform();
            FCatalog.push_back(c);
            if (OnImage(x, y, s.Width, s.Height)) ++on;
        }
    }
    std::vector<SkyStar> drawn = s.Uncatalogued;
    for (const auto& [star, entry] : sky)
        if (entry < 0 || FCatalog[static_cast<std::size_t>(entry)].OnImage) drawn.push_back(star);

    // Another part of the sky: the chart is built where the catalog holds
    // stars of a field like this one, and none of the image's.
    double chartRA = s.RACentre, chartDec = s.DecCentre;
    if (s.OtherSkyDeg != 0) {
        StarFieldSpec other = FField;
        other.DecCentre = s.DecCentre + s.OtherSkyDeg;
        other.RotationDeg += 77;
        FieldProjection elsewhere(other);
        FCatalog.clear();
        for (const auto& p : ScatterStars(random, s.Width, s.Height, span, s.FieldStars)) {
            CatalogStar c;
            elsewhere.PixelToSky(p.first, p.second, c.RA, c.Dec);
            c.Mag = kCatalogZeroPoint - 2.5 * (std::log10(s.MinFlux) + std::log10(s.MaxFlux / s.MinFlux) * random.Uniform());
            FCatalog.push_back(c);
        }
        chartDec = other.DecCentre;
    }
    // The pointing the chart is built about.
    {
        const double a = 2 * M_PI * random.Uniform();
        const double off = s.PointingError * s.Width * s.ArcsecPerPixel / 3600;
        chartDec += off * std::sin(a);
        chartRA += off * std::cos(a) / std::cos(chartDec / 57.29577951308232);
        chartRA = std::fmod(chartRA + 360, 360.0);
    }
    if (!WriteVXLSC3(FFolder + "area/", FCatalog)) {
        FError = "cannot write the catalog";
        return;
    }

    // The image.
    FRendered = MakeStarField(FField, drawn);
    // Hot pixels and cosmic rays: sharp, bright, in no catalog.
    {
        FieldRandom hits(s.Seed * 6151 + 5);
        auto put = [this](int x, int y, double add) {
            if (x < 0 || y < 0 || x >= FRendered.Width || y >= FRendered.Height) return;
            std::uint16_t& p = FRendered.Pixels[static_cast<std::size_t>(y) * FRendered.Width + x];
            p = static_cast<std::uint16_t>(std::min(65535.0, p + add));
        };
        for (int k = 0; k < s.HotPixels; ++k)
            put(static_cast<int>(hits.Uniform() * s.Width), static_cast<int>(hits.Uniform() * s.Height),
                2000 + 40000 * hits.Uniform());
        for (int k = 0; k < s.CosmicRays; ++k) {
            double x = hits.Uniform() * s.Width, y = hits.Uniform() * s.Height;
            const double a = 2 * M_PI * hits.Uniform();
            const int length = 2 + static_cast<int>(4 * hits.Uniform());
            const double level = 3000 + 30000 * hits.Uniform();
            for (int i = 0; i < length; ++i, x += std::cos(a), y += std::sin(a))
                put(static_cast<int>(x), static_cast<int>(y), level * (0.5 + 0.5 * hits.Uniform()));
        }
    }
    const std::string fits = FFolder + "field.fits";
    if (!WriteStarFieldFits(FRendered, FField, fits)) {
        FError = "cannot write the image";
        return;
    }
    Parts& p = *FParts;
    p.image = ui::MakeOwned<TCCDImage>(nullptr, 0.0);
    FImage = p.image.get();
    FImage->SetFileName(fits);
    if (!FImage->ImageLoaded()) {
        FError = "image not loaded: " + FImage->LastError();
        return;
    }

    // Its stars, by the installation's extractor.
    p.stars = ui::MakeOwned<TImageStars>(nullptr, 0.0);
    FStars = p.stars.get();
    FStars->SetCCDImage(FImage);
    if (s.ExtractThroughComponent) {
        const std::string extractDir = FFolder + "Extract/";
        if (!InstallExtractor(extractDir)) {
            FError = "cannot install the extractor";
            return;
        }
        FStars->SetExtractEXE(extractDir + "Extract.exe");
        std::string spawnError;
        FStars->OnSpawnError = [&spawnError](TEventSender, std::uint16_t, const std::string& text) {
            spawnError = text;
        };
        FStars->ExtractStars("SEARCH.SEX");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (FStars->Extracting() && std::chrono::steady_clock::now() < end) {
            ProcessPendingEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ProcessPendingEvents();
        FStars->OnSpawnError = nullptr;
        if (FStars->Extracting() || !spawnError.empty()) {
            FError = "extraction failed: " + spawnError;
            return;
        }
    } else {
        // The same program on the same file, started here: the component's
        // run waits about a second for the program to settle. One
        // installation serves every field of the process (fields are made
        // one after another); its star list moves to the field's folder.
        const std::string& extractDir = SharedExtractor();
        if (extractDir.empty()) {
            FError = "cannot install the extractor";
            return;
        }
        FStars->SetExtractEXE(extractDir + "Extract.exe");
        const std::string run = "cd '" + extractDir + "' && exec ./Extract.exe '" + fits + "' -c SEARCH.SEX";
        std::error_code ec;
        if (std::system(run.c_str()) != 0 ||
            (std::filesystem::rename(extractDir + "STAR.DAT", FFolder + "STAR.DAT", ec), ec)) {
            FError = "the extractor failed";
            return;
        }
        FStars->SetStarDataFile(FFolder + "STAR.DAT");
        FStars->ReadStarData();
    }
    FStarFile = FStars->StarDataFile();

    // The chart, with the profile's focal length and pixel size: it spans
    // as many degrees as the image's width would at that focal length.
    const double profileScale = s.PixelSizeMicrons / 1000 / ProfileFocalLength() * kArcsecPerRadian;
    const std::int32_t pixels = std::max(s.Width, s.Height);
    std::filesystem::copy_file(std::string(VXL_FIXTURES_DIR) + "/catalogs/catalogs.sdb", FFolder + "catalogs.sdb");
    p.cn.SetDatabase(FFolder + "catalogs.sdb");
    p.cn.Open();
    p.q.SetConnection(&p.cn);
    p.chartImage.reset(ui::Construct<ui::TImage>(nullptr));
    p.chart = ui::MakeOwned<TChartBuilder>(nullptr, 0.0);
    FChart = p.chart.get();
    TChartBuilder& b = *FChart;
    b.SetAllowRedraw(false);
    b.SetChartImage(p.chartImage.get());
    b.SetCatQ(&p.q);
    // As the profile sizes it: the camera's longer side.
    b.SetPixelsPerSide(pixels);
    b.SetDegreesPerSide(pixels * profileScale / 3600);
    b.SetReverseEW(s.ProfileReverseEW);
    b.SetMidX(pixels / 2);
    b.SetMidY(pixels / 2);
    b.SetXC(pixels / 2);
    b.SetYC(pixels / 2);
    b.SetHPixelSize(s.PixelSizeMicrons);
    b.SetVPixelSize(s.PixelSizeMicrons);
    b.SetObserverFocalLength(std::round(ProfileFocalLength()));
    b.SetAsteroidChart(false);
    for (TChartCatalog* c : {static_cast<TChartCatalog*>(&b.CatalogCMC15()), static_cast<TChartCatalog*>(&b.CatalogAPASS()),
                             static_cast<TChartCatalog*>(&b.CatalogATLAS2()), static_cast<TChartCatalog*>(&b.CatalogUCAC4()),
                             static_cast<TChartCatalog*>(&b.CatalogLONEOS()),
                             static_cast<TChartCatalog*>(&b.CatalogUserStars()),
                             static_cast<TChartCatalog*>(&b.CatalogDeepSky())})
        c->SetUsed(false);
    b.CatalogVXLSC3().SetUsed(true);
    b.CatalogVXLSC3().SetPriority(1);
    b.CatalogVXLSC3().SetFaintestMag(100);
    b.CatalogVXLSC3().SetSourceDirectory(FFolder + "area");
    TPositionRec where{};
    where.RA20 = chartRA;
    where.DC20 = chartDec;
    where.JD = 2460371.4236;
    b.SetPositions({where});
    if (!b.BuildChart(false, true)) {
        FError = "the chart was not built";
        return;
    }
    b.SetAllowRedraw(true);

    // The astrometry component with the profile's settings.
    p.ast = ui::MakeOwned<TAstrometry>(nullptr, 0.0);
    FAst = p.ast.get();
    FAst->SetCCDImage(FImage);
    FAst->SetImageStars(FStars);
    FAst->SetChartBuilder(FChart);
    FAst->FieldOfViewH = s.Width;
    FAst->FieldOfViewV = s.Height;
    FAst->ImageScaleH = profileScale;
    FAst->ImageScaleV = profileScale;
    // The components module's detection threshold, and a measuring circle
    // for stars of this size (9 px, sky ring 2 px out and 6 px wide).
    FAst->ThresholdConst = 0.5;
    FAst->SetApertureDimensions(9, 9, 2, 6, true, 0, TApertureMode::amAstrometry);
}

}  // namespace vxl::testing
