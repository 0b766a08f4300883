// The components module through its whole life: both sets made, wired and
// configured by a profile, then their components freed one at a time in
// several orders. After every step each link that remains points at a
// living component or is cleared, the profile can still configure what is
// left, and the module frees the rest without touching a freed component.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "data/dm_vxl_components.h"
#include "data/profile_data.h"
#include "foundation/global_vars.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

class ExtractorScope {
public:
    ExtractorScope() : saved_(VXLProgramsExtractFile) { VXLProgramsExtractFile = "/inst/Programs/Extract/extractor"; }
    ~ExtractorScope() { VXLProgramsExtractFile = saved_; }

private:
    std::string saved_;
};

void FillProfile(TProfileData& p)
{
    p.ProfName = "Lifetime";
    p.Observer.FocalLen = 1000;
    p.Observer.FLUnits = TFLUnits::flumm;
    p.Observer.PixSizeMicrons = true;
    p.Observer.PixSizeX = p.Observer.PixSizeY = 9;
    p.Observer.PixCols = 1536;
    p.Observer.PixRows = 1024;
    p.Observer.UTOffDays = 0.125;
    p.Photometry.Saturation = 50000;
}

// One link a component holds to another, and the component it was made to
// point at.
struct TLink {
    std::string name;
    ui::TComponent* holder;
    std::function<const void*()> get;
    const void* target;
    ui::TComponent* targetOwner;  // the component whose going takes the target along
};

class ComponentsLifetime : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::TestApp();  // the images make their display controls
        module = ui::MakeOwned<TdmVXLComponents>(nullptr);
        m = module.get();
        byName = {{"CCD", m->CCDComp},   {"Eph", m->EphComp},   {"ImS", m->ImSComp},   {"Cht", m->ChtComp},
                  {"Ast", m->AstComp},   {"CCD2", m->CCDComp2}, {"Eph2", m->EphComp2}, {"ImS2", m->ImSComp2},
                  {"Cht2", m->ChtComp2}, {"Ast2", m->AstComp2}};
        for (const auto& [name, c] : byName) {
            ASSERT_NE(c, nullptr) << name;
            alive.insert(c);
        }
        displays = {{"Display", m->CCDComp->ImageDisplay()}, {"Display2", m->CCDComp2->ImageDisplay()}};
        for (const auto& [name, d] : displays) {
            ASSERT_NE(d, nullptr) << name;
            alive.insert(d);
        }
        MakeLinks();
        FillProfile(profile);
        profile.SetVXLComponentsFromProfileData(Remaining());
    }

    void MakeLinks()
    {
        // The module's own fields.
        auto field = [this](const std::string& name, TdmVXLComponents* mod, auto member) {
            ui::TComponent* c = mod->*member;
            links.push_back({"module." + name, nullptr, [mod, member] { return (const void*)(mod->*member); }, c, c});
        };
        field("CCDComp", m, &TdmVXLComponents::CCDComp);
        field("EphComp", m, &TdmVXLComponents::EphComp);
        field("ImSComp", m, &TdmVXLComponents::ImSComp);
        field("ChtComp", m, &TdmVXLComponents::ChtComp);
        field("AstComp", m, &TdmVXLComponents::AstComp);
        field("CCDComp2", m, &TdmVXLComponents::CCDComp2);
        field("EphComp2", m, &TdmVXLComponents::EphComp2);
        field("ImSComp2", m, &TdmVXLComponents::ImSComp2);
        field("ChtComp2", m, &TdmVXLComponents::ChtComp2);
        field("AstComp2", m, &TdmVXLComponents::AstComp2);

        struct TSet {
            const char* suffix;
            TCCDImage* img;
            TEphemeris* eph;
            TImageStars* ims;
            TChartBuilder* cht;
            TAstrometry* ast;
            ui::TComponent* display;
        };
        for (const TSet& s : {TSet{"", m->CCDComp, m->EphComp, m->ImSComp, m->ChtComp, m->AstComp, displays[0].second},
                              TSet{"2", m->CCDComp2, m->EphComp2, m->ImSComp2, m->ChtComp2, m->AstComp2,
                                   displays[1].second}}) {
            const std::string n = s.suffix;
            auto* img = s.img;
            auto* ims = s.ims;
            auto* cht = s.cht;
            auto* ast = s.ast;
            links.push_back({"ImS" + n + ".CCDImage", ims, [ims] { return (const void*)ims->CCDImage(); }, img, img});
            links.push_back({"Cht" + n + ".ChartImage", cht, [cht] { return (const void*)cht->ChartImage(); },
                             s.display, s.display});
            // Asking for the display would make a new one: only whether the
            // image still holds one is read.
            ui::TComponent* display = s.display;
            links.push_back({"CCD" + n + ".ImageDisplay", img,
                             [img, display] { return (const void*)(img->HasImageDisplay() ? display : nullptr); },
                             display, display});
            links.push_back({"Ast" + n + ".CCDImage", ast, [ast] { return (const void*)ast->CCDImage(); }, img, img});
            links.push_back({"Ast" + n + ".ImageStars", ast, [ast] { return (const void*)ast->ImageStars(); }, ims,
                             ims});
            links.push_back({"Ast" + n + ".ChartBuilder", ast, [ast] { return (const void*)ast->ChartBuilder(); }, cht,
                             cht});
            links.push_back({"Ast" + n + ".Ephemeris", ast, [ast] { return (const void*)ast->Ephemeris(); }, s.eph,
                             s.eph});
            links.push_back({"Ast" + n + ".Reductions.Ephemeris", ast,
                             [ast] { return (const void*)ast->Reductions().Ephemeris(); }, s.eph, s.eph});
        }
    }

    ui::TComponent* Named(const std::string& name) const
    {
        for (const auto& [n, c] : byName)
            if (n == name) return c;
        for (const auto& [n, d] : displays)
            if (n == name) return d;
        ADD_FAILURE() << "no component " << name;
        return nullptr;
    }

    // What the module still holds, in its creation order.
    std::vector<ui::TComponent*> Remaining() const
    {
        std::vector<ui::TComponent*> left;
        for (ui::TComponent* c : {(ui::TComponent*)m->CCDComp, (ui::TComponent*)m->EphComp,
                                  (ui::TComponent*)m->ImSComp, (ui::TComponent*)m->ChtComp,
                                  (ui::TComponent*)m->AstComp, (ui::TComponent*)m->CCDComp2,
                                  (ui::TComponent*)m->EphComp2, (ui::TComponent*)m->ImSComp2,
                                  (ui::TComponent*)m->ChtComp2, (ui::TComponent*)m->AstComp2})
            if (c) left.push_back(c);
        return left;
    }

    void Free(const std::string& name)
    {
        ui::TComponent* c = Named(name);
        ASSERT_TRUE(alive.count(c)) << name << " freed twice by the test";
        alive.erase(c);
        // An image takes its display control along.
        for (const auto& [n, d] : displays)
            if (alive.count(d) && d->Owner() == c) alive.erase(d);
        ui::TComponent::Free(c);
    }

    // Every link of a living holder points at its living target or is
    // cleared.
    void CheckLinks(const std::string& step) const
    {
        for (const TLink& l : links) {
            if (l.holder && !alive.count(l.holder)) continue;
            const void* want = alive.count(l.targetOwner) ? l.target : nullptr;
            EXPECT_EQ(l.get(), want) << l.name << " after " << step;
        }
    }

    // The profile configures what is left, or refuses an astrometry
    // component whose star extraction went.
    void CheckConfiguring(const std::string& step)
    {
        bool astrometryWithoutStars = false;
        for (TAstrometry* ast : {m->AstComp, m->AstComp2})
            if (ast && !ast->ImageStars()) astrometryWithoutStars = true;
        if (astrometryWithoutStars) {
            EXPECT_THROW(profile.SetVXLComponentsFromProfileData(Remaining()), EProfileComponentsError) << step;
        } else {
            EXPECT_NO_THROW(profile.SetVXLComponentsFromProfileData(Remaining())) << step;
        }
    }

    ExtractorScope extractor;
    ui::TOwned<TdmVXLComponents> module;
    TdmVXLComponents* m = nullptr;
    std::vector<std::pair<std::string, ui::TComponent*>> byName;
    std::vector<std::pair<std::string, ui::TComponent*>> displays;
    std::set<ui::TComponent*> alive;
    std::vector<TLink> links;
    TProfileData profile;
};

