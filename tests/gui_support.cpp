/*
 * Answers the print, page set-up and preview dialogs from scripted fields, logs each request in
 * `asked`, and can send the output to a PDF that a test reads back.
 */
#include "gui_support.h"

#include <QPrinter>

bool FakeDialogs::Print(QWidget*, QPrinter& printer)
{
    asked << QStringLiteral("print|");
    // Without a path the printer keeps its own output settings, even when the answer is true.
    if (printAnswer && !printToPdf.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printToPdf);
    }
    return printAnswer;
}

bool FakeDialogs::PrinterSetup(QWidget*, QPrinter& printer)
{
    asked << QStringLiteral("printersetup|");
    if (setupLandscape)
        printer.setPageOrientation(QPageLayout::Landscape);
    return true;
}

bool FakeDialogs::PrintPreview(
    QWidget*, QPrinter& printer, const std::function<void(QPrinter&)>& paint)
{
    asked << QStringLiteral("preview|");
    if (!previewToPdf.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(previewToPdf);
        paint(printer);
    }
    return false;
}
