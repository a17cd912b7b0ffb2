// SPDX-License-Identifier: MIT
#pragma once

// The version and extension readings every render window makes of its own
// current context, whatever made the context (GLX or EGL).

#include <cstdint>
#include <vector>

namespace morva {

class OpenGLExtension;

// The current context's version: GL_MAJOR_VERSION / GL_MINOR_VERSION from
// 3.0 on, the GL_VERSION string before. False without a current context.
bool read_context_version(int* major, int* minor);

// True when GL_VERSION parses ("%d.%d") to at least the wanted version.
bool version_string_at_least(int want_major, int want_minor);

bool version_at_least(int major, int minor, int want_major, int want_minor);

// The windows' get_opengl_version and is_opengl_version_supported: the
// version is read once into `cached_major`/`cached_minor` (0: not yet).
int cached_context_version(int& cached_major, int& cached_minor, int* major, int* minor);
int context_version_supported(int& cached_major, int& cached_minor, int want_major, int want_minor);

// Appends the current context's OpenGL extensions to `list`: through
// glGetStringi (the given address, may be null) on 3.0 and later, else from
// the GL_EXTENSIONS string. `count` receives the OpenGL count. False when
// the string was needed and there was none (no current context).
bool append_gl_extensions(int major, void* get_stringi, std::vector<OpenGLExtension*>& list, uint64_t* count);

// Appends the names of a space-separated list (GLX's, EGL's) as extensions.
void append_extension_names(const char* text, std::vector<OpenGLExtension*>& list);

// Samples asked for by a multisampling string ("Off", "2X MSAA", "4X MSAA",
// "8X MSAA"): 0 for "Off" or null, -1 for a string that is none of these.
int msaa_sample_count(const char* msaa);

// The windows' extension-list lookups and release.
bool has_extension_named(const std::vector<OpenGLExtension*>& list, const char* name);
void delete_extensions(std::vector<OpenGLExtension*>& list);

} // namespace morva
