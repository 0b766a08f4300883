#pragma once
// Variable-star candidates of an image set and the binary variables file.
//
// A TVariable is one candidate: a star seen at one image-1 position in
// several images, with its observations and the mean, scatter and range of
// their differential magnitudes. TVariableList owns the candidates, keeps a
// working list of measured stars, and stores the candidates together with the
// image set in the variables file (layout in variables.cpp; the way its texts
// are kept is described in docs/decisions.md).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/types_records.h"

namespace vxl {

class TImageDataList;

// One observation of a candidate.
struct TVariableStar {
    double CurrentImageX = 0;
    double CurrentImageY = 0;
    double Image1X = 0;
    double Image1Y = 0;
    double ImageDateTime = 0;
    double DiffMag = 0;  // InstMag - CompAvg
    double InstMag = 0;
    double CompAvg = 0;
    std::string ImageName;

    friend bool operator==(const TVariableStar&, const TVariableStar&) = default;
};

class TVariable {
public:
    double Amplitude = 0;  // -1 when FindAmplitude had fewer than two observations, NaN when no difference was a number
    std::int32_t ChartIndex = -1;
    double CompAvg = 0;
    double RA = 0;
    double DC = 0;
    double MaxMag = 0;
    double MinMag = 0;
    double MeanMag = 0;
    double MeanMagSD = 0;
    std::string Name;
    std::vector<TVariableStar> DataList;

    int ObservationCount() const { return static_cast<int>(DataList.size()); }
    // Appends an observation of the star, its differential magnitude taken
    // as InstMag - CompAvg.
    void AddObservation(const TDataStar& AStar);
    // Copies the observation at Idx; false (Value untouched) otherwise.
    bool GetObservation(int Idx, TVariableStar& Value) const;
    // Replaces the observation at a valid index; otherwise nothing.
    void SetObservation(int Idx, const TVariableStar& Value);
    // True when an observation stands at AStar's image-1 position, both
    // coordinates compared to six decimals (cut toward zero).
    bool FindObservation(const TDataStar& AStar) const;
    // With more than two observations removes the last and then the first.
    void FilterHighLow();
    // Sorts by magnitude; Amplitude, MaxMag and MinMag from the faintest and
    // the brightest difference that is a number (Amplitude -1 and nothing
    // else with fewer than two observations; all three NaN when no
    // difference is a number).
    void FindAmplitude();
    // MeanMag and the sample deviation MeanMagSD of the differential
    // magnitudes, each cut toward zero to four decimals.
    void FindMeanAndStdDev();
    // By time, earliest first (times closer than 5e-7 tie).
    void SortByDate();
    // By differential magnitude, faintest first (closer than 0.0005 tie), a
    // difference that is no number last.
    void SortByMag();
};

class TVariableList {
public:
    TVariableList() = default;
    TVariableList(const TVariableList&) = delete;
    TVariableList& operator=(const TVariableList&) = delete;

    std::vector<std::unique_ptr<TVariable>> Variables;
    std::vector<TDataStar> StarsList;
    std::string ReferenceImage;

    // Appends a copy to StarsList.
    void AddObservation(const TDataStar& AStar);
    // Copies the star at Idx; false (AStar untouched) otherwise.
    bool GetDataStar(int Idx, TDataStar& AStar) const;
    // StarsList by image-1 X, then image-1 Y (closer than 5e-6 px tie).
    void SortDataStarsByXY();

    // Appends a candidate; the list owns it.
    void AddVariable(std::unique_ptr<TVariable> AVar);
    int VariableCount() const { return static_cast<int>(Variables.size()); }
    // The candidate at a valid index, otherwise nullptr.
    TVariable* GetVariable(int Idx) const;
    // Replaces (and releases) the candidate at a valid index.
    void SetVariable(int Idx, std::unique_ptr<TVariable> Value);
    // Releases and removes the candidate at a valid index; otherwise nothing.
    void DeleteVariable(int Idx);
    // Releases every candidate, empties StarsList and ReferenceImage.
    void Clear();

    // Writes the candidates and the images of Images to FN (replaced whole).
    // Without candidates nothing is written and no file is made. Raises
    // rtl::EInOutError when the file cannot be written.
    void SaveVariablesToFile(const std::string& FN, const TImageDataList& Images) const;
    // Reads FN: the candidates replace this list's, its images are appended
    // to Images. A file that is not a complete variables file (missing,
    // foreign, cut short, counts or texts beyond its size, bytes left over)
    // raises rtl::EInOutError naming the file and the fault, and leaves this
    // list and Images as they were.
    void LoadVariablesFromFile(const std::string& FN, TImageDataList& Images);
};

}  // namespace vxl
