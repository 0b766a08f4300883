// The components module on its own: the order in which the two sets are
// made and freed, and what the star extractions are given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/dm_vxl_components.h"
#include "foundation/global_vars.h"

namespace vxl {
namespace {

// Records the order in which watched components go, whether each star
// extraction still held an image when it went, and which links each
// astrometry component still held when it went.
class RemovalLog : public ui::TComponent {
public:
    RemovalLog() : ui::TComponent(nullptr) {}
    void Watch(ui::TComponent* c, std::string name)
    {
        names_.emplace_back(c, std::move(name));
        FreeNotification(c);
    }
    std::vector<std::string> order;
    std::vector<bool> extractionHadImage;
    // Image, extraction, chart, ephemeris (and the reduction's ephemeris).
    std::vector<std::vector<bool>> astrometryLinks;

protected:
    void Notification(ui::TComponent* component, ui::TOperation operation) override
    {
        ui::TComponent::Notification(component, operation);
        if (operation != ui::TOperation::opRemove) return;
        for (const auto& [c, name] : names_)
            if (c == component) order.push_back(name);
        if (auto* stars = dynamic_cast<TImageStars*>(component)) extractionHadImage.push_back(stars->CCDImage());
        if (auto* ast = dynamic_cast<TAstrometry*>(component))
            astrometryLinks.push_back({ast->CCDImage() != nullptr, ast->ImageStars() != nullptr,
                                       ast->ChartBuilder() != nullptr, ast->Ephemeris() != nullptr,
                                       ast->Reductions().Ephemeris() != nullptr});
    }

private:
    std::vector<std::pair<ui::TComponent*, std::string>> names_;
};

TEST(VXLComponents, SetsAreMadeAndFreedInTheirOrders)
{
    const std::string savedExtractor = VXLProgramsExtractFile;
    VXLProgramsExtractFile = "/opt/vxl/Programs/Extract/Extract.exe";
    auto module = ui::MakeOwned<TdmVXLComponents>(nullptr);
    VXLProgramsExtractFile = savedExtractor;

    const TdmVXLComponents& m = *module;
    // Creation: image, ephemeris, star extraction, chart builder,
    // astrometry; set 1 first.
    const std::vector<ui::TComponent*> made = {m.CCDComp,  m.EphComp,  m.ImSComp,  m.ChtComp,  m.AstComp,
                                               m.CCDComp2, m.EphComp2, m.ImSComp2, m.ChtComp2, m.AstComp2};
    for (std::size_t i = 0; i < made.size(); ++i) {
        ASSERT_NE(made[i], nullptr) << i;
        EXPECT_EQ(made[i]->Owner(), module.get());
        if (i > 0) {
            EXPECT_LT(made[i - 1]->ComponentIndex(), made[i]->ComponentIndex()) << i;
        }
    }
    // Each extraction reads its own set's image with the installation's
    // extractor, at UT offset 0.
    for (auto [stars, image] : {std::pair{m.ImSComp, m.CCDComp}, std::pair{m.ImSComp2, m.CCDComp2}}) {
        EXPECT_EQ(stars->CCDImage(), image);
        EXPECT_EQ(stars->ExtractEXE(), "/opt/vxl/Programs/Extract/Extract.exe");
        EXPECT_EQ(stars->UTDays(), 0.0);
        EXPECT_FALSE(stars->Extracting());
    }

    // Each astrometry component is wired to its own set, its plate reduction
    // included, and measures with the module's settings and target aperture.
    struct Set {
        TAstrometry* ast;
        TCCDImage* image;
        TImageStars* stars;
        TChartBuilder* chart;
        TEphemeris* eph;
    };
    for (const Set& s : {Set{m.AstComp, m.CCDComp, m.ImSComp, m.ChtComp, m.EphComp},
                         Set{m.AstComp2, m.CCDComp2, m.ImSComp2, m.ChtComp2, m.EphComp2}}) {
        EXPECT_EQ(s.ast->CCDImage(), s.image);
        EXPECT_EQ(s.ast->ImageStars(), s.stars);
        EXPECT_EQ(s.ast->ChartBuilder(), s.chart);
        EXPECT_EQ(s.ast->Ephemeris(), s.eph);
        EXPECT_EQ(s.ast->Reductions().Ephemeris(), s.eph);
        EXPECT_EQ(s.ast->UTDays, 0.0);
        EXPECT_EQ(s.ast->ThresholdConst, 0.5);
        EXPECT_FALSE(s.ast->IgnoreSaturation);
        EXPECT_EQ(s.ast->Saturation, 60000.0);
        EXPECT_EQ(s.ast->EPerADU, 2.3);
        TApertureDefinition target;
        target.Visible = target.Circular = true;
        target.Color = 0x00FF00;
        target.InnerH = target.InnerW = 11;
        target.DeadZone = 2;
        target.Sky = 13;
        EXPECT_EQ(s.ast->DefaultTargetAperture, target);
        EXPECT_EQ(s.ast->PhotometryApertures().Target, target);
    }

    RemovalLog log;
    log.Watch(m.CCDComp, "CCD");
    log.Watch(m.EphComp, "Eph");
    log.Watch(m.ImSComp, "ImS");
    log.Watch(m.ChtComp, "Cht");
    log.Watch(m.CCDComp2, "CCD2");
    log.Watch(m.EphComp2, "Eph2");
    log.Watch(m.ImSComp2, "ImS2");
    log.Watch(m.ChtComp2, "Cht2");
    log.Watch(m.AstComp, "Ast");
    log.Watch(m.AstComp2, "Ast2");
    module.reset();
    EXPECT_EQ(log.order, (std::vector<std::string>{"CCD", "Cht", "Eph", "Ast", "ImS", "CCD2", "Cht2", "Eph2",
                                                   "Ast2", "ImS2"}));
    // The image, chart and ephemeris go before the astrometry component,
    // which lets go of each of them (no dangling link); the extraction
    // goes after it.
    const std::vector<bool> onlyStars = {false, true, false, false, false};
    EXPECT_EQ(log.astrometryLinks, (std::vector<std::vector<bool>>{onlyStars, onlyStars}));
    // The image goes first, and its extraction lets go of it then.
    EXPECT_EQ(log.extractionHadImage, (std::vector<bool>{false, false}));
}

}  // namespace
}  // namespace vxl
