// Variable-star candidates: their statistics and lists.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "images/imagesets/variables.h"

namespace vxl {
namespace {

TDataStar Obs(double inst, double comp = 0, double x1 = 0, double y1 = 0, double t = 0, const char* image = "a.fit")
{
    TDataStar s;
    s.CurrentImageX = x1 + 1;
    s.CurrentImageY = y1 + 2;
    s.Image1X = x1;
    s.Image1Y = y1;
    s.ImageDateTime = t;
    s.InstMag = inst;
    s.CompAvg = comp;
    s.DiffMag = 55;  // never taken: the difference is computed
    s.ImageName = image;
    return s;
}

TVariable WithDiffMags(const std::vector<double>& mags)
{
    TVariable v;
    for (double m : mags) v.AddObservation(Obs(m));
    return v;
}

TEST(Variable, ObservationTakesTheStarWithItsDifferentialMagnitude)
{
    TVariable v;
    EXPECT_EQ(v.ChartIndex, -1);
    EXPECT_EQ(v.Amplitude, 0);
    v.AddObservation(Obs(-7.25, -9.5, 100, 200, 2461000.5, "/n/f1.fit"));
    TVariableStar o;
    ASSERT_TRUE(v.GetObservation(0, o));
    EXPECT_EQ(o.DiffMag, 2.25);
    EXPECT_EQ(o.CompAvg, -9.5);
    EXPECT_EQ(o.CurrentImageX, 101);
    EXPECT_EQ(o.Image1Y, 200);
    EXPECT_EQ(o.ImageDateTime, 2461000.5);
    EXPECT_EQ(o.ImageName, "/n/f1.fit");
    o.InstMag = 123;
    EXPECT_FALSE(v.GetObservation(1, o));
    EXPECT_EQ(o.InstMag, 123);
    v.SetObservation(1, o);
    v.SetObservation(-1, o);
    EXPECT_EQ(v.DataList[0].InstMag, -7.25);
}

TEST(Variable, MeanAndScatterAreCutToFourDecimals)
{
    struct Case {
        std::vector<double> mags;
        double mean, sd;
    };
    const Case cases[] = {
        {{}, 0, 0},
        {{1.23459}, 1.2345, 0},
        {{-1.23459}, -1.2345, 0},
        // mean 0.25, sample deviation 0.125
        {{0.125, 0.25, 0.375}, 0.25, 0.125},
        // mean 1/3, deviation sqrt(1/3) = 0.57735...
        {{0, 0, 1}, 0.3333, 0.5773},
        {{-1, -2}, -1.5, 0.7071},
    };
    for (const Case& c : cases) {
        TVariable v = WithDiffMags(c.mags);
        v.FindMeanAndStdDev();
        EXPECT_NEAR(v.MeanMag, c.mean, 1e-12) << c.mags.size();
        EXPECT_NEAR(v.MeanMagSD, c.sd, 1e-12) << c.mags.size();
    }
}

TEST(Variable, AmplitudeFromFaintestAndBrightest)
{
    TVariable v = WithDiffMags({0.5, 1.75, -0.25, 1.0});
    v.FindAmplitude();
    EXPECT_EQ(v.Amplitude, 2.0);
    EXPECT_EQ(v.MaxMag, 1.75);
    EXPECT_EQ(v.MinMag, -0.25);
    std::vector<double> order;
    for (const TVariableStar& o : v.DataList) order.push_back(o.DiffMag);
    EXPECT_EQ(order, (std::vector<double>{1.75, 1.0, 0.5, -0.25}));

    v.FilterHighLow();
    order.clear();
    for (const TVariableStar& o : v.DataList) order.push_back(o.DiffMag);
    EXPECT_EQ(order, (std::vector<double>{1.0, 0.5}));
    v.FilterHighLow();
    EXPECT_EQ(v.ObservationCount(), 2);

    TVariable one = WithDiffMags({0.7});
    one.MaxMag = 9;
    one.MinMag = 8;
    one.FindAmplitude();
    EXPECT_EQ(one.Amplitude, -1);
    EXPECT_EQ(one.MaxMag, 9);
    EXPECT_EQ(one.MinMag, 8);
}

TEST(Variable, ObservationFoundByPositionToSixDecimals)
{
    TVariable v;
    v.AddObservation(Obs(0, 0, 10.0000004, 20.5));
    v.SortByDate();
    EXPECT_TRUE(v.FindObservation(Obs(0, 0, 10.0000001, 20.5000009)));
    EXPECT_FALSE(v.FindObservation(Obs(0, 0, 10.000001, 20.5)));
    EXPECT_FALSE(v.FindObservation(Obs(0, 0, 10, 20.499999)));
}

TEST(VariableList, OwnsItsCandidatesAndClears)
{
    TVariableList list;
    for (const char* name : {"VAR000001", "VAR000002"}) {
        auto v = std::make_unique<TVariable>();
        v->Name = name;
        list.AddVariable(std::move(v));
    }
    list.AddObservation(Obs(1, 0, 5, 5));
    list.AddObservation(Obs(1, 0, 2, 7));
    list.SortDataStarsByXY();
    TDataStar s;
    ASSERT_TRUE(list.GetDataStar(0, s));
    EXPECT_EQ(s.Image1X, 2);
    EXPECT_FALSE(list.GetDataStar(2, s));
    EXPECT_EQ(list.GetVariable(2), nullptr);
    list.DeleteVariable(-1);
    list.DeleteVariable(0);
    ASSERT_EQ(list.VariableCount(), 1);
    EXPECT_EQ(list.GetVariable(0)->Name, "VAR000002");
    list.ReferenceImage = "ref.fit";
    list.Clear();
    EXPECT_EQ(list.VariableCount(), 0);
    EXPECT_TRUE(list.StarsList.empty());
    EXPECT_EQ(list.ReferenceImage, "");
}

}  // namespace
}  // namespace vxl
