#pragma once
// A borderless form to put panel controls on, and a look at a control in a
// PNG file when VXL_CONTROL_PICTURES names a folder.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <string>

#include "platform/ui/forms.h"
#include "platform/ui/render.h"
#include "tests/platform/ui_test_support.h"

namespace vxl::testing {

class PanelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::TestApp();
        form = ui::MakeOwned<ui::TForm>(nullptr);
        form->SetBorderStyle(ui::TFormBorderStyle::bsNone);
        form->SetBounds(0, 0, 420, 300);
        form->SetColor(ui::clBtnFace);
    }

    // The control drawn as on the screen; also written to
    // $VXL_CONTROL_PICTURES/<name>.png when that is set.
    static QImage Look(ui::TControl& control, const std::string& name, ui::TColor background = ui::clWhite)
    {
        QImage image = ui::RenderControl(control, background);
        if (const char* folder = std::getenv("VXL_CONTROL_PICTURES"))
            image.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
        return image;
    }

    ui::TOwned<ui::TForm> form;
};

}  // namespace vxl::testing
