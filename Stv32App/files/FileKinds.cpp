// The kind of a file, from the first 8 bytes its file object cached.
#include "files/ScoreFiles.h"

#include "common/ByteStream.h"

#include <cstring>

namespace {

struct Signature {
    char bytes[4];   // the first four bytes of the file, in file order
    int16_t kind;
};

// "SCOR" is not here: its second word decides (see ClassifyFileKind).
const Signature kSignatures[] = {
    {{'S', 'C', 'O', 'W'}, kKindNativeScore},
    {{'S', 'C', 'O', '5'}, kKindNativeScore},
    {{'Z', 'B', 'O', 'T'}, kKindNativeScore},
    {{'Z', 'B', 'O', '6'}, kKindNativeScore},
    {{'Z', 'B', 'O', '['}, kKindNativeScore},
    {{'M', 'T', 'h', 'd'}, kKindMidiFile},
    {{'R', 'O', 0, 0}, kKindSequencerFile},
    {{'G', 'X', 'V', 'W'}, kKindGxvScore},
    {{'G', 'X', 'V', 'M'}, kKindGxvScore},
    {{'B', 'K', 'I', 'M'}, kKindBrevimarkScore},
    {{'B', 'K', 'I', 'W'}, kKindBrevimarkScore},
    {{'S', 'C', 'O', 'S'}, kKindBrevimarkScore},
    {{'B', 'K', '3', 'W'}, kKindBrevimarkScore},
    {{'S', 'C', 'O', 'X'}, kKindBrevimarkScore},
    {{'Z', 'B', 'O', 'P'}, kKindBrevimarkScore},
    {{'D', 'U', 'I', 'T'}, kKindBrevimarkScore},
    {{'J', 'W', 'K', 'W'}, kKindBrevimarkScore},
    {{'B', 'K', 'O', 'F'}, kKindBkofScore},
    {{'<', '?', 'x', 'm'}, kKindMusicXml},
    {{'<', 0, '?', 0}, kKindMusicXml},   // "<?" in UTF-16 little-endian
};

// A sequencer file starts "SCOR" too; its header length, 64, follows.
constexpr uint32_t kSequencerHeaderLength = 64;

uint32_t SecondWord(const uint8_t head[8])
{
    ByteReader reader(head, 8);
    uint32_t word = 0;
    reader.Skip(4);
    reader.U32(word);
    return word;
}

}  // namespace

int16_t ClassifyFileKind(const CFile* file)
{
    if (!file)
        return kKindUnknown;
    uint8_t head[8];
    file->GetFileHead(head);

    if (memcmp(head, "SCOR", 4) == 0)
        return SecondWord(head) == kSequencerHeaderLength ? kKindSequencerFile : kKindNativeScore;
    for (const Signature& signature : kSignatures) {
        if (memcmp(head, signature.bytes, 4) == 0)
            return signature.kind;
    }
    return kKindUnknown;
}
