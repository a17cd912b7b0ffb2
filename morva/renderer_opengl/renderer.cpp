// SPDX-License-Identifier: MIT
#include <morva/renderer_opengl/renderer.h>

#include <morva/math/mat4.h>

#include <cstring>

namespace morva {

namespace {

// Buffer size with the terminator included, so a stored API name keeps at most 127 characters.
constexpr size_t kApiNameSize = 128;

} // namespace

// Renderer's own record, reached only through m_renderer_data.
struct Renderer::RendererData {
    void* context = nullptr;
    // Stays MORVA_API3D_NONE until set_api_type() is called.
    MORVA_API3D api_type = MORVA_API3D_NONE;
    char api_name[kApiNameSize] = {};
    // Kept for implementations; no renderer operation reads or writes it.
    mat4 matrix;
};

// The name starts empty, because set_api_name(nullptr) only clears the buffer.
Renderer::Renderer() : m_renderer_data(new RendererData) { set_api_name(nullptr); }

Renderer::~Renderer() { delete m_renderer_data; }

void* Renderer::get_ctx() const { return m_renderer_data->context; }

void Renderer::set_api_name(const char* name)
{
    // Clearing the whole buffer first keeps the last byte zero. strncpy copies at most 127 bytes
    // and adds no terminator when the name is longer, so a 200-character name is cut to its first
    // 127 characters and still ends in a zero.
    memset(m_renderer_data->api_name, 0, kApiNameSize);
    if (name)
        strncpy(m_renderer_data->api_name, name, kApiNameSize - 1);
}

// Never null. It points into the record's buffer, so the text follows later set_api_name() calls.
const char* Renderer::get_api_name() const { return m_renderer_data->api_name; }

void Renderer::set_api_type(MORVA_API3D type) { m_renderer_data->api_type = type; }

MORVA_API3D Renderer::get_api_type() const { return m_renderer_data->api_type; }

} // namespace morva
