#pragma once
// The printer: one page document at a time on the system's default printer
// when one is configured, otherwise into a PDF file. Coordinates are the
// device pixels of the page (origin at the paper's corner for a PDF file).
#include <memory>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/ui/canvas.h"

class QImage;
class QPrinter;

namespace vxl::ui {

// A print job that cannot start or end.
class EPrinter : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

enum class TPrinterOrientation : std::uint8_t { poPortrait, poLandscape };

class TPrinter {
public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // Whether the system has a default printer to print on.
    static bool SystemPrinterAvailable();
    // False sends every job to the PDF file (tests, machines without one).
    bool UseSystemPrinter = true;
    // The file a job is written to when it does not go to a printer, and
    // its resolution in pixels per inch (Letter pages).
    std::string PdfFileName;
    int PdfResolution = 600;

    TPrinterOrientation Orientation() const { return orientation_; }
    void SetOrientation(TPrinterOrientation value) { orientation_ = value; }

    // Starts a job; raises EPrinter when no printer is configured and no
    // PDF file named, or when the output cannot be opened.
    void BeginDoc();
    // Ends the job and writes it out; raises EPrinter when that failed.
    void EndDoc();
    // Ends the job, throwing away what was drawn when it can.
    void Abort();
    bool Printing() const { return printer_ != nullptr; }
    // Whether the job goes to the PDF file.
    bool ToPdf() const { return toPdf_; }

    // Draws on the page while printing (a detached canvas otherwise).
    TCanvas& Canvas() { return canvas_; }
    // The picture stretched onto the rectangle of the page as a plain copy,
    // handed to the printer at its own size (the printer scales it, so a
    // monochrome picture stays one).
    void StretchPicture(const TRect& r, const QImage& picture);
    // Device pixels per inch across and down, and the page in pixels; 0
    // while not printing.
    int PixelsPerInchX() const;
    int PixelsPerInchY() const;
    int PageWidth() const;
    int PageHeight() const;
    // The font height (negative: character height) in device pixels of a
    // size in points.
    int FontHeight(int points) const;

private:
    std::unique_ptr<QPrinter> printer_;
    TCanvas canvas_;
    TPrinterOrientation orientation_ = TPrinterOrientation::poPortrait;
    bool toPdf_ = false;
};

// The program's printer.
TPrinter& Printer();

}  // namespace vxl::ui
