#pragma once
// Synthetic star fields for the extraction and astrometry tests: Gaussian
// stars of a star list placed through a known gnomonic (TAN) projection,
// projected by wcslib (not by our own TWCS), on a flat sky with Poisson and
// read noise, written by cfitsio as BITPIX 16 with BZERO 32768, EXPTIME,
// DATE-OBS and the projection's cards, with the truth beside it.
//
// Everything is drawn from one 64-bit Mersenne twister through our own
// normal and Poisson draws, so a seed gives the same pixels with every
// compiler and library (the reference fixtures made from a field rely on
// it; PixelDigest tells whether a field is still the one they were made of).
//
// Pixels are counted from 0 with the centre of the first pixel at 0 (add 1
// for FITS pixels).
#include <fitsio.h>
#include <wcslib/wcs.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace vxl::testing {

struct SkyStar {
    double RA = 0;   // degrees
    double Dec = 0;  // degrees
    double Flux = 0; // total ADU (gain 1)
};

struct TruthStar {
    double RA = 0, Dec = 0;  // degrees
    double X = 0, Y = 0;     // 0-based pixel of the centre
    double Flux = 0;         // total ADU
    double Mag = 0;          // -2.5 log10(Flux)
    double SNR = 0;          // in an aperture of ApertureDiameter
};

struct StarFieldSpec {
    int Width = 512;
    int Height = 512;
    double FWHM = 3.0;               // pixels
    double Sky = 1000;               // ADU per pixel
    double ReadNoise = 5;            // ADU
    double ApertureDiameter = 10;    // pixels, for the truth's SNR
    // Projection: centre (at the middle of the image), scale, rotation.
    double RACentre = 150.0, DecCentre = 20.0;
    double ArcsecPerPixel = 1.5;
    double RotationDeg = 10.0;
    // Y runs the other way (north towards row 0 before the rotation, as a
    // chart with its first row at the top shows the sky): the mirror image
    // of the unmirrored field.
    bool MirrorY = false;
    double Exposure = 60.0;
    std::string DateObs = "2024-03-01T22:10:00";
    std::uint64_t Seed = 1;
};

struct StarField {
    int Width = 0, Height = 0;
    std::vector<std::uint16_t> Pixels;  // row-major, row 0 first
    std::vector<TruthStar> Stars;       // the stars that fell on the image
};

// Draws from a 64-bit Mersenne twister, the same on every platform.
class FieldRandom {
public:
    explicit FieldRandom(std::uint64_t seed) : FEngine(seed) {}
    double Uniform() { return (static_cast<double>(FEngine() >> 11) + 0.5) * (1.0 / 9007199254740992.0); }
    double Normal()
    {
        if (FHaveSpare) {
            FHaveSpare = false;
            return FSpare;
        }
        const double u = Uniform(), v = Uniform();
        const double r = std::sqrt(-2.0 * std::log(u));
        FSpare = r * std::sin(2 * M_PI * v);
        FHaveSpare = true;
        return r * std::cos(2 * M_PI * v);
    }
    double Poisson(double mean)
    {
        if (mean <= 0) return 0;
        if (mean > 50) return std::max(0.0, std::round(mean + std::sqrt(mean) * Normal()));
        const double limit = std::exp(-mean);
        double p = Uniform();
        int k = 0;
        while (p > limit) {
            p *= Uniform();
            ++k;
        }
        return k;
    }

private:
    std::mt19937_64 FEngine;
    bool FHaveSpare = false;
    double FSpare = 0;
};

// The projection of a spec as wcslib holds it (CRPIX at the image middle).
class FieldProjection {
public:
    explicit FieldProjection(const StarFieldSpec& spec)
    {
        FWcs.flag = -1;
        wcsini(1, 2, &FWcs);
        std::snprintf(FWcs.ctype[0], 72, "RA---TAN");
        std::snprintf(FWcs.ctype[1], 72, "DEC--TAN");
        FWcs.crval[0] = spec.RACentre;
        FWcs.crval[1] = spec.DecCentre;
        FWcs.crpix[0] = (spec.Width + 1) / 2.0;
        FWcs.crpix[1] = (spec.Height + 1) / 2.0;
        const double s = spec.ArcsecPerPixel / 3600.0, r = spec.RotationDeg * M_PI / 180.0;
        // East to the left (RA falls with X), north up, turned by the rotation.
        CD[0] = -s * std::cos(r);
        CD[1] = s * std::sin(r);
        CD[2] = s * std::sin(r);
        CD[3] = s * std::cos(r);
        if (spec.MirrorY) {
            CD[1] = -CD[1];
            CD[3] = -CD[3];
        }
        FWcs.altlin = 2;
        for (int i = 0; i < 4; ++i) FWcs.cd[i] = CD[i];
        wcsset(&FWcs);
    }
    ~FieldProjection() { wcsfree(&FWcs); }
    FieldProjection(const FieldProjection&) = delete;
    FieldProjection& operator=(const FieldProjection&) = delete;

