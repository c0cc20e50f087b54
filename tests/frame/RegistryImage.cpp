/*
 * Reads a registry subtree into a map that tests can compare whole, and writes single entries of
 * such a map back. Reading takes a key's values and then descends into its subkeys, so an entry's
 * path is relative to the key asked for. Writing splits the same kind of path at its bar and
 * creates the subkeys it names. The two builders make entries with the type and bytes that a
 * stored number or text reads back with.
 */
#include "RegistryImage.h"

#include <cstring>

namespace {

void ImageOf(HKEY key, const std::wstring& path, RegistryImage& out)
{
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        // In-out: the call replaces the capacity with the name's length, so it is set again on
        // each pass.
        DWORD nameChars = 256;
        BYTE data[1024];
        DWORD size = sizeof data;
        DWORD type = 0;
        if (RegEnumValueW(key, i, name, &nameChars, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        out[path + L"|" + name] = StoredValue{type, std::vector<uint8_t>(data, data + size)};
    }
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameChars = 256;
        if (RegEnumKeyExW(key, i, name, &nameChars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY child;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &child) == ERROR_SUCCESS) {
            ImageOf(child, path + L"\\" + name, out);
            RegCloseKey(child);
        }
    }
}

} // namespace

RegistryImage ImageOfKey(const std::wstring& path)
{
    RegistryImage image;
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        ImageOf(key, L"", image);
        RegCloseKey(key);
    }
    return image;
}

StoredValue NumberValue(int32_t value)
{
    StoredValue stored{REG_DWORD, std::vector<uint8_t>(4)};
    memcpy(stored.bytes.data(), &value, 4);
    return stored;
}

StoredValue TextValue(const std::wstring& text)
{
    StoredValue stored{REG_SZ, std::vector<uint8_t>((text.size() + 1) * sizeof(wchar_t))};
    memcpy(stored.bytes.data(), text.c_str(), stored.bytes.size());
    return stored;
}

bool StoreValue(const std::wstring& root, const std::wstring& path, const StoredValue& value)
{
    // "\Flags|ClickOn" splits into the key "\Flags" and the value name "ClickOn".
    const size_t bar = path.find(L'|');
    if (bar == std::wstring::npos)
        return false;
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, (root + path.substr(0, bar)).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    const bool stored = RegSetValueExW(key, path.substr(bar + 1).c_str(), 0, value.type, value.bytes.data(),
                                       DWORD(value.bytes.size())) == ERROR_SUCCESS;
    RegCloseKey(key);
    return stored;
}
