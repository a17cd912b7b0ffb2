// SPDX-License-Identifier: MIT
#include "opencl_caps.h"

#include <cstring>

namespace morva {

// Runs for each element of a platform's `devices` array when `release` deletes it, so a device's
// extension objects are freed even without `release`.
cOpenCLDeviceCaps::~cOpenCLDeviceCaps() { clear_extensions(extensions); }

cOpenCLPlatformCaps::~cOpenCLPlatformCaps() { release(); }

void cOpenCLPlatformCaps::release()
{
    clear_extensions(extensions);
    for (uint64_t i = 0; i < device_count; ++i)
        clear_extensions(devices[i].extensions);
    delete[] devices;
    devices = nullptr;
    device_count = 0;
}

// The field is zeroed first and `strncpy` copies at most 127 bytes, so a 200-character source
// keeps its first 127 characters and the last byte stays zero.
void copy_caps_text(char (&field)[kOpenCLTextSize], const char* source)
{
    memset(field, 0, sizeof(field));
    strncpy(field, source, sizeof(field) - 1);
}

} // namespace morva