    // 0-based pixel of a sky position; false when it does not project.
    bool SkyToPixel(double ra, double dec, double& x, double& y)
    {
        double world[2] = {ra, dec}, phi = 0, theta = 0, img[2], pix[2];
        int stat = 0;
        if (wcss2p(&FWcs, 1, 2, world, &phi, &theta, img, pix, &stat) != 0) return false;
        x = pix[0] - 1;
        y = pix[1] - 1;
        return true;
    }
    bool PixelToSky(double x, double y, double& ra, double& dec)
    {
        double pix[2] = {x + 1, y + 1}, img[2], phi = 0, theta = 0, world[2];
        int stat = 0;
        if (wcsp2s(&FWcs, 1, 2, pix, img, &phi, &theta, world, &stat) != 0) return false;
        ra = world[0];
        dec = world[1];
        return true;
    }
    const wcsprm& Wcs() const { return FWcs; }
    double CD[4] = {};

private:
    wcsprm FWcs{};
};

// Count stars with random places (at least minSeparation pixels apart and
// margin pixels inside the edges) and log-uniform fluxes.
inline std::vector<SkyStar> RandomStarList(const StarFieldSpec& spec, int count, double minFlux, double maxFlux,
                                           double minSeparation = 12, double margin = 12)
{
    FieldRandom random(spec.Seed * 7919 + 17);
    FieldProjection projection(spec);
    std::vector<SkyStar> out;
    std::vector<std::pair<double, double>> placed;
    for (int tries = 0; static_cast<int>(out.size()) < count && tries < count * 200; ++tries) {
        const double x = margin + random.Uniform() * (spec.Width - 1 - 2 * margin);
        const double y = margin + random.Uniform() * (spec.Height - 1 - 2 * margin);
        const double flux = minFlux * std::pow(maxFlux / minFlux, random.Uniform());
        bool clear = true;
        for (const auto& p : placed)
            if (std::hypot(p.first - x, p.second - y) < minSeparation) clear = false;
        if (!clear) continue;
        SkyStar s;
        if (!projection.PixelToSky(x, y, s.RA, s.Dec)) continue;
        s.Flux = flux;
        placed.emplace_back(x, y);
        out.push_back(s);
    }
    return out;
}

// The stars of list as a frame of the same field moved by (dx, dy) pixels
// shows them: each stands dx further along X and dy further along Y.
inline std::vector<SkyStar> ShiftStarList(const StarFieldSpec& spec, const std::vector<SkyStar>& list, double dx,
                                          double dy)
{
    FieldProjection projection(spec);
    std::vector<SkyStar> out;
    for (SkyStar s : list) {
        double x = 0, y = 0;
        if (!projection.SkyToPixel(s.RA, s.Dec, x, y) || !projection.PixelToSky(x + dx, y + dy, s.RA, s.Dec)) continue;
        out.push_back(s);
    }
    return out;
}

// Renders the stars of the list that fall on the image.
inline StarField MakeStarField(const StarFieldSpec& spec, const std::vector<SkyStar>& list)
{
    StarField field;
    field.Width = spec.Width;
    field.Height = spec.Height;
    const std::size_t n = static_cast<std::size_t>(spec.Width) * static_cast<std::size_t>(spec.Height);
    std::vector<double> light(n, spec.Sky);
    const double sigma = spec.FWHM / (2 * std::sqrt(2 * std::log(2.0)));
    const int reach = static_cast<int>(std::ceil(6 * sigma)) + 1;
    const double r = spec.ApertureDiameter / 2;
    const double apertureArea = M_PI * r * r;
    const double apertureFraction = 1 - std::exp(-r * r / (2 * sigma * sigma));
    FieldProjection projection(spec);
    for (const SkyStar& s : list) {
        TruthStar t;
        t.RA = s.RA;
        t.Dec = s.Dec;
        t.Flux = s.Flux;
        if (!projection.SkyToPixel(s.RA, s.Dec, t.X, t.Y)) continue;
        if (t.X < 0 || t.Y < 0 || t.X > spec.Width - 1 || t.Y > spec.Height - 1) continue;
        t.Mag = -2.5 * std::log10(s.Flux);
        const double inAperture = s.Flux * apertureFraction;
        t.SNR = inAperture /
                std::sqrt(inAperture + apertureArea * (spec.Sky + spec.ReadNoise * spec.ReadNoise));
        field.Stars.push_back(t);
        // The Gaussian integrated over each pixel.
        const auto share = [&](double centre, int i) {
            const double k = 1 / (sigma * std::sqrt(2.0));
            return 0.5 * (std::erf((i + 0.5 - centre) * k) - std::erf((i - 0.5 - centre) * k));
        };
        const int x0 = static_cast<int>(std::lround(t.X)), y0 = static_cast<int>(std::lround(t.Y));
        std::vector<double> wx(2 * reach + 1);
        for (int i = -reach; i <= reach; ++i) wx[static_cast<std::size_t>(i + reach)] = share(t.X, x0 + i);
        for (int j = -reach; j <= reach; ++j) {
            const int y = y0 + j;
            if (y < 0 || y >= spec.Height) continue;
            const double wy = share(t.Y, y);
            for (int i = -reach; i <= reach; ++i) {
                const int x = x0 + i;
                if (x < 0 || x >= spec.Width) continue;
                light[static_cast<std::size_t>(y) * spec.Width + x] += s.Flux * wy * wx[static_cast<std::size_t>(i + reach)];
            }
        }
    }
    FieldRandom random(spec.Seed);
    field.Pixels.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double v = random.Poisson(light[i]) + spec.ReadNoise * random.Normal();
        field.Pixels[i] = static_cast<std::uint16_t>(std::clamp(std::round(v), 0.0, 65535.0));
    }
    return field;
}

