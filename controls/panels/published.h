/*
 * Builds the descriptors that a control pushes onto its property list, and supplies the texts for
 * enumerated and set values. The templates at the bottom all forward to ui::OrdProperty and differ
 * in the type kind and the name table they pass. The name tables are function-local statics: each
 * is built on its first call and shared by reference afterwards, then copied when it is handed to
 * Enum or Set, which take the vector by value. No ordinals travel with the strings, so a name's
 * position is its only link to a value.
 */
#pragma once
// Short helpers for the published properties of the panel controls, and the
// value names of the enumerations they share.
#include <string>
#include <vector>

#include "platform/ui/component.h"

namespace vxl::published {

// Ordered so that the numeric value of a bool, 0 or 1, is also the index of its name.
inline const std::vector<std::string>& BooleanNames()
{
    static const std::vector<std::string> names{"False", "True"};
    return names;
}

inline const std::vector<std::string>& AlignmentNames()
{
    // taCenter stands at index 2, whereas the vertical table has its centre at index 1, so
    // positions cannot be carried from one table to the other.
    static const std::vector<std::string> names{"taLeftJustify", "taRightJustify", "taCenter"};
    return names;
}

inline const std::vector<std::string>& AlignmentVerticalNames()
{
    static const std::vector<std::string> names{"avTop", "avCenter", "avBottom"};
    return names;
}

inline const std::vector<std::string>& FrameStyleNames()
{
    static const std::vector<std::string> names{"fsNone",     "fsFlat",   "fsGroove",  "fsBump",
                                                "fsLowered",  "fsButtonDown", "fsRaised", "fsButtonUp",
                                                "fsStatus",   "fsPopup",  "fsFlatBold", "fsFlatRounded"};
    return names;
}

inline const std::vector<std::string>& SideNames()
{
    static const std::vector<std::string> names{"sdLeft", "sdTop", "sdRight", "sdBottom"};
    return names;
}

inline const std::vector<std::string>& GradientDirectionNames()
{
    static const std::vector<std::string> names{
        "gdDiagonalUp",  "gdDiagonalDown",   "gdHorizontalEnd", "gdHorizontalCenter", "gdHorizontalBox",
        "gdVerticalEnd", "gdVerticalCenter", "gdVerticalBox",   "gdSquareBox",        "gdBigSquareBox"};
    return names;
}

inline const std::vector<std::string>& FrameControllerPropertyNames()
{
    static const std::vector<std::string> names{
        "fcpColor",         "fcpFocusColor",   "fcpDisabledColor", "fcpReadOnlyColor", "fcpReadOnlyColorOnFocus",
        "fcpParentColor",   "fcpFlatButtonColor", "fcpFlatButtons", "fcpFrameColor",   "fcpFrameHotColor",
        "fcpFrameHotTrack", "fcpFrameHotStyle", "fcpFrameSides",    "fcpFrameStyle",   "fcpFrameVisible",
        "fcpFramingPreference"};
    return names;
}

inline const std::vector<std::string>& TextStyleNames()
{
    static const std::vector<std::string> names{"tsNormal", "tsRaised", "tsRecessed", "tsShadow"};
    return names;
}

inline const std::vector<std::string>& HotTrackColorTypeNames()
{
    static const std::vector<std::string> names{"htctComplement", "htctActual"};
    return names;
}

template <class C, class V = int>
ui::TPropInfo Int(std::string name, V (C::*get)() const, void (C::*set)(V))
{
    return ui::OrdProperty<C, V>(std::move(name), ui::TTypeKind::tkInteger, get, set);
}

// A bool goes out as an enumeration of two names, not as a kind of its own.
template <class C>
ui::TPropInfo Bool(std::string name, bool (C::*get)() const, void (C::*set)(bool))
{
    return ui::OrdProperty<C, bool>(std::move(name), ui::TTypeKind::tkEnumeration, get, set, BooleanNames());
}

template <class C, class V>
ui::TPropInfo Enum(std::string name, V (C::*get)() const, void (C::*set)(V), std::vector<std::string> names)
{
    return ui::OrdProperty<C, V>(std::move(name), ui::TTypeKind::tkEnumeration, get, set, std::move(names));
}

// V is the whole set type here, so the names label its possible members and not the values V can
// take.
template <class C, class V>
ui::TPropInfo Set(std::string name, V (C::*get)() const, void (C::*set)(V), std::vector<std::string> names)
{
    return ui::OrdProperty<C, V>(std::move(name), ui::TTypeKind::tkSet, get, set, std::move(names));
}

}  // namespace vxl::published
