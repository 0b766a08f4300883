#pragma once
// TfrmHeaderInfo: the window "Image Information" that lists an image's FITS
// header as 80-column cards and saves the listing as
// "<image name>_HeaderInfo.txt" beside the image.
#include <string>
#include <vector>

#include "images/header_data.h"
#include "platform/ui/forms.h"

class QPlainTextEdit;
class QPushButton;

namespace vxl {

class TfrmHeaderInfo : public ui::TForm {
public:
    explicit TfrmHeaderInfo(ui::TComponent* AOwner);

    std::string FileName;
    bool IsFITS = false;

    // Fills the listing with the written cards of Info.
    void LoadEditor(const TImageHeaderData& Info);
    const std::vector<std::string>& Lines() const { return FLines; }

    // Asks for a file, the dialog starting in the image's folder at every
    // click (only to confirm; the listing always goes to the folder and
    // name below) and writes the listing; tells where.
    void btnSaveClick(ui::TComponent* Sender);
    void btnCloseClick(ui::TComponent* Sender);
    void Editor1Change(ui::TComponent*) {}

    // The folder and name the listing is saved under.
    std::string SaveFolder() const;
    std::string SaveName() const;
    // The text of the saved file.
    std::string SaveText() const;

protected:
    void Resize() override;

private:
    void PlaceControls();

    std::vector<std::string> FLines;
    QPlainTextEdit* Editor1 = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnClose = nullptr;
};

}  // namespace vxl
