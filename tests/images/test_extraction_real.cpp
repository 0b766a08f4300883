// Real runs of the installation's extractor (the wrapper around
// source-extractor) on synthetic star fields with a known truth.
#include <algorithm>
#include <cmath>

#include "extraction_test_support.h"

namespace vxl {
namespace {

using namespace vxl::testing;

struct Match {
    const TruthStar* truth;
    const TStarData* found;
    double distance;
};

// The nearest found star of each truth star within 1.5 pixels.
std::vector<Match> MatchStars(const std::vector<TruthStar>& truth, const std::vector<TStarData>& found)
{
    std::vector<Match> out;
    for (const TruthStar& t : truth) {
        const TStarData* best = nullptr;
        double bestDistance = 1.5;
        for (const TStarData& s : found) {
            const double d = std::hypot(s.X - t.X, s.Y - t.Y);
            if (d < bestDistance) {
                bestDistance = d;
                best = &s;
            }
        }
        out.push_back({&t, best, bestDistance});
    }
    return out;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct FieldRun {
    StarFieldSpec spec;
    int count;
    double minFlux, maxFlux;
};

// Extracts a synthetic field through the component and the real extractor;
// the stars found, with the field's truth.
std::vector<TStarData> ExtractField(const FieldRun& run, StarField& field, TempFolder& root)
{
    field = MakeStarField(run.spec, RandomStarList(run.spec, run.count, run.minFlux, run.maxFlux));
    const std::string extractor = InstallRealExtractor(root.MakeDir("Extract dir; \"q\""));
    EXPECT_FALSE(extractor.empty());
    const std::string path = root.MakeDir("im 'ages'; x") + "field \"a\"; b.fits";
    EXPECT_TRUE(WriteStarFieldFits(field, run.spec, path));
    ui::TOwned<TCCDImage> image = ui::MakeOwned<TCCDImage>(nullptr, 0.0);
    image->SetFileName(path);
    EXPECT_TRUE(image->ImageLoaded());
    ui::TOwned<TImageStars> stars = ui::MakeOwned<TImageStars>(nullptr, 0.0);
    RunLog log;
    log.Attach(*stars);
    stars->SetCCDImage(image.get());
    stars->SetExtractEXE(extractor);
    stars->ExtractStars("SEARCH.SEX");
    EXPECT_TRUE(PumpUntil([&] { return !stars->Extracting(); }, 60));
    EXPECT_TRUE(log.errors.empty()) << (log.errors.empty() ? "" : log.errors[0].second);
    EXPECT_EQ(log.ends, 1);
    // The star file is left brightest first with CR LF.
    std::ifstream in(stars->StarDataFile(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r'));
    return stars->Stars();
}

// Every star with SNR above 50 is found, where it is and as bright as it is
// (relative to the others), and the stars come brightest first.
void CheckField(const char* name, const FieldRun& run)
{
    TempFolder root;
    StarField field;
    const std::vector<TStarData> found = ExtractField(run, field, root);
    ASSERT_FALSE(found.empty());
    for (std::size_t i = 1; i < found.size(); ++i) EXPECT_LE(double{found[i - 1].Mag}, double{found[i].Mag});

    const std::vector<Match> matches = MatchStars(field.Stars, found);
    std::vector<double> offsets;
    for (const Match& m : matches)
        if (m.found && m.truth->SNR > 50) offsets.push_back(m.found->Mag - m.truth->Mag);
    const double offset = Median(offsets);
    // Each star within the stated limit (0.05 px, 0.02 mag) or 4.5 times
    // its own noise, whichever is larger: at SNR 50 the noise alone is
    // 0.022 mag and some 0.02 px per axis, so the stated limits bind
    // from SNR 135 (place) and 245 (magnitude) up.
    int bright = 0;
    double worstDistance = 0, worstMag = 0;
    for (const Match& m : matches) {
        if (m.truth->SNR <= 50) continue;
        ++bright;
        ASSERT_NE(m.found, nullptr) << "star at " << m.truth->X << ", " << m.truth->Y << " SNR " << m.truth->SNR;
        const double magError = std::fabs(m.found->Mag - m.truth->Mag - offset);
        worstDistance = std::max(worstDistance, m.distance);
        worstMag = std::max(worstMag, magError);
        EXPECT_LT(m.distance, std::max(0.05, 4.5 * 1.5 / m.truth->SNR))
            << m.truth->X << ", " << m.truth->Y << " SNR " << m.truth->SNR;
        EXPECT_LT(magError, std::max(0.02, 4.5 * 1.0857 / m.truth->SNR))
            << m.truth->X << ", " << m.truth->Y << " SNR " << m.truth->SNR;
    }
    EXPECT_GT(bright, run.count / 3);
    std::printf("%s: %d stars with SNR > 50, %zu found, worst %.4f px, %.4f mag\n", name, bright, found.size(),
                worstDistance, worstMag);
}

TEST(ExtractionReal, SmallField)
{
    CheckField("512 square, 50 stars", {{.Width = 512, .Height = 512, .Seed = 3}, 50, 3e3, 5e5});
}

TEST(ExtractionReal, CrowdedFieldAcrossRAZero)
{
    CheckField("2048 square, 2000 stars",
               {{.Width = 2048, .Height = 2048, .RACentre = 359.9, .DecCentre = -30, .RotationDeg = -35, .Seed = 11},
                2000, 3e3, 5e5});
}

// The same stars as python3-sep finds at the same settings (fixture made by
// tools/gen_sep_reference.py from the same field).
TEST(ExtractionReal, SameStarsAsAnIndependentExtractor)
{
    std::ifstream in(std::string(VXL_FIXTURES_DIR) + "/star_fields/sep_1024_400_seed7.csv");
    std::string header;
    std::getline(in, header);
    std::vector<std::pair<double, double>> reference;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        reference.emplace_back(std::stod(line), std::stod(line.substr(line.find(',') + 1)));
    }
    ASSERT_GT(reference.size(), 300u);

    TempFolder root;
    StarField field;
    const std::vector<TStarData> found =
        ExtractField({{.Width = 1024, .Height = 1024, .Seed = 7}, 400, 500, 5e5}, field, root);
    char digest[32];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(PixelDigest(field)));
    ASSERT_NE(header.find(std::string("pixel digest ") + digest), std::string::npos)
        << "the field is no longer the one the fixture was made of: run tools/gen_sep_reference.py";

    const auto matched = [](const auto& from, const auto& to) {
        std::size_t n = 0;
        for (const auto& a : from)
            for (const auto& b : to)
                if (std::hypot(a.first - b.first, a.second - b.second) < 1.0) {
                    ++n;
                    break;
                }
        return n;
    };
    std::vector<std::pair<double, double>> ours;
    for (const TStarData& s : found) ours.emplace_back(double{s.X}, double{s.Y});
    const double n = static_cast<double>(reference.size());
    EXPECT_NEAR(static_cast<double>(ours.size()), n, 0.05 * n);
    EXPECT_GE(static_cast<double>(matched(reference, ours)), 0.95 * n);
    EXPECT_GE(static_cast<double>(matched(ours, reference)), 0.95 * static_cast<double>(ours.size()));
    std::printf("python3-sep %zu stars, ours %zu, %zu of sep's found, %zu of ours found by sep\n", reference.size(),
                ours.size(), matched(reference, ours), matched(ours, reference));
}

}  // namespace
}  // namespace vxl
