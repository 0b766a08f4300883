#pragma once
// Carets of the entry fields.
//
// - TOvcCaret is a caret shape: block, half block, vertical or horizontal
//   line, a custom size or a bitmap, with its alignment in a character cell,
//   its blink time and whether it is gray. Shapes are shared: every holder
//   keeps a std::shared_ptr, so a shape lives until the last holder lets it
//   go.
// - TOvcSingleCaret is one caret bound to a windowed control: it sizes its
//   shape to the current character cell and, while linked, keeps the
//   control's own caret (ui::TCaret) in that shape at its position. The
//   control draws that caret at the end of its painting (Paint).
// - TOvcCaretPair keeps one shape for insert and one for overwrite mode.
//
// The blink time belongs to the caret: a linked caret blinks with its own
// timer at its shape's BlinkTime (0 takes the desktop's) and never changes
// a setting of the desktop.
//
// A change of a shape reaches every caret that shows it, so a shape shared
// by two pairs rebuilds both carets, and a caret that went is never told.
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/bitmap.h"
#include "platform/ui/caret.h"
#include "platform/ui/component.h"
#include "platform/ui/controls.h"

namespace vxl {

enum class TOvcCaretShape : std::uint8_t { csBlock, csHalfBlock, csVertLine, csHorzLine, csCustom, csBitmap };
enum class TOvcCaretAlign : std::uint8_t { caLeft, caTop, caRight, caBottom, caCenter };

class TOvcCaret;
class TOvcSingleCaret;
using TOvcCaretChangeEvent = std::function<void(TOvcCaret* Sender)>;

// The x or y of a caret parked outside every window.
inline constexpr int CaretParked = INT_MAX;

class TOvcCaret : public ui::TPersistent {
public:
    TOvcCaret();
    ~TOvcCaret() override;
    TOvcCaret(const TOvcCaret&) = delete;
    TOvcCaret& operator=(const TOvcCaret&) = delete;

    const ui::TBitmap& Bitmap() const { return FBitmap; }
    // Copied into the shape's own bitmap.
    void SetBitmap(const ui::TBitmap& Value);
    int BitmapHotSpotX() const { return FBitmapX; }
    int BitmapHotSpotY() const { return FBitmapY; }
    void SetBitmapHotSpotX(int Value);
    void SetBitmapHotSpotY(int Value);
    TOvcCaretShape Shape() const { return FShape; }
    void SetShape(TOvcCaretShape Value);
    TOvcCaretAlign Align() const { return FAlign; }
    void SetAlign(TOvcCaretAlign Value);
    // Milliseconds of each blink phase; 0 takes the desktop's.
    std::uint16_t BlinkTime() const { return FBlinkTime; }
    void SetBlinkTime(std::uint16_t Value);
    // Accepted only above 0.
    int CaretHeight() const { return FCaretHt; }
    void SetCaretHeight(int Value);
    int CaretWidth() const { return FCaretWd; }
    void SetCaretWidth(int Value);
    bool IsGray() const { return FIsGray; }
    void SetIsGray(bool Value);

    // Fired after each change (not while a holder fits the shape to its
    // cell).
    TOvcCaretChangeEvent OnChange;

    // The carets showing this shape now.
    int ListenerCount() const { return static_cast<int>(listeners_.size()); }

protected:
    void PublishProperties(ui::TPropList& list) const override;

private:
    friend class TOvcSingleCaret;
    void Changed();
    void AddListener(TOvcSingleCaret* caret);
    void RemoveListener(TOvcSingleCaret* caret);

    TOvcCaretAlign FAlign = TOvcCaretAlign::caLeft;
    ui::TBitmap FBitmap;
    int FBitmapX = 0;
    int FBitmapY = 0;
    std::uint16_t FBlinkTime = 0;
    int FCaretHt = 10;
    int FCaretWd = 2;
    bool FIsGray = false;
    TOvcCaretShape FShape = TOvcCaretShape::csVertLine;
    // While above 0 no change is announced.
    int quiet_ = 0;
    std::vector<TOvcSingleCaret*> listeners_;
};

using TOvcCaretRef = std::shared_ptr<TOvcCaret>;

class TOvcSingleCaret : public ui::TPersistent {
public:
    // AOwner must outlive the caret.
    explicit TOvcSingleCaret(ui::TWinControl* AOwner);
    ~TOvcSingleCaret() override;
    TOvcSingleCaret(const TOvcSingleCaret&) = delete;
    TOvcSingleCaret& operator=(const TOvcSingleCaret&) = delete;

    const TOvcCaretRef& CaretType() const { return FCaretType; }
    // A null shape is ignored.
    void SetCaretType(const TOvcCaretRef& Value);
    int CellHeight() const { return FHeight; }
    // Accepted only when different and above 0.
    void SetCellHeight(int Value);
    int CellWidth() const { return FWidth; }
    void SetCellWidth(int Value);
    bool Linked() const { return FLinked; }
    // Linking makes the control's caret; it stays unlinked while the control
    // has no window.
    void SetLinked(bool Value);
    // A negative x or y becomes CaretParked.
    ui::TPoint Position() const { return FPos; }
    void SetPosition(ui::TPoint Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    // The caret's place inside its cell.
    int XOffset() const { return XOffset_; }
    int YOffset() const { return YOffset_; }

    // Refits the shape and rebuilds the control's caret.
    void CaretTypeHasChanged(TOvcCaret* Sender);

    // The control's caret while linked, else nullptr.
    ui::TCaret* SystemCaret() const { return caret_.get(); }
    // Draws the caret (the control calls this at the end of its Paint).
    void Paint(ui::TCanvas& canvas) const;

private:
    void FitCaretToCell();
    void MakeCaret();
    void PlaceCaret();

    TOvcCaretRef FCaretType;
    int FHeight = 10;
    bool FLinked = false;
    ui::TPoint FPos;
    bool FVisible = false;
    int FWidth = 10;
    ui::TWinControl* Owner;
    int XOffset_ = 0;
    int YOffset_ = 0;
    std::unique_ptr<ui::TCaret> caret_;
};

class TOvcCaretPair : public TOvcSingleCaret {
public:
    explicit TOvcCaretPair(ui::TWinControl* AOwner);

    bool InsertMode() const { return FInsMode; }
    void SetInsertMode(bool Value);
    const TOvcCaretRef& InsCaretType() const { return FInsCaretType; }
    void SetInsCaretType(const TOvcCaretRef& Value);
    const TOvcCaretRef& OvrCaretType() const { return FOvrCaretType; }
    void SetOvrCaretType(const TOvcCaretRef& Value);

private:
    bool FInsMode = true;
    TOvcCaretRef FInsCaretType;
    TOvcCaretRef FOvrCaretType;
};

}  // namespace vxl
