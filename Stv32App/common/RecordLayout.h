// Compile-time checks of record layouts.
//
// Records that go into files are read and written field by field through ByteReader and
// ByteWriter; their fixed sizes are stated once as constants and checked here, identically in
// the 32-bit and 64-bit builds. Records that cross a DLL interface are plain C structs whose
// offsets are binding in the 32-bit build, where they are checked with the _I686 forms.
#pragma once

#include <cstddef>

#define STV_ASSERT_SIZE(type, bytes) \
    static_assert(sizeof(type) == (bytes), #type " must be " #bytes " bytes")

#define STV_ASSERT_OFFSET(type, field, offset) \
    static_assert(offsetof(type, field) == (offset), #type "." #field " must be at " #offset)

#if defined(__i386__)
#define STV_ASSERT_SIZE_I686(type, bytes) STV_ASSERT_SIZE(type, bytes)
#define STV_ASSERT_OFFSET_I686(type, field, offset) STV_ASSERT_OFFSET(type, field, offset)
#else
#define STV_ASSERT_SIZE_I686(type, bytes) static_assert(true, "")
#define STV_ASSERT_OFFSET_I686(type, field, offset) static_assert(true, "")
#endif
