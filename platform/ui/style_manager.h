#pragma once
// The visual styles the platform offers, by name.
//
// "Windows" is Qt's Fusion style with its standard light palette (the
// look the program starts with); "CopperDark" is the Fusion style with a
// dark palette whose highlights are copper. Names compare without regard
// to case. Applying a style sets the application's widget style and
// palette; without a widget application only the active name changes.
#include <string>
#include <vector>

namespace vxl::ui {

class TStyleManager {
public:
    // The names offered, in a fixed order.
    static std::vector<std::string> StyleNames();
    // The name of the style applied last ("Windows" until one is).
    static std::string ActiveStyleName();
    // Applies the named style; false, leaving the active one, for a name
    // that is not offered.
    static bool TrySetStyle(const std::string& name);
    // As TrySetStyle, but an unknown name raises EInvalidOperation
    // "Style 'X' not found".
    static void SetStyle(const std::string& name);
};

}  // namespace vxl::ui
