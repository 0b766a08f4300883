/*
 * Runs one print job at a time, on the default printer or into a PDF file. BeginDoc picks the
 * target, sets up a QPrinter and attaches canvas_ to it; drawing then goes on until EndDoc or
 * Abort detaches the canvas and drops the printer. A non-null printer_ is what marks a job as
 * running.
 */
#include "platform/ui/printer.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/ui/graphics.h"

namespace vxl::ui {

TPrinter::TPrinter() = default;
// A job still open at this point is dropped, not finished.
TPrinter::~TPrinter() { Abort(); }

bool TPrinter::SystemPrinterAvailable() { return !QPrinterInfo::defaultPrinter().isNull(); }

void TPrinter::BeginDoc() {
    if (printer_) throw EPrinter("Printing in progress");
    toPdf_ = !UseSystemPrinter || !SystemPrinterAvailable();
    if (toPdf_ && PdfFileName.empty()) throw EPrinter("There is no printer and no file to print to");
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (toPdf_) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(PdfFileName));
        printer->setResolution(PdfResolution > 0 ? PdfResolution : 600);
        printer->setPageSize(QPageSize(QPageSize::Letter));
    } else {
        printer->setPrinterName(QPrinterInfo::defaultPrinter().printerName());
    }
    printer->setPageOrientation(orientation_ == TPrinterOrientation::poPortrait ? QPageLayout::Portrait
                                                                                : QPageLayout::Landscape);
    // Full page puts the origin at the corner of the paper; otherwise it lies at the corner of the
    // printable area.
    printer->setFullPage(toPdf_);
    printer_ = std::move(printer);
    canvas_.Attach(printer_.get());
    // A failed start puts both members back, or the next BeginDoc would be refused as already in
    // progress.
    if (!canvas_.Active()) {
        canvas_.Detach();
        printer_.reset();
        throw EPrinter("The printer could not be opened: " + (toPdf_ ? PdfFileName : std::string("default")));
    }
}

void TPrinter::EndDoc() {
    if (!printer_) return;
    QPainter* p = canvas_.Painter();
    // The painter is ended before Detach because the result of end() tells whether the job
    // succeeded. The throw waits until the members are cleared, so a failed job does not block the
    // next one.
    const bool ended = p && p->end();
    canvas_.Detach();
    printer_.reset();
    if (!ended) throw EPrinter("The print job could not be finished");
}

void TPrinter::Abort() {
    if (!printer_) return;
    printer_->abort();
    canvas_.Detach();
    printer_.reset();
}

void TPrinter::StretchPicture(const TRect& r, const QImage& picture) {
    QPainter* p = canvas_.Painter();
    if (!p || picture.isNull() || r.IsEmpty()) return;
    p->save();
    // Smoothing would add grey tones to a scaled black-and-white picture. The save and restore
    // around it keep the hint from affecting later drawing.
    p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    p->drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), picture);
    p->restore();
}

int TPrinter::PixelsPerInchX() const { return printer_ ? printer_->logicalDpiX() : 0; }
int TPrinter::PixelsPerInchY() const { return printer_ ? printer_->logicalDpiY() : 0; }
int TPrinter::PageWidth() const { return printer_ ? printer_->width() : 0; }
int TPrinter::PageHeight() const { return printer_ ? printer_->height() : 0; }
// A point is 1/72 inch: 10 points at 600 pixels per inch give -83.
int TPrinter::FontHeight(int points) const { return -MulDiv(points, PixelsPerInchY(), 72); }

TPrinter& Printer() {
    static TPrinter printer;
    return printer;
}

}  // namespace vxl::ui
