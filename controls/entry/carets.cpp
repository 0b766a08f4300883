/*
 * Keeps caret shapes and the carets built from them in step. A changed shape calls
 * CaretTypeHasChanged on its registered carets, and each one drops its ui::TCaret, refits the
 * shape to its own cell and links again, which builds a new ui::TCaret from the current values.
 * Fitting writes into the shared shape itself, so notices are held back meanwhile. The insert and
 * overwrite pair only chooses which of its two shapes goes to SetCaretType.
 */
#include "controls/entry/carets.h"

#include <algorithm>

namespace vxl {

// --- TOvcCaret --------------------------------------------------------------

TOvcCaret::TOvcCaret() = default;
TOvcCaret::~TOvcCaret() = default;

void TOvcCaret::Changed()
{
    if (quiet_ > 0) return;
    // The handler runs before the carets refit the shape, so it sees the size as it was just set.
    if (OnChange) OnChange(this);
    // A caret told may let the shape go (and another take it): each one
    // still listening when its turn comes is told once.
    const std::vector<TOvcSingleCaret*> listeners = listeners_;
    // The copy may hold a caret destroyed meanwhile; its destructor took it off the live list, so
    // the pointer is looked up there before it is used.
    for (TOvcSingleCaret* caret : listeners)
        if (std::find(listeners_.begin(), listeners_.end(), caret) != listeners_.end()) caret->CaretTypeHasChanged(this);
}

void TOvcCaret::AddListener(TOvcSingleCaret* caret)
{
    if (std::find(listeners_.begin(), listeners_.end(), caret) == listeners_.end()) listeners_.push_back(caret);
}

void TOvcCaret::RemoveListener(TOvcSingleCaret* caret)
{
    std::erase(listeners_, caret);
}

void TOvcCaret::SetBitmap(const ui::TBitmap& Value)
{
    FBitmap.Assign(Value);
    Changed();
}

void TOvcCaret::SetBitmapHotSpotX(int Value)
{
    if (Value == FBitmapX) return;
    FBitmapX = Value;
    // The hot spot counts only for a bitmap; for other shapes it is stored without a rebuild.
    if (FShape == TOvcCaretShape::csBitmap) Changed();
}

void TOvcCaret::SetBitmapHotSpotY(int Value)
{
    if (Value == FBitmapY) return;
    FBitmapY = Value;
    if (FShape == TOvcCaretShape::csBitmap) Changed();
}

void TOvcCaret::SetShape(TOvcCaretShape Value)
{
    if (Value == FShape) return;
    FShape = Value;
    // A new shape resets the alignment, and a line its thickness, so a caller wanting others sets
    // them after the shape. The fields are written directly to give one notice at the end instead
    // of several.
    switch (Value) {
    case TOvcCaretShape::csBlock:
        FAlign = TOvcCaretAlign::caLeft;
        break;
    case TOvcCaretShape::csHalfBlock:
        FAlign = TOvcCaretAlign::caBottom;
        break;
    case TOvcCaretShape::csVertLine:
        FAlign = TOvcCaretAlign::caLeft;
        FCaretWd = 2;
        break;
    case TOvcCaretShape::csHorzLine:
        FAlign = TOvcCaretAlign::caBottom;
        FCaretHt = 2;
        break;
    case TOvcCaretShape::csBitmap:
        FCaretHt = FBitmap.Height();
        FCaretWd = FBitmap.Width();
        break;
    case TOvcCaretShape::csCustom:
        break;
    }
    Changed();
}

void TOvcCaret::SetAlign(TOvcCaretAlign Value)
{
    if (Value == FAlign) return;
    FAlign = Value;
    Changed();
}

void TOvcCaret::SetBlinkTime(std::uint16_t Value)
{
    if (Value == FBlinkTime) return;
    FBlinkTime = Value;
    Changed();
}

void TOvcCaret::SetCaretHeight(int Value)
{
    // On a block, half block or vertical line with a caret attached, the value lasts only until
    // the refit that Changed starts, which takes the height from the cell again.
    if (Value == FCaretHt || Value <= 0) return;
    FCaretHt = Value;
    Changed();
}

void TOvcCaret::SetCaretWidth(int Value)
{
    if (Value == FCaretWd || Value <= 0) return;
    FCaretWd = Value;
    Changed();
}

void TOvcCaret::SetIsGray(bool Value)
{
    if (Value == FIsGray) return;
    FIsGray = Value;
    Changed();
}

void TOvcCaret::PublishProperties(ui::TPropList& list) const
{
    TPersistent::PublishProperties(list);
    using C = TOvcCaret;
    using ui::OrdProperty;
    using ui::TTypeKind;
    // A picture given is copied; none (nullptr) is ignored.
    ui::TPropInfo bitmap = ui::ObjectProperty<C, ui::TBitmap>("Bitmap", &C::Bitmap);
    bitmap.Set = [](ui::TPersistent& o, const ui::TPropValue& value) {
        const auto* src = std::get_if<ui::TPersistent*>(&value);
        if (!src) ui::detail::ThrowInvalidPropValue();
        // Tested before the cast, because a null pointer casts to null and would be reported as a
        // wrong type.
        if (!*src) return;
        const auto* given = dynamic_cast<const ui::TBitmap*>(*src);
        if (!given) ui::detail::ThrowInvalidPropValue();
        static_cast<C&>(o).SetBitmap(*given);
    };
    list.push_back(std::move(bitmap));
    list.push_back(OrdProperty<C, int>("BitmapHotSpotX", TTypeKind::tkInteger, &C::BitmapHotSpotX,
                                       &C::SetBitmapHotSpotX));
    list.push_back(OrdProperty<C, int>("BitmapHotSpotY", TTypeKind::tkInteger, &C::BitmapHotSpotY,
                                       &C::SetBitmapHotSpotY));
    // The names follow the order of the enum's declaration, csCustom before csBitmap, and have to
    // change with it.
    list.push_back(OrdProperty<C, TOvcCaretShape>(
        "Shape", TTypeKind::tkEnumeration, &C::Shape, &C::SetShape,
        {"csBlock", "csHalfBlock", "csVertLine", "csHorzLine", "csCustom", "csBitmap"}));
    list.push_back(OrdProperty<C, TOvcCaretAlign>("Align", TTypeKind::tkEnumeration, &C::Align, &C::SetAlign,
                                                  {"caLeft", "caTop", "caRight", "caBottom", "caCenter"}));
    list.push_back(OrdProperty<C, std::uint16_t>("BlinkTime", TTypeKind::tkInteger, &C::BlinkTime, &C::SetBlinkTime));
    list.push_back(OrdProperty<C, int>("CaretHeight", TTypeKind::tkInteger, &C::CaretHeight, &C::SetCaretHeight));
    list.push_back(OrdProperty<C, int>("CaretWidth", TTypeKind::tkInteger, &C::CaretWidth, &C::SetCaretWidth));
    list.push_back(OrdProperty<C, bool>("IsGray", TTypeKind::tkEnumeration, &C::IsGray, &C::SetIsGray,
                                        {"False", "True"}));
}

// --- TOvcSingleCaret ----------------------------------------------------------

TOvcSingleCaret::TOvcSingleCaret(ui::TWinControl* AOwner) : FCaretType(std::make_shared<TOvcCaret>()), Owner(AOwner)
{
    // FCaretType is never null from here on, since SetCaretType refuses null; the other methods
    // use it unchecked.
    FCaretType->AddListener(this);
    FitCaretToCell();
}

TOvcSingleCaret::~TOvcSingleCaret()
{
    SetVisible(false);
    SetLinked(false);
    // Other holders may keep the shape alive, and its next change would call a destroyed caret if
    // this one stayed registered.
    FCaretType->RemoveListener(this);
}

void TOvcSingleCaret::SetCaretType(const TOvcCaretRef& Value)
{
    if (!Value || Value == FCaretType) return;
    // Must come before the assignment, which drops this caret's hold on the old shape and may free
    // it.
    FCaretType->RemoveListener(this);
    FCaretType = Value;
    FCaretType->AddListener(this);
    CaretTypeHasChanged(FCaretType.get());
}

void TOvcSingleCaret::CaretTypeHasChanged(TOvcCaret*)
{
    const bool wasLinked = FLinked;
    SetLinked(false);
    // The fit comes right before the relink because a shared shape holds the size of the caret
    // fitted last; each caret is thus built while the size is its own.
    FitCaretToCell();
    if (wasLinked) SetLinked(true);
}

void TOvcSingleCaret::SetCellHeight(int Value)
{
    if (Value == FHeight || Value <= 0) return;
    FHeight = Value;
    CaretTypeHasChanged(FCaretType.get());
}

void TOvcSingleCaret::SetCellWidth(int Value)
{
    if (Value == FWidth || Value <= 0) return;
    FWidth = Value;
    CaretTypeHasChanged(FCaretType.get());
}

void TOvcSingleCaret::SetLinked(bool Value)
{
    if (Value == FLinked) return;
    if (Value) {
        if (!Owner || !Owner->HandleAllocated()) return;
        // Set before MakeCaret, which does nothing while unlinked.
        FLinked = true;
        MakeCaret();
        PlaceCaret();
    } else {
        FLinked = false;
        caret_.reset();
    }
}

void TOvcSingleCaret::SetPosition(ui::TPoint Value)
{
    if (Value.X < 0) Value.X = CaretParked;
    if (Value.Y < 0) Value.Y = CaretParked;
    if (Value == FPos) return;
    FPos = Value;
    // While unlinked the position is only kept; SetLinked places the new caret there.
    if (FLinked) PlaceCaret();
}

void TOvcSingleCaret::SetVisible(bool Value)
{
    if (Value == FVisible) return;
    FVisible = Value;
    if (caret_) caret_->SetVisible(Value);
}

void TOvcSingleCaret::Paint(ui::TCanvas& canvas) const
{
    if (caret_) caret_->Paint(canvas);
}

// First sets the dimensions that the shape ties to the cell, then works out the caret's offset
// from the alignment. Custom and bitmap sizes are left alone.
void TOvcSingleCaret::FitCaretToCell()
{
    TOvcCaret& shape = *FCaretType;
    // Without this, two carets with cells 10 and 16 high sharing a block would undo each other's
    // height without end, each change telling the other.
    ++shape.quiet_;
    switch (shape.Shape()) {
    case TOvcCaretShape::csBlock:
        shape.SetCaretHeight(FHeight);
        shape.SetCaretWidth(FWidth);
        break;
    case TOvcCaretShape::csHalfBlock:
        // Whole-number division: a cell 17 high gives 8, and one 1 high gives 0, which
        // SetCaretHeight ignores.
        shape.SetCaretHeight(FHeight / 2);
        shape.SetCaretWidth(FWidth);
        break;
    case TOvcCaretShape::csVertLine:
        shape.SetCaretHeight(FHeight);
        break;
    case TOvcCaretShape::csHorzLine:
        shape.SetCaretWidth(FWidth);
        break;
    case TOvcCaretShape::csCustom:
    case TOvcCaretShape::csBitmap:
        break;
    }
    --shape.quiet_;

    const int w = shape.CaretWidth();
    const int h = shape.CaretHeight();
    int x = 0;
    int y = 0;
    switch (shape.Align()) {
    case TOvcCaretAlign::caLeft:
        y = (FHeight - h) / 2;
        break;
    case TOvcCaretAlign::caTop:
        x = (FWidth - w) / 2;
        break;
    case TOvcCaretAlign::caRight:
        x = FWidth - w;
        y = (FHeight - h) / 2;
        break;
    case TOvcCaretAlign::caBottom:
        x = (FWidth - w) / 2;
        y = FHeight - h;
        break;
    case TOvcCaretAlign::caCenter:
        x = (FWidth - w) / 2;
        y = (FHeight - h) / 2;
        break;
    }
    // Puts the hot spot, not the picture's corner, on the aligned point: offsets 0, 4 with hot
    // spot 3, 2 become -3, 2. Negative offsets are valid.
    if (shape.Shape() == TOvcCaretShape::csBitmap) {
        x -= shape.BitmapHotSpotX();
        y -= shape.BitmapHotSpotY();
    }
    if (x != XOffset_ || y != YOffset_) {
        XOffset_ = x;
        YOffset_ = y;
        if (FLinked) PlaceCaret();
    }
}

void TOvcSingleCaret::MakeCaret()
{
    if (!FLinked || !FCaretType) return;
    caret_ = std::make_unique<ui::TCaret>(Owner);
    const TOvcCaret& shape = *FCaretType;
    // A bitmap brings its own look, so width, height and gray are passed only for the other
    // shapes.
    if (shape.Shape() == TOvcCaretShape::csBitmap)
        caret_->SetBitmapShape(shape.Bitmap());
    else
        caret_->SetShape(shape.CaretWidth(), shape.CaretHeight(), shape.IsGray());
    caret_->SetBlinkTime(shape.BlinkTime());
    caret_->SetVisible(FVisible);
}

void TOvcSingleCaret::PlaceCaret()
{
    if (!caret_) return;
    // A parked coordinate passes unchanged, as adding an offset to INT_MAX could overflow and
    // would lose the mark. Each axis is tested alone: position 25, 40 with offsets 0, 8 gives 25,
    // 48.
    const int x = FPos.X == CaretParked ? CaretParked : FPos.X + XOffset_;
    const int y = FPos.Y == CaretParked ? CaretParked : FPos.Y + YOffset_;
    caret_->SetPos({x, y});
}

// --- TOvcCaretPair ------------------------------------------------------------

TOvcCaretPair::TOvcCaretPair(ui::TWinControl* AOwner)
    : TOvcSingleCaret(AOwner), FInsCaretType(std::make_shared<TOvcCaret>()),
      FOvrCaretType(std::make_shared<TOvcCaret>())
{
    // The insert shape keeps the default vertical line, so the two modes look different from the
    // start.
    FOvrCaretType->SetShape(TOvcCaretShape::csBlock);
    // Replaces the shape the base constructor made, matching FInsMode, which starts true.
    SetCaretType(FInsCaretType);
}

void TOvcCaretPair::SetInsertMode(bool Value)
{
    if (Value == FInsMode) return;
    FInsMode = Value;
    SetCaretType(Value ? FInsCaretType : FOvrCaretType);
}

void TOvcCaretPair::SetInsCaretType(const TOvcCaretRef& Value)
{
    if (!Value || Value == FInsCaretType) return;
    FInsCaretType = Value;
    // A shape for the mode not in use is only stored; it is fitted to the cell when SetInsertMode
    // switches to it.
    if (FInsMode) SetCaretType(Value);
}

void TOvcCaretPair::SetOvrCaretType(const TOvcCaretRef& Value)
{
    if (!Value || Value == FOvrCaretType) return;
    FOvrCaretType = Value;
    if (!FInsMode) SetCaretType(Value);
}

}  // namespace vxl
