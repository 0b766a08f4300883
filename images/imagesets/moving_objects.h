#pragma once
// Candidates of the moving-object search over an image set and the working
// star list the search thins out.
//
// A TMovingObject is one candidate: a name ("Target001", ...) and its
// observations, one per image, in the order the search found them.
// TMovingObjectList holds the candidates (owned) and a list of measured
// stars by value; the star list can be written to "MOSEARCH_PRE.TXT" or
// "MOSEARCH_POST.TXT" in the Logs folder, one line per star.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/types_records.h"

namespace vxl {

// One observation of a moving-object candidate.
struct TMovingObjectRec {
    double CurrentImageX = 0;
    double CurrentImageY = 0;
    std::int32_t Flag = 0;
    double Image1X = 0;
    double Image1Y = 0;
    double ImageDateTime = 0;
    std::string ImageName;
    double Mag = 0;
    std::string ObjName;
    double ObjRA = 0;
    double ObjDC = 0;

    friend bool operator==(const TMovingObjectRec&, const TMovingObjectRec&) = default;
};

class TMovingObject {
public:
    std::string Name;
    std::vector<TMovingObjectRec> MObjectList;

    // Appends an observation made from a measured star (flag 0, no object
    // name or position, the instrumental magnitude as Mag).
    void AddObservation(const TDataStar& AStar);
    // Takes Obj's name and copies of its observations; nullptr changes nothing.
    void Assign(const TMovingObject* Obj);
    // Copies the observation at Idx into Target; false (Target untouched)
    // for an index outside the list.
    bool GetTarget(int Idx, TMovingObjectRec& Target) const;
    // Replaces the observation at a valid index; otherwise nothing.
    void SetTarget(int Idx, const TMovingObjectRec& Target);
    // Observations by time, earliest first: times compared in millionths of
    // a day, each rounded half to even; times that round alike keep their
    // order.
    void SortByDate();
};

// The working record of one image during the search: the image's leftover
// stars and its values.
struct TMOImage {
    std::vector<TDataStar> Data;
    double ImageDC = 0;
    double ImageDateTime = 0;
    std::string ImageName;
    std::string ImageObjName;
    double ImageRA = 0;
};

// Reports the share of work done (0 to 100) and lets the message queue run;
// returns true when the caller asked to stop.
using TSearchStep = std::function<bool(std::int32_t PerCent)>;

class TMovingObjectList {
public:
    TMovingObjectList() = default;
    TMovingObjectList(const TMovingObjectList&) = delete;
    TMovingObjectList& operator=(const TMovingObjectList&) = delete;

    std::vector<std::unique_ptr<TMovingObject>> Targets;
    std::vector<TDataStar> StarsList;

    // Appends a copy to StarsList.
    void AddObservation(const TDataStar& AStar);
    // Copies the star at Idx into AStar; false (AStar untouched) otherwise.
    bool GetDataStar(int Idx, TDataStar& AStar) const;

    // Appends a candidate; the list owns it.
    void AddTarget(std::unique_ptr<TMovingObject> AVar);
    int TargetCount() const { return static_cast<int>(Targets.size()); }
    // The candidate at a valid index, otherwise nullptr.
    TMovingObject* GetTarget(int Idx) const;
    // Replaces (and releases) the candidate at a valid index; otherwise Value
    // is released.
    void SetTarget(int Idx, std::unique_ptr<TMovingObject> Value);
    // Releases and removes the candidate at a valid index; otherwise nothing.
    void DeleteTarget(int Idx);

    // StarsList by image-1 X, then image-1 Y (positions closer than 5e-6
    // pixels tie).
    void SortDataStarsByXY();
    // StarsList by time, then image-1 X, then image-1 Y.
    void SortDataStarsByDateXY();

    // Removes every star of StarsList (sorted by image-1 position) that shares
    // its place with another within Tolerance pixels in X and Y, together
    // with all those others, so that only stars seen at their place once
    // remain. Step is called before each star is examined; when it returns
    // true the thinning stops where it is and the result is false.
    bool RemoveStationaryStars(double Tolerance, const TSearchStep& Step);

    // Writes StarsList to "MOSEARCH_PRE.TXT" (PreElimination) or
    // "MOSEARCH_POST.TXT" in VXLLogsDir, anew, lines ended by CR LF: a header
    // line, then per star its current and image-1 positions ("###0.00",
    // right-aligned in 10 characters) and the file name of its image.
    // Raises rtl::EInOutError when the file cannot be written.
    void WriteDataToFile(bool PreElimination) const;
};

}  // namespace vxl
