#pragma once
// The clipboard as text (the Windows clipboard's Unicode text format).
//
// Texts are UTF-8 here and go onto the clipboard as they are: control
// characters included (a Ctrl+B typed into a field is copied as code 2).
// Without a widget application nothing is put on the clipboard and it
// holds no text.
#include <string>

namespace vxl::ui {

class TClipboard {
public:
    // Replaces what the clipboard holds by text (an empty text too).
    void SetAsText(const std::string& text);
    // The text on the clipboard, or "" when it holds none.
    std::string AsText() const;
    // Whether the clipboard holds text (HasFormat(CF_UNICODETEXT)).
    bool HasText() const;
    // Empties the clipboard.
    void Clear();
};

// The application's one clipboard.
TClipboard& Clipboard();

}  // namespace vxl::ui
