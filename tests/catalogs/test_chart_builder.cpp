// The chart builder component: its defaults and readers after Create, what
// each setter stores and redraws, record access, Assign, the chart image's
// notifications, and the chart backup file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <span>

#include "catalogs/chart_builder.h"
#include "foundation/byte_order.h"
#include "foundation/chart_projections.h"
#include "platform/rtl/exceptions.h"
#include "platform/ui/std_controls.h"
#include "tests/app/temp_folder.h"
#include "tests/catalogs/catalog_test_support.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

using testing::TempFolder;

// A builder whose redraws are counted: DrawChart is where every setter's
// redraw arrives.
class CountingBuilder : public TChartBuilder {
public:
    using TChartBuilder::TChartBuilder;
    // The override does not call the base, so no picture is made here and no chart image is
    // needed. It counts the call and keeps the argument of the latest one.
    void DrawChart(bool FillTemp) override {
        ++redraws;
        lastFillTemp = FillTemp;
    }
    int redraws = 0;
    // Means something only once redraws is above 0. With no redraw it is still the initial false,
    // which says nothing about what a setter passed.
    bool lastFillTemp = false;
};

ui::TOwned<CountingBuilder> MakeBuilder(ui::TComponent* owner = nullptr) {
    return ui::MakeOwned<CountingBuilder>(owner, 0.25);
}

// Fills just these five fields, with the same Mag for each object. The others keep what TChartObj
// starts with, so a test that cares about one must set it itself.
TChartObj Obj(TCatalogs cat, const std::string& name, double ra, double dc) {
    TChartObj co;
    co.Catalog = cat;
    co.Name1 = name;
    co.RA = ra;
    co.DC = dc;
    co.Mag = 11.5;
    return co;
}

// ---------------------------------------------------------------- Create

TEST(ChartBuilder, DefaultsAfterCreate) {
    auto b = MakeBuilder();
    EXPECT_EQ(b->UTDays(), 0.25);
    EXPECT_EQ(b->PixelsPerSide(), 0);
    EXPECT_EQ(b->DegreesPerSide(), 0);
    // With both sides at 0 a plain division would give NaN, which compares unequal to everything.
    // The expected 0 shows that the scale is not computed by dividing by zero pixels.
    EXPECT_EQ(b->DegreesPerPixel(), 0);
    EXPECT_EQ(b->ChartScalerX2Y(), 1.0);
    EXPECT_EQ(b->ObserverFocalLength(), 2540.0);
    EXPECT_EQ(b->FixedFocalLength(), 2540.0);
    EXPECT_TRUE(b->AsteroidChart());
    EXPECT_TRUE(b->AllowRedraw());
    // The two box colours matter further down: the setter table passes 0xFF and 0xFF00 again as
    // its "unchanged" values, so a new default here changes the meaning of those cases.
    EXPECT_EQ(b->CCDBoxColor(), 0x0000FFu);
    EXPECT_EQ(b->GuiderBoxColor(), 0x00FF00u);
    EXPECT_EQ(b->SkyColor(), 0u);
    EXPECT_EQ(b->StarColor(), 0xFFFFFFu);
    EXPECT_EQ(b->CCDBox(), ui::TRect{});
    EXPECT_EQ(b->BuildChartMaxMag(), 13.0);
    EXPECT_EQ(b->BuildChartMinMag(), 0.0);
    EXPECT_EQ(b->BuildChartFactor(), 6.0);
    EXPECT_EQ(b->AstMagLimit(), 100.0);
    EXPECT_EQ(b->BrightestMag(), -10);
    EXPECT_EQ(b->FaintestMag(), 100);
    EXPECT_EQ(b->MatchStars(), 20);
    EXPECT_EQ(b->MatchAngle(), 30);
    EXPECT_EQ(b->DefMagBand(), TMagBand::mbB);
    EXPECT_EQ(b->DefCIBand(), TCIBand::cibNone);
    EXPECT_EQ(b->ScaleType(), TScaleType::stNone);
    EXPECT_FALSE(b->ChartPlateConstants().Found);
    EXPECT_TRUE(b->ChartList().empty());
    EXPECT_TRUE(b->AsteroidsList().empty());
    EXPECT_EQ(b->ChartImage(), nullptr);
    EXPECT_EQ(b->CatQ(), nullptr);
    // Building must leave the counter at 0, since the setter table compares absolute counts and
    // not differences.
    EXPECT_EQ(b->redraws, 0);
}

