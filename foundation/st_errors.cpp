#include "foundation/st_errors.h"

#include <array>
#include <string_view>

namespace vxl {

namespace {

struct StMessage {
    std::int32_t code;
    std::string_view text;
};

// The table groups the messages of the library's modules: boolean words,
// INI and registry access, containers, the sorter, decimal arithmetic,
// version information, bar codes, the expression evaluator, statistics,
// financial functions, mail encoding, strings, postal codes, files and
// streams, shell folders, the launcher, patterns, networks, money and
// decimal records. Only the messages of the modules this program contains
// carry a text; the codes of the others are kept so that the numbering and
// the lookup rule (the last entry of a code wins) stay what callers expect.
constexpr std::array<StMessage, StMessageTableSize> kMessages = {{
    {0, "FALSE"}, {1, "TRUE"},
    {2, ""}, {3, ""}, {4, ""}, {5, ""}, {6, ""}, {7, ""}, {8, ""}, {9, ""},
    {10, ""}, {11, ""}, {12, ""}, {13, ""}, {14, ""}, {15, ""}, {16, ""}, {17, ""},
    {18, ""}, {19, ""}, {20, ""}, {21, ""}, {22, ""}, {23, ""}, {24, ""}, {25, ""},
    {26, ""}, {27, ""}, {28, ""}, {29, ""}, {30, ""}, {31, ""}, {32, ""}, {33, ""},
    {34, ""}, {35, ""}, {36, ""}, {37, ""}, {38, ""}, {39, ""}, {40, ""},
    {51, "Compare property must be set"}, {52, ""}, {53, "Bad size parameter"},
    {54, ""}, {55, ""}, {56, ""}, {57, ""}, {58, ""}, {59, ""}, {60, ""}, {61, ""},
    {62, ""}, {63, ""}, {64, ""}, {65, ""}, {66, ""}, {67, ""},
    {71, ""}, {72, ""}, {73, "Error opening file"}, {74, ""}, {75, ""}, {76, ""},
    {81, ""}, {82, ""}, {83, ""}, {84, ""}, {85, ""},
    {100, "File does not contain version info"}, {101, "Unable to read version info"},
    {134, "The specified key cannnot be found in version info"},
    {140, ""}, {141, ""}, {142, ""}, {143, ""}, {144, ""}, {145, ""}, {146, ""},
    {150, ""}, {151, ""}, {152, ""}, {153, ""}, {154, ""}, {155, ""}, {156, ""},
    {157, ""}, {158, ""}, {159, ""}, {160, ""}, {161, ""},
    {170, "Unequal or bad counts of array elements"}, {171, "Invalid parameter"},
    {172, ""}, {173, ""},
    {180, ""}, {181, ""},
    {190, ""}, {191, ""}, {192, ""}, {193, ""},
    {200, ""},
    {210, ""},
    {215, ""}, {216, ""}, {217, ""}, {218, ""}, {219, "219"}, {220, "220"}, {221, "221"},
    {230, ""}, {231, ""}, {232, ""}, {233, ""}, {234, ""}, {235, ""}, {236, ""},
    {237, ""}, {238, ""}, {239, ""}, {240, ""}, {241, ""},
    {250, "FileName cannot be empty when RunParameters is specified"},
    {260, ""}, {261, ""}, {262, ""}, {263, ""}, {264, ""},
    {270, ""}, {271, ""}, {272, ""}, {273, ""}, {274, ""}, {275, ""}, {276, ""},
    {290, ""}, {291, ""}, {292, ""}, {293, ""}, {294, ""}, {295, ""}, {296, ""},
    {297, ""}, {298, ""}, {299, ""}, {300, ""}, {301, ""}, {302, ""}, {303, ""},
    {304, ""}, {305, ""}, {306, ""},
    {320, ""}, {321, ""}, {322, ""}, {323, ""}, {324, ""}, {325, ""},
    {401, ""}, {402, ""}, {403, ""},
    {410, ""}, {411, ""}, {412, ""}, {413, ""}, {414, ""}, {415, ""},
    {415, "Triangular exchange rate is using triangular exchange rates"},
    {428, ""}, {429, ""}, {430, ""}, {431, ""}, {432, ""}, {433, ""}, {434, ""},
}};

constexpr bool codesAscending()
{
    for (std::size_t i = 1; i < kMessages.size(); ++i)
        if (kMessages[i].code < kMessages[i - 1].code) return false;
    return true;
}
static_assert(codesAscending());

}  // namespace

std::string StMessageForCode(std::int32_t code)
{
    std::string_view found;
    for (const auto& m : kMessages)
        if (m.code == code) found = m.text;
    return std::string(found);
}

}  // namespace vxl
