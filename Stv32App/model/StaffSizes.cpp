// Staff dimensions by staff kind and size code.

#include "model/ScoreModel.h"

const StaffSize StaffSizeTable[3][4] = {
    {{16, 16, 4}, {20, 20, 5}, {24, 24, 6}, {36, 36, 9}},     // notes
    {{16, 30, 6}, {20, 40, 8}, {24, 45, 9}, {36, 70, 14}},    // tablature
    {{16, 16, 4}, {20, 20, 5}, {24, 24, 6}, {36, 36, 9}},     // rhythm
};
