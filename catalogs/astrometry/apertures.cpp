// The aperture sets of TAstrometry, their defaults and setters, and their
// outlines drawn over the displayed image.
#include <algorithm>
#include <cmath>

#include "catalogs/astrometry/astrometry.h"
#include "foundation/astro_naming.h"
#include "images/ccd_image.h"
#include "platform/rtl/rounding.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image_control.h"
#include "platform/ui/picture_control.h"

namespace vxl {

namespace {

// Works on a copy and returns it with the standard shape and the given colour. Position and
// visibility pass through unchanged, which lets RestoreDefaultApertures reset shapes without
// moving anything.
TApertureDefinition Shaped(TApertureDefinition ap, std::uint32_t color) {
    ap.Circular = true;
    ap.Color = color;
    ap.InnerH = 13;
    ap.InnerW = 13;
    ap.DeadZone = 2;
    ap.Sky = 11;
    ap.RotAngle = 0;
    return ap;
}

// At -200 the aperture lies well off the image: with the default sizes its sky box reaches 19
// pixels from the centre, so it ends at -181.
void Park(TApertureDefinition& ap) {
    ap.Visible = false;
    ap.X = ap.Y = ap.CObjX = ap.CObjY = -200;
}

// Changes size, form and angle but leaves position, colour and visibility alone, so it can be
// applied to apertures already placed.
void Reshape(TApertureDefinition& ap, std::int32_t H, std::int32_t W, std::int32_t DZ, std::int32_t Sky,
             bool Circular, std::int32_t RotAngle) {
    ap.InnerH = H;
    ap.InnerW = W;
    ap.DeadZone = DZ;
    ap.Sky = Sky;
    ap.Circular = Circular;
    ap.RotAngle = RotAngle;
}

int Nearest(double x) { return static_cast<int>(rtl::Round(x)); }

// The measuring, dead-zone and sky boxes of an aperture in image pixels.
struct Boxes {
    ui::TRect Inner, Dead, Sky;
};

// Halving is in whole pixels, so a width of 13 gives 6 on either side of X. With a dead zone of 2
// and a sky of 11 the three boxes reach 6, 8 and 19 pixels from the centre. The sky margin is
// measured from the inner box and therefore includes the dead zone.
Boxes BoxesOf(const TApertureDefinition& ap) {
    Boxes b;
    b.Inner = ui::TRect{ap.X - ap.InnerW / 2, ap.Y - ap.InnerH / 2, ap.X + ap.InnerW / 2, ap.Y + ap.InnerH / 2};
    const int dz = ap.DeadZone, sk = ap.DeadZone + ap.Sky;
    b.Dead = ui::TRect{b.Inner.Left - dz, b.Inner.Top - dz, b.Inner.Right + dz, b.Inner.Bottom + dz};
    b.Sky = ui::TRect{b.Inner.Left - sk, b.Inner.Top - sk, b.Inner.Right + sk, b.Inner.Bottom + sk};
    return b;
}

// The four corners of a box turned by angleDeg about its centre.
std::vector<ui::TPoint> RotatedRectCorners(const ui::TRect& r, double angleDeg) {
    // For an odd size the half is rounded down and the right and bottom corners take the rest: a
    // width of 13 runs from -6 to 7 about cx, so no pixel is lost.
    const int hw = (r.Right - r.Left) / 2, hh = (r.Bottom - r.Top) / 2;
    const int cx = r.Left + hw, cy = r.Top + hh;
    const double a = angleDeg / 57.29577951308232;
    // The corners go round the box from the top left through the top right, and DrawQuad relies on
    // that order to join neighbours.
    const int rel[4][2] = {{-hw, -hh}, {r.Right - r.Left - hw, -hh}, {r.Right - r.Left - hw, r.Bottom - r.Top - hh},
                           {-hw, r.Bottom - r.Top - hh}};
    std::vector<ui::TPoint> out;
    for (const auto& c : rel) {
        const double rho = std::hypot(c[0], c[1]);
        const double phi = ArcTan2Full(c[1], c[0]);
        // Each corner keeps its distance rho from the centre and changes its direction. Screen Y
        // grows downwards, so subtracting the angle turns the box counterclockwise as seen: at 90
        // degrees a point to the right of the centre moves above it.
        out.push_back(ui::TPoint{cx + Nearest(rho * std::cos(phi - a)), cy + Nearest(rho * std::sin(phi - a))});
    }
    return out;
}

// Needs four corners in order around the box; ending at index 0 closes the outline.
void DrawQuad(ui::TCanvas& c, const std::vector<ui::TPoint>& q) {
    c.MoveTo(q[0].X + 1, q[0].Y + 1);
    for (int i : {1, 2, 3, 0}) c.LineTo(q[i].X + 1, q[i].Y + 1);
}

// Draws with whatever pen and brush the canvas holds, so an OutlinePen has to be alive around the
// call.
void DrawBox(ui::TCanvas& c, const ui::TRect& r, bool circular) {
    if (circular) c.Ellipse(r.Left, r.Top, r.Right, r.Bottom);
    else c.Rectangle(r.Left, r.Top, r.Right, r.Bottom);
}

}  // namespace

// Resets the defaults and the apertures in use together. Without FullReset they get back shape and
// colour but stay where they are and keep their visibility; with it they are also hidden and
// parked.
void TAstrometry::RestoreDefaultApertures(bool FullReset) {
    auto reset = [FullReset](TApertureDefinition& ap, std::uint32_t color) {
        ap = Shaped(ap, color);
        if (FullReset) Park(ap);
    };
    reset(DefaultAperture, 255);
    reset(DefaultCompAperture, 255);
    reset(DefaultTargetAperture, 65535);
    for (auto& ap : FPhotometryApertures->Comps) reset(ap, 255);
    reset(FPhotometryApertures->Target, 255);
    for (auto& ap : AstrometryApertures) reset(ap, 255);
}

// Takes the three defaults from Ast and then overwrites the apertures in use with them whole,
// position and visibility included. The number of apertures in each list does not change.
void TAstrometry::UpdateDefaultApertures(const TAstrometry& Ast) {
    DefaultAperture = Ast.DefaultAperture;
    DefaultCompAperture = Ast.DefaultCompAperture;
    DefaultTargetAperture = Ast.DefaultTargetAperture;
    FPhotometryApertures->Target = DefaultTargetAperture;
    for (auto& ap : FPhotometryApertures->Comps) ap = DefaultCompAperture;
    for (auto& ap : AstrometryApertures) ap = DefaultAperture;
}

// Astrometry mode leaves early, so the photometry colours stay as they are and Target is not used.
void TAstrometry::SetApertureColors(std::uint32_t AColor, std::uint32_t Target, TSetColorMode AMode) {
    if (AMode == TSetColorMode::scmAstrometry) {
        for (auto& ap : AstrometryApertures) ap.Color = AColor;
        DefaultAperture.Color = AColor;
        return;
    }
    DefaultCompAperture.Color = AColor;
    if (AMode == TSetColorMode::scmComps || AMode == TSetColorMode::scmCompsTarget)
        for (auto& ap : FPhotometryApertures->Comps) ap.Color = AColor;
    if (AMode == TSetColorMode::scmTarget || AMode == TSetColorMode::scmCompsTarget) {
        FPhotometryApertures->Target.Color = Target;
        DefaultTargetAperture.Color = Target;
    }
}

// Each mode changes the stored default along with the apertures in use, so DrawSingleAperture,
// which works from a default, shows the same shape as the placed ones.
void TAstrometry::SetApertureDimensions(std::int32_t H, std::int32_t W, std::int32_t DZ, std::int32_t Sky,
                                        bool Circular, std::int32_t RotAngle, TApertureMode AMode) {
    switch (AMode) {
        case TApertureMode::amComp:
            Reshape(DefaultCompAperture, H, W, DZ, Sky, Circular, RotAngle);
            for (auto& ap : FPhotometryApertures->Comps) Reshape(ap, H, W, DZ, Sky, Circular, RotAngle);
            break;
        case TApertureMode::amAstrometry:
            Reshape(DefaultAperture, H, W, DZ, Sky, Circular, RotAngle);
            for (auto& ap : AstrometryApertures) Reshape(ap, H, W, DZ, Sky, Circular, RotAngle);
            break;
        case TApertureMode::amTarget:
            Reshape(FPhotometryApertures->Target, H, W, DZ, Sky, Circular, RotAngle);
            // Copies the whole aperture, so the default also takes over the target's position,
            // colour and visibility, unlike in the two modes above.
            DefaultTargetAperture = FPhotometryApertures->Target;
            break;
    }
}

// Places one aperture without touching its shape. Idx counts from 0 and is ignored for the target;
// an index outside the list changes nothing.
void TAstrometry::SetApertureXY(std::int32_t X, std::int32_t Y, std::int32_t Idx, TSetLocMode AMode,
                                std::uint32_t AColor, bool Visible) {
    TApertureDefinition* ap = nullptr;
    // Gives null for a negative or too large index. The pointer goes into the vector's own storage
    // and holds as long as the vector is not resized, which this method does not do.
    auto at = [Idx](std::vector<TApertureDefinition>& v) {
        return Idx >= 0 && static_cast<std::size_t>(Idx) < v.size() ? &v[static_cast<std::size_t>(Idx)] : nullptr;
    };
    switch (AMode) {
        case TSetLocMode::slmComp: ap = at(FPhotometryApertures->Comps); break;
        case TSetLocMode::slmTarget: ap = &FPhotometryApertures->Target; break;
        case TSetLocMode::slmAstAp: ap = at(AstrometryApertures); break;
    }
    if (!ap) return;
    ap->X = X;
    ap->Y = Y;
    ap->Color = AColor;
    ap->Visible = Visible;
}

// HideOnly keeps the positions, so the apertures can be shown again in place. Otherwise X and Y
// move off the image, but CObjX and CObjY stay, unlike in Park.
void TAstrometry::ClearApertures(bool PhotoAps, bool HideOnly) {
    auto clear = [HideOnly](TApertureDefinition& ap) {
        ap.Visible = false;
        if (!HideOnly) ap.X = ap.Y = -200;
    };
    if (PhotoAps) {
        for (auto& ap : FPhotometryApertures->Comps) clear(ap);
        clear(FPhotometryApertures->Target);
    } else {
        for (auto& ap : AstrometryApertures) clear(ap);
    }
}

void TAstrometry::CopyApertures(TPhotometryApertures& ApPhoto, std::vector<TApertureDefinition>& ApAstr) const {
    ApPhoto.Target = FPhotometryApertures->Target;
    // The caller's list sets how many comparison apertures are wanted and is not resized. If it
    // holds 5 and there are 3 here, the last two keep their old contents.
    const std::size_t n = std::min(ApPhoto.Comps.size(), FPhotometryApertures->Comps.size());
    std::copy_n(FPhotometryApertures->Comps.begin(), n, ApPhoto.Comps.begin());
    // The caller's list ends up with one element, the first aperture, whatever its size before. If
    // there is none here, it is left unchanged.
    if (!AstrometryApertures.empty()) ApAstr.assign(1, AstrometryApertures.front());
}

// Gives null when no image or display is linked, and callers must test for that. Fetch the canvas
// anew for each drawing, because CopyBMPToImage replaces the surface behind it.
ui::TCanvas* TAstrometry::DisplayCanvas() const {
    if (!FCCDImage || !FCCDImage->HasImageDisplay()) return nullptr;
    return &FCCDImage->ImageDisplay()->Surface().Canvas();
}

namespace {

// What was drawn on a control's drawing surface shows at its next paint:
// ask for one once the drawing is done.
void AskRepaint(ui::TControl* control) {
    if (control) control->Invalidate();
}

}  // namespace

namespace {

// Pen and brush of one aperture's outlines; the pen's colour comes back
// when it goes.
class OutlinePen {
public:
    // The old colour is saved before the body changes it. Pen style, mode, width and the brush are
    // not put back. A width of 0 or less leaves the pen width as it is. The clear brush matters
    // because the boxes are drawn from the inside out, and a filled sky box would cover the
    // smaller ones and the image.
    OutlinePen(ui::TCanvas& c, std::uint32_t color, int width = -1) : c_(c), old_(c.Pen().Color) {
        c.Pen().Color = static_cast<ui::TColor>(color);
        c.Pen().Style = ui::TPenStyle::psSolid;
        c.Pen().Mode = ui::TPenMode::pmCopy;
        if (width > 0) c.Pen().Width = width;
        c.Brush().Style = ui::TBrushStyle::bsClear;
    }
    ~OutlinePen() { c_.Pen().Color = old_; }

private:
    ui::TCanvas& c_;
    ui::TColor old_;
};

// The three turned ellipses of an aperture from its own sizes.
void DrawTurnedEllipses(ui::TCanvas& c, const TAstrometry& ast, const TApertureDefinition& ap, int x, int y) {
    // The margins lie on both sides, hence the factor 2: sizes 13, 2 and 11 give diameters of 13,
    // 17 and 39.
    const int grow[3] = {0, 2 * ap.DeadZone, 2 * (ap.DeadZone + ap.Sky)};
    for (int g : grow) {
        const int h = ap.InnerH + g, w = ap.InnerW + g;
        // EllipseOutline wants the longer half-axis first and applies the zoom to it, so unscaled
        // sizes are passed. It lays the long axis upright at angle 0; adding 90 makes RotAngle
        // count from the horizontal.
        c.Polygon(ast.EllipseOutline(x, y, std::max(h, w) / 2, std::min(h, w) / 2, ap.RotAngle + 90));
    }
}

void DrawTurnedRects(ui::TCanvas& c, const Boxes& b, double angle) {
    for (const ui::TRect* r : {&b.Inner, &b.Dead, &b.Sky}) DrawQuad(c, RotatedRectCorners(*r, angle));
}

void DrawThreeBoxes(ui::TCanvas& c, const Boxes& b, bool circular) {
    for (const ui::TRect* r : {&b.Inner, &b.Dead, &b.Sky}) DrawBox(c, *r, circular);
}

// A box scaled by the zoom percentage z: left and top scaled, width and
// height from the inclusive extent.
ui::TRect Zoomed(const ui::TRect& r, int z) {
    // The extent counts both edge pixels. A box from 94 to 106 at 200 percent starts at 188 and is
    // 13 * 2 = 26 wide, ending at 214.
    const int l = Nearest(r.Left * z / 100.0), t = Nearest(r.Top * z / 100.0);
    const int w = Nearest((r.Right - r.Left + 1) * z / 100.0), h = Nearest((r.Bottom - r.Top + 1) * z / 100.0);
    return ui::TRect{l, t, l + w, t + h};
}

// Makes `outer` at least `margin` larger than `inner` in each dimension.
void AtLeast(ui::TRect& outer, const ui::TRect& inner, int margin) {
    // Acts when outer is no larger than inner, and then moves just the right or bottom edge. An
    // outer box already larger by a single pixel stays as it is.
    if (outer.Right - outer.Left <= inner.Right - inner.Left)
        outer.Right = outer.Left + (inner.Right - inner.Left) + margin;
    if (outer.Bottom - outer.Top <= inner.Bottom - inner.Top)
        outer.Bottom = outer.Top + (inner.Bottom - inner.Top) + margin;
}

}  // namespace

void TAstrometry::DrawAstrometryApertures(bool DoClear) {
    // Repainting the display replaces its drawing surface: clear first.
    if (DoClear && FCCDImage) FCCDImage->CopyBMPToImage();
    ui::TCanvas* c = DisplayCanvas();
    if (c) {
        const int z = FCCDImage->ZoomPC();
        for (const auto& ap : AstrometryApertures) {
            if (!ap.Visible) continue;
            OutlinePen pen(*c, ap.Color);
            Boxes b = BoxesOf(ap);
            if (z != 100) {
                b.Inner = Zoomed(b.Inner, z);
                b.Dead = Zoomed(b.Dead, z);
                b.Sky = Zoomed(b.Sky, z);
                // Small zooms would shrink the boxes onto each other. The order matters, as each
                // box is checked against the one just corrected. At 10 percent the default widths
                // come out as 1, 2 and 4 and are raised to 3, 5 and 8.
                if (b.Inner.Right - b.Inner.Left < 3) b.Inner.Right = b.Inner.Left + 3;
                if (b.Inner.Bottom - b.Inner.Top < 3) b.Inner.Bottom = b.Inner.Top + 3;
                AtLeast(b.Dead, b.Inner, 2);
                AtLeast(b.Sky, b.Dead, 3);
            }
            if (ap.RotAngle == 0) DrawThreeBoxes(*c, b, ap.Circular);
            else if (ap.Circular) DrawTurnedEllipses(*c, *this, ap, ap.X, ap.Y);
            else DrawTurnedRects(*c, b, ap.RotAngle);
        }
        AskRepaint(FCCDImage->ImageDisplay());
    }
    ShowingAApertures = true;
}

void TAstrometry::DrawPhotometryApertures(bool DoClear) {
    // Repainting the display replaces its drawing surface: clear first.
    if (DoClear && FCCDImage) FCCDImage->CopyBMPToImage();
    ui::TCanvas* c = DisplayCanvas();
    if (c) {
        // Equal sides take the plain canvas shapes and ignore the angle; unequal ones are turned
        // by it.
        auto draw = [&](const TApertureDefinition& ap) {
            if (!ap.Visible) return;
            OutlinePen pen(*c, ap.Color);
            const Boxes b = BoxesOf(ap);
            if (ap.InnerW == ap.InnerH) DrawThreeBoxes(*c, b, ap.Circular);
            else if (ap.Circular) DrawTurnedEllipses(*c, *this, ap, ap.X, ap.Y);
            else DrawTurnedRects(*c, b, ap.RotAngle);
        };
        for (const auto& ap : FPhotometryApertures->Comps) draw(ap);
        // The target is drawn last, so its outline lies on top where apertures overlap.
        draw(FPhotometryApertures->Target);
        AskRepaint(FCCDImage->ImageDisplay());
    }
    ShowingPApertures = true;
}

void TAstrometry::DrawSingleAperture(std::int32_t X, std::int32_t Y, bool DoClear, TApertureMode ApMode,
                                     std::uint32_t Clr) {
    // The image size is a divisor below, so an empty image has to be turned away first.
    if (!FCCDImage || FCCDImage->ImageWidth() <= 0 || FCCDImage->ImageHeight() <= 0) return;
    if (DoClear) FCCDImage->CopyBMPToImage();
    ui::TCanvas* c = DisplayCanvas();
    if (!c) return;
    const TApertureDefinition& ap = DefaultApertureOf(ApMode);
    ui::TPictureControl* display = FCCDImage->ImageDisplay();
    // Display pixels per image pixel. X and Y are used unscaled, so they must already be display
    // coordinates, while the aperture sizes are in image pixels: at a scale of 2 a width of 13
    // becomes 26, or 13 on either side.
    const double sx = static_cast<double>(display->Width()) / FCCDImage->ImageWidth();
    const double sy = static_cast<double>(display->Height()) / FCCDImage->ImageHeight();
    const int w2 = Nearest(ap.InnerW * sx) / 2, h2 = Nearest(ap.InnerH * sy) / 2;
    const int dz = Nearest(ap.DeadZone * sy), sk = Nearest((ap.DeadZone + ap.Sky) * sy);
    Boxes b;
    b.Inner = ui::TRect{X - w2, Y - h2, X + w2, Y + h2};
    b.Dead = ui::TRect{b.Inner.Left - dz, b.Inner.Top - dz, b.Inner.Right + dz, b.Inner.Bottom + dz};
    b.Sky = ui::TRect{b.Inner.Left - sk, b.Inner.Top - sk, b.Inner.Right + sk, b.Inner.Bottom + sk};
    OutlinePen pen(*c, Clr, 1);
    if (ap.InnerW == ap.InnerH) DrawThreeBoxes(*c, b, ap.Circular);
    else DrawTurnedEllipses(*c, *this, ap, X, Y);
    AskRepaint(display);
}

// Gives null without a chart builder, or when the chart image is neither of the two control types,
// since both casts then fail.
ui::TCanvas* TAstrometry::ChartCanvas() const {
    if (!FChartBuilder) return nullptr;
    // The chart is drawn on a picture control's surface or an image's bitmap.
    ui::TBitmap* bmp = nullptr;
    if (auto* pc = dynamic_cast<ui::TPictureControl*>(FChartBuilder->ChartImage())) bmp = &pc->Surface();
    else if (auto* im = dynamic_cast<ui::TImage*>(FChartBuilder->ChartImage())) bmp = &im->Picture().Bitmap();
    return bmp ? &bmp->Canvas() : nullptr;
}

// The clear brush keeps the text from painting a background box over the stars. These settings
// stay on the canvas after the call.
ui::TCanvas* TAstrometry::ChartLabelCanvas() const {
    ui::TCanvas* canvas = ChartCanvas();
    if (!canvas) return nullptr;
    ui::TCanvas& c = *canvas;
    c.Brush().Style = ui::TBrushStyle::bsClear;
    c.Pen().Color = ui::clWhite;
    c.Pen().Width = 1;
    c.Font().SetName("Arial");
    c.Font().SetSize(10);
    c.Font().SetColor(ui::clWhite);
    return &c;
}

void TAstrometry::DrawReferences() {
    ui::TCanvas* c = ChartLabelCanvas();
    if (!c) return;
    for (std::size_t i = 0; i < FAAChartList.size(); ++i) {
        const TChartObj& obj = FAAChartList[i];
        // Labels count from 1, as list position plus one, and sit 10 pixels right of and above the
        // star. X and Y must match the current chart; ResetAAChartList refreshes them.
        c->TextOut(obj.X + 10, obj.Y - 10, std::to_string(i + 1).substr(0, 2));
    }
    AskRepaint(FChartBuilder->ChartImage());
}

}  // namespace vxl
