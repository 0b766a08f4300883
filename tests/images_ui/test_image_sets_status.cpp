// What the alignment and the differential magnitudes show while they run:
// the phase on a status label and the progress on a bar, each change
// followed by a pass of the event loop.
#include <QAbstractEventDispatcher>
#include <QApplication>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "images/imagesets/image_data.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/std_controls.h"
#include "tests/images/image_set_test_support.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

// Records the label's caption and the bar's position each time the event
// loop runs.
struct PumpRecorder {
    PumpRecorder(ui::TLabel& label, ui::TProgressBar& bar)
    {
        connection = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                                      [this, &label, &bar] {
                                          captions.push_back(label.Caption());
                                          positions.push_back(bar.Position());
                                      });
    }
    ~PumpRecorder() { QObject::disconnect(connection); }
    QMetaObject::Connection connection;
    std::vector<std::string> captions;
    std::vector<int> positions;
};

template <class T>
std::vector<T> Distinct(const std::vector<T>& values)
{
    std::vector<T> out;
    for (const T& v : values)
        if (out.empty() || out.back() != v) out.push_back(v);
    return out;
}

TEST(ImageSetStatusTest, PhasesAndProgressReachTheScreen)
{
    ui::testing::TestApp();
    testing::ImageSequenceSpec spec;
    spec.Field = testing::MakeSequenceField(40, spec.Width, spec.Height, 60, 9);
    spec.Offsets = {{0, 0}, {4, 4}, {-9, 2}, {15, -3}, {1, 1}};
    spec.NamePrefix = "/data/m67.v/frame";
    auto set = testing::MakeImageSequence(spec);

    ui::TLabel label(nullptr);
    ui::TProgressBar bar(nullptr);
    PumpRecorder recorder(label, bar);
    set->MatchToImage1(nullptr, nullptr, &bar);
    // One step per image after the first, taken from the last, then back
    // to 0.
    EXPECT_EQ(Distinct(recorder.positions), (std::vector<int>{25, 50, 75, 100, 0}));
    EXPECT_EQ(bar.Position(), 0);

    set->ComputeDifferentialMags(testing::SequenceCompPositions(spec, {1, 2}), &label);
    EXPECT_EQ(Distinct(recorder.captions),
              (std::vector<std::string>{"", "Finding comp stars in each image", "Setting base comp stars value",
                                        "Computing mags in: frame002", "Computing mags in: frame003",
                                        "Computing mags in: frame004", "Computing mags in: frame005"}));
}

}  // namespace
}  // namespace vxl
