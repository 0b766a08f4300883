/*
 * Lists the header cards of one image in a read-only editor and writes the same listing to a text
 * file. LoadEditor turns the records into lines kept in FLines, which feeds both the editor and
 * SaveText, so a save does not read the editor back. The target path comes from FileName, which is
 * set apart from LoadEditor, so both have to be done before a save can match the image. The
 * controls exist only when the form has a widget.
 */
#include "images/header_info_form.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include "foundation/global_vars.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/text.h"
#include "platform/rtl/text_file.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/graphics.h"

namespace vxl {

TfrmHeaderInfo::TfrmHeaderInfo(ui::TComponent* AOwner) : ui::TForm(AOwner)
{
    SetCaption("Image Information");
    SetPosition(ui::TPosition::poScreenCenter);
    SetConstraints({475, 325, 640, 640});
    SetClientWidth(459);
    SetClientHeight(286);
    // Without a widget the three control pointers stay null, which is why the other methods test
    // them. The controls are children of w, so Qt deletes them with it.
    if (QWidget* w = Widget()) {
        Editor1 = new QPlainTextEdit(w);
        Editor1->setReadOnly(true);
        Editor1->setLineWrapMode(QPlainTextEdit::NoWrap);
        Editor1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        Editor1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        ui::TFont font;
        font.SetName("Lucida Console");
        font.SetHeight(-13);
        Editor1->setFont(font.ToQFont());
        btnSave = new QPushButton("&Save", w);
        btnClose = new QPushButton("Close", w);
        QObject::connect(btnSave, &QPushButton::clicked, [this] { ui::Guarded(this, [this] { btnSaveClick(this); }); });
        QObject::connect(btnClose, &QPushButton::clicked, [this] { ui::Guarded(this, [this] { btnCloseClick(this); }); });
        btnClose->setFocus();
        PlaceControls();
    }
}

void TfrmHeaderInfo::PlaceControls()
{
    if (!Editor1) return;
    const int w = ClientWidth(), h = ClientHeight();
    // With a client area of 459 x 286 the editor gets 451 x 242, Close starts at x 375 and Save at
    // x 291, both at y 253. The max calls keep a very small window from giving a negative size.
    Editor1->setGeometry(4, 4, std::max(w - 8, 0), std::max(h - 44, 0));
    btnClose->setGeometry(w - 84, h - 33, 75, 25);
    btnSave->setGeometry(w - 168, h - 33, 75, 25);
}

void TfrmHeaderInfo::Resize()
{
    ui::TForm::Resize();
    PlaceControls();
}

void TfrmHeaderInfo::LoadEditor(const TImageHeaderData& Info)
{
    FLines.clear();
    for (std::int32_t i = 0; i < Info.Count(); ++i) {
        const std::string line = Info.WriteHeaderLine(i);
        // A card that is not written comes back as "" and is left out, so a position in FLines can
        // differ from the record's index.
        if (!rtl::Trim(line).empty()) FLines.push_back(line);
    }
    if (Editor1) {
        std::string text;
        for (const auto& l : FLines) text += l + "\n";
        // Drops the last line break so the editor shows no empty line at the end; pop_back on an
        // empty string would be undefined.
        if (!text.empty()) text.pop_back();
        Editor1->setPlainText(QString::fromStdString(text));
        Editor1->moveCursor(QTextCursor::Start);
    }
}

std::string TfrmHeaderInfo::SaveFolder() const
{
    const std::string folder = rtl::ExtractFilePath(FileName);
    if (!folder.empty() && rtl::DirectoryExists(folder)) return folder;
    return rtl::IncludeTrailingPathDelimiter(VXLUDataDir);
}

std::string TfrmHeaderInfo::SaveName() const
{
    std::string name = rtl::ExtractFileName(FileName);
    if (name.empty()) return "UnknownImage_HeaderInfo.txt";
    const std::size_t dot = name.rfind('.');
    // Only the last extension goes: "m31.fit.gz" gives "m31.fit_HeaderInfo.txt". A name such as
    // ".fit" is kept whole, since cutting at dot 0 would leave nothing.
    if (dot != std::string::npos && dot != 0) name.resize(dot);
    return name + "_HeaderInfo.txt";
}

std::string TfrmHeaderInfo::SaveText() const
{
    std::string text = "Header Information for: " + SaveName() + "\n\n" + std::string(80, '-') + "\n";
    for (const auto& l : FLines) text += l + "\n";
    return text;
}

void TfrmHeaderInfo::btnSaveClick(ui::TComponent*)
{
    ui::TMessageRequest ask;
    ask.Kind = ui::TDialogKind::dkSaveFile;
    ask.Title = "Save";
    ask.InitialDir = rtl::ExtractFilePath(FileName);
    ask.FileName = SaveName();
    ask.Filter = "Text files (*.txt)|*.txt|All files (*.*)|*.*";
    const ui::TMessageReply reply = ui::AskUser(ask);
    if (reply.Result != ui::mrOk || reply.Paths.empty()) return;
    if (btnSave) btnSave->setEnabled(false);
    // Enables Save again on every way out of the method, also when writing the file throws.
    struct Reenable {
        QPushButton* b;
        ~Reenable()
        {
            if (b) b->setEnabled(true);
        }
    } reenable{btnSave};
    const std::string target = SaveFolder() + SaveName();
    rtl::WriteFileAtomic(target, SaveText());
    ui::TMessageRequest told;
    told.Msg = "Information written to: " + target;
    told.DlgType = ui::TMsgDlgType::mtCustom;
    told.Buttons = {ui::TMsgDlgBtn::mbOK};
    told.DefaultButton = ui::TMsgDlgBtn::mbOK;
    ui::AskUser(told);
}

void TfrmHeaderInfo::btnCloseClick(ui::TComponent*) { Close(); }

}  // namespace vxl
