/*
 * Switches the look of a Qt widget application between named palettes on one widget style. A fixed
 * table pairs each name with a function that builds its palette, and both the list of names and
 * the lookup walk that table. Applying a name finds its row, installs a new Fusion style, then the
 * row's palette, and last records the name in a string shared by the static methods.
 */
#include "platform/ui/style_manager.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include "platform/rtl/text.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"

namespace vxl::ui {

namespace {

struct TStyleDef {
    const char* Name;
    QPalette (*Palette)(const QStyle& style);
};

QPalette StandardPalette(const QStyle& style)
{
    return style.standardPalette();
}

QPalette CopperDarkPalette(const QStyle&)
{
    QPalette p;
    const QColor window(0x2B, 0x28, 0x26);
    const QColor base(0x1F, 0x1D, 0x1C);
    const QColor text(0xEC, 0xDC, 0xCB);
    const QColor copper(0xB8, 0x73, 0x33);
    const QColor muted(0x80, 0x76, 0x6C);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x33, 0x2E, 0x2A));
    p.setColor(QPalette::ToolTipBase, QColor(0x3A, 0x32, 0x2C));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, muted);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3A, 0x32, 0x2C));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(0xFF, 0xB0, 0x70));
    p.setColor(QPalette::Highlight, copper);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0xD8, 0x94, 0x5A));
    p.setColor(QPalette::Light, QColor(0x4A, 0x42, 0x3B));
    p.setColor(QPalette::Midlight, QColor(0x40, 0x39, 0x33));
    p.setColor(QPalette::Mid, QColor(0x30, 0x2B, 0x27));
    p.setColor(QPalette::Dark, QColor(0x18, 0x16, 0x15));
    p.setColor(QPalette::Shadow, Qt::black);
    // setColor without a group wrote all colour groups above, so the greyed text must be set after
    // them or it would be overwritten.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, muted);
    return p;
}

// The first row is also the name reported before any style is applied, so the order matters.
constexpr TStyleDef kStyles[] = {{"Windows", &StandardPalette}, {"CopperDark", &CopperDarkPalette}};

std::string& Active()
{
    static std::string name = kStyles[0].Name;
    return name;
}

}  // namespace

std::vector<std::string> TStyleManager::StyleNames()
{
    std::vector<std::string> names;
    for (const TStyleDef& s : kStyles) names.emplace_back(s.Name);
    return names;
}

std::string TStyleManager::ActiveStyleName()
{
    return Active();
}

bool TStyleManager::TrySetStyle(const std::string& name)
{
    for (const TStyleDef& s : kStyles) {
        if (!rtl::SameText(name, s.Name)) continue;
        if (TApplication::HasGui()) {
            if (QStyle* style = QStyleFactory::create("Fusion")) {
                // The application takes ownership of the style. The palette follows because
                // changing the style can reset it.
                QApplication::setStyle(style);
                QApplication::setPalette(s.Palette(*style));
            }
        }
        // Stores the table's spelling, not the caller's: "copperdark" is reported as "CopperDark".
        Active() = s.Name;
        return true;
    }
    return false;
}

void TStyleManager::SetStyle(const std::string& name)
{
    if (!TrySetStyle(name)) throw EInvalidOperation("Style '" + name + "' not found");
}

}  // namespace vxl::ui
