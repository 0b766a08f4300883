#include "app/ui/modless_msg_form.h"

#include "platform/ui/application.h"

namespace vxl {

ui::TPoint TModlessProgress::Placement(int ScreenWidth, int ScreenHeight, int Width, int Height)
{
    return {(ScreenWidth - Width) / 2, (ScreenHeight - Height) / 8};
}

TfrmModlessMsg* TModlessProgress::Window() const
{
    return watch_ && watch_->Alive() ? window_ : nullptr;
}

void TModlessProgress::Show()
{
    if (Window()) return;
    window_ = ui::Construct<TfrmModlessMsg>(owner_);
    watch_ = std::make_unique<ui::TComponentWatch>(window_);
    ui::Screen().SetCursor(ui::crHourGlass);
    window_->lblTitle->Font().SetSize(13);
    window_->SetPosition(ui::TPosition::poDesigned);
    const ui::TPoint p =
        Placement(ui::Screen().Width(), ui::Screen().Height(), window_->Width(), window_->Height());
    window_->SetBounds(p.X, p.Y, window_->Width(), window_->Height());
    window_->Show();
}

void TModlessProgress::SetTitle(const std::string& Title)
{
    if (TfrmModlessMsg* w = Window()) {
        w->lblTitle->SetCaption(Title);
        w->lblTitle->Repaint();
    }
}

void TModlessProgress::Close()
{
    TfrmModlessMsg* w = Window();
    const bool shown = watch_ != nullptr;
    watch_.reset();
    window_ = nullptr;
    if (w) ui::TComponent::Free(w);
    if (shown) ui::Screen().SetCursor(ui::crDefault);
}

}  // namespace vxl
