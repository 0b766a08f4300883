/*
 * Connects the entry field's model, which holds picture, options and edit text, with the window,
 * the program and the user. Typed accessors pack a value into a TRangeType and go through GetValue
 * or SetValue to MoveValue. Keys, mouse and clipboard become commands that pass DispatchCommand on
 * their way to ApplyCommand. Leaving the field runs ExitCheck, which keeps the focus and posts an
 * error report when the contents fail. The flags in sefOptions tie these paths together: they tell
 * nested calls that a get, a set or a check is under way.
 */
#include "controls/entry/entry_field.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QWidget>

#include "controls/entry/command_tables.h"
#include "controls/entry/entry_exceptions.h"
#include "controls/entry/intl_support.h"
#include "controls/entry/library_messages.h"
#include "controls/entry/user_mask_chars.h"
#include "controls/entry/wide_strings.h"
#include "foundation/st_date.h"
#include "platform/rtl/format_float.h"
#include "platform/ui/application.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/component_watch.h"
#include "platform/ui/forms.h"
#include "platform/ui/mouse.h"

namespace vxl {

using O = TOvcEntryFieldOption;
using S = TsefOption;

namespace {

// Copies the bytes instead of casting the pointer, which keeps clear of alignment and aliasing
// trouble. T must be the type that the field stores for its data type and must fit in rt10.
template <class T>
T LoadAs(const TRangeType& v)
{
    T x{};
    std::memcpy(&x, v.rt10.data(), sizeof(T));
    return x;
}

// Fills the first sizeof(T) bytes; a reader has to load the same width.
template <class T>
TRangeType StoreAs(T x)
{
    TRangeType v;
    std::memcpy(v.rt10.data(), &x, sizeof(T));
    return v;
}

constexpr std::uint16_t msgParameterInvalid = 30188;
constexpr std::uint16_t msgInvalidForType = 30180;

// A 64-bit integer from a float, cut toward zero; a value outside the range
// is refused instead of wrapping.
std::int64_t TruncToComp(long double v)
{
    // Written as a negated comparison so that a NaN, for which every comparison is false, is
    // refused as well. The lowest 64-bit value is refused along with everything beyond the range.
    // What remains is cut: 2.7 gives 2 and -2.7 gives -2.
    if (!(std::fabs(v) < 9223372036854775807.0L)) throw EEntryFieldError(GetLibraryMessage(msgInvalidForType));
    return static_cast<std::int64_t>(v);
}

std::int64_t RoundToComp(long double v)
{
    // The same limits as TruncToComp, but halves go away from zero: 2.5 gives 3. SetAsString
    // rounds through this one while SetAsFloat cuts, so 2.7 arrives as 3 from a text and as 2 from
    // a number.
    if (!(std::fabs(v) < 9223372036854775807.0L)) throw EEntryFieldError(GetLibraryMessage(msgInvalidForType));
    return std::llroundl(v);
}

}  // namespace

// Sets a state flag for a scope.
class TOvcBaseEntryField::TValueGuard {
public:
    // The flag is cleared at the end of the scope, after an exception too, even if it was already
    // set at the start. Scopes for the same flag therefore must not nest; SetValue puts the
    // earlier state back itself.
    TValueGuard(TsefOptions& flags, TsefOption flag) : flags_(flags), flag_(flag) { flags_.insert(flag_); }
    ~TValueGuard() { flags_.erase(flag_); }
    TValueGuard(const TValueGuard&) = delete;
    TValueGuard& operator=(const TValueGuard&) = delete;

private:
    TsefOptions& flags_;
    TsefOption flag_;
};

TOvcBaseEntryField::TOvcBaseEntryField(ui::TComponent* AOwner)
    : TOvcCustomControlEx(AOwner),
      FBorders(std::make_unique<TOvcBorders>()),
      FEFColors(std::make_unique<TOvcEfColors>()),
      efCaret(std::make_unique<TOvcCaretPair>(this))
{
    using CS = ui::TControlStyleItem;
    SetControlStyle(ControlStyle() + ui::TControlStyle{CS::csClickEvents, CS::csCaptureMouse, CS::csOpaque,
                                                       CS::csDoubleClicks});
    // A change to a border line may switch the window's own frame on or off and so needs
    // BordersChanged; the colour pairs below need no more than a repaint.
    for (TOvcBorder* line : {&FBorders->LeftBorder(), &FBorders->RightBorder(), &FBorders->TopBorder(),
                             &FBorders->BottomBorder()})
        line->OnChange = [this](ui::TComponent*) { BordersChanged(); };
    for (TOvcColors* pair : {&FEFColors->Disabled(), &FEFColors->Error(), &FEFColors->Highlight()})
        pair->OnColorChange = [this](ui::TComponent*) { Invalidate(); };
    SetCursor(ui::crIBeam);
    FFittingHeight = true;
    SetBounds(Left(), Top(), 130, 25);
    FFittingHeight = false;
    SetParentColor(false);
    SetColor(ui::clWindow);
    SetTabStop(true);
    ComputeTopMargin();
}

TOvcBaseEntryField::~TOvcBaseEntryField()
{
    // The caret pair watches the control's widget: it goes first.
    efCaret.reset();
}

void TOvcBaseEntryField::BeforeDestruction()
{
    if (sefOptions.contains(S::sefHaveFocus)) {
        // The form takes the focus while the field is still whole (no other
        // control is entered on the way). The platform reports no exit for a
        // control being freed, so the field leaves by itself: the caret goes
        // and the insert mode goes back to the controller. No post-edit
        // notice: it would name a field that no longer exists.
        efCaret->SetLinked(false);
        efCaret->SetVisible(false);
        if (ui::GetCaptureControl() == this) ui::ReleaseCapture();
        ui::TCustomForm* form = ui::GetParentForm(this);
        if (form && !form->IsDestroying() && form->Widget()) form->Widget()->setFocus();
        // A forced mode belongs to this field alone, so it is not handed to the controller.
        if (!ForcedMode()) Controller()->SetInsertMode(sefOptions.contains(S::sefInsert));
        // From here on the focus-dependent paths, such as SetCurrentPos and MoveCaret, do nothing.
        sefOptions.erase(S::sefHaveFocus);
    }
    TOvcCustomControlEx::BeforeDestruction();
}

void TOvcBaseEntryField::Notification(ui::TComponent* component, ui::TOperation operation)
{
    TOvcCustomControlEx::Notification(component, operation);
    // Without this the pointer would outlive the menu and MouseUp would open a freed one.
    if (operation == ui::TOperation::opRemove && component == FPopupMenu) FPopupMenu = nullptr;
}

// --- Properties ---------------------------------------------------------------

void TOvcBaseEntryField::SetName(const std::string& value)
{
    TOvcCustomControlEx::SetName(value);
    Repaint();
}

void TOvcBaseEntryField::SetPopupMenu(ui::TPopupMenu* Value)
{
    if (Value == FPopupMenu) return;
    // The notification request moves with the pointer: the old menu's is withdrawn, and the new
    // menu's makes Notification clear FPopupMenu when that menu is freed.
    if (FPopupMenu) RemoveFreeNotification(FPopupMenu);
    FPopupMenu = Value;
    if (Value) FreeNotification(Value);
}

void TOvcBaseEntryField::SetOptions(TOvcEntryFieldOptions Value)
{
    const TOvcEntryFieldOptions before = model_.Options();
    // Options read from a stored form are fitted when the window is made.
    model_.SetOptions(Value, !IsLoading());
    // At design time a required value starts out as not given.
    const std::uint8_t t = Type();
    if (!IsLoading() && Designing() && Options().contains(O::efoInputRequired) && t >= fsubChar && t <= fsubComp)
        FUninitialized = true;
    // Right alignment changes where the caret stands on the screen although its index in the text
    // is the same.
    if (Value != before && model_.Options().contains(O::efoRightAlign)) PositionCaret(true);
    Invalidate();
}

void TOvcBaseEntryField::ReplacePicture(const std::u16string& NewPicture)
{
    if (NewPicture.empty()) return;
    if (IsLoading()) {
        model_.SetPicture(NewPicture);
        return;
    }
    // A String value as text (room for the longest), any other in a
    // bound-sized buffer.
    std::u16string text(static_cast<std::size_t>(std::max(model_.DataSize() / 2, MaxEditLen + 1)), u'\0');
    TRangeType value;
    // The value is read under the old picture and written back under the new one, so the same
    // value is shown in a new layout. MoveValue is called directly, past the contents check in
    // GetValue, so a text that would fail the check does not stop the change.
    void* data = Type() == fsubString ? static_cast<void*>(text.data()) : static_cast<void*>(value.rt10.data());
    MoveValue(data, TMoveDirection::mdGet);
    model_.SetPicture(NewPicture);
    MoveValue(data, TMoveDirection::mdSet);
}

void TOvcBaseEntryField::FocusNextControl()
{
    // Posted, so the focus moves after the present key or command has been dealt with and not in
    // the middle of it.
    ui::PostCall(this, [this] {
        if (ui::TCustomForm* form = ui::GetParentForm(this)) form->SelectNext(this, true, true);
    });
}

void TOvcBaseEntryField::FocusPrevControl()
{
    ui::PostCall(this, [this] {
        if (ui::TCustomForm* form = ui::GetParentForm(this)) form->SelectNext(this, false, true);
    });
}

void TOvcBaseEntryField::SetMaxLength(int Value)
{
    if (IsLoading()) {
        // While the form is loading the length goes in through the model's own loading path, and
        // no window is recreated.
        model_.LoadMaxLength(Value);
        return;
    }
    if (model_.SetMaxLength(Value)) RecreateWnd();
}

void TOvcBaseEntryField::Loaded()
{
    TOvcCustomControlEx::Loaded();
    model_.Loaded();
}

void TOvcBaseEntryField::SetAutoSize(bool Value)
{
    if (Value == FAutoSize) return;
    FAutoSize = Value;
    if (!IsLoading()) FitHeight();
}

void TOvcBaseEntryField::SetBorderStyle(ui::TBorderStyle Value)
{
    if (Value == FBorderStyle) return;
    FBorderStyle = Value;
    RecreateWnd();
    Invalidate();
}

void TOvcBaseEntryField::SetCtl3D(bool Value)
{
    if (Value == FCtl3D) return;
    FCtl3D = Value;
    if (HandleAllocated() && FBorderStyle == ui::TBorderStyle::bsSingle) {
        RecreateWnd();
        if (!IsLoading()) FitHeight();
    }
    ComputeTopMargin();
    Invalidate();
}

void TOvcBaseEntryField::BordersChanged()
{
    bool any = false;
    for (const TOvcBorder* line : {&FBorders->LeftBorder(), &FBorders->RightBorder(), &FBorders->TopBorder(),
                                   &FBorders->BottomBorder()})
        any = any || line->Enabled();
    // One enabled line is enough for the drawn lines to replace the window's frame; with none
    // enabled the single 3D frame returns. The two members are set directly and not through their
    // setters, so the window is recreated once and not up to three times.
    FBorderStyle = any ? ui::TBorderStyle::bsNone : ui::TBorderStyle::bsSingle;
    FCtl3D = !any;
    RecreateWnd();
    ComputeTopMargin();
    Invalidate();
}

void TOvcBaseEntryField::SetDecimalPlaces(std::uint8_t Value)
{
    if (Value == FDecimalPlaces) return;
    FDecimalPlaces = Value;
    RecreateWnd();
}

void TOvcBaseEntryField::SetPadChar(char16_t Value)
{
    if (Value == FPadChar) return;
    FPadChar = Value;
    Invalidate();
}

void TOvcBaseEntryField::SetPasswordChar(char16_t Value)
{
    if (Value == FPasswordChar) return;
    FPasswordChar = Value;
    // Character 0 leaves nothing to hide the text with, so password mode is switched off as well.
    if (Value == 0) model_.SetOptions(model_.Options() - TOvcEntryFieldOptions{O::efoPasswordMode});
    Invalidate();
}

void TOvcBaseEntryField::SetTextMargin(int Value)
{
    // Margins of 1 and less are ignored; 2 is the smallest that can be set.
    if (Value == FTextMargin || Value <= 1) return;
    FTextMargin = Value;
    Invalidate();
}

void TOvcBaseEntryField::SetImeMode(ui::TImeMode Value)
{
    if (Value == FImeMode) return;
    FImeMode = Value;
    // Passed straight to the widget, so no window has to be recreated.
    ui::SetWidgetImeMode(Widget(), Value);
}

void TOvcBaseEntryField::SetUninitialized(bool Value)
{
    if (Value == FUninitialized) return;
    FUninitialized = Value;
    if (!IsLoading()) model_.FitOptions();
}

void TOvcBaseEntryField::SetZeroDisplay(TZeroDisplay Value)
{
    if (Value == FZeroDisplay) return;
    FZeroDisplay = Value;
    Invalidate();
}

void TOvcBaseEntryField::SetZeroDisplayValue(double Value)
{
    if (Value == FZeroDisplayValue) return;
    FZeroDisplayValue = Value;
    Invalidate();
}

TOvcIntlSup& TOvcBaseEntryField::IntlSupport() const { return FIntlSup ? *FIntlSup : DefaultIntlSup(); }
TOvcUserData& TOvcBaseEntryField::UserData() const { return FUserData ? *FUserData : DefaultUserData(); }

int TOvcBaseEntryField::Epoch() const
{
    int e = FEpoch;
    // While a form is being written the field's own number is given, so that a value from the
    // handler or the controller does not end up in the stored form.
    if (ComponentState().contains(ui::TComponentStateItem::csWriting)) return e;
    if (OnGetEpoch) OnGetEpoch(const_cast<TOvcBaseEntryField*>(this), e);
    // The handler may replace the number through the reference; the controller is asked when the
    // result is still 0. A field with 0 under a controller with 1950 thus works with 1950.
    if (e == 0 && ControllerAssigned()) e = OwnController()->Epoch();
    return e;
}

void TOvcBaseEntryField::SetEpoch(int Value)
{
    // Zero means that the field has no epoch of its own. Other values outside 1600 to 3999 are
    // dropped without an error.
    if (Value == FEpoch || (Value != 0 && (Value < 1600 || Value > 3999))) return;
    FEpoch = Value;
    // An epoch equal to the controller's is kept as 0. Setting 1950 under a controller with 1950
    // stores 0, and if the controller later changes to 2000 the field follows it.
    if (ControllerAssigned() && FEpoch == OwnController()->Epoch()) FEpoch = 0;
}

// --- Bounds ---------------------------------------------------------------------

TRangeTextFormat TOvcBaseEntryField::RangeFormat() const
{
    // Gathered anew for each conversion, as picture, length and epoch can change in between.
    // IntlSup is a borrowed pointer, so the result is for immediate use.
    TRangeTextFormat f;
    f.Picture = model_.Picture();
    f.MaxLength = model_.MaxLength();
    f.DecimalPlaces = FDecimalPlaces;
    f.Epoch = Epoch();
    f.IntlSup = &IntlSupport();
    return f;
}

std::u16string TOvcBaseEntryField::RangeHi() const { return RangeToText(efRangeHi, model_.DataType(), RangeFormat()); }
std::u16string TOvcBaseEntryField::RangeLo() const { return RangeToText(efRangeLo, model_.DataType(), RangeFormat()); }

void TOvcBaseEntryField::SetRangeHiText(const std::u16string& Value)
{
    if (IsLoading()) return;
    // The message is chosen by a type code from 4 to 15, so the two upper bits of the data type
    // are masked off: 0x45 becomes 5, whose bounds are 0 to 65535.
    if (!TextToRange(Value, model_.DataType(), RangeFormat(), efRangeHi))
        throw EInvalidRangeValue(model_.DataType() & 0x3F);
}

void TOvcBaseEntryField::SetRangeLoText(const std::u16string& Value)
{
    if (IsLoading()) return;
    if (!TextToRange(Value, model_.DataType(), RangeFormat(), efRangeLo))
        throw EInvalidRangeValue(model_.DataType() & 0x3F);
}

void TOvcBaseEntryField::SetInitialValue()
{
    // At design time the present contents stay as they are.
    if (Designing()) return;
    TRangeType v = InitialValue(model_.DataType(), efRangeLo, efRangeHi);
    MoveValue(v.rt10.data(), TMoveDirection::mdSet);
}

// --- Values ---------------------------------------------------------------------

int TOvcBaseEntryField::MoveValue(void*, TMoveDirection Direction)
{
    // This base version moves no data: it does the bookkeeping after a set and returns the data
    // size. A set made during validation is left out, because it must neither move the caret nor
    // make an edited field look untouched.
    if (Direction == TMoveDirection::mdSet && !Designing() && !sefOptions.contains(S::sefValidating)) {
        sefOptions.erase(S::sefRetainPos);
        if (sefOptions.contains(S::sefHaveFocus)) {
            PlaceCaretByOption();
            PositionCaret(true);
            // A set that happens while a value is being fetched leaves the user's selection alone.
            if (!sefOptions.contains(S::sefGettingValue)) SetSelection(0, MaxEditLen);
        } else {
            sefOptions.erase(S::sefInvalid);
        }
        // A value set by the program counts as the new starting point, so both modified flags go.
        sefOptions.erase(S::sefModified);
        sefOptions.erase(S::sefEverModified);
        Invalidate();
    }
    return model_.DataSize();
}

int TOvcBaseEntryField::GetValue(void* Data)
{
    TValueGuard getting(sefOptions, S::sefGettingValue);
    // On a failed check the code is returned and Data is left as it was; 0 means that Data has
    // been filled. Callers must look at the result before they use the buffer.
    const int code = CheckContents();
    if (code != 0) return code;
    if (Type() > fsubDateTime) throw EOvcException(GetLibraryMessage(msgParameterInvalid));
    MoveValue(Data, TMoveDirection::mdGet);
    return 0;
}

void TOvcBaseEntryField::SetValue(const void* Data)
{
    // A value set from within the user's validation handler is dropped silently, since it would
    // change the text under the running check.
    if (sefOptions.contains(S::sefUserValidating)) return;
    HandleNeeded();
    const bool wasUpdating = sefOptions.contains(S::sefUpdating);
    sefOptions.insert(S::sefUpdating);
    // Puts the earlier state of sefUpdating back on every way out, the exception below included.
    // While the flag is set NotifyChange stays silent, and a SetValue nested in an outer update
    // must not end that silence.
    struct Restore {
        TsefOptions& f;
        bool was;
        ~Restore() { f.set(S::sefUpdating, was); }
    } restore{sefOptions, wasUpdating};
    if (Type() > fsubDateTime) throw EOvcException(GetLibraryMessage(msgParameterInvalid));
    MoveValue(const_cast<void*>(Data), TMoveDirection::mdSet);
}

void TOvcBaseEntryField::RequireType(std::initializer_list<std::uint8_t> Types) const
{
    if (std::find(Types.begin(), Types.end(), Type()) == Types.end()) throw EInvalidDataType();
}

bool TOvcBaseEntryField::ReadValue(TRangeType& Value)
{
    // Read into a local first, so Value is untouched on failure. The accessors then return 0,
    // false or -1, and LastError is what tells such a result from a real value.
    TRangeType v;
    FLastError = GetValue(v.rt10.data());
    if (FLastError != 0) return false;
    Value = v;
    return true;
}

void TOvcBaseEntryField::WriteValue(const TRangeType& Value) { SetValue(Value.rt10.data()); }

bool TOvcBaseEntryField::AsBoolean()
{
    RequireType({fsubBoolean, fsubYesNo});
    TRangeType v;
    return ReadValue(v) && LoadAs<std::uint8_t>(v) != 0;
}

void TOvcBaseEntryField::SetAsBoolean(bool Value)
{
    RequireType({fsubBoolean, fsubYesNo});
    WriteValue(StoreAs<std::uint8_t>(Value ? 1 : 0));
}

std::int32_t TOvcBaseEntryField::AsInteger()
{
    RequireType({fsubLongInt, fsubWord, fsubInteger, fsubByte, fsubShortInt});
    TRangeType v;
    if (!ReadValue(v)) return 0;
    // The width and sign come from the data type: the bytes FF FF are 65535 in a Word field and -1
    // in an Integer field.
    switch (Type()) {
    case fsubWord: return LoadAs<std::uint16_t>(v);
    case fsubInteger: return LoadAs<std::int16_t>(v);
    case fsubByte: return LoadAs<std::uint8_t>(v);
    case fsubShortInt: return LoadAs<std::int8_t>(v);
    default: return LoadAs<std::int32_t>(v);
    }
}

void TOvcBaseEntryField::SetAsInteger(std::int32_t Value)
{
    RequireType({fsubLongInt, fsubWord, fsubInteger, fsubByte, fsubShortInt});
    switch (Type()) {
    case fsubWord:
    // One unsigned cast serves both types of a width, because the low bits are the same: -1 is
    // stored as FF FF and read back by AsInteger as -1 in an Integer field.
    case fsubInteger: WriteValue(StoreAs(static_cast<std::uint16_t>(Value))); break;
    case fsubByte:
    case fsubShortInt: WriteValue(StoreAs(static_cast<std::uint8_t>(Value))); break;
    default: WriteValue(StoreAs(Value)); break;
    }
}

double TOvcBaseEntryField::AsFloat()
{
    RequireType({fsubLongInt, fsubWord, fsubInteger, fsubByte, fsubShortInt, fsubReal, fsubExtended, fsubDouble,
                 fsubSingle, fsubComp});
    // Relies on the order of the type codes: after RequireType, anything up to fsubShortInt is one
    // of the integer types.
    if (Type() <= fsubShortInt) return AsInteger();
    TRangeType v;
    if (!ReadValue(v)) return 0;
    switch (Type()) {
    case fsubSingle: return LoadAs<float>(v);
    case fsubComp: return static_cast<double>(LoadAs<std::int64_t>(v));
    default: return LoadAs<double>(v);
    }
}

void TOvcBaseEntryField::SetAsFloat(double Value)
{
    // Narrower than AsFloat: integer fields can be read as a float but not set from one.
    RequireType({fsubReal, fsubExtended, fsubDouble, fsubSingle, fsubComp});
    switch (Type()) {
    case fsubSingle: WriteValue(StoreAs(static_cast<float>(Value))); break;
    case fsubComp: WriteValue(StoreAs(TruncToComp(Value))); break;
    default: WriteValue(StoreAs(Value)); break;
    }
}

double TOvcBaseEntryField::AsExtended() { return AsFloat(); }

void TOvcBaseEntryField::SetAsExtended(double Value)
{
    RequireType({fsubExtended, fsubComp});
    SetAsFloat(Value);
}

std::int32_t TOvcBaseEntryField::AsCents()
{
    RequireType({fsubReal, fsubExtended, fsubDouble, fsubSingle});
    const double v = AsFloat();
    // AsFloat gives 0 on failure too, so the error code is what decides here.
    return FLastError != 0 ? 0 : ValueToCents(v);
}

void TOvcBaseEntryField::SetAsCents(std::int32_t Value)
{
    RequireType({fsubReal, fsubExtended, fsubDouble, fsubSingle});
    // Multiplied in 64 bits, as 32 would overflow above 21474836 cents. An amount of 12345 becomes
    // 1234500 and then 123.45.
    SetAsFloat(static_cast<double>(std::int64_t{Value} * 100) / 10000.0);
}

rtl::TDateTime TOvcBaseEntryField::AsDateTime()
{
    RequireType({fsubDate, fsubTime, fsubDateTime});
    TRangeType v;
    if (!ReadValue(v)) return 0;
    switch (Type()) {
    case fsubDate: {
        const std::int32_t d = v.Int32();
        // A stored -1 stands for no date and is given as 0, the same result as a failed read.
        return d == -1 ? 0 : DayNumberToDateTime(d);
    }
    case fsubTime: {
        const std::int32_t s = v.Int32();
        return s == -1 ? 0 : SecondsOfDayToDateTime(s);
    }
    default: return LoadAs<double>(v);
    }
}

void TOvcBaseEntryField::SetAsDateTime(rtl::TDateTime Value)
{
    RequireType({fsubDate, fsubTime, fsubDateTime});
    switch (Type()) {
    case fsubDate: {
        TRangeType v;
        // A whole part of -1 is the marker for no date and is stored as it is; DateTimeToDayNumber
        // does not get to see it.
        v.SetInt32(std::trunc(Value) == -1 ? -1 : DateTimeToDayNumber(Value));
        WriteValue(v);
        break;
    }
    case fsubTime: {
        TRangeType v;
        v.SetInt32(DateTimeToSecondsOfDay(Value));
        WriteValue(v);
        break;
    }
    default: WriteValue(StoreAs(Value)); break;
    }
}

std::int32_t TOvcBaseEntryField::AsOvcDate()
{
    RequireType({fsubDate});
    TRangeType v;
    return ReadValue(v) ? v.Int32() : -1;
}

void TOvcBaseEntryField::SetAsOvcDate(std::int32_t Value)
{
    RequireType({fsubDate});
    WriteValue(StoreAs(Value));
}

std::int32_t TOvcBaseEntryField::AsOvcTime()
{
    RequireType({fsubTime});
    TRangeType v;
    return ReadValue(v) ? v.Int32() : -1;
}

void TOvcBaseEntryField::SetAsOvcTime(std::int32_t Value)
{
    RequireType({fsubTime});
    WriteValue(StoreAs(Value));
}

std::u16string TOvcBaseEntryField::AsString()
{
    // A String field is read through GetValue and can fail its check, with the code in LastError.
    // Other types return the edit text just as it stands, unchecked, with LastError at 0.
    if (Type() == fsubString) {
        std::u16string buffer(static_cast<std::size_t>(std::max(model_.DataSize() / 2, MaxEditLen + 1)), u'\0');
        FLastError = GetValue(buffer.data());
        // The buffer is larger than the text, so it is cut at the first null; without a null all
        // of it is returned.
        return buffer.substr(0, buffer.find(u'\0'));
    }
    FLastError = 0;
    std::u16string text = model_.EditText();
    if (Options().contains(O::efoTrimBlanks)) TrimSpacesPChar(text);
    return text;
}

void TOvcBaseEntryField::SetAsString(const std::u16string& Value)
{
    if (sefOptions.contains(S::sefUserValidating)) return;
    const std::uint8_t t = Type();
    if (t == fsubString) {
        // Cut to MaxEditLen and then padded with nulls to at least one unit more, so the buffer
        // always ends in a terminator, and to the model's data size if that is larger.
        std::u16string buffer = Value.substr(0, MaxEditLen);
        buffer.resize(static_cast<std::size_t>(std::max(model_.DataSize() / 2, MaxEditLen + 1)), u'\0');
        SetValue(buffer.data());
        return;
    }
    if (t == fsubBoolean || t == fsubYesNo) {
        const TOvcIntlSup& intl = IntlSupport();
        // The first character decides, in either case. Anything but the true or yes character, an
        // empty text included, stores false without an error.
        const char16_t first = Value.empty() ? u'\0' : UpperCaseChar(Value.front());
        const bool yes = !Value.empty() && (first == intl.TrueChar() || first == intl.YesChar());
        WriteValue(StoreAs<std::uint8_t>(yes ? 1 : 0));
        return;
    }
    TRangeType r;
    if (!TextToRange(Value, model_.DataType(), RangeFormat(), r))
        throw EEntryFieldError(GetLibraryMessage(msgInvalidForType));
    // The parsed number arrives as a long or an extended value, while the field reads back its own
    // width. "12.5" for a Single field is therefore repacked as a four-byte float before it is
    // written.
    switch (t) {
    case fsubWord:
    case fsubInteger: r = StoreAs(static_cast<std::uint16_t>(r.Long())); break;
    case fsubByte:
    case fsubShortInt: r = StoreAs(static_cast<std::uint8_t>(r.Long())); break;
    case fsubExtended:
    case fsubDouble: r = StoreAs(static_cast<double>(r.Ext())); break;
    case fsubSingle: r = StoreAs(static_cast<float>(r.Ext())); break;
    case fsubComp: r = StoreAs(RoundToComp(r.Ext())); break;
    default: break;
    }
    WriteValue(r);
}

TEntryVariant TOvcBaseEntryField::AsVariant()
{
    switch (Type()) {
    case fsubBoolean:
    case fsubYesNo: return AsBoolean();
    case fsubLongInt:
    case fsubWord:
    case fsubInteger:
    case fsubByte:
    case fsubShortInt: return AsInteger();
    case fsubReal:
    case fsubDouble:
    case fsubSingle: return AsFloat();
    case fsubExtended:
    case fsubComp: return AsExtended();
    // Character, string, date and time types are given as text.
    default: return AsString();
    }
}

void TOvcBaseEntryField::SetAsVariant(const TEntryVariant& Value)
{
    const std::uint8_t t = Type();
    // Both tests rely on the integer codes and the float codes each standing in one unbroken run.
    const bool integerField = t >= fsubLongInt && t <= fsubShortInt;
    const bool floatField = t >= fsubReal && t <= fsubComp;
    // A value that matches the field's kind is stored directly; otherwise it is turned into text
    // and parsed by SetAsString. The integer 42 thus reaches a Double field as "42", and a text
    // that does not fit raises the error there.
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::int16_t> || std::is_same_v<V, std::int32_t>) {
                if (integerField) SetAsInteger(v);
                else SetAsString(ToUtf16(std::to_string(v)));
            } else if constexpr (std::is_same_v<V, float> || std::is_same_v<V, double>) {
                if (floatField) SetAsFloat(v);
                else SetAsString(ToUtf16(rtl::FloatToStr(v)));
            } else if constexpr (std::is_same_v<V, TVarDate>) {
                if (t == fsubDate) SetAsDateTime(v.Value);
                else SetAsString(ToUtf16(rtl::DateTimeToStr(v.Value)));
            } else if constexpr (std::is_same_v<V, bool>) {
                if (t == fsubBoolean || t == fsubYesNo) SetAsBoolean(v);
                else SetAsString(v ? u"True" : u"False");
            } else if constexpr (std::is_same_v<V, std::u16string>) {
                SetAsString(v);
            }
        },
        Value);
}

