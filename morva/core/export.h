// SPDX-License-Identifier: MIT
#pragma once

// The engine library is built with hidden symbols: only what carries
// MORVA_API (the public classes, functions and variables of these headers)
// is exported from libmorva_r_linux.so.
#define MORVA_API __attribute__((visibility("default")))
