#pragma once
// The save-file dialog component. Execute asks through the one seam of
// questions (dialogs.h); with OK the chosen path becomes FileName.
#include <cstdint>
#include <string>

#include "platform/ui/component.h"

namespace vxl::ui {

enum class TOpenOption : std::uint8_t { ofOverwritePrompt, ofHideReadOnly, ofEnableSizing };
using TOpenOptions = TSet<TOpenOption>;

class TSaveDialog : public TComponent {
public:
    explicit TSaveDialog(TComponent* owner) : TComponent(owner) {}

    std::string FileName;
    std::string InitialDir;
    std::string Filter;
    std::string DefaultExt;
    std::string Title;
    TOpenOptions Options{TOpenOption::ofHideReadOnly, TOpenOption::ofEnableSizing};

    // True when the user chose a file (FileName holds it).
    bool Execute();
};

}  // namespace vxl::ui
