// Descrambling of the scrambled score variant: every byte of such a file is
// XORed with a key stream drawn from a table of four-byte entries.
#include "files/ScoreFiles.h"

#include <windows.h>

#include <cstring>

namespace {

constexpr uint32_t kBlockSize = 8192;

struct KeyStream {
    const ScrambleKey* key;   // null: no key material, bytes pass unchanged
    uint16_t steps[kKeyRowSteps];
    int row;
    int position;
    int lane;
};

KeyStream g_keyStream;

// gap: the key material of the program's own scrambled scores (key table,
// start position, row steps and lane order) is not given; without it,
// scrambled scores are read through their temporary copy and refused as
// unsupported.
const ScrambleKey* ProgramScrambleKey()
{
    return nullptr;
}

bool IsUsableKey(const ScrambleKey* key)
{
    if (!key || !key->table || key->startPosition >= kKeyTableEntries)
        return false;
    for (uint16_t step : key->rowSteps) {
        if (step >= kKeyTableEntries)
            return false;
    }
    for (uint8_t lane : key->laneOrder) {
        if (lane > 3)
            return false;
    }
    return true;
}

const ScrambleKey* ChosenKey(const ScrambleKey* key)
{
    key = key ? key : ProgramScrambleKey();
    return IsUsableKey(key) ? key : nullptr;
}

// Two transfer blocks from the process heap, freed on leaving.
class TransferBlocks {
public:
    TransferBlocks()
        : in(static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, kBlockSize))),
          out(static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, kBlockSize)))
    {
    }
    ~TransferBlocks()
    {
        if (in)
            HeapFree(GetProcessHeap(), 0, in);
        if (out)
            HeapFree(GetProcessHeap(), 0, out);
    }
    TransferBlocks(const TransferBlocks&) = delete;
    TransferBlocks& operator=(const TransferBlocks&) = delete;

    uint8_t* const in;
    uint8_t* const out;
};

}  // namespace

void ResetKeyStream(const ScrambleKey* key)
{
    g_keyStream.key = ChosenKey(key);
    g_keyStream.row = 0;
    g_keyStream.lane = 0;
    g_keyStream.position = g_keyStream.key ? g_keyStream.key->startPosition : 0;
    if (g_keyStream.key)
        memcpy(g_keyStream.steps, g_keyStream.key->rowSteps, sizeof g_keyStream.steps);
}

uint8_t NextKeyStreamByte(uint8_t byte)
{
    KeyStream& s = g_keyStream;
    if (!s.key)
        return byte;
    if (s.row == kKeyRowSteps)
        s.row = 0;
    int entry = s.position + s.steps[s.row++];
    if (entry >= kKeyTableEntries)
        entry -= kKeyTableEntries;
    const uint8_t keyByte = s.key->table[entry * 4 + s.key->laneOrder[s.lane]];
    if (++s.lane == 4) {
        s.lane = 0;
        if (++s.position == kKeyTableEntries)
            s.position = 0;
    }
    return static_cast<uint8_t>(keyByte ^ byte);
}

uint16_t DescrambleScoreFile(CFile* file, const ScrambleKey* key)
{
    if (!ChosenKey(key))
        return FileStatus = kFileUnsupported;
    FileStatus = file->SeekFile(0);
    if (FileStatus != kFileOk)
        return FileStatus;
    ResetKeyStream(key);

    TransferBlocks blocks;
    if (!blocks.in || !blocks.out)
        return FileStatus = kFileOutOfMemory;

    for (;;) {
        uint32_t count = 0;
        FileStatus = file->ReadFileBytes(kBlockSize, blocks.in, &count);
        if (FileStatus != kFileOk && FileStatus != kFileEndOfFile)
            break;
        if (count == 0) {
            FileStatus = kFileOk;   // the end of the file: all of it is done
            break;
        }
        for (uint32_t i = 0; i < count; ++i)
            blocks.out[i] = NextKeyStreamByte(blocks.in[i]);
        FileStatus = file->SeekFileRelative(-static_cast<int64_t>(count));
        if (FileStatus != kFileOk)
            break;
        FileStatus = file->WriteFileBytes(count, blocks.out, nullptr);
        if (FileStatus != kFileOk)
            break;
    }
    return FileStatus;
}
