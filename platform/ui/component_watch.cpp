#include "platform/ui/component_watch.h"

namespace vxl::ui {

// The hidden component that receives the free notification. It has no owner
// and is freed with the watch.
class TComponentWatch::Link : public TComponent {
public:
    explicit Link(TComponent* target) : TComponent(nullptr), target_(target)
    {
        if (target_) FreeNotification(target_);
    }
    TComponent* Target() const { return target_; }

protected:
    void Notification(TComponent* component, TOperation operation) override
    {
        TComponent::Notification(component, operation);
        if (operation == TOperation::opRemove && component == target_) target_ = nullptr;
    }

private:
    TComponent* target_;
};

TComponentWatch::TComponentWatch(TComponent* component) : link_(new Link(component)) {}

TComponentWatch::~TComponentWatch()
{
    TComponent::Free(link_);
}

TComponent* TComponentWatch::Get() const
{
    TComponent* c = link_->Target();
    return c && !c->IsDestroying() ? c : nullptr;
}

}  // namespace vxl::ui
