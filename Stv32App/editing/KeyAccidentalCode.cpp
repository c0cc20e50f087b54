// The accidental a key's spelling gives a pitch, relative to the key
// signature (a pitch the signature already alters shows none).
#include "editing/Editing.h"

#include "model/NoteRules.h"

uint8_t KeyAccidentalCode(unsigned key, int pitch)
{
    return AlterationAccidentalCode(KeyTable(key).spelling[FloorMod(pitch, 12)].shown);
}
