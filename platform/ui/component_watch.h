#pragma once
// Knowing whether a component still exists without holding it: a watch asks
// for the component's free notification and remembers when it came.
//
// Alive() is true until the component starts to be freed: a component that
// is being destroyed (its BeforeDestruction or a destructor is running)
// counts as gone already, so work queued for it is not done half-way through
// its destruction. Use on the user-interface thread only.
#include "platform/ui/component.h"

namespace vxl::ui {

class TComponentWatch {
public:
    explicit TComponentWatch(TComponent* component);
    ~TComponentWatch();
    TComponentWatch(const TComponentWatch&) = delete;
    TComponentWatch& operator=(const TComponentWatch&) = delete;

    // The watched component while it exists and is not being destroyed, else
    // nullptr.
    TComponent* Get() const;
    bool Alive() const { return Get() != nullptr; }

private:
    class Link;
    Link* link_;
};

}  // namespace vxl::ui