// FNV-1a of the pixels, to tell whether a field is the one a fixture was
// made of.
inline std::uint64_t PixelDigest(const StarField& field)
{
    std::uint64_t h = 1469598103934665603ULL;
    for (const std::uint16_t p : field.Pixels)
        for (const int shift : {0, 8}) {
            h ^= static_cast<std::uint8_t>(p >> shift);
            h *= 1099511628211ULL;
        }
    return h;
}

// Writes the field as a FITS file (BITPIX 16, BZERO 32768) with EXPTIME,
// DATE-OBS and the projection; false when cfitsio fails.
inline bool WriteStarFieldFits(const StarField& field, const StarFieldSpec& spec, const std::string& path)
{
    // cfitsio reads '!', brackets and more in a file name as instructions:
    // write under a plain name beside the target, then rename.
    const std::string slash = path.find('/') == std::string::npos ? "" : path.substr(0, path.rfind('/') + 1);
    const std::string plain = slash + ".star_field_" + std::to_string(::getpid()) + ".fits";
    std::remove(plain.c_str());
    fitsfile* f = nullptr;
    int status = 0;
    long axes[2] = {field.Width, field.Height};
    if (fits_create_file(&f, plain.c_str(), &status)) return false;
    fits_create_img(f, USHORT_IMG, 2, axes, &status);
    double exposure = spec.Exposure;
    fits_write_key(f, TDOUBLE, "EXPTIME", &exposure, "exposure in seconds", &status);
    fits_write_key(f, TSTRING, "DATE-OBS", const_cast<char*>(spec.DateObs.c_str()), "start of exposure (UTC)", &status);
    FieldProjection projection(spec);
    const wcsprm& w = projection.Wcs();
    char ctype1[] = "RA---TAN", ctype2[] = "DEC--TAN", empty[] = "";
    fits_write_key(f, TSTRING, "CTYPE1", ctype1, empty, &status);
    fits_write_key(f, TSTRING, "CTYPE2", ctype2, empty, &status);
    double v[4] = {w.crval[0], w.crval[1], w.crpix[0], w.crpix[1]};
    const char* names[4] = {"CRVAL1", "CRVAL2", "CRPIX1", "CRPIX2"};
    for (int i = 0; i < 4; ++i) fits_write_key(f, TDOUBLE, names[i], &v[i], empty, &status);
    const char* cdNames[4] = {"CD1_1", "CD1_2", "CD2_1", "CD2_2"};
    for (int i = 0; i < 4; ++i) {
        double cd = projection.CD[i];
        fits_write_key(f, TDOUBLE, cdNames[i], &cd, empty, &status);
    }
    std::vector<std::uint16_t> pixels = field.Pixels;
    fits_write_img(f, TUSHORT, 1, static_cast<LONGLONG>(pixels.size()), pixels.data(), &status);
    fits_close_file(f, &status);
    if (status != 0) {
        std::remove(plain.c_str());
        return false;
    }
    return std::rename(plain.c_str(), path.c_str()) == 0;
}

// The truth as CSV: x,y (0-based),ra,dec,flux,mag,snr.
inline bool WriteTruthCsv(const StarField& field, const std::string& path)
{
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out) return false;
    std::fprintf(out, "# x,y (0-based pixels),ra,dec (degrees),flux (ADU),mag,snr; pixel digest %016llx\n",
                 static_cast<unsigned long long>(PixelDigest(field)));
    for (const TruthStar& t : field.Stars)
        std::fprintf(out, "%.6f,%.6f,%.9f,%.9f,%.3f,%.6f,%.3f\n", t.X, t.Y, t.RA, t.Dec, t.Flux, t.Mag, t.SNR);
    return std::fclose(out) == 0;
}

}  // namespace vxl::testing
