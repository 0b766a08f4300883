#pragma once
// A published Boolean property (an enumeration of False and True).
#include "platform/ui/component.h"

namespace vxl::ui {

template <class C>
TPropInfo BoolProperty(std::string name, bool (C::*get)() const, void (C::*set)(bool))
{
    return OrdProperty<C, bool>(std::move(name), TTypeKind::tkEnumeration, get, set, {"False", "True"});
}

}  // namespace vxl::ui
