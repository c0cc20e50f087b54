// A read-only file object over bytes in memory.

#include "files/OldScoreVersions.h"

#include <cstring>

// Serves bytes held in memory through the same calls as a file on disk, so that code written for a
// file can read them unchanged. Calls that would create, delete, resize or write are refused with
// kFileAccessDenied, and opening succeeds for reading alone. The seek calls and ReadFileBytes
// share m_position, the offset of the next read.
uint16_t CMemoryFile::CreateNewFile(int) { return kFileAccessDenied; }
uint16_t CMemoryFile::DeleteWinFile() { return kFileAccessDenied; }
uint16_t CMemoryFile::OpenExistingFile(int readWrite) { return readWrite ? kFileAccessDenied : kFileOk; }
uint16_t CMemoryFile::CloseWinFile() { return kFileOk; }
uint16_t CMemoryFile::SetFileEnd() { return kFileAccessDenied; }

uint16_t CMemoryFile::GetFileLength(uint64_t* length)
{
    if (length)
        *length = m_bytes.size();
    return kFileOk;
}

uint16_t CMemoryFile::SeekFile(uint64_t position)
{
    // A position past the end is accepted here; the next read of one or more bytes then gives none
    // and returns kFileEndOfFile.
    m_position = position;
    return kFileOk;
}

uint16_t CMemoryFile::GetFilePosition(uint64_t* position)
{
    if (position)
        *position = m_position;
    return kFileOk;
}

uint16_t CMemoryFile::SeekFileRelative(int64_t offset)
{
    if (offset < 0 && static_cast<uint64_t>(-offset) > m_position)
        return kFileInvalidData;
    m_position += offset;
    return kFileOk;
}

uint16_t CMemoryFile::ReadFileBytes(uint32_t count, void* buffer, uint32_t* countRead)
{
    // With 10 bytes held and m_position at 8, a read of 4 copies 2, moves to 10 and returns
    // kFileEndOfFile.
    const uint64_t available = m_position < m_bytes.size() ? m_bytes.size() - m_position : 0;
    const uint32_t done = count < available ? count : static_cast<uint32_t>(available);
    if (done)
        std::memcpy(buffer, m_bytes.data() + m_position, done);
    m_position += done;
    if (countRead)
        *countRead = done;
    return done < count ? kFileEndOfFile : kFileOk;
}

uint16_t CMemoryFile::WriteFileBytes(uint32_t, const void*, uint32_t* countWritten)
{
    if (countWritten)
        *countWritten = 0;
    return kFileAccessDenied;
}

uint16_t CMemoryFile::ReadFileHead() { return kFileOk; }

void CMemoryFile::GetFileHead(uint8_t head[8]) const
{
    std::memset(head, 0, 8);
    std::memcpy(head, m_bytes.data(), m_bytes.size() < 8 ? m_bytes.size() : 8);
}