void TOvcBaseEntryField::IncreaseValue(bool Wrap, double Delta)
{
    // Both directions share StepValue, and the sign of Delta decides; a negative Delta here steps
    // down.
    StepValue(Wrap, Delta);
    SetSelection(0, 0);
    Refresh();
}

void TOvcBaseEntryField::DecreaseValue(bool Wrap, double Delta)
{
    StepValue(Wrap, -Delta);
    SetSelection(0, 0);
    Refresh();
}

bool TOvcBaseEntryField::IsBlank() const
{
    // An empty text counts as blank as well, since there is no character to object.
    return std::all_of(model_.EditText().begin(), model_.EditText().end(), [](char16_t c) { return c == u' '; });
}

bool TOvcBaseEntryField::FieldIsEmpty()
{
    HandleNeeded();
    return IsBlank();
}

// --- Commands -------------------------------------------------------------------

bool TOvcBaseEntryField::ForcedMode() const
{
    return model_.Options().contains(O::efoForceInsert) || model_.Options().contains(O::efoForceOvertype);
}

bool TOvcBaseEntryField::IsEditingCommand(std::uint16_t Cmd) const
{
    // The middle test covers a run of command codes and depends on their order. An editing command
    // added outside that run has to be named here, or it would get through in a read-only field.
    return Cmd == ccBack || (Cmd >= ccCtrlChar && Cmd <= ccDelWord) || Cmd == ccInc || Cmd == ccPaste ||
           Cmd == ccRestore || Cmd == ccTypedChar;
}

