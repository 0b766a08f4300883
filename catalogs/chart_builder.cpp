/*
 * Keeps the state of a star chart: its settings, the nine catalog readers it owns and the list of
 * chart objects. Setters for sizes, boxes and drawing switches store a value and then ask for a
 * new drawing, while the band setters pass theirs on to the star readers. The image control is
 * only borrowed, so SetChartImage, Notification and the destructor use free notifications to keep
 * the pointer from outliving it. Assign writes the fields directly, then rebuilds the object list
 * and the readers' settings, so no drawing starts from a half-copied state.
 */
#include "catalogs/chart_builder.h"

#include "platform/ui/controls.h"

namespace vxl {

TChartBuilder::TChartBuilder(ui::TComponent* AOwner, double UTDays)
    : ui::TComponent(AOwner),
      FCatalogAPASS(std::make_unique<TCatalogAPASS>()),
      FCatalogATLAS2(std::make_unique<TCatalogATLAS2>()),
      FCatalogBrightStars(std::make_unique<TCatalogBrightStars>()),
      FCatalogCMC15(std::make_unique<TCatalogCMC15>()),
      FCatalogDeepSky(std::make_unique<TCatalogDeepSky>()),
      FCatalogLONEOS(std::make_unique<TCatalogLONEOS>()),
      FCatalogVXLSC3(std::make_unique<TCatalogVXLSC3>()),
      FCatalogUCAC4(std::make_unique<TCatalogUCAC4>()),
      FCatalogUserStars(std::make_unique<TCatalogUserStars>()),
      FUTDays(UTDays) {
    // The readers and the default values of the fields are all in place before this body runs, so
    // the star colour and band passed on here are the builder's own defaults.
    for (TChartCatalog* c : StarReaders()) {
        c->SetDrawingColor(FStarColor);
        c->SetDefMagBand(FDefMagBand);
    }
    FCatalogDeepSky->SetDrawingColor(FStarColor);
    FCatalogDeepSky->SetDefMagBand(FDefMagBand);
    // Sets which catalogs take part until a caller chooses otherwise. FCatalogAPASS is not named
    // here and keeps the state it was constructed with.
    FCatalogBrightStars->SetUsed(true);
    FCatalogDeepSky->SetUsed(true);
    FCatalogVXLSC3->SetUsed(true);
    FCatalogUserStars->SetUsed(true);
    FCatalogLONEOS->SetUsed(true);
    FCatalogCMC15->SetUsed(false);
    FCatalogATLAS2->SetUsed(false);
    FCatalogUCAC4->SetUsed(false);
}

TChartBuilder::~TChartBuilder() {
    // The control may outlive the builder, so it must stop holding this object as one to notify.
    if (FChartImage) FChartImage->RemoveFreeNotification(this);
}

std::array<TChartCatalog*, 8> TChartBuilder::StarReaders() const {
    // The pointers are borrowed and last as long as the builder. A new star reader has to be added
    // here and in AllReaders, with both array sizes raised: a size raised without an entry leaves
    // a null pointer at the end, which the loops would call through.
    return {FCatalogAPASS.get(), FCatalogATLAS2.get(), FCatalogBrightStars.get(), FCatalogCMC15.get(),
            FCatalogLONEOS.get(), FCatalogVXLSC3.get(), FCatalogUCAC4.get(), FCatalogUserStars.get()};
}

std::array<TChartCatalog*, 9> TChartBuilder::AllReaders() const {
    return {FCatalogAPASS.get(),  FCatalogATLAS2.get(), FCatalogBrightStars.get(),
            FCatalogCMC15.get(),  FCatalogDeepSky.get(), FCatalogLONEOS.get(),
            FCatalogVXLSC3.get(), FCatalogUCAC4.get(),  FCatalogUserStars.get()};
}

bool TChartBuilder::Quiet() const {
    const ui::TComponentState s = ComponentState();
    return s.contains(ui::TComponentStateItem::csLoading) || s.contains(ui::TComponentStateItem::csDestroying) ||
           s.contains(ui::TComponentStateItem::csDesigning);
}

void TChartBuilder::Redraw() {
    // The one-argument DrawChart is virtual, so a derived class's drawing is the one that runs.
    if (!Quiet()) DrawChart(true);
}

// ------------------------------------------------------------------ setters

void TChartBuilder::SetPixelsPerSide(std::int32_t Value) {
    if (Value == FPixelsPerSide) return;
    FPixelsPerSide = Value;
    Redraw();
}

void TChartBuilder::SetDegreesPerSide(double Value) {
    if (Value == FDegreesPerSide) return;
    FDegreesPerSide = Value;
    // Uses the pixel count as it stands now, so PixelsPerSide has to be set first: 2 degrees over
    // 800 pixels gives 0.0025. The zero test avoids a division by zero.
    FDegreesPerPixel = FPixelsPerSide != 0 ? Value / FPixelsPerSide : 0.0;
    Redraw();
}

void TChartBuilder::SetObserverFocalLength(double Value) {
    if (Value == FObsFocalLength) return;
    FObsFocalLength = Value;
    Redraw();
}

void TChartBuilder::SetTrackFocalLength(double Value) {
    if (Value == FTrackFocalLength) return;
    FTrackFocalLength = Value;
    Redraw();
}

void TChartBuilder::SetCCDBox(const ui::TRect& Value) {
    if (Value.Width() == FCCDBox.Width() && Value.Height() == FCCDBox.Height()) return;
    FCCDBox = Value;
    Redraw();
}

void TChartBuilder::SetGuiderBox(const ui::TRect& Value) {
    if (Value.Width() == FGuiderBox.Width() && Value.Height() == FGuiderBox.Height()) return;
    FGuiderBox = Value;
    Redraw();
}

void TChartBuilder::SetCCDBoxColor(std::uint32_t Value) {
    FCCDBoxColor = Value;
    Redraw();
}

void TChartBuilder::SetGuiderBoxColor(std::uint32_t Value) {
    if (Value == FGuiderBoxColor) return;
    FGuiderBoxColor = Value;
    Redraw();
}

void TChartBuilder::SetBinMags(bool Value) {
    // Unlike the setters that go through Redraw, this one drops the value itself while the
    // component is loading or being destroyed, so it must be set again afterwards.
    if (Value == FBinMags || IsLoading() || IsDestroying()) return;
    FBinMags = Value;
    DrawChart(true);
}

namespace {
// Stores value in field and tells whether it differed, which lets a setter run its side effects
// only on a real change.
template <class T>
bool Change(T& field, T value) {
    if (field == value) return false;
    field = value;
    return true;
}
}  // namespace

void TChartBuilder::SetDrawDates(bool Value) {
    if (Change(FDrawDates, Value)) Redraw();
}
void TChartBuilder::SetDrawDSO(bool Value) {
    if (Change(FDrawDSO, Value)) Redraw();
}
void TChartBuilder::SetDrawDSOLabels(bool Value) {
    if (Change(FDrawDSOLabels, Value)) Redraw();
}
void TChartBuilder::SetDrawMessier(bool Value) {
    if (Change(FDrawMessier, Value)) Redraw();
}

void TChartBuilder::SetDefMagBand(TMagBand Value) {
    // A band equal to the builder's own returns before the loop, so a reader that was given a
    // different band directly keeps it.
    if (!Change(FDefMagBand, Value)) return;
    for (TChartCatalog* c : StarReaders()) c->SetDefMagBand(Value);
}

void TChartBuilder::SetDefCIBand(TCIBand Value) {
    if (!Change(FDefCIBand, Value)) return;
    for (TChartCatalog* c : StarReaders()) c->SetDefCIBand(Value);
}

void TChartBuilder::SetChartImage(TChartImageControl* Value) {
    if (Value == FChartImage) return;
    // The old control is released before the pointer is overwritten; afterwards there would be no
    // way left to reach it.
    if (FChartImage) FChartImage->RemoveFreeNotification(this);
    FChartImage = Value;
    // The flag speaks of a drawing on the previous control, so it can't carry over to the new one.
    FChartDrawn = false;
    if (FChartImage) FChartImage->FreeNotification(this);
}

void TChartBuilder::Notification(ui::TComponent* AComponent, ui::TOperation Operation) {
    ui::TComponent::Notification(AComponent, Operation);
    // The control is already going away, so the pointer is just dropped, without SetChartImage
    // calling back into it. The null test keeps a null component from matching an unset image.
    if (Operation == ui::TOperation::opRemove && AComponent != nullptr && AComponent == FChartImage) {
        FChartImage = nullptr;
        FChartDrawn = false;
    } else if (Operation == ui::TOperation::opInsert && FChartImage == nullptr) {
        // With no image set, the first control reported as inserted is adopted; later ones are
        // ignored while it stays.
        if (auto* image = dynamic_cast<TChartImageControl*>(AComponent)) SetChartImage(image);
    }
}

// -------------------------------------------------------------- operations

void TChartBuilder::Assign(const ui::TPersistent& Source) { Assign(&Source); }

void TChartBuilder::Assign(const ui::TPersistent* Source) {
    const auto* src = dynamic_cast<const TChartBuilder*>(Source);
    // The cast gives null for a null source and for any other class. Assigning to itself must stop
    // here too, since ClearChartList below would empty the very list about to be copied.
    if (!src || src == this) return;

    // The fields are copied one by one, so a field added to the class has to be added here by
    // hand. FDegreesPerPixel is taken as stored, not worked out again from the copied sizes.
    FAllowRedraw = src->FAllowRedraw;
    FAsteroidChart = src->FAsteroidChart;
    FAstPositions = src->FAstPositions;
    FBinMags = src->FBinMags;
    FBldChartMaxMag = src->FBldChartMaxMag;
    FBldChartMinMag = src->FBldChartMinMag;
    FBldChartFactor = src->FBldChartFactor;
    FBrightestMag = src->FBrightestMag;
    FCCDBox = src->FCCDBox;
    FCCDBoxColor = src->FCCDBoxColor;
    FChartAligned = src->FChartAligned;
    FChartBrightest = src->FChartBrightest;
    FChartDCCenter = src->FChartDCCenter;
    FChartSpots = src->FChartSpots;
    FChartMaxX = src->FChartMaxX;
    FChartMaxY = src->FChartMaxY;
    FChartRACenter = src->FChartRACenter;
    FChartRefs = src->FChartRefs;
    FChartScalerX2Y = src->FChartScalerX2Y;
    FDefCIBand = src->FDefCIBand;
    FDefMagBand = src->FDefMagBand;
    FDegreesPerPixel = src->FDegreesPerPixel;
    FDegreesPerSide = src->FDegreesPerSide;
    FDrawAsteroid = src->FDrawAsteroid;
    FDrawDates = src->FDrawDates;
    FDrawDSO = src->FDrawDSO;
    FDrawDSOLabels = src->FDrawDSOLabels;
    FDrawMessier = src->FDrawMessier;
    FFaintestMag = src->FFaintestMag;
    FFillStars = src->FFillStars;
    FFixedFocalLength = src->FFixedFocalLength;
    FGuiderBox = src->FGuiderBox;
    FGuiderBoxColor = src->FGuiderBoxColor;
    FHPixelSize = src->FHPixelSize;
    FHoldCD2OK = src->FHoldCD2OK;
    FHoldCD3OK = src->FHoldCD3OK;
    FHoldCD4OK = src->FHoldCD4OK;
    FIniFile = src->FIniFile;
    FLastChartAngle = src->FLastChartAngle;
    FLastChartDC = src->FLastChartDC;
    FLastChartGSC = src->FLastChartGSC;
    FLastChartRA = src->FLastChartRA;
    FLastChartUSNO = src->FLastChartUSNO;
    FLastChartUCAC3 = src->FLastChartUCAC3;
    FLastChartUCAC4 = src->FLastChartUCAC4;
    FMatchStars = src->FMatchStars;
    FMatchAngle = src->FMatchAngle;
    FMidX = src->FMidX;
    FMidY = src->FMidY;
    FObjectName = src->FObjectName;
    FObjectNumber = src->FObjectNumber;
    FObsFocalLength = src->FObsFocalLength;
    FPixelsPerSide = src->FPixelsPerSide;
    FPlateConstants = src->FPlateConstants;
    FPrintEphemeris = src->FPrintEphemeris;
    FPrintingChart = src->FPrintingChart;
    FReverseEW = src->FReverseEW;
    FReverseNS = src->FReverseNS;
    FRotation = src->FRotation;
    FScaleType = src->FScaleType;
    FSkyColor = src->FSkyColor;
    FSortMethod = src->FSortMethod;
    FStarColor = src->FStarColor;
    FStoredChartAngle = src->FStoredChartAngle;
    FStraightUp = src->FStraightUp;
    FTrackFocalLength = src->FTrackFocalLength;
    FTranslateX = src->FTranslateX;
    FTranslateY = src->FTranslateY;
    FUseGeoPos = src->FUseGeoPos;
    FVPixelSize = src->FVPixelSize;
    FWideAngle = src->FWideAngle;
    FUTDays = src->FUTDays;
    FXC = src->FXC;
    FXCenter = src->FXCenter;
    FYC = src->FYC;
    FYCenter = src->FYCenter;

    ClearChartList();
    // Each record is copied into a new object, so later edits in one builder don't show in the
    // other.
    for (const auto& rec : src->FChartList) AppendToChartList(*rec);

    // The readers are assigned in place rather than replaced, so references obtained earlier from
    // CatalogAPASS() and its siblings stay valid.
    FCatalogAPASS->Assign(*src->FCatalogAPASS);
    FCatalogATLAS2->Assign(*src->FCatalogATLAS2);
    FCatalogBrightStars->Assign(*src->FCatalogBrightStars);
    FCatalogCMC15->Assign(*src->FCatalogCMC15);
    FCatalogDeepSky->Assign(*src->FCatalogDeepSky);
    FCatalogLONEOS->Assign(*src->FCatalogLONEOS);
    FCatalogVXLSC3->Assign(*src->FCatalogVXLSC3);
    FCatalogUCAC4->Assign(*src->FCatalogUCAC4);
    FCatalogUserStars->Assign(*src->FCatalogUserStars);

    FOnProgress = src->FOnProgress;
    FOnStatus = src->FOnStatus;
}

// The list owns a separate heap copy, so the caller may reuse CO at once, and a record keeps its
// address while the list grows.
void TChartBuilder::AppendToChartList(const TChartObj& CO) { FChartList.push_back(std::make_unique<TChartObj>(CO)); }

void TChartBuilder::ClearChartList() {
    while (!FChartList.empty()) FChartList.pop_back();
    // Asks for the list's storage to be released as well, which removing the records alone doesn't
    // do.
    FChartList.shrink_to_fit();
}

// Empties only the source entries; motion objects already placed in the chart list stay there.
void TChartBuilder::ClearAsteroidsList() { FAsteroidsList.clear(); }

bool TChartBuilder::GetChartObjectRecord(std::int32_t I, TChartObj& CO) const {
    // With three records, 0 to 2 pass and 3 is refused. The sign is tested before the cast, which
    // would turn a negative index into a huge one.
    if (I < 0 || std::size_t(I) >= FChartList.size()) return false;
    // The caller gets a copy, so changes to it reach the list only through EditChartObjectRecord.
    CO = *FChartList[std::size_t(I)];
    return true;
}

void TChartBuilder::EditChartObjectRecord(std::int32_t I, const TChartObj& CO) {
    // Past this test the record is overwritten in place: its position in the list stays, and
    // nothing is sorted or redrawn.
    if (I < 0 || std::size_t(I) >= FChartList.size()) return;
    *FChartList[std::size_t(I)] = CO;
}

}  // namespace vxl
