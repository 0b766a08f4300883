#include "images/imagesets/variables.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "images/imagesets/search_support.h"

namespace vxl {

using imagesets::kMagKeyScale;
using imagesets::kPositionKeyScale;
using imagesets::kTimeKeyScale;
using imagesets::ScaledKey;
using imagesets::ValidIndex;

namespace {

// The value cut toward zero to four decimals.
double Cut4(double v) { return std::trunc(v * 10000.0) / 10000.0; }

}  // namespace

void TVariable::AddObservation(const TDataStar& AStar)
{
    TVariableStar v;
    v.CurrentImageX = AStar.CurrentImageX;
    v.CurrentImageY = AStar.CurrentImageY;
    v.Image1X = AStar.Image1X;
    v.Image1Y = AStar.Image1Y;
    v.ImageDateTime = AStar.ImageDateTime;
    v.InstMag = AStar.InstMag;
    v.CompAvg = AStar.CompAvg;
    v.DiffMag = AStar.InstMag - AStar.CompAvg;
    v.ImageName = AStar.ImageName.str();
    DataList.push_back(std::move(v));
}

bool TVariable::GetObservation(int Idx, TVariableStar& Value) const
{
    if (!ValidIndex(Idx, DataList.size())) return false;
    Value = DataList[static_cast<std::size_t>(Idx)];
    return true;
}

void TVariable::SetObservation(int Idx, const TVariableStar& Value)
{
    if (ValidIndex(Idx, DataList.size())) DataList[static_cast<std::size_t>(Idx)] = Value;
}

bool TVariable::FindObservation(const TDataStar& AStar) const
{
    auto cut6 = [](double v) { return std::trunc(v * 1000000.0); };
    return std::any_of(DataList.begin(), DataList.end(), [&](const TVariableStar& o) {
        return cut6(o.Image1X) == cut6(AStar.Image1X) && cut6(o.Image1Y) == cut6(AStar.Image1Y);
    });
}

void TVariable::FilterHighLow()
{
    if (DataList.size() <= 2) return;
    DataList.pop_back();
    DataList.erase(DataList.begin());
}

void TVariable::FindAmplitude()
{
    SortByMag();
    if (DataList.size() < 2) {
        Amplitude = -1;
        return;
    }
    MaxMag = DataList.front().DiffMag;
    MinMag = DataList.back().DiffMag;
    Amplitude = std::fabs(MaxMag - MinMag);
}

void TVariable::FindMeanAndStdDev()
{
    const std::size_t n = DataList.size();
    if (n == 0) {
        MeanMag = 0;
        MeanMagSD = 0;
        return;
    }
    if (n == 1) {
        MeanMag = Cut4(DataList.front().DiffMag);
        MeanMagSD = 0;
        return;
    }
    double sum = 0;
    for (const TVariableStar& o : DataList) sum += o.DiffMag;
    const double mean = sum / double(n);
    double squares = 0;
    for (const TVariableStar& o : DataList) squares += (o.DiffMag - mean) * (o.DiffMag - mean);
    MeanMag = Cut4(mean);
    MeanMagSD = Cut4(std::sqrt(squares / double(n - 1)));
}

void TVariable::SortByDate()
{
    std::stable_sort(DataList.begin(), DataList.end(), [](const TVariableStar& a, const TVariableStar& b) {
        return ScaledKey(a.ImageDateTime, kTimeKeyScale) < ScaledKey(b.ImageDateTime, kTimeKeyScale);
    });
}

void TVariable::SortByMag()
{
    std::stable_sort(DataList.begin(), DataList.end(), [](const TVariableStar& a, const TVariableStar& b) {
        return ScaledKey(a.DiffMag, kMagKeyScale) > ScaledKey(b.DiffMag, kMagKeyScale);
    });
}

void TVariableList::AddObservation(const TDataStar& AStar) { StarsList.push_back(AStar); }

bool TVariableList::GetDataStar(int Idx, TDataStar& AStar) const
{
    if (!ValidIndex(Idx, StarsList.size())) return false;
    AStar = StarsList[static_cast<std::size_t>(Idx)];
    return true;
}

void TVariableList::SortDataStarsByXY() { imagesets::SortStarsByImage1XY(StarsList); }

void TVariableList::AddVariable(std::unique_ptr<TVariable> AVar)
{
    if (AVar) Variables.push_back(std::move(AVar));
}

TVariable* TVariableList::GetVariable(int Idx) const
{
    return ValidIndex(Idx, Variables.size()) ? Variables[static_cast<std::size_t>(Idx)].get() : nullptr;
}

void TVariableList::SetVariable(int Idx, std::unique_ptr<TVariable> Value)
{
    if (ValidIndex(Idx, Variables.size()) && Value) Variables[static_cast<std::size_t>(Idx)] = std::move(Value);
}

void TVariableList::DeleteVariable(int Idx)
{
    if (ValidIndex(Idx, Variables.size())) Variables.erase(Variables.begin() + Idx);
}

void TVariableList::Clear()
{
    Variables.clear();
    StarsList.clear();
    ReferenceImage.clear();
}

}  // namespace vxl