// The common gate for commands. It makes sure that there is a window, drops a typed null
// character, and refuses editing in a read-only field with an optional beep. What is left goes to
// ApplyCommand, so a caller that skipped this method would skip the read-only test.
void TOvcBaseEntryField::DispatchCommand(std::uint16_t Cmd, const TEntryCommandMsg& Msg)
{
    HandleNeeded();
    if (!HandleAllocated()) return;
    if (Cmd == ccTypedChar && Msg.CharCode == 0) return;
    if (IsReadOnlyField() && IsEditingCommand(Cmd)) {
        if (Controller()->EntryOptions().contains(TOvcBaseEFOption::efoBeepOnError)) ui::MessageBeep(0);
        return;
    }
    // The program's handler runs first; the field then gets one common command in place of the
    // user's number, whether or not a handler is set.
    if (Cmd >= ccUserFirst) {
        if (OnUserCommand) OnUserCommand(this, Cmd);
        Cmd = ccAfterUserCommand;
    }
    ApplyCommand(Cmd, Msg);
}

void TOvcBaseEntryField::ProcessCommand(std::uint16_t Cmd, char16_t CharCode)
{
    TEntryCommandMsg msg;
    msg.CharCode = CharCode;
    DispatchCommand(Cmd, msg);
}

void TOvcBaseEntryField::KeyDown(std::uint16_t& key, ui::TShiftState shift)
{
    TOvcCustomControlEx::KeyDown(key, shift);
    // The inherited call can run a program handler, which takes the key by setting it to 0.
    if (key == 0 || key == ui::VK_SHIFT) return;
    // With Alt, Tab and Alt itself are no commands, Ins is not held back
    // by a force option, and the key is translated with Alt alone: Shift
    // and Ctrl held with it do not count.
    const bool alt = shift.contains(ui::TShiftStateItem::ssAlt);
    if (alt && (key == ui::VK_TAB || key == ui::VK_MENU)) return;
    const ui::TShiftState translated = alt ? ui::TShiftState{ui::TShiftStateItem::ssAlt} : shift;
    std::uint16_t cmd = Controller()->EntryCommands().TranslateKey(key, translated);
    // Undo and restore are the same command in this field.
    if (cmd == ccUndo) cmd = ccRestore;
    switch (cmd) {
    case ccNone: return;
    case ccIns:
        // Ins would switch the insert mode, which a force option has fixed.
        if (!alt && ForcedMode()) return;
        break;
    // The clipboard commands leave through their own methods, because a dispatched command does
    // not touch the clipboard here: Copy and Cut must first put the text there, and Paste must
    // fetch it into the message.
    case ccCopy: CopyToClipboard(); return;
    case ccCut: CutToClipboard(); return;
    case ccPaste: PasteFromClipboard(); return;
    default: break;
    }
    TEntryCommandMsg msg;
    msg.CharCode = static_cast<char16_t>(key);
    msg.Shift = shift;
    DispatchCommand(cmd, msg);
}

