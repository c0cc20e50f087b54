// Reading and parsing odlrewire.config.
#include "DeviceConfig.h"

#include <cstring>
#include <string>

namespace {

// Splits the configuration text into tokens and applies the "key = value" triples it recognises to
// a DeviceConfig. ReadDeviceConfig finds and loads the file, ParseDeviceConfig walks the tokens,
// and NextConfigToken advances a cursor through the zero-terminated text. Unknown words are passed
// over, and a repeated key overrides the earlier one.
bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads leading digits, so "16ch" gives 16 and a token without them gives 0, which the caller's
// range test rejects. Stopping at 256 keeps the result at 2559 or less, so long digit strings
// cannot overflow.
int ParseChannelDigits(const char* token)
{
    int value = 0;
    for (const char* p = token; *p >= '0' && *p <= '9' && value < 256; ++p)
        value = value * 10 + (*p - '0');
    return value;
}

}  // namespace

bool NextConfigToken(const char** cursor, char token[kConfigTokenChars + 1])
{
    const char* p = *cursor;
    while (IsSeparator(*p))
        ++p;
    size_t length = 0;
    if (*p == '\0') {
        *cursor = p;
        token[0] = '\0';
        return false;
    }
    if (*p == '=') {
        token[length++] = *p++;
    } else if (*p == '"') {
        // Quotes keep spaces and "=" inside one token and are dropped themselves. There is no
        // escape, and an unclosed quote runs to the end of the text. Excess characters are
        // consumed but not stored.
        for (++p; *p && *p != '"'; ++p)
            if (length < kConfigTokenChars)
                token[length++] = *p;
        if (*p == '"')
            ++p;
    } else {
        for (; *p && !IsSeparator(*p) && *p != '='; ++p)
            if (length < kConfigTokenChars)
                token[length++] = *p;
    }
    token[length] = '\0';
    *cursor = p;
    return true;
}

void ParseDeviceConfig(const char* text, DeviceConfig* config)
{
    const char* cursor = text;
    char token[kConfigTokenChars + 1];
    bool have = NextConfigToken(&cursor, token);
    while (have) {
        const bool isName = strcmp(token, "name") == 0;
        const bool isChannels = strcmp(token, "channels") == 0;
        if (!isName && !isChannels) {
            have = NextConfigToken(&cursor, token);
            continue;
        }
        // A key not followed by "=" sets nothing; the token after it is read as usual.
        if (!NextConfigToken(&cursor, token))
            break;
        if (strcmp(token, "=") != 0)
            continue;
        if (!NextConfigToken(&cursor, token))
            break;
        if (isName) {
            // A token has at most 255 characters, so with its terminator it fits the 256-byte
            // name.
            memcpy(config->name, token, strlen(token) + 1);
        } else {
            int channels = ParseChannelDigits(token);
            if (channels >= 1 && channels <= 256)
                config->channels = channels;
        }
        have = NextConfigToken(&cursor, token);
    }
}

void ReadDeviceConfig(const wchar_t* libraryPath, DeviceConfig* config)
{
    // Only beside the library: without its folder there is no file to read.
    std::wstring path = libraryPath ? libraryPath : L"";
    size_t slash = path.find_last_of(L"\\/");
    HANDLE file = INVALID_HANDLE_VALUE;
    if (slash != std::wstring::npos) {
        path = path.substr(0, slash + 1) + CONFIG_FILE_NAME;
        file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (file == INVALID_HANDLE_VALUE) {
        memcpy(config->name, DEFAULT_DEVICE_NAME, sizeof(DEFAULT_DEVICE_NAME));
        config->channels = kDefaultChannels;
        return;
    }
    // Once the file opens, the defaults no longer apply: a missing key leaves an empty name or 0
    // channels.
    config->name[0] = '\0';
    config->channels = 0;
    // The extra byte holds the terminator the parser relies on. Text past kConfigMaxBytes is
    // ignored, and a failed read parses as empty text.
    char text[kConfigMaxBytes + 1];
    DWORD read = 0;
    if (!ReadFile(file, text, kConfigMaxBytes, &read, nullptr) || read > kConfigMaxBytes)
        read = 0;
    text[read] = '\0';
    CloseHandle(file);
    ParseDeviceConfig(text, config);
}
