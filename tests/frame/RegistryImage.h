// The values under a registry key as a user's tools see them: every value of
// the key and its subkeys by "\subkey\...|name", with its type and bytes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct StoredValue {
    DWORD type = 0;
    std::vector<uint8_t> bytes;
    bool operator==(const StoredValue& other) const { return type == other.type && bytes == other.bytes; }
    bool operator!=(const StoredValue& other) const { return !(*this == other); }
};

using RegistryImage = std::map<std::wstring, StoredValue>;

// Every value under HKEY_CURRENT_USER\path; empty when the key is missing.
RegistryImage ImageOfKey(const std::wstring& path);
// A REG_DWORD of four bytes, and a REG_SZ with its terminator.
StoredValue NumberValue(int32_t value);
StoredValue TextValue(const std::wstring& text);
// Stores a value of an image path under HKEY_CURRENT_USER\root.
bool StoreValue(const std::wstring& root, const std::wstring& path, const StoredValue& value);