void TOvcBaseEntryField::KeyPress(char16_t& key)
{
    TOvcCustomControlEx::KeyPress(key);
    if (!sefOptions.contains(S::sefCharOK)) return;
    ProcessCommand(ccTypedChar, key);
}

ui::TDialogCodes TOvcBaseEntryField::DialogCodes() const
{
    // Asks the dialog handling to leave arrow keys and characters to the field; otherwise the
    // arrows would move the focus between controls.
    return TOvcCustomControlEx::DialogCodes() + ui::TDialogCodes{ui::TDialogCode::dcWantArrows,
                                                                  ui::TDialogCode::dcWantChars};
}

void TOvcBaseEntryField::MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y)
{
    // Handlers called on the way may free the field. After each call that can lead to program
    // code, Alive is tested before a member is touched again.
    const ui::TComponentWatch self(this);
    TEntryCommandMsg msg;
    // Commands work with positions inside the frame, so its width is taken off: x = 10 with a
    // frame of 2 becomes 8.
    msg.MousePos = {x - FrameWidth(), y - FrameWidth()};
    msg.Shift = shift;
    if (button == ui::TMouseButton::mbLeft && shift.contains(ui::TShiftStateItem::ssDouble)) {
        // The second press of a double-click.
        if (sefOptions.contains(S::sefHaveFocus)) DispatchCommand(ccDblClk, msg);
        if (self.Alive()) TOvcCustomControlEx::MouseDown(button, shift, x, y);
        return;
    }
    TOvcCustomControlEx::MouseDown(button, shift, x, y);
    if (!self.Alive() || button != ui::TMouseButton::mbLeft) return;
    if (!sefOptions.contains(S::sefHaveFocus)) {
        // The first click brings the focus, and both the flag and the empty selection have to be
        // in place before SetFocus, because entering the field can happen inside that call. The
        // click is then dispatched only if the focus really arrived.
        sefOptions.insert(S::sefNoHighlight);
        SetSelection(0, 0);
        if (!Focused() && CanFocus()) SetFocus(ui::TFocusReason::frMouse);
        if (!self.Alive()) return;
    }
    if (sefOptions.contains(S::sefHaveFocus)) DispatchCommand(ccMouse, msg);
}

