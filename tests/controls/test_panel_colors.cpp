/*
 * Pins what the panel colour helpers return when their first argument is null: system colours,
 * clNone, or shades worked out from clBtnFace. It also holds the release check, the integer
 * helpers and the reading of the colour scheme from a settings file to fixed answers. The tests
 * share no state, and the last one works in a temporary folder that it removes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "controls/panels/colors.h"
#include "platform/os/user_settings_store.h"

namespace vxl {
namespace {

TEST(PanelColors, StyleLookupsGiveTheSystemColours)
{
    EXPECT_EQ(StyleSystemColor(nullptr, ui::clBtnFace), ui::clBtnFace);
    EXPECT_EQ(StyleColorOrNone(nullptr, TStyleColor::scButtonHot), ui::clNone);
    EXPECT_EQ(StyleFontColorOrNone(nullptr, TStyleFont::sfTabTextActiveNormal), ui::clNone);
    EXPECT_TRUE(UseStyleClientColor(nullptr));
    EXPECT_TRUE(UseStyleFontColor(nullptr));
    // Starts at -1 so that a negative kind is covered too.
    for (int kind = -1; kind <= 8; ++kind) EXPECT_EQ(ThemedElementColor(nullptr, kind), ui::clBtnFace) << kind;
}

TEST(PanelColors, GradientsWithoutThemesComeFromTheSystemColours)
{
    for (auto style : {TRzGradientColorStyle::gcsSystem, TRzGradientColorStyle::gcsMSOffice,
                       TRzGradientColorStyle::gcsCustom}) {
        TColor start = 0, stop = 0;
        GetGradientColors(nullptr, style, start, stop);
        EXPECT_EQ(start, ui::clWindow);
        EXPECT_EQ(stop, DarkenColor(ui::clBtnFace, 10));
        EXPECT_EQ(GetGradientFrameColor(nullptr, style), ui::RGB(0xC0, 0xC0, 0xC0));
        TColor c1 = 0, c2 = 0, c3 = 0;
        GetGroupBoxGradientColors(nullptr, style, c1, c2, c3);
        EXPECT_EQ(c1, DarkenColor(ui::clBtnFace, 20));
        EXPECT_EQ(c2, ui::clWindow);
        EXPECT_EQ(c3, DarkenColor(ui::clBtnFace, 40));
    }
}

TEST(PanelColors, WindowsReleaseChecksForTheReleaseThisProgramReports)
{
    // The controls ask for releases 5 and 6 of the NT family.
    EXPECT_TRUE(IsWindowsVersionAtLeast(4));
    EXPECT_TRUE(IsWindowsVersionAtLeast(7));
    EXPECT_TRUE(IsWindowsVersionAtLeast(10));
    EXPECT_FALSE(IsWindowsVersionAtLeast(11));
    // A plain comparison with release 10 would let -1 through, so negative releases need a refusal
    // of their own.
    EXPECT_FALSE(IsWindowsVersionAtLeast(-1));
    EXPECT_TRUE(IsHiColorDisplay());
    EXPECT_EQ(MinInt(3, -2), -2);
    EXPECT_EQ(MaxInt(3, -2), 3);
}

TEST(PanelColors, ColourSchemeFromTheUserSettings)
{
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vxl-scheme-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "registry.ini").string();
    const struct {
        const char* value;
        int scheme;
    } cases[] = {
        {"ColorName=HomeStead", 1}, {"ColorName=METALLIC", 2}, {"ColorName=NormalColor", 0},
        {"ColorName=dword:00000001", 0}, {"Other=METALLIC", 0},
    };
    for (const auto& c : cases) {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the store reads it. Opening it again truncates the previous case.
        std::ofstream(file) << "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager]\n"
                            << c.value << "\n";
        const os::TUserSettingsStore store(file);
        EXPECT_EQ(ReadXPColorScheme(store), c.scheme) << c.value;
    }
    std::filesystem::remove_all(dir);
    // The folder has just been removed, so this path cannot exist; a missing file must give scheme
    // 0.
    const os::TUserSettingsStore missing((dir / "none.ini").string());
    EXPECT_EQ(ReadXPColorScheme(missing), 0);
}

}  // namespace
}  // namespace vxl
