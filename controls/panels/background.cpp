/*
 * Paints a tiled texture, a gradient and a picture, one over the other, into an off-screen bitmap,
 * copies that to the target canvas and puts the frame on top. The target is the control's own
 * canvas or, on an MDI parent form, the viewport of the form's QMdiArea, whose paint events an
 * event filter takes over. Both ways meet in DrawLayers, so they show the same picture. The
 * property setters skip an unchanged value, store a new one and ask RefreshBackground, which sends
 * the repaint to whichever surface is in use.
 */
#include "controls/panels/background.h"

#include <QEvent>
#include <QMdiArea>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

#include "controls/panels/published.h"
#include "platform/ui/application.h"
#include "platform/ui/bitmap.h"

namespace vxl {

using ui::TRect;

// Stands in the MDI client's window procedure: paints the background as the
// client's own background and repaints it when the client changes size.
class TRzCustomBackground::TMDIClientHook : public QObject {
public:
    TMDIClientHook(TRzCustomBackground* owner, QMdiArea* client) : owner_(owner), client_(client)
    {
        // A QMdiArea paints its surface through its viewport, so the filter sits there and not on
        // the area itself.
        client->viewport()->installEventFilter(this);
    }
    ~TMDIClientHook() override
    {
        // The QPointer turns null when the area is deleted first; then there is no viewport left
        // to detach from.
        if (client_) client_->viewport()->removeEventFilter(this);
    }
    QMdiArea* Client() const { return client_; }
    void Refresh()
    {
        if (!client_) return;
        const TRect r = owner_->ClientRect();
        // At least 5 by 5 pixels are marked, so a control of 3 by 0 still causes a paint event,
        // and that event brings it up to its smallest size.
        client_->viewport()->update(QRect(r.Left, r.Top, std::max(r.Width(), 5), std::max(r.Height(), 5)));
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // False hands the event on to the viewport. A hidden or dying background therefore leaves
        // the client to paint itself, and after a move or resize the client still does its own
        // work.
        if (!client_ || !owner_->Visible() || owner_->IsDestroying()) return false;
        switch (e->type()) {
        case QEvent::Resize:
        case QEvent::Move: Refresh(); return false;
        case QEvent::Paint: {
            // Painted in place of the client's own background.
            ui::Guarded(owner_, [&] {
                // DrawLayers draws a gradient just above 4 pixels in both directions, so a smaller
                // control is enlarged to 5 before it paints the client.
                if (owner_->Width() < 5 || owner_->Height() < 5)
                    owner_->SetBounds(owner_->Left(), owner_->Top(), std::max(owner_->Width(), 5),
                                      std::max(owner_->Height(), 5));
                // The canvas borrows the address of this local painter and is detached while the
                // painter still exists.
                QPainter painter(client_->viewport());
                ui::TCanvas canvas;
                canvas.Attach(&painter);
                owner_->DrawLayers(canvas);
                canvas.Detach();
            });
            return true;
        }
        default: return false;
        }
    }

private:
    TRzCustomBackground* owner_;
    QPointer<QMdiArea> client_;
};

TRzCustomBackground::TRzCustomBackground(ui::TComponent* AOwner) : ui::TGraphicControl(AOwner)
{
    ui::TControlStyle style = ControlStyle();
    style.erase(ui::TControlStyleItem::csOpaque);
    SetControlStyle(style);
    SetBounds(Left(), Top(), 200, 100);
    // Changes inside a picture arrive here; a layer that is switched off needs no repaint.
    FImage.OnChange = [this] {
        if (FShowImage) RefreshBackground();
    };
    FTexture.OnChange = [this] {
        if (FShowTexture) RefreshBackground();
    };
    // The default display colours may be symbolic while the gradient takes RGB, so they are
    // resolved here as the setters do later.
    FColorStart = ui::ColorToRGB(FColorStartDisp);
    FColorStop = ui::ColorToRGB(FColorStopDisp);
}

TRzCustomBackground::~TRzCustomBackground()
{
    // The handlers capture this, and the pictures are members destroyed after this body, so they
    // are cut off before anything else goes.
    FImage.OnChange = nullptr;
    FTexture.OnChange = nullptr;
    UnhookMDIClient();
}

void TRzCustomBackground::RefreshBackground()
{
    // During loading the setters run one after another on half-set properties; nothing is
    // repainted for them.
    if (IsLoading()) return;
    if (FClientHook)
        FClientHook->Refresh();
    else
        Invalidate();
}

void TRzCustomBackground::VisibleChanged()
{
    ui::TGraphicControl::VisibleChanged();
    // With a hook in place the visible surface is the client, which eventFilter lets paint its own
    // background once Visible() is false.
    RefreshBackground();
}

QWidget* TRzCustomBackground::MDIClient() const
{
    return FClientHook ? FClientHook->Client() : nullptr;
}

void TRzCustomBackground::SetAlign(ui::TAlign Value)
{
    // Once SetParent has found an MDI form, the requested value is replaced here, so a stored
    // Align cannot pull the background off the client area.
    ui::TGraphicControl::SetAlign(FMDIActive ? ui::TAlign::alClient : Value);
}

void TRzCustomBackground::SetParent(ui::TWinControl* AParent)
{
    ui::TGraphicControl::SetParent(AParent);
    auto* form = dynamic_cast<ui::TCustomForm*>(AParent);
    if (!form || form->FormStyle() != ui::TFormStyle::fsMDIForm) return;
    ui::TGraphicControl::SetAlign(ui::TAlign::alClient);
    FMDIActive = true;
    // While the form is loading, the hook waits for Loaded.
    if (!IsLoading()) HookMDIClient(form);
}

void TRzCustomBackground::Loaded()
{
    ui::TGraphicControl::Loaded();
    if (FMDIActive && !ComponentState().contains(ui::TComponentStateItem::csDesigning))
        if (auto* form = dynamic_cast<ui::TCustomForm*>(Parent())) HookMDIClient(form);
}

void TRzCustomBackground::HookMDIClient(ui::TCustomForm* Form)
{
    // The old filter goes first, so hooking twice leaves one filter on the viewport, and a null
    // Form simply ends unhooked.
    UnhookMDIClient();
    if (!Form) return;
    // Direct children only: a QMdiArea nested deeper, for instance in a panel, is not the form's
    // client.
    auto* client = Form->Widget()->findChild<QMdiArea*>(QString(), Qt::FindDirectChildrenOnly);
    if (!client) return;
    FClientHook = std::make_unique<TMDIClientHook>(this, client);
    // The client lies over the background's own place.
    SendToBack();
    FClientHook->Refresh();
}

void TRzCustomBackground::UnhookMDIClient()
{
    if (!FClientHook) return;
    // The area is fetched before the hook that knows it is destroyed, and updated afterwards, so
    // the repaint reaches the client's own painting.
    QMdiArea* client = FClientHook->Client();
    FClientHook.reset();
    if (client) client->viewport()->update();
}

void TRzCustomBackground::SetActive(bool Value)
{
    if (Value == FActive) return;
    // FActive shows through DrawGradient, which draws nothing while it is false; texture and image
    // stay.
    FActive = Value;
    RefreshBackground();
}

void TRzCustomBackground::SetFrameColor(TColor Value)
{
    if (Value == FFrameColor) return;
    FFrameColor = Value;
    RefreshBackground();
}

void TRzCustomBackground::SetFrameStyle(TFrameStyle Value)
{
    if (Value == FFrameStyle) return;
    FFrameStyle = Value;
    RefreshBackground();
}

void TRzCustomBackground::SetGradientColorStart(TColor Value)
{
    // The comparison is with the resolved colour. A symbolic colour set a second time is therefore
    // resolved again and picks up a changed system palette.
    if (Value == FColorStart) return;
    FColorStartDisp = Value;
    FColorStart = ui::ColorToRGB(Value);
    RefreshBackground();
}

void TRzCustomBackground::SetGradientColorStop(TColor Value)
{
    if (Value == FColorStop) return;
    FColorStopDisp = Value;
    FColorStop = ui::ColorToRGB(Value);
    RefreshBackground();
}

void TRzCustomBackground::SetGradientDirection(TGradientDirection Value)
{
    if (Value == FGradientDirection) return;
    FGradientDirection = Value;
    RefreshBackground();
}

void TRzCustomBackground::SetGradientSmoothFactor(int Value)
{
    if (Value == FGradientSmoothFactor) return;
    FGradientSmoothFactor = Value;
    RefreshBackground();
}

void TRzCustomBackground::SetImageStyle(TImageStyle Value)
{
    if (Value == FImageStyle) return;
    FImageStyle = Value;
    if (FShowImage) RefreshBackground();
}

void TRzCustomBackground::SetShowGradient(bool Value)
{
    if (Value == FShowGradient) return;
    // The two setters call each other, and the flag is stored first so that the inner call finds
    // no change and returns. With the gradient on and no image, false here calls
    // SetShowTexture(true), which calls SetShowGradient(false) and stops. Gradient and texture are
    // thus not on together; both are off after the gradient is turned off while an image is shown.
    FShowGradient = Value;
    if (Value)
        SetShowTexture(false);
    else if (!FShowImage)
        SetShowTexture(true);
    RefreshBackground();
}

void TRzCustomBackground::SetShowImage(bool Value)
{
    if (Value == FShowImage) return;
    FShowImage = Value;
    RefreshBackground();
}

void TRzCustomBackground::SetShowTexture(bool Value)
{
    if (Value == FShowTexture) return;
    FShowTexture = Value;
    // Turning the texture off brings the gradient back, also when an image is shown.
    SetShowGradient(!Value);
    RefreshBackground();
}

TRect TRzCustomBackground::ImageRect(int PictureWidth, int PictureHeight) const
{
    const int w = Width(), h = Height();
    switch (FImageStyle) {
    case TImageStyle::isCenter:
        // A picture larger than the control gets a negative offset and loses the same amount on
        // both sides: 140 pixels in 100 start at -20.
        return ui::Bounds((w - PictureWidth) / 2, (h - PictureHeight) / 2, PictureWidth, PictureHeight);
    case TImageStyle::isClip: return ui::Bounds(0, 0, PictureWidth, PictureHeight);
    case TImageStyle::isFill: {
        // The aspect comparison divides by the control's size: a control
        // without area shows nothing.
        if (PictureWidth < 1 || PictureHeight < 1 || w < 1 || h < 1) return {};
        // The picture keeps its proportions and fills the control in one direction, starting at
        // the top left corner. In a control of 100 by 100, a picture of 200 by 100 has a = 0.5 and
        // gives 100 by 50; one of 100 by 200 has a = 2 and gives 50 by 100.
        const double a = static_cast<double>(PictureHeight) / PictureWidth;
        if (a > static_cast<double>(h) / w) return ui::Rect(0, 0, static_cast<int>(std::trunc(h / a)), h);
        return ui::Rect(0, 0, w, static_cast<int>(std::trunc(w * a)));
    }
    case TImageStyle::isStretch:
    case TImageStyle::isTiled: return ui::Rect(0, 0, w, h);
    }
    return {};
}

void TRzCustomBackground::DrawGradient(ui::TCanvas& Canvas)
{
    if (!FActive) return;
    // These two styles take up the whole area, so a gradient below them would be covered.
    if (FShowImage && (FImageStyle == TImageStyle::isStretch || FImageStyle == TImageStyle::isTiled)) return;
    PaintGradient(Canvas, ui::Rect(0, 0, Width(), Height()), FGradientDirection, FColorStart, FColorStop,
                  FGradientSmoothFactor);
}

void TRzCustomBackground::DrawImage(ui::TCanvas& Canvas, ui::TPicture& Picture)
{
    ui::TBitmap* graphic = Picture.Graphic();
    if (!graphic || graphic->Empty()) return;
    const int pw = Picture.Width(), ph = Picture.Height();
    const TRect r = ImageRect(pw, ph);
    switch (FImageStyle) {
    case TImageStyle::isCenter:
    case TImageStyle::isClip: Canvas.Draw(r.Left, r.Top, *graphic); break;
    case TImageStyle::isFill:
        // Truncation can leave a very flat or narrow picture without height or width.
        if (!r.IsEmpty()) Canvas.StretchDraw(r, *graphic);
        break;
    case TImageStyle::isStretch: Canvas.StretchDraw(r, *graphic); break;
    case TImageStyle::isTiled:
        // ReplicateBlt is given no picture, just the size of a cell: it can only repeat what is
        // already on the canvas, so the first copy must be drawn before it.
        Canvas.Draw(0, 0, *graphic);
        ReplicateBlt(Canvas, 0, 0, Width(), Height(), pw, ph, ui::cmSrcCopy);
        break;
    }
}

void TRzCustomBackground::DrawTexture(ui::TCanvas& Canvas, ui::TPicture& Picture)
{
    ui::TBitmap* graphic = Picture.Graphic();
    if (!graphic || graphic->Empty()) return;
    TileBitmap(Canvas, *graphic, ui::Rect(0, 0, Width(), Height()));
}

int TRzCustomBackground::FrameInset() const
{
    switch (FFrameStyle) {
    case TFrameStyle::fsNone: return 0;
    case TFrameStyle::fsFlat:
    case TFrameStyle::fsStatus:
    case TFrameStyle::fsPopup: return 1;
    default: return 2;
    }
}

void TRzCustomBackground::Paint()
{
    // The MDI client shows the background; the control itself lies under it.
    const bool designing = ComponentState().contains(ui::TComponentStateItem::csDesigning);
    // A hook whose client has been deleted no longer counts, and at design time the control paints
    // itself even with a live client.
    if (FClientHook && FClientHook->Client() && !designing) return;
    DrawLayers(Canvas());
}

void TRzCustomBackground::DrawLayers(ui::TCanvas& canvas)
{
    const int x = FrameInset();
    // A gradient needs more than 4 pixels both ways; at 200 by 4 the area is filled with the start
    // colour instead. Without a gradient the bitmap path serves sizes down to 1 by 1.
    if (!FShowGradient || (Width() > 4 && Height() > 4)) {
        if (Width() > 0 && Height() > 0) {
            ui::TBitmap bmp(Width(), Height());
            if (FShowTexture) DrawTexture(bmp.Canvas(), FTexture);
            if (FShowGradient) DrawGradient(bmp.Canvas());
            if (FShowImage) DrawImage(bmp.Canvas(), FImage);
            canvas.SetCopyMode(ui::cmSrcCopy);
            // The bitmap is as large as the control but starts at the inset, so with an inset of 2
            // its last 2 columns and rows fall outside.
            canvas.Draw(x, x, bmp);
        }
    } else {
        canvas.Brush().Color = FColorStart;
        canvas.Brush().Style = ui::TBrushStyle::bsSolid;
        canvas.FillRect(ClientRect());
    }
    // The frame comes last, or the layers would cover it.
    if (FFrameStyle == TFrameStyle::fsFlat)
        DrawSides(canvas, ClientRect(), FFrameColor, FFrameColor, ui::sdAllSides);
    else if (FFrameStyle != TFrameStyle::fsNone)
        DrawBorderAll(this, canvas, ClientRect(), FFrameStyle);
}

void TRzCustomBackground::PublishProperties(ui::TPropList& list) const
{
    ui::TGraphicControl::PublishProperties(list);
    using C = TRzCustomBackground;
    using namespace published;
    list.push_back(Bool<C>("Active", &C::Active, &C::SetActive));
    list.push_back(Int<C, TColor>("FrameColor", &C::FrameColor, &C::SetFrameColor));
    list.push_back(Enum<C>("FrameStyle", &C::FrameStyle, &C::SetFrameStyle, FrameStyleNames()));
    list.push_back(Int<C, TColor>("GradientColorStart", &C::GradientColorStart, &C::SetGradientColorStart));
    list.push_back(Int<C, TColor>("GradientColorStop", &C::GradientColorStop, &C::SetGradientColorStop));
    list.push_back(Enum<C>("GradientDirection", &C::GradientDirection, &C::SetGradientDirection,
                           GradientDirectionNames()));
    list.push_back(Int<C>("GradientSmoothFactor", &C::GradientSmoothFactor, &C::SetGradientSmoothFactor));
    // The names stand in the order of TImageStyle; a new style needs its name at the same place.
    list.push_back(Enum<C>("ImageStyle", &C::ImageStyle, &C::SetImageStyle,
                           {"isCenter", "isClip", "isFill", "isStretch", "isTiled"}));
    list.push_back(Bool<C>("ShowGradient", &C::ShowGradient, &C::SetShowGradient));
    list.push_back(Bool<C>("ShowImage", &C::ShowImage, &C::SetShowImage));
    list.push_back(Bool<C>("ShowTexture", &C::ShowTexture, &C::SetShowTexture));
}

}  // namespace vxl