void TOvcBaseEntryField::MouseMove(ui::TShiftState shift, int x, int y)
{
    const ui::TComponentWatch self(this);
    TOvcCustomControlEx::MouseMove(shift, x, y);
    // Movement counts as dragging a selection: the left button must be down and the field must
    // have the focus.
    if (!self.Alive() || !shift.contains(ui::TShiftStateItem::ssLeft) || !sefOptions.contains(S::sefHaveFocus))
        return;
    TEntryCommandMsg msg;
    msg.MousePos = {x - FrameWidth(), y - FrameWidth()};
    msg.Shift = shift;
    DispatchCommand(ccMouseMove, msg);
}

void TOvcBaseEntryField::MouseUp(ui::TMouseButton button, ui::TShiftState shift, int x, int y)
{
    const ui::TComponentWatch self(this);
    // A right click brings the focus too, so the menu acts on the field that was clicked.
    if (button == ui::TMouseButton::mbRight && !sefOptions.contains(S::sefHaveFocus) && !Focused() && CanFocus())
        SetFocus(ui::TFocusReason::frMouse);
    if (!self.Alive()) return;
    TOvcCustomControlEx::MouseUp(button, shift, x, y);
    if (!self.Alive() || button != ui::TMouseButton::mbRight) return;
    const ui::TPoint screen = ClientToScreen({x, y});
    if (FPopupMenu) {
        // The program's own menu takes the place of the editing menu.
        FPopupMenu->Popup(screen.X, screen.Y);
        return;
    }

    const bool selected = SelectionLength() > 0 && !model_.EditText().empty();
    const bool readOnly = IsReadOnlyField();
    // Built anew for every click, so the enabled states match the selection, the clipboard and the
    // read-only state of this moment.
    efMenu = ui::MakeOwned<ui::TPopupMenu>(nullptr);
    auto add = [&](std::uint16_t message, bool enabled, std::function<void()> action) {
        // A message number of 0 makes a separator line.
        ui::TMenuItem* item = efMenu->NewItem(message ? GetLibraryMessage(message) : "-");
        item->SetEnabled(enabled);
        if (action) item->OnClick = [action](ui::TComponent*) { action(); };
    };
    add(30287, Modified(), [this] {
        Restore();
        PositionCaret(true);
    });
    add(0, true, nullptr);
    add(30288, selected && !readOnly, [this] { CutToClipboard(); });
    add(30289, selected, [this] { CopyToClipboard(); });
    add(30290, !readOnly && ui::Clipboard().HasText(), [this] { PasteFromClipboard(); });
    add(30291, selected && !readOnly, [this] { ClearSelection(); });
    add(0, true, nullptr);
    add(30292, SelectionLength() < static_cast<int>(model_.EditText().size()), [this] { SelectAll(); });
    efMenu->Popup(screen.X, screen.Y);
}