TEST(ChartBuilder, TheNineReadersAfterCreate) {
    auto b = MakeBuilder();
    struct Case {
        const char* name;
        // A reference into the builder, not a copy, so the builder must outlive the table. It also
        // gives the loop one base type for readers of different classes.
        TChartCatalog& reader;
        bool used;
    };
    const Case cases[] = {
        {"APASS", b->CatalogAPASS(), true},       {"ATLAS2", b->CatalogATLAS2(), false},
        {"bright stars", b->CatalogBrightStars(), true}, {"CMC15", b->CatalogCMC15(), false},
        {"deep sky", b->CatalogDeepSky(), true},  {"LONEOS", b->CatalogLONEOS(), true},
        {"VXLSC3", b->CatalogVXLSC3(), true},     {"UCAC4", b->CatalogUCAC4(), false},
        {"user stars", b->CatalogUserStars(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.reader.Used(), c.used);
        EXPECT_EQ(c.reader.DrawingColor(), 0xFFFFFFu);
        EXPECT_EQ(c.reader.DefMagBand(), TMagBand::mbB);
    }
    // The LONEOS and user-star readers start without the base defaults.
    EXPECT_EQ(b->CatalogLONEOS().FaintestMag(), 0);
    // BrightestMag 0 differs from the builder's own -10, and the LONEOS FaintestMag of 0 from its
    // 100. The VXLSC3 line after it is the contrast: a reader that does start with 100.
    EXPECT_EQ(b->CatalogUserStars().BrightestMag(), 0);
    EXPECT_EQ(b->CatalogVXLSC3().FaintestMag(), 100);
}

// ---------------------------------------------------------------- setters

TEST(ChartBuilder, SettersStoreAndRedrawByTheirRules) {
    // One row is a scenario: act runs on a new builder, redraws is the total for the whole of act
    // and not per call, and check looks at the values left behind.
    struct Case {
        const char* what;
        std::function<void(CountingBuilder&)> act;
        int redraws;
        // May be left empty with {} when the count alone tells the result. The loop tests for
        // that, because calling an empty std::function throws.
        std::function<void(const CountingBuilder&)> check;
    };
    // Sizes decide for the boxes: {0,0,40,30} and {10,10,50,40} are both 40 by 30, so the second
    // call is dropped, the old position stays and the count is 1. In the focal length row, 2540
    // equals the default and adds nothing, while 1000 and the track value add one each, giving 2.
    const std::vector<Case> cases = {
        {"CCDBox of the same size elsewhere is ignored",
         [](auto& b) { b.SetCCDBox({0, 0, 40, 30}); b.SetCCDBox({10, 10, 50, 40}); }, 1,
         [](const auto& b) { EXPECT_EQ(b.CCDBox(), (ui::TRect{0, 0, 40, 30})); }},
        {"CCDBox of another size", [](auto& b) { b.SetCCDBox({10, 10, 30, 20}); }, 1,
         [](const auto& b) { EXPECT_EQ(b.CCDBox(), (ui::TRect{10, 10, 30, 20})); }},
        {"GuiderBox of the same size elsewhere is ignored", [](auto& b) { b.SetGuiderBox({5, 5, 5, 5}); }, 0, {}},
        {"CCDBoxColor redraws even unchanged", [](auto& b) { b.SetCCDBoxColor(0xFF); }, 1, {}},
        {"GuiderBoxColor unchanged does not", [](auto& b) { b.SetGuiderBoxColor(0xFF00); }, 0, {}},
        {"GuiderBoxColor changed", [](auto& b) { b.SetGuiderBoxColor(0xFF); }, 1, {}},
        {"PixelsPerSide changed, then the same", [](auto& b) { b.SetPixelsPerSide(800); b.SetPixelsPerSide(800); }, 1,
         [](const auto& b) { EXPECT_EQ(b.DegreesPerPixel(), 0); }},
        {"DegreesPerSide while PixelsPerSide is 0", [](auto& b) { b.SetDegreesPerSide(2); }, 1,
         [](const auto& b) {
             EXPECT_EQ(b.DegreesPerSide(), 2);
             // The side is stored and redrawn although no scale can be worked out yet: 2 / 0 would
             // be infinite, so the scale stays 0. Once the pixels are known, as in the next row,
             // it is 2 / 1000 = 0.002.
             EXPECT_EQ(b.DegreesPerPixel(), 0);
         }},
        {"DegreesPerSide after PixelsPerSide", [](auto& b) { b.SetPixelsPerSide(1000); b.SetDegreesPerSide(2); }, 2,
         [](const auto& b) { EXPECT_EQ(b.DegreesPerPixel(), 0.002); }},
        {"Booleans that redraw on a change",
         [](auto& b) {
             // Five different flags go from false to true, one redraw each. The second
             // SetDrawMessier(true) changes nothing, so six calls give 5 redraws.
             b.SetBinMags(true);
             b.SetDrawDates(true);
             b.SetDrawDSO(true);
             b.SetDrawDSOLabels(true);
             b.SetDrawMessier(true);
             b.SetDrawMessier(true);
         },
         5, {}},
        {"focal lengths", [](auto& b) { b.SetObserverFocalLength(2540); b.SetObserverFocalLength(1000); b.SetTrackFocalLength(5); }, 2, {}},
        {"colours of sky and stars never redraw", [](auto& b) { b.SetSkyColor(5); b.SetStarColor(6); }, 0,
         [](const auto& b) { EXPECT_EQ(b.SkyColor(), 5u); }},
        {"bands go to the eight star readers, without a redraw",
         [](auto& b) { b.SetDefMagBand(TMagBand::mbR); b.SetDefCIBand(TCIBand::cibVR); }, 0,
         [](const auto& b) {
             // The casts give the list one element type, as the readers are of different classes.
             // These four stand for the eight that receive the bands.
             for (TChartCatalog* c : {static_cast<TChartCatalog*>(&b.CatalogVXLSC3()), static_cast<TChartCatalog*>(&b.CatalogLONEOS()),
                                      static_cast<TChartCatalog*>(&b.CatalogUCAC4()), static_cast<TChartCatalog*>(&b.CatalogATLAS2())}) {
                 EXPECT_EQ(c->DefMagBand(), TMagBand::mbR);
                 EXPECT_EQ(c->DefCIBand(), TCIBand::cibVR);
             }
             // The deep sky reader is the ninth and is left out of the forwarding, so it still has
             // the values it was created with.
             EXPECT_EQ(b.CatalogDeepSky().DefMagBand(), TMagBand::mbB);
             EXPECT_EQ(b.CatalogDeepSky().DefCIBand(), TCIBand::cibNone);
         }},
        {"while loading: stored without a redraw, BinMags not even stored",
         [](auto& b) {
             // EndLoading does not make up for the redraws held back: the expected count is still
             // 0 after it. A caller that changed settings in between has to ask for the redraw
             // itself.
             b.BeginLoading();
             b.SetPixelsPerSide(640);
             b.SetCCDBoxColor(3);
             // Unlike the two setters before it, this one drops the value while loading, so
             // BinMags must be set outside the Begin/End pair to take effect.
             b.SetBinMags(true);
             b.EndLoading();
         },
         0,
         [](const auto& b) {
             EXPECT_EQ(b.PixelsPerSide(), 640);
             EXPECT_EQ(b.CCDBoxColor(), 3u);
             EXPECT_FALSE(b.BinMags());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new builder for each row keeps the counts absolute and the rows independent of their
        // order.
        auto b = MakeBuilder();
        c.act(*b);
        EXPECT_EQ(b->redraws, c.redraws);
        // Setters must pass true to DrawChart. Where a row redraws several times, just the last
        // call's argument is seen.
        if (c.redraws > 0) {
            EXPECT_TRUE(b->lastFillTemp);
        }
        if (c.check) c.check(*b);
    }
}

// ------------------------------------------------------------ records

TEST(ChartBuilder, RecordAccessChecksTheIndex) {
    auto b = MakeBuilder();
    b->AppendToChartList(Obj(TCatalogs::tcVXLSC3, "a", 1, 2));
    b->AppendToChartList(Obj(TCatalogs::tcAPASS, "b", 3, 4));
    const TChartObj marker = Obj(TCatalogs::tcPosition, "unchanged", 0, 0);
    // With two records the valid indexes are 0 and 1, so these are one below the range, the first
    // one past it, and one far outside.
    for (std::int32_t bad : {-1, 2, 1000}) {
        SCOPED_TRACE(bad);
        // Starting from a known record makes a write on failure visible: a refused read must leave
        // the caller's object as it was, not blank it.
        TChartObj co = marker;
        EXPECT_FALSE(b->GetChartObjectRecord(bad, co));
        EXPECT_TRUE(co == marker);
        // A bad index is ignored here without a return value or an exception. The two name checks
        // after the loop show that neither record was overwritten.
        b->EditChartObjectRecord(bad, marker);
    }
    EXPECT_EQ(b->ChartList()[0]->Name1, "a");
    EXPECT_EQ(b->ChartList()[1]->Name1, "b");
    TChartObj co;
    ASSERT_TRUE(b->GetChartObjectRecord(1, co));
    EXPECT_EQ(co.Name1, "b");
    b->EditChartObjectRecord(1, marker);
    // The name now proves the opposite of what it says: the marker did replace "b" at a valid
    // index.
    EXPECT_EQ(b->ChartList()[1]->Name1, "unchanged");
    b->ClearChartList();
    EXPECT_TRUE(b->ChartList().empty());
}

TEST(ChartBuilder, AssignCopiesSettingsRecordsAndReadersButNotTheLinks) {
    // The same copy as a builder and through the framework's persistent
    // copy, as generic code holding a base reference calls it.
    struct Road {
        const char* name;
        std::function<void(TChartBuilder&, const TChartBuilder&)> assign;
    };
    for (const Road& road :
         {Road{"typed", [](TChartBuilder& d, const TChartBuilder& s) { d.Assign(&s); }},
          Road{"as a persistent", [](TChartBuilder& d, const TChartBuilder& s) {
                   // The call goes through the framework's base class with a reference, so it has
                   // to arrive at the builder's own copying to give the same result as the typed
                   // call.
                   static_cast<ui::TPersistent&>(d).Assign(static_cast<const ui::TPersistent&>(s));
               }}}) {
        SCOPED_TRACE(road.name);
        auto src = MakeBuilder();
        auto dst = MakeBuilder();
        src->SetPixelsPerSide(900);
        src->SetDegreesPerSide(1.5);
        src->SetRotation(33);
        src->SetCCDBox({0, 0, 40, 30});
        // The source has 15, the target gets 12 below and the default is 100, so finding 12
        // afterwards rules out both a copy and a reset.
        src->SetAstMagLimit(15);
        src->SetObjectName("Vesta");
        src->SetChartBrightest({{1, 2}, {3, 4}});
        src->SetChartNode1(7);
        src->AppendToChartList(Obj(TCatalogs::tcMag7, "s1", 10, 20));
        src->AppendToChartList(Obj(TCatalogs::tcDeepSky, "s2", 11, 21));
        src->CatalogCMC15().SetUsed(true);
        src->CatalogCMC15().SetSourceDirectory("/cat/cmc15/");
        int progress = 0;
        // The handler holds a reference to this round's counter. A copied handler therefore raises
        // the same counter, which is how the target's link to it is shown below.
        src->SetOnChartProgress([&](TEventSender, std::int32_t) { ++progress; });
        src->SetPositions({TPositionRec{2460000.5, 10, 20}});
        src->AsteroidsList().push_back({});

        dst->SetAstMagLimit(12);
        // Assign must replace the target's list, not add to it: two records are expected
        // afterwards, not three.
        dst->AppendToChartList(Obj(TCatalogs::tcVXLSC3, "old", 0, 0));
        // The setters above have already redrawn the source, so its count is compared with this
        // snapshot, whereas the target's can be compared with 0.
        const int srcRedraws = src->redraws;
        road.assign(*dst, *src);

        EXPECT_EQ(dst->redraws, 0);
        EXPECT_EQ(src->redraws, srcRedraws);
        EXPECT_EQ(dst->PixelsPerSide(), 900);
        EXPECT_EQ(dst->DegreesPerSide(), 1.5);
        // The scale arrives consistent with the copied sides, although the target's setters were
        // not used for it.
        EXPECT_EQ(dst->DegreesPerPixel(), 1.5 / 900);
        EXPECT_EQ(dst->Rotation(), 33);
        EXPECT_EQ(dst->CCDBox(), (ui::TRect{0, 0, 40, 30}));
        EXPECT_EQ(dst->ObjectName(), "Vesta");
        EXPECT_EQ(dst->ChartBrightest().size(), 2u);
        EXPECT_EQ(dst->AstMagLimit(), 12);  // not copied
        EXPECT_EQ(dst->ChartNode1(), 0);    // not copied
        EXPECT_TRUE(dst->Positions().empty());
        EXPECT_TRUE(dst->AsteroidsList().empty());
        ASSERT_EQ(dst->ChartList().size(), 2u);
        EXPECT_EQ(dst->ChartList()[0]->Name1, "s1");
        EXPECT_NE(dst->ChartList()[0].get(), src->ChartList()[0].get());  // own copies
        EXPECT_TRUE(dst->CatalogCMC15().Used());
        EXPECT_EQ(dst->CatalogCMC15().SourceDirectory(), "/cat/cmc15/");
        // Checked with ASSERT because the next line calls it, and an empty handler would throw
        // there.
        ASSERT_TRUE(dst->OnChartProgress());
        dst->OnChartProgress()(nullptr, 1);
        EXPECT_EQ(progress, 1);
    }

    // From anything but a builder: nothing happens.
    auto other = MakeBuilder();
    ui::TComponent plain(nullptr);
    other->Assign(&plain);
    other->Assign(nullptr);
    // The persistent form must also accept a source of another class quietly instead of throwing.
    EXPECT_NO_THROW(static_cast<ui::TPersistent&>(*other).Assign(plain));
    EXPECT_EQ(other->PixelsPerSide(), 0);
}

TEST(ChartBuilder, ChartImageIsClearedWhenItGoesAndTakenFromANewControl) {
    ui::testing::TestApp();
    ui::TComponent owner(nullptr);
    CountingBuilder* b = ui::Construct<CountingBuilder>(&owner, 0.0);
    // Created without an owner, so the builder's owner has no part in its going. The builder must
    // learn of it through the link that SetChartImage made, or it would keep a dangling pointer.
    auto* image = new ui::TLabel(nullptr);
    b->SetChartImage(image);
    ui::TComponent::Free(image);
    EXPECT_EQ(b->ChartImage(), nullptr);

    // A control placed on the owner while there is no chart image becomes it.
    auto* next = new ui::TLabel(nullptr);
    // The builder is not told directly. It shares this owner and picks the control up from the
    // insertion, which works because the link was cleared just above.
    owner.InsertComponent(next);
    EXPECT_EQ(b->ChartImage(), next);
    // Another one does not replace it.
    auto* another = new ui::TLabel(nullptr);
    owner.InsertComponent(another);
    EXPECT_EQ(b->ChartImage(), next);
}

// ------------------------------------------------------------ backup file

// One object of every kind the builder and the readers make.
std::vector<TChartObj> EveryKind() {
    std::vector<TChartObj> v;
    // Runs over the whole enumeration, so a newly added kind is covered without touching the test.
    // The index also feeds the other fields, so that neighbouring records differ.
    for (std::size_t c = 0; c < kEnumCount<TCatalogs>; ++c) {
        TChartObj co = Obj(static_cast<TCatalogs>(c), "obj " + std::to_string(c), c * 10.5, -80 + c * 5.0);
        // The cast comes before the subtraction because c is unsigned: for c = 0, c - 3 would wrap
        // to a huge number instead of giving -3. X below needs the same order.
        co.Priority = std::int32_t(c) - 3;
        co.MagBand = static_cast<TMagBand>(c % kEnumCount<TMagBand>);
        co.Name2 = "second name of thirty chars ok";
        co.Messier = "M" + std::to_string(c);
        co.DSOType = "GX/Sb";
        co.Con = "Ori";
        co.ColorIdx = 0.65;
        co.CIBand = static_cast<TCIBand>(c % kEnumCount<TCIBand>);
        co.MajAxis = 12.25;
        co.MinAxis = 3.5;
        co.PosAng = std::int16_t(-45);
        co.LandoltStd = c % 2;
        co.SloanStd = c % 3 == 0;
        co.X = std::int32_t(c * 17) - 100;
        co.Y = 2000 - std::int32_t(c);
        co.JD = 2460000.5 + c;
        co.CatFlags = std::uint8_t(c * 7);
        co.ExtMag.Cat = static_cast<TCOExtendedType>(c % kEnumCount<TCOExtendedType>);
        // Fourteen different values, so two magnitudes swapped in reading or writing would show
        // up.
        co.ExtMag.Mags = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14.5};
        v.push_back(co);
    }
    // Asteroid motion: two points and two magnitudes kept in the extended
    // magnitudes.
    TChartObj mo = Obj(TCatalogs::tcAstMo, "4", 100, 10);
    mo.Name2 = "Vesta";
    mo.ExtMag.Mags.B = 120;
    mo.ExtMag.Mags.V = 340;
    mo.ExtMag.Mags.R = 125;
    mo.ExtMag.Mags.I = 345;
    mo.ExtMag.Mags.SG = 6.1;
    mo.ExtMag.Mags.SR = 6.2;
    v.push_back(mo);
    return v;
}

TEST(ChartBackup, EveryKindOfObjectRoundTripsByteForByte) {
    TempFolder dir;
    auto b = MakeBuilder();
    for (const TChartObj& co : EveryKind()) b->AppendToChartList(co);
    // The space and the non-ASCII letter put the file name handling to the test along with the
    // records.
    const std::string fn = dir.Path("chart backup ü.bak");
    b->SaveToBackup(fn);
    const auto bytes = testing::ReadBytes(fn);
    // The file is records and nothing else: no header, count or trailer, so its length alone gives
    // the number of objects.
    ASSERT_EQ(bytes.size(), b->ChartList().size() * kChartObjRecordSize);

    auto c = MakeBuilder();
    c->AppendToChartList(Obj(TCatalogs::tcVXLSC3, "replaced", 0, 0));
    c->LoadFromBackup(fn);
    ASSERT_EQ(c->ChartList().size(), b->ChartList().size());
    for (std::size_t i = 0; i < c->ChartList().size(); ++i) EXPECT_TRUE(*c->ChartList()[i] == *b->ChartList()[i]) << i;
    c->SaveToBackup(dir.Path("again.bak"));
    // Comparing the bytes as well catches a difference that the objects' own comparison might not
    // look at.
    EXPECT_EQ(testing::ReadBytes(dir.Path("again.bak")), bytes);
}

TEST(ChartBackup, EmptyMissingAndShortFiles) {
    TempFolder dir;
    auto b = MakeBuilder();
    b->SaveToBackup(dir.Path("empty.bak"));
    EXPECT_EQ(std::filesystem::file_size(dir.Path("empty.bak")), 0u);

    b->AppendToChartList(Obj(TCatalogs::tcVXLSC3, "keep", 1, 1));
    b->LoadFromBackup(dir.Path("missing.bak"));
    ASSERT_EQ(b->ChartList().size(), 1u);  // a missing file changes nothing
    // An empty file is a valid backup of an empty chart, so it clears the list, unlike the missing
    // file above.
    b->LoadFromBackup(dir.Path("empty.bak"));
    EXPECT_TRUE(b->ChartList().empty());

    // 300 bytes: one record, then an error for the 22 left.
    b->AppendToChartList(Obj(TCatalogs::tcAPASS, "one", 1, 1));
    b->SaveToBackup(dir.Path("one.bak"));
    auto bytes = testing::ReadBytes(dir.Path("one.bak"));
    // One record is 278 bytes, so this leaves 22 bytes of filler, too few for a second one.
    bytes.resize(300, 0xAB);
    testing::WriteBytes(dir.Path("300.bak"), bytes);
    auto c = MakeBuilder();
    EXPECT_THROW(c->LoadFromBackup(dir.Path("300.bak")), rtl::EInOutError);
    // The error comes after the whole record was taken: the exception does not undo the load, and
    // a caller that catches it finds the list already changed.
    ASSERT_EQ(c->ChartList().size(), 1u);
    EXPECT_EQ(c->ChartList()[0]->Name1, "one");

    // A file that cannot be written.
    EXPECT_THROW(b->SaveToBackup(dir.Path("no such folder/x.bak")), rtl::EInOutError);
}

TEST(ChartBackup, HostileRecordsLoadClampedAndMapped) {
    TempFolder dir;
    std::vector<std::uint8_t> rec(kChartObjRecordSize, 0);
    std::array<std::uint8_t, kChartObjRecordSize> good{};
    WriteChartObj(Obj(TCatalogs::tcMag7, "ok", 5, 6), good);
    // Starts from a well-formed record, so that each odd value below is a single known departure
    // from it.
    std::copy(good.begin(), good.end(), rec.begin());
    rec[0] = 250;    // Catalog
    rec[5] = 99;     // MagBand
    // The text starts at the next byte and has room for 30 characters. A reader that believed the
    // 200 would run on into the fields behind it.
    rec[6] = 200;    // Name1 length byte
    std::memset(rec.data() + 7, 'N', 30);
    rec[68] = 77;    // Messier length
    rec[127] = 10;   // CIBand
    rec[146] = 7;    // LandoltStd
    rec[147] = 255;  // SloanStd
    rec[165] = 6;    // ExtMag.Cat
    // The eight bytes from 148 hold X and then Y, four bytes each, so the order of the two puts
    // matters.
    LEWriter xy(std::span<std::uint8_t>(rec.data() + 148, 8));
    xy.put(std::numeric_limits<std::int32_t>::min());  // X
    xy.put(std::numeric_limits<std::int32_t>::max());  // Y
    testing::WriteBytes(dir.Path("hostile.bak"), rec);

    auto b = MakeBuilder();
    b->LoadFromBackup(dir.Path("hostile.bak"));
    ASSERT_EQ(b->ChartList().size(), 1u);
    const TChartObj& co = *b->ChartList()[0];
    // A value outside its enumeration does not reject the record. It becomes the unknown or none
    // member of its type, here and for the three other enumerations.
    EXPECT_EQ(co.Catalog, TCatalogs::tcUnknown);
    EXPECT_EQ(co.MagBand, TMagBand::mbUnknown);
    EXPECT_EQ(co.Name1, std::string(30, 'N'));
    EXPECT_EQ(co.Messier.length(), 4u);
    EXPECT_EQ(co.CIBand, TCIBand::cibNone);
    EXPECT_EQ(co.ExtMag.Cat, TCOExtendedType::coetNone);
    // Pixels within the charts' limit: moving or drawing the chart stays in range.
    EXPECT_EQ(std::int32_t{co.X}, -ChartPixelLimit);
    EXPECT_EQ(std::int32_t{co.Y}, ChartPixelLimit);
    // Booleans are 0 or 1 again: saved, they are written as 1.
    b->SaveToBackup(dir.Path("saved.bak"));
    const auto saved = testing::ReadBytes(dir.Path("saved.bak"));
    // The 7 and the 255 were both read as true, so the original bytes are not kept: saving writes
    // the cleaned values.
    EXPECT_EQ(saved[146], 1);
    EXPECT_EQ(saved[147], 1);
    EXPECT_EQ(saved[6], 30);
    // The kind is written as the number of tcUnknown, 32, and not as the 250 that was read.
    EXPECT_EQ(saved[0], 32);
}

}  // namespace
}  // namespace vxl