TEST_F(ComponentsLifetime, BothSetsAreWiredAndConfiguredAfterCreation)
{
    CheckLinks("creation");
    for (TAstrometry* ast : {m->AstComp, m->AstComp2}) {
        EXPECT_EQ(ast->Saturation, 50000.0);
        EXPECT_EQ(ast->UTDays, 0.125);
    }
    for (TImageStars* ims : {m->ImSComp, m->ImSComp2}) EXPECT_EQ(ims->ExtractEXE(), "/inst/Programs/Extract/extractor");
    for (TChartBuilder* cht : {m->ChtComp, m->ChtComp2}) {
        EXPECT_EQ(cht->PixelsPerSide(), 1536);
        EXPECT_EQ(cht->ChartImage()->Width(), 1536);
    }
}

struct TOrderCase {
    const char* name;
    std::vector<std::string> order;  // freed one at a time; the module frees the rest
};

TEST_F(ComponentsLifetime, FreeingOneComponentAtATimeLeavesNoLinkDangling)
{
    // Each case runs on a module of its own.
    const std::vector<TOrderCase> cases = {
        {"the module's own order",
         {"CCD", "Cht", "Eph", "Ast", "ImS", "CCD2", "Cht2", "Eph2", "Ast2", "ImS2"}},
        {"creation order", {"CCD", "Eph", "ImS", "Cht", "Ast", "CCD2", "Eph2", "ImS2", "Cht2", "Ast2"}},
        {"reverse creation order", {"Ast2", "Cht2", "ImS2", "Eph2", "CCD2", "Ast", "Cht", "ImS", "Eph", "CCD"}},
        {"links before the astrometry, sets interleaved", {"Eph2", "ImS", "Cht2", "CCD", "Eph", "ImS2", "Ast"}},
        {"chart images before their images", {"Display", "Display2", "Cht", "CCD2", "Ast2"}},
        {"the astrometry components only", {"Ast", "Ast2"}},
        {"nothing: the module frees everything", {}},
    };
    for (const TOrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        module.reset();
        byName.clear();
        displays.clear();
        alive.clear();
        links.clear();
        SetUp();
        for (const std::string& name : c.order) {
            Free(name);
            CheckLinks(name);
            CheckConfiguring(name);
        }
        // The rest goes with the module; a field of a component freed above
        // must not be freed again (the sanitizer build would say so).
        module.reset();
    }
}

}  // namespace
}  // namespace vxl