void TOvcBaseEntryField::SelectAll()
{
    if (!HandleAllocated()) return;
    SetSelection(0, MaxEditLen);
    Invalidate();
}

void TOvcBaseEntryField::SetSelectionStart(int Value)
{
    SetSelection(Value, Value);
    Invalidate();
}

void TOvcBaseEntryField::SetSelectionLength(int Value)
{
    // A negative length puts the end before the start, which SetSelection ignores.
    SetSelection(efSelStart, efSelStart + Value);
    Invalidate();
}

std::u16string TOvcBaseEntryField::SelectedText() const
{
    const std::u16string& edit = model_.EditText();
    // Both ends are cut to the text, as a numeric field's selection is stored as 0 to MaxEditLen
    // whatever the length of the text.
    const std::size_t start = std::min<std::size_t>(static_cast<std::size_t>(efSelStart), edit.size());
    const std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(efSelEnd), edit.size());
    if (start >= end) return {};
    return edit.substr(start, std::min<std::size_t>(end - start, MaxEditLen));
}

void TOvcBaseEntryField::SetSelectedText(const std::u16string& Value)
{
    TEntryCommandMsg msg;
    // Replacing the selection is a paste, so a read-only field refuses it like any other edit.
    msg.Text = Value.substr(0, MaxEditLen);
    DispatchCommand(ccPaste, msg);
}

