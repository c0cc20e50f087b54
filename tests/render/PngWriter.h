// Writes 32-bit pixels as a PNG picture for people to look at (stored, not
// compressed: no library needed, and the pictures stay small enough).
#pragma once

#include <cstdint>
#include <string>

// Pixels are rows of 0x00RRGGBB values (a 32-bpp DIB's layout), `stride`
// values apart, the first row the top. Written as 8-bit RGB; false when the
// file cannot be written.
bool WritePng(const std::wstring& path, int width, int height, const uint32_t* pixels, int stride);
