// The device's configuration file odlrewire.config, kept beside the library: keys name and
// channels.
#pragma once

#include <windows.h>

enum {
    kConfigMaxBytes = 2047,
    kConfigTokenChars = 255,
    kDeviceNameBytes = 256,
    kDefaultChannels = 16,
};

#define CONFIG_FILE_NAME L"odlrewire.config"
#define DEFAULT_DEVICE_NAME "Ondulo"

struct DeviceConfig {
    char name[kDeviceNameBytes];
    int channels;
};

// Reads odlrewire.config from the folder of the library file at libraryPath; the defaults when the
// file cannot be opened.
void ReadDeviceConfig(const wchar_t* libraryPath, DeviceConfig* config);
// Sets the keys the text holds; the others keep their values.
void ParseDeviceConfig(const char* text, DeviceConfig* config);
// The next token from *cursor (at most 255 characters kept); false at the end of the text.
bool NextConfigToken(const char** cursor, char token[kConfigTokenChars + 1]);