void TOvcBaseEntryField::SetSelection(int Start, int Stop)
{
    // A reversed range leaves the old selection in place.
    if (Stop < Start) return;
    const int len = static_cast<int>(model_.EditText().size());
    Start = std::clamp(Start, 0, len);
    Stop = std::clamp(Stop, 0, len);
    // A numeric field has no partial selection: 3 to 5 becomes 0 to 255, while the empty range 3
    // to 3 stays a caret position. As the end may now lie beyond the text, readers must limit it.
    // In other fields 0 to 255 over ten characters is cut to 0 to 10.
    if (model_.FieldClass() == fcNumeric && Start != Stop) {
        Start = 0;
        Stop = MaxEditLen;
    }
    efSelStart = Start;
    efSelEnd = Stop;
}

std::u16string TOvcBaseEntryField::SelectedDisplayText() const
{
    // A numeric field's whole-text selection (0, 255) reaches past the
    // text: take only what the text holds.
    const std::u16string& edit = model_.EditText();
    const std::size_t len = edit.size();
    const std::size_t start = std::min<std::size_t>(static_cast<std::size_t>(efSelStart), len);
    const std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(efSelEnd), len);
    if (start >= end) return {};
    // Taken from the display text, so the copy shows what the user sees. Display and edit text
    // must agree position by position, and the display must reach at least to start, or substr
    // throws.
    std::u16string shown = BuildDisplayText().substr(start, end - start);
    // Control characters 1 to 31 are put back from the edit text, whatever the display shows in
    // their place.
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (edit[start + i] >= 1 && edit[start + i] < 32) shown[i] = edit[start + i];
    return shown;
}

void TOvcBaseEntryField::CopySelection()
{
    const std::u16string text = SelectedDisplayText();
    // An empty selection leaves the clipboard as it was.
    if (!text.empty()) ui::Clipboard().SetAsText(ToUtf8(text));
}

void TOvcBaseEntryField::ClearSelection()
{
    // The cut command without CopySelection: the text goes and the clipboard keeps its contents.
    if (HandleAllocated()) DispatchCommand(ccCut);
}

void TOvcBaseEntryField::CopyToClipboard()
{
    if (!HandleAllocated()) return;
    CopySelection();
    DispatchCommand(ccCopy);
}

void TOvcBaseEntryField::CutToClipboard()
{
    if (!HandleAllocated()) return;
    // Has to come before the command, which removes the selected text.
    CopySelection();
    DispatchCommand(ccCut);
}

void TOvcBaseEntryField::PasteFromClipboard()
{
    if (!HandleAllocated() || !ui::Clipboard().HasText()) return;
    TEntryCommandMsg msg;
    msg.Text = ToUtf16(ui::Clipboard().AsText());
    DispatchCommand(ccPaste, msg);
}

std::string TOvcBaseEntryField::Text() const
{
    // Reading the value runs the field kind's transfer and records
    // LastError, as AsString does; the field itself is never a constant.
    return ToUtf8(const_cast<TOvcBaseEntryField*>(this)->AsString());
}

void TOvcBaseEntryField::SetText(const std::string& Value)
{
    SetWindowText(ToUtf16(Value));
}

void TOvcBaseEntryField::SetWindowText(const std::u16string& Text)
{
    if (!HandleAllocated()) return;
    // With everything selected the paste replaces the whole text, so it passes the same gate as
    // the user's own paste, the refusal in a read-only field included. Before there is a window
    // the call does nothing.
    SetSelection(0, MaxEditLen);
    TEntryCommandMsg msg;
    msg.Text = Text;
    DispatchCommand(ccPaste, msg);
}

void TOvcBaseEntryField::ClearContents()
{
    if (!HandleAllocated()) return;
    const bool readOnly = Options().contains(O::efoReadOnly);
    // DispatchCommand refuses a paste in a read-only field, so the option is lifted for the
    // clearing and put back afterwards.
    if (readOnly) model_.SetOptions(Options() - TOvcEntryFieldOptions{O::efoReadOnly});
    {
        // Keeps NotifyChange from calling OnChange for the clearing.
        TValueGuard updating(sefOptions, S::sefUpdating);
        SetWindowText(u"");
    }
    if (readOnly) model_.SetOptions(Options() + TOvcEntryFieldOptions{O::efoReadOnly});
}

void TOvcBaseEntryField::Restore()
{
    // Nothing happens while no text has been saved.
    if (!efSaveEdit) return;
    model_.SetEditText(*efSaveEdit);
    PlaceCaretByOption();
    SetSelection(0, MaxEditLen);
    // The ever-modified flag stays: the field was edited, even if the edit has been taken back.
    sefOptions.erase(S::sefModified);
    Repaint();
    // Comes last, so a handler sees the restored text, caret and flags.
    NotifyChange();
}

void TOvcBaseEntryField::NotifyChange()
{
    if (!sefOptions.contains(S::sefUpdating) && OnChange) OnChange(this);
}

void TOvcBaseEntryField::NotifyUserValidation(int& ErrorCode)
{
    // The code is passed by reference, so the handler can turn a good result into an error or the
    // reverse.
    if (!sefOptions.contains(S::sefNoUserValidate) && OnUserValidation) OnUserValidation(this, ErrorCode);
}

