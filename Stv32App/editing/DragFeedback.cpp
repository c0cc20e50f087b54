// State the drag loops share with the drawing code.

#include "editing/Editing.h"

uint8_t DragFeedbackFlag = 0;
