#include "images/imagesets/moving_objects.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

#include "foundation/global_vars.h"
#include "images/imagesets/image_data.h"
#include "images/imagesets/search_status.h"
#include "images/imagesets/search_support.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/string_list.h"

namespace vxl {

using imagesets::kPositionKeyScale;
using imagesets::kTimeKeyScale;
using imagesets::ScaledKey;
using imagesets::ValidIndex;

namespace {

std::string PaddedNumber(double Value)
{
    std::string s = rtl::FormatFloat("###0.00", Value);
    if (s.size() < 10) s.insert(0, 10 - s.size(), ' ');
    return s;
}

}  // namespace

void TMovingObject::AddObservation(const TDataStar& AStar)
{
    TMovingObjectRec r;
    r.CurrentImageX = AStar.CurrentImageX;
    r.CurrentImageY = AStar.CurrentImageY;
    r.Flag = 0;
    r.Image1X = AStar.Image1X;
    r.Image1Y = AStar.Image1Y;
    r.ImageDateTime = AStar.ImageDateTime;
    r.ImageName = AStar.ImageName.str();
    r.Mag = AStar.InstMag;
    MObjectList.push_back(std::move(r));
}

void TMovingObject::Assign(const TMovingObject* Obj)
{
    if (!Obj || Obj == this) return;
    Name = Obj->Name;
    MObjectList = Obj->MObjectList;
}

bool TMovingObject::GetTarget(int Idx, TMovingObjectRec& Target) const
{
    if (!ValidIndex(Idx, MObjectList.size())) return false;
    Target = MObjectList[static_cast<std::size_t>(Idx)];
    return true;
}

void TMovingObject::SetTarget(int Idx, const TMovingObjectRec& Target)
{
    if (ValidIndex(Idx, MObjectList.size())) MObjectList[static_cast<std::size_t>(Idx)] = Target;
}

void TMovingObject::SortByDate()
{
    std::stable_sort(MObjectList.begin(), MObjectList.end(), [](const TMovingObjectRec& a, const TMovingObjectRec& b) {
        return ScaledKey(a.ImageDateTime, kTimeKeyScale) < ScaledKey(b.ImageDateTime, kTimeKeyScale);
    });
}

void TMovingObjectList::AddObservation(const TDataStar& AStar) { StarsList.push_back(AStar); }

bool TMovingObjectList::GetDataStar(int Idx, TDataStar& AStar) const
{
    if (!ValidIndex(Idx, StarsList.size())) return false;
    AStar = StarsList[static_cast<std::size_t>(Idx)];
    return true;
}

void TMovingObjectList::AddTarget(std::unique_ptr<TMovingObject> AVar)
{
    if (AVar) Targets.push_back(std::move(AVar));
}

TMovingObject* TMovingObjectList::GetTarget(int Idx) const
{
    return ValidIndex(Idx, Targets.size()) ? Targets[static_cast<std::size_t>(Idx)].get() : nullptr;
}

void TMovingObjectList::SetTarget(int Idx, std::unique_ptr<TMovingObject> Value)
{
    if (ValidIndex(Idx, Targets.size()) && Value) Targets[static_cast<std::size_t>(Idx)] = std::move(Value);
}

void TMovingObjectList::DeleteTarget(int Idx)
{
    if (ValidIndex(Idx, Targets.size())) Targets.erase(Targets.begin() + Idx);
}

void TMovingObjectList::SortDataStarsByXY() { imagesets::SortStarsByImage1XY(StarsList); }

void TMovingObjectList::SortDataStarsByDateXY()
{
    auto key = [](const TDataStar& s) {
        return std::make_tuple(ScaledKey(s.ImageDateTime, kTimeKeyScale), ScaledKey(s.Image1X, kPositionKeyScale),
                               ScaledKey(s.Image1Y, kPositionKeyScale));
    };
    std::stable_sort(StarsList.begin(), StarsList.end(),
                     [&key](const TDataStar& a, const TDataStar& b) { return key(a) < key(b); });
}

bool TMovingObjectList::RemoveStationaryStars(double Tolerance, const TSearchStep& Step)
{
    // The list is in image-1 X order (keys rounded to 1e-5 px), so the stars
    // that can share star i's place follow it within Tolerance in X; the scan
    // stops at the first one beyond, with a margin for the key rounding.
    const double reach = Tolerance + 2.0 / kPositionKeyScale;
    const std::size_t n = StarsList.size();
    std::vector<bool> removed(n, false);
    bool completed = true;
    for (std::size_t i = 0; i < n; ++i) {
        if (removed[i]) continue;
        if (Step && Step(static_cast<std::int32_t>(rtl::Round(double(i) / double(n) * 100.0)))) {
            completed = false;
            break;
        }
        const TDataStar& s = StarsList[i];
        bool twin = false;
        for (std::size_t j = i + 1; j < n; ++j) {
            const TDataStar& t = StarsList[j];
            if (t.Image1X - s.Image1X > reach) break;
            if (removed[j]) continue;
            if (std::fabs(t.Image1X - s.Image1X) <= Tolerance && std::fabs(t.Image1Y - s.Image1Y) <= Tolerance) {
                removed[j] = true;
                twin = true;
            }
        }
        if (twin) removed[i] = true;
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (!removed[i]) StarsList[out++] = StarsList[i];
    StarsList.resize(out);
    return completed;
}

void TMovingObjectList::WriteDataToFile(bool PreElimination) const
{
    rtl::TStringList lines;
    lines.SetLineBreak("\r\n");
    lines.Add("      CI X      CI Y      I1 X      I1 Y");
    for (const TDataStar& s : StarsList)
        lines.Add(PaddedNumber(s.CurrentImageX) + PaddedNumber(s.CurrentImageY) + PaddedNumber(s.Image1X) +
                  PaddedNumber(s.Image1Y) + " " + rtl::ExtractFileName(s.ImageName.str()));
    lines.SaveToFile(rtl::IncludeTrailingPathDelimiter(VXLLogsDir) +
                     (PreElimination ? "MOSEARCH_PRE.TXT" : "MOSEARCH_POST.TXT"));
}

namespace {

using imagesets::TSearchStatus;

// True when no star of Stars stands within Tol of P or of Q (both
// coordinates); nullopt when the abort flag stopped the test.
std::optional<bool> PlacesEmpty(const std::vector<TDataStar>& Stars, const TDataStar& P, const TDataStar& Q,
                                double Tol, TSearchStatus& Status)
{
    auto near = [Tol](const TDataStar& s, const TDataStar& p) {
        return std::fabs(s.Image1X - p.Image1X) <= Tol && std::fabs(s.Image1Y - p.Image1Y) <= Tol;
    };
    for (const TDataStar& s : Stars) {
        if (Status.Tick()) return std::nullopt;
        if (near(s, P) || near(s, Q)) return false;
    }
    return true;
}

bool Within(double Value, double Expected, double Tol) { return std::fabs(Value - Expected) <= Tol; }

// The three motion tests of a triple with times all different.
bool MovesSteadily(const TDataStar& A, const TDataStar& B, const TDataStar& C, double Tol)
{
    const double tA = A.ImageDateTime, tB = B.ImageDateTime, tC = C.ImageDateTime;
    if (tB == tA || tC == tB || tC == tA) return false;
    const double f = (tB - tA) / (tC - tA);
    if (!Within(B.Image1X, A.Image1X + f * (C.Image1X - A.Image1X), Tol) ||
        !Within(B.Image1Y, A.Image1Y + f * (C.Image1Y - A.Image1Y), Tol))
        return false;
    const double g = (tC - tB) / (tB - tA);
    if (!Within(C.Image1X, B.Image1X + g * (B.Image1X - A.Image1X), Tol) ||
        !Within(C.Image1Y, B.Image1Y + g * (B.Image1Y - A.Image1Y), Tol))
        return false;
    const double h = (tB - tA) / (tC - tB);
    return Within(A.Image1X, B.Image1X - h * (C.Image1X - B.Image1X), Tol) &&
           Within(A.Image1Y, B.Image1Y - h * (C.Image1Y - B.Image1Y), Tol);
}

// The triple test of the moving-object search. Every star A of Images[0],
// B of Images[1] and C of Images[2] (positions in the frame of image 1,
// times of the stars) is tested: C within MaxMotion of A in X and Y; B on
// the line from A to C at its time, C continuing A->B, A continuing C->B
// backwards, each within Tolerance; and no star of AllStars[k] (every
// measured star of image k) within MatchTol of the two other observations'
// places. Triples whose times are not all different describe no motion and
// are skipped. Each accepted triple becomes a target named "Target" and the
// next three-digit number of MObjList, with A, B and C in that order. The
// abort flag is tested before each A, B and C and before each star of the
// emptiness tests; false when it stopped the search.
bool SearchMovingTriples(const TMOImage (&Images)[3], const std::vector<TDataStar>* const (&AllStars)[3],
                         double Tolerance, std::int32_t MaxMotion, double MatchTol, TMovingObjectList& MObjList,
                         TSearchStatus& Status)
{
    const std::vector<TDataStar>& first = Images[0].Data;
    const std::vector<TDataStar>& second = Images[1].Data;
    const std::vector<TDataStar>& third = Images[2].Data;
    const double reach = MaxMotion;
    std::vector<std::size_t> reachable;  // the stars C within reach of A, in list order
    for (const TDataStar& A : first) {
        if (Status.Tick()) return false;
        reachable.clear();
        for (std::size_t k = 0; k < third.size(); ++k)
            if (std::fabs(third[k].Image1X - A.Image1X) <= reach && std::fabs(third[k].Image1Y - A.Image1Y) <= reach)
                reachable.push_back(k);
        for (const TDataStar& B : second) {
            if (Status.Tick()) return false;
            for (std::size_t k : reachable) {
                if (Status.Tick()) return false;
                const TDataStar& C = third[k];
                if (!MovesSteadily(A, B, C, Tolerance)) continue;
                bool empty = true;
                const TDataStar* others[3][2] = {{&B, &C}, {&A, &C}, {&A, &B}};
                for (int i = 0; i < 3 && empty; ++i) {
                    const std::optional<bool> r =
                        PlacesEmpty(*AllStars[i], *others[i][0], *others[i][1], MatchTol, Status);
                    if (!r) return false;
                    empty = *r;
                }
                if (!empty) continue;
                auto target = std::make_unique<TMovingObject>();
                target->AddObservation(A);
                target->AddObservation(B);
                target->AddObservation(C);
                target->Name = "Target" + rtl::FormatFloat("000", MObjList.TargetCount() + 1);
                MObjList.AddTarget(std::move(target));
            }
        }
    }
    return true;
}

}  // namespace

void TImageDataList::FindMovingObjects(TMovingObjectList* MObjList, double Tolerance, std::int32_t MaxMotion,
                                       ui::TControl* pnlStatus, ui::TProgressBar* pbStatus)
{
    Abort = false;
    imagesets::TSearchStatus status(pnlStatus, pbStatus, Abort);
    TMovingObjectList work;

    status.Caption("Matching images to Image 1");
    SortImagesByDate();
    if (!Images.empty()) MatchToImage1(nullptr, nullptr, nullptr);
    if (Images.size() != 3 || !MObjList) {
        status.Caption("One or more images could not be matched to image 1");
        return;
    }

    status.Caption("Add data to stars list");
    for (const auto& img : Images)
        for (const TDataStar& s : img->DataStarList.StarList) work.AddObservation(s);
    work.SortDataStarsByXY();

    status.Caption("Eliminating non-moving objects");
    const bool thinned = work.RemoveStationaryStars(XYMatchTol, [&status](std::int32_t PerCent) {
        status.Bar(PerCent);
        return status.Tick();
    });
    if (!thinned || Abort) return;
    work.SortDataStarsByDateXY();
    status.Caption("Searching for moving targets");
    status.Bar(0);
    status.Pump();

    TMOImage mo[3];
    const std::vector<TDataStar>* all[3];
    for (std::size_t k = 0; k < 3; ++k) {
        const TImageData& img = *Images[k];
        mo[k].ImageRA = img.ImageRA;
        mo[k].ImageDC = img.ImageDC;
        mo[k].ImageDateTime = img.ImageDateTime;
        mo[k].ImageName = img.ImageName;
        for (const TDataStar& s : work.StarsList)
            if (imagesets::SameImageName(s.ImageName, img.ImageName)) mo[k].Data.push_back(s);
        all[k] = &img.DataStarList.StarList;
    }
    SearchMovingTriples(mo, all, Tolerance, MaxMotion, XYMatchTol, *MObjList, status);
}

}  // namespace vxl