int TOvcBaseEntryField::CurrentPos() const { return sefOptions.contains(S::sefHaveFocus) ? efHPos : -1; }

void TOvcBaseEntryField::SetCurrentPos(int Value)
{
    if (!sefOptions.contains(S::sefHaveFocus)) return;
    // The position just behind the last character is allowed, so a text of ten characters takes 0
    // to 10.
    efHPos = std::clamp(Value, 0, static_cast<int>(model_.EditText().size()));
    PositionCaret(true);
    Invalidate();
}

void TOvcBaseEntryField::MoveCaret(int Delta)
{
    if (!sefOptions.contains(S::sefHaveFocus)) return;
    const std::uint16_t cmd = Delta > 0 ? ccRight : ccLeft;
    // Goes by commands and not by index, so the caret moves as it would by the arrow keys: -3
    // sends three left commands, 0 sends none.
    for (int i = 0; i < std::abs(Delta); ++i) DispatchCommand(cmd);
}

void TOvcBaseEntryField::PlaceCaretAtEnd() { efHPos = static_cast<int>(model_.EditText().size()); }

void TOvcBaseEntryField::PlaceCaretAtStart()
{
    efHPos = 0;
    efHOffset = 0;
}

void TOvcBaseEntryField::PlaceCaretByOption()
{
    if (Options().contains(O::efoCaretToEnd)) PlaceCaretAtEnd();
    else PlaceCaretAtStart();
}

bool TOvcBaseEntryField::InsertMode() const
{
    return ControllerAssigned() ? OwnController()->InsertMode() : sefOptions.contains(S::sefInsert);
}

void TOvcBaseEntryField::SetInsertMode(bool Value)
{
    // Compared with the field's own flag. The flag, the controller and the caret shape are then
    // changed together, since InsertMode asks the controller when there is one.
    if (Value == sefOptions.contains(S::sefInsert)) return;
    sefOptions.set(S::sefInsert, Value);
    Controller()->SetInsertMode(Value);
    efCaret->SetInsertMode(Value);
}

void TOvcBaseEntryField::SetModified(bool Value)
{
    sefOptions.set(S::sefModified, Value);
    // Modified implies ever modified. This setter and SetEverModified keep that rule between them:
    // setting the first sets the second, and clearing the second clears the first.
    if (Value) sefOptions.insert(S::sefEverModified);
}

void TOvcBaseEntryField::SetEverModified(bool Value)
{
    sefOptions.set(S::sefEverModified, Value);
    if (!Value) sefOptions.erase(S::sefModified);
}

// --- Checks ---------------------------------------------------------------------

int TOvcBaseEntryField::RunChecks()
{
    const auto opts = model_.Options();
    // A required field fails with 258 before its contents are looked at, either when it is blank
    // or when its value was marked as not given and the user has not edited it. Read-only fields
    // are exempt, as the user could not fill them.
    if (opts.contains(O::efoInputRequired) && !IsReadOnlyField() &&
        (IsBlank() || (FUninitialized && !sefOptions.contains(S::sefModified))))
        return 258;
    // Makes the set branch of MoveValue skip its bookkeeping, so a check that writes the value
    // back keeps the caret and the modified flags.
    TValueGuard validating(sefOptions, S::sefValidating);
    return CheckContents();
}

int TOvcBaseEntryField::ValidateContents(bool ReportError)
{
    // A field that is hidden or disabled, itself or through its parent, counts as valid, and
    // LastError keeps its earlier value.
    if (!Visible() || !Enabled() || !Parent() || !Parent()->Visible() || !Parent()->Enabled()) return 0;
    const bool wasValid = IsValid();
    FLastError = RunChecks();
    if (ReportError && FLastError != 0) PostErrorReport(FLastError);
    // Success clears the mark in either case, but a failure sets it under soft validation alone.
    // Without that option the error is returned and, if asked for, reported, and the field's look
    // is unchanged.
    if (FLastError == 0) sefOptions.erase(S::sefInvalid);
    else if (Options().contains(O::efoSoftValidation)) sefOptions.insert(S::sefInvalid);
    if (wasValid != IsValid()) Invalidate();
    return FLastError;
}

void TOvcBaseEntryField::PostErrorReport(int ErrorCode)
{
    // Posted, so a message box does not open in the middle of a focus change. The code is copied,
    // so a later check that changes LastError does not alter the report.
    ui::PostCall(this, [this, ErrorCode] { ReportError(ErrorCode); });
}

bool TOvcBaseEntryField::ExitCheck(bool Leaving)
{
    if (!Visible() || !Enabled()) return true;
    HandleNeeded();
    const auto opts = model_.Options();
    FLastError = RunChecks();
    // The checks can call program code that shortens the text, so the caret is brought back inside
    // it.
    efHPos = std::min(efHPos, static_cast<int>(model_.EditText().size()));
    if (FLastError == 0) {
        if (!IsValid()) Invalidate();
        sefOptions.erase(S::sefInvalid);
        return true;
    }
    if (opts.contains(O::efoSoftValidation)) {
        if (IsValid()) Invalidate();
        sefOptions.insert(S::sefInvalid);
        // Soft validation lets the user go with the field marked as invalid. If the field is not
        // being left, the error is handled as a hard one from here on.
        if (Leaving) return true;
    }
    sefOptions.insert(S::sefErrorPending);
    // The user comes back to correct the text, so the caret is to stay where it was; the next
    // value set through MoveValue drops this flag.
    if (sefOptions.contains(S::sefHaveFocus)) sefOptions.insert(S::sefRetainPos);
    TOvcController* controller = Controller();
    // Both requests are bound to the field: dropped when it is freed first.
    ui::PostCall(this, [this] {
        if (CanFocus()) SetFocus();
    });
    // The controller's flag is shared by its fields: while one error is waiting, a second failure
    // still asks for the focus but adds no report. The flag has to be set after this test, or the
    // first report would be lost too.
    if (!controller->ErrorPending()) PostErrorReport(FLastError);
    controller->SetErrorPending(true);
    return false;
}

void TOvcBaseEntryField::ReportError(int Code)
{
    if (Code == 0) return;
    TOvcController* controller = Controller();
    // The controller's present text goes in as the fallback or starting text, and a different
    // result is stored back, so the controller holds the text that is being reported.
    const std::string text = EntryErrorText(Code, controller->ErrorText());
    if (text != controller->ErrorText()) controller->SetErrorText(text);
    // A handler on the field takes the place of the controller's; the two are not both called.
    if (OnError) OnError(this, Code, text);
    else controller->DoOnError(this, Code, text);
}

}  // namespace vxl
