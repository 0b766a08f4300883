#pragma once
// Support of the tab control tests: a text measurer of fixed sizes, and the
// main window's two page controls on a form of their own.
#include <QApplication>
#include <QImage>

#include <cstdlib>
#include <string>
#include <string_view>

#include "controls/panels/page_control.h"
#include "platform/ui/forms.h"
#include "tests/platform/ui_test_support.h"

namespace vxl::testing {

// Every character 6 pixels wide (7 in bold), every line 15 high.
class FixedMeasurer : public IRzTextMeasurer {
public:
    static constexpr int Height = 15;
    ui::TSize LineExtent(std::string_view line, const ui::TFont& font) override
    {
        const bool bold = font.Style().contains(ui::TFontStyle::fsBold);
        return {static_cast<int>(line.size()) * (bold ? 7 : 6), Height};
    }
};

inline void ProcessEvents()
{
    QApplication::processEvents();
    QApplication::processEvents();
}

// Writes the image to $VXL_TAB_PNG_DIR/<name>.png when that is set, for a
// look at the controls.
inline void SaveForLook(const QImage& image, const std::string& name)
{
    if (const char* dir = std::getenv("VXL_TAB_PNG_DIR"))
        image.save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}
// A part of the image, magnified.
inline void SaveZoomForLook(const QImage& image, const QRect& part, int factor, const std::string& name)
{
    SaveForLook(image.copy(part).scaled(part.size() * factor), name);
}

// A page control with the given pages on a borderless form.
struct TPageForm {
    ui::TOwned<ui::TForm> form;
    TRzPageControl* pages = nullptr;
    std::vector<TRzTabSheet*> sheets;

    TPageForm(int width, int height, std::initializer_list<const char*> captions)
    {
        ui::testing::TestApp();
        form = ui::MakeOwned<ui::TForm>(nullptr);
        form->SetBorderStyle(ui::TFormBorderStyle::bsNone);
        form->SetBounds(20, 20, width, height);
        form->SetColor(ui::clBtnFace);
        pages = new TRzPageControl(form.get());
        pages->SetParent(form.get());
        pages->SetBounds(0, 0, width, height);
        for (const char* c : captions) AddPage(c);
        if (!sheets.empty()) pages->SetActivePage(sheets.front());
    }
    TRzTabSheet* AddPage(const std::string& caption)
    {
        auto* s = new TRzTabSheet(form.get());
        s->SetCaption(caption);
        s->SetPageControl(pages);
        sheets.push_back(s);
        return s;
    }
};

}  // namespace vxl::testing
