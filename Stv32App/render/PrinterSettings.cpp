// The current printer: its device mode, which new documents copy into their
// PrintRecord.

#include "render/Render.h"

HGLOBAL PrinterDeviceMode = nullptr;
int16_t PrintRecordSize = 0;

#include "model/ScoreModel.h"

namespace {

// A page without a printer: US Letter with a printable area 18 points in.
constexpr int kLetterWidth = 612;
constexpr int kLetterHeight = 792;
constexpr int kLetterMargin = 18;
constexpr uint16_t kMarginsSetByUser = 0xFF;

} // namespace

void ComputePageMetrics()
{
    // interim: the printer is not asked and every score gets the page of a machine without one; printing and page setup complete this
    if (!CurrentDocument || !CurrentSettings || !CurrentView)
        return;
    if (CurrentSettings->pageSetup == kMarginsSetByUser)
        return;
    const int percent = CurrentDocument->header.printScale ? CurrentDocument->header.printScale : 100;
    auto scaled = [percent](int points) { return static_cast<int32_t>(points * 100 / percent); };
    ViewState& view = *CurrentView;
    view.pageWidth = static_cast<int16_t>(scaled(kLetterWidth));
    view.pageHeight = static_cast<int16_t>(scaled(kLetterHeight));
    view.pageFrame[0] = scaled(kLetterMargin);
    view.pageFrame[1] = scaled(kLetterMargin);
    view.pageFrame[2] = scaled(kLetterWidth - kLetterMargin);
    view.pageFrame[3] = scaled(kLetterHeight - kLetterMargin);
}

void ReadPaperList(DEVMODEW* printRecord)
{
    // interim: the printer's paper list is not read; printing and page setup complete this
    (void)printRecord;
}
