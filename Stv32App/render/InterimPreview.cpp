// The print preview's entry point while the preview is not part of the
// program.

#include "render/Render.h"

int ShowPrintPreview()
{
    // interim: no preview window opens; the print preview completes this
    return 0;
}
