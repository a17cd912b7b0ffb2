// SPDX-License-Identifier: MIT
#include <morva/shading/font.h>
#include <morva/shading/internal/contained_path.h>

#include <morva/core/internal/log_line.h>
#include <morva/geometry/mesh.h>
#include <morva/geometry/vertex.h>
#include <morva/renderer_opengl/renderer.h>
#include <morva/shading/texture.h>
#include <morva/shading/texture_mgr.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include <sys/stat.h>

namespace morva {

namespace {

// Formatted text for bitmap_font_linux_renderf is cut at 4095 bytes plus the terminating zero.
constexpr size_t kFormatBufferSize = 4096;
// Each glyph is two triangles that share no vertex records; write_quads lays them out and
// bm_alloc_vb sizes the buffer by this count.
constexpr unsigned kVerticesPerChar = 6;

// The description's text, read whole; false with a reason for a missing,
// unreadable or oversized file.
bool read_description(const char* path, std::string& text, std::string& error)
{
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        error = "cannot open the file";
        return false;
    }
    struct stat info;
    // The check runs on the open handle, so it tests the same file that is then read; directories
    // and devices are refused.
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(file);
        error = "not a regular file";
        return false;
    }
    // Checked before resize, so an oversized file never causes an allocation.
    if (static_cast<uint64_t>(info.st_size) > kMaxBMDescriptionBytes) {
        std::fclose(file);
        error = "description larger than " + std::to_string(kMaxBMDescriptionBytes) + " bytes";
        return false;
    }
    try {
        text.resize(static_cast<size_t>(info.st_size));
    } catch (const std::bad_alloc&) {
        std::fclose(file);
        error = "no memory for the description";
        return false;
    }
    // A short read, for example a file that shrank after fstat, trims the text to the bytes that
    // arrived and still succeeds; the parser then judges what is left.
    const size_t got = text.empty() ? 0 : std::fread(&text[0], 1, text.size(), file);
    std::fclose(file);
    text.resize(got);
    return true;
}

// The page file resolved against the directory of the description (the
// name is kept inside it, see adopt_charset).
std::string page_path(const char* description_path, const char* page_file)
{
    // Only '/' separates directories. For example "fonts/a.fnt" with page "a_0.png" gives
    // "fonts/a_0.png"; with no slash the page name is used unchanged.
    const char* slash = std::strrchr(description_path, '/');
    const std::string dir = slash ? std::string(description_path, slash + 1) : std::string();
    return dir + page_file;
}

bool file_exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Every glyph vertex faces +z and has w = 1; only position, colour and the first uv set are
// filled, the rest stay zero.
Vertex glyph_vertex(float x, float y, float z, const vec4& color, float u, float v)
{
    Vertex out{};
    out.position = vec4(x, y, z, 1.0f);
    out.color = color;
    out.normal = vec4(0.0f, 0.0f, 1.0f, 0.0f);
    out.uv0 = vec4(u, v, 0.0f, 0.0f);
    return out;
}

} // namespace

Font::Font()
{
    set_type(NODE_TYPE_FONT);
    // If this fails the Font still exists, but its queue has no room, so every bm_draw_text call
    // returns false.
    if (!m_strings.alloc_strings(kMaxStrings)) {
        log_line(LOG_LEVEL_ERROR, "morva::Font", "no memory for the string queue.");
    }
}

Font::~Font()
{
    release_mesh(nullptr);
    delete m_charset;
    if (m_texture) {
        bm_release_charset_texture(nullptr);
    }
}

// The bitmap-font data is killed only when a renderer is given. After cleanup the description is
// gone, so bm_alloc_vb refuses until a new one is loaded.
int Font::_cleanup(Renderer* renderer)
{
    if (renderer) {
        renderer->font_bitmap_windows_kill(&m_font_data);
    }
    bm_release_charset_texture(renderer);
    bm_free_vb(renderer);
    release_mesh(renderer);
    delete m_charset;
    m_charset = nullptr;
    return Object::_cleanup(renderer);
}

int Font::get_renderer_id() { return m_font_data.renderer_id; }

void Font::set_opengl_2_3_rendering_states(bool gl2, Node* node)
{
    // The mesh gets a null node and the base class then handles the font's own node.
    if (m_mesh) {
        m_mesh->set_opengl_2_3_rendering_states(gl2, nullptr);
    }
    Object::set_opengl_2_3_rendering_states(gl2, node);
}

void Font::scale_vertices_position(const vec4& scale, Node* node)
{
    if (m_mesh) {
        m_mesh->scale_vertices_position(scale, nullptr);
    }
    Object::scale_vertices_position(scale, node);
}

void Font::set_viewport_info(int x, int y, int width, int height)
{
    m_font_data.viewport_x = x;
    m_font_data.viewport_y = y;
    m_font_data.viewport_width = width;
    m_font_data.viewport_height = height;
}

// --- description -----------------------------------------------------------

bool Font::bm_load_charset(const char* path)
{
    if (!path) {
        return false;
    }
    std::string text;
    std::string error;
    if (!read_description(path, text, error)) {
        log_line(LOG_LEVEL_ERROR, "morva::Font::bm_load_charset", "%s: %s", path, error.c_str());
        return false;
    }
    // The path goes along so the page image can be checked beside the description.
    return adopt_charset(text.data(), text.size(), path);
}

bool Font::bm_load_charset_from_memory(const char* text)
{
    // This overload needs a zero-terminated text; the length overload does not.
    return text ? bm_load_charset_from_memory(text, std::strlen(text)) : false;
}

bool Font::bm_load_charset_from_memory(const char* text, size_t length)
{
    return adopt_charset(text, length, nullptr);
}

bool Font::adopt_charset(const char* text, size_t length, const char* path)
{
    const char* origin = path ? "morva::Font::bm_load_charset" : "morva::Font::bm_load_charset_from_memory";
    // If this allocation fails, ok stays false and error keeps its preset message. Otherwise
    // bm_parse_charset writes the reason.
    BMCharset* parsed = new (std::nothrow) BMCharset;
    std::string error = "no memory for the charset";
    bool ok = parsed && bm_parse_charset(text, length, *parsed, error);
    // Page images stay inside the description's directory (or the one the
    // host joins the name to): a name that is absolute or climbs out with
    // ".." keeps only its last component, so that a description cannot
    // make the engine probe or load any file it names.
    if (ok) {
        const std::string page = contained_file_name(parsed->page_file);
        if (page.empty()) {
            error = std::string("the page file ") + parsed->page_file + " names no file";
            ok = false;
        } else {
            // The buffer is zeroed first and at most its size minus one byte is copied, so the
            // name always stays terminated.
            std::memset(parsed->page_file, 0, sizeof(parsed->page_file));
            std::memcpy(parsed->page_file, page.data(), std::min(page.size(), sizeof(parsed->page_file) - 1));
        }
    }
    // From a file the atlas can be looked for beside the description.
    if (ok && path && !file_exists(page_path(path, parsed->page_file))) {
        error = std::string("the page file ") + parsed->page_file + " does not exist";
        ok = false;
    }
    // On refusal m_charset is left untouched: a description loaded earlier stays in use.
    if (!ok) {
        delete parsed;
        log_line(LOG_LEVEL_ERROR, origin, "%s%sdescription refused: %s", path ? path : "", path ? ": " : "",
                 error.c_str());
        return false;
    }
    // The old description is dropped only after the new one has passed every check.
    delete m_charset;
    m_charset = parsed;
    return true;
}

// Empty string, not null, when no description is loaded.
const char* Font::bm_get_charset_image_filename() const { return m_charset ? m_charset->page_file : ""; }

// --- atlas texture -----------------------------------------------------------

bool Font::bm_load_charset_texture(Renderer* renderer, const char* path)
{
    // The previous texture goes first, so a failed load leaves the font with no texture, and
    // bm_alloc_vb then refuses.
    bm_release_charset_texture(renderer);
    Texture* texture = TextureMgr::get()->create_texture_2d_from_file(path, false);
    if (!texture) {
        return false;
    }
    // The font holds its own reference, which bm_release_charset_texture drops before handing the
    // texture to the manager.
    texture->add_ref();
    m_texture = texture;
    texture->gen_mipmaps(true);
    texture->update_pixel_format(PIXEL_FORMAT_RGBA_U8);
    TextureMgr::get()->upload_to_renderer(renderer, texture, 0);
    return true;
}

bool Font::bm_load_charset_texture_from_memory(Renderer* renderer, unsigned char* data, unsigned long size)
{
    bm_release_charset_texture(renderer);
    Texture* texture = TextureMgr::get()->create_texture_2d_from_memory(data, size, false);
    if (!texture) {
        return false;
    }
    texture->add_ref();
    m_texture = texture;
    // Unlike the file variant, this one builds no mipmaps and clamps addressing.
    texture->gen_mipmaps(false);
    texture->set_addressing_mode(nullptr, SAMPLER_ADDRESSING_CLAMP);
    texture->update_pixel_format(PIXEL_FORMAT_RGBA_U8);
    TextureMgr::get()->upload_to_renderer(renderer, texture, 0);
    return true;
}

bool Font::bm_release_charset_texture(Renderer* renderer)
{
    if (m_texture) {
        Texture* texture = m_texture;
        m_texture = nullptr;
        texture->remove_ref();
        TextureMgr::get()->release_texture(renderer, texture, nullptr);
    }
    return true;
}

// --- text queue --------------------------------------------------------------

bool Font::bm_draw_text_2d(int x, int y, float r, float g, float b, float a, const char* text)
{
    // The 2D y is negated because write_quads builds glyphs downward by subtracting from the
    // string's y; for example y = 20 becomes -20, and z is 0.
    return m_strings.add_string(static_cast<float>(x), -static_cast<float>(y), 0.0f, vec4(r, g, b, a), text);
}

bool Font::bm_draw_text_3d(float x, float y, float z, float r, float g, float b, float a, const char* text)
{
    return m_strings.add_string(x, y, z, vec4(r, g, b, a), text);
}

// Only the counter is reset; the strings' storage stays for the next frame.
void Font::bm_draw_reset() { m_strings.reset_string_counter(); }

// --- vertex buffer -----------------------------------------------------------

bool Font::bm_alloc_vb(Renderer* renderer, uint64_t characters)
{
    // The buffer only grows: a request that fits the current capacity reuses it, and a smaller one
    // never shrinks it.
    if (characters <= m_vb_capacity && m_mesh) {
        return true;
    }
    if (!renderer || !m_texture || !m_charset) {
        return false;
    }
    // If the headroom were 256, then 10 characters would reserve 256 and 300 characters would
    // reserve 556.
    const uint64_t capacity =
        characters > kVertexBufferHeadroom ? characters + kVertexBufferHeadroom : kVertexBufferHeadroom;
    // alloc_vertex_data takes an unsigned long count, so capacity × 6 × sizeof(Vertex) must fit in
    // one.
    if (capacity > std::numeric_limits<unsigned long>::max() / kVerticesPerChar / sizeof(Vertex)) {
        return false;
    }
    // The mesh object is reused: only its GPU buffer and CPU data are freed before regrowing.
    if (m_mesh) {
        renderer->vertex_buffer_kill(m_mesh->get_mesh_data());
        m_mesh->free_mesh_data();
    } else {
        m_mesh = new (std::nothrow) Mesh(VERTEX_FORMAT_DEFAULT);
        if (!m_mesh) {
            return false;
        }
    }
    // Capacity is zeroed before allocating, so a failure below makes the next call try again
    // instead of trusting a half-built mesh.
    m_vb_capacity = 0;
    MeshData* data = m_mesh->get_mesh_data();
    if (!data || !m_mesh->set_vertex_alloc_params(false, 0) ||
        !m_mesh->alloc_vertex_data(static_cast<unsigned long>(capacity * kVerticesPerChar))) {
        return false;
    }
    m_mesh->set_use_generic_vertex_attribs_state(use_generic_vertex_attribs, nullptr);
    data->set_use_generic_vertex_attribs_state(use_generic_vertex_attribs);
    // The draw range stays empty until bm_update_vb sets it.
    m_mesh->set_draw_start_end_vertex(0, 0);
    renderer->vertex_buffer_prepare(data);
    renderer->vertex_buffer_finish(data);
    m_vb_capacity = capacity;
    return true;
}

bool Font::bm_free_vb(Renderer* renderer)
{
    // The mesh and its CPU data are kept; only the GPU buffer goes. With capacity zero, the next
    // bm_alloc_vb rebuilds it.
    m_vb_capacity = 0;
    if (renderer && m_mesh) {
        renderer->vertex_buffer_kill(m_mesh->get_mesh_data());
    }
    return true;
}

void Font::release_mesh(Renderer* renderer)
{
    if (!m_mesh) {
        return;
    }
    Mesh* mesh = m_mesh;
    // The pointer is cleared before the release call.
    m_mesh = nullptr;
    m_vb_capacity = 0;
    mesh->release(renderer, nullptr);
}

// Lays every queued character out as two triangles; `vertices` holds room
// for `capacity_vertices` records of the 96-byte layout.
bool Font::write_quads(void* vertices, uint64_t capacity_vertices)
{
    const BMCharset& cs = *m_charset;
    // The parser refuses a zero atlas size, and bm_alloc_vb refuses without a description, so w
    // and h are never zero here.
    const float w = static_cast<float>(cs.scale_w);
    const float h = static_cast<float>(cs.scale_h);
    const float s = m_scale;
    auto* out = static_cast<Vertex*>(vertices);
    uint64_t k = 0;
    for (size_t i = 0; i < m_strings.get_string_counter(); ++i) {
        const bm_string& str = *m_strings.get_string(i);
        float pen = str.x;
        // Reading bytes as unsigned char keeps codes 128 to 255 as valid indices into the 256
        // glyphs. A code with an all-zero descriptor gives a zero-size quad.
        for (unsigned char c : str.text) {
            // Checked before writing. For example, 12 vertices hold two characters, and the third
            // (k = 2) needs 18 > 12, so writing stops.
            if ((k + 1) * kVerticesPerChar > capacity_vertices) {
                return false;
            }
            const BMCharDescriptor& d = cs.chars[c];
            const float left = pen + d.xoffset * s;
            // Here y grows upward, so yoffset moves the glyph's top down from the string's line.
            const float top = str.y - d.yoffset * s;
            const float right = left + d.width * s;
            const float bottom = top - d.height * s;
            // For an atlas 256 wide and a glyph at x = 64 with width 16: u0 = 0.25 and u1 =
            // 0.3125.
            const float u0 = d.x / w;
            const float u1 = u0 + d.width / w;
            // Atlas row 0 maps to v = 1. For a glyph at y = 0 with height 32 in a 256-high atlas:
            // v_top = 1 and v_bottom = 0.875.
            const float v_top = 1.0f - d.y / h;
            const float v_bottom = 1.0f - (d.y / h + d.height / h);
            Vertex* q = out + k * kVerticesPerChar;
            q[0] = glyph_vertex(left, top, str.z, str.color, u0, v_top);
            q[1] = glyph_vertex(right, top, str.z, str.color, u1, v_top);
            q[2] = glyph_vertex(right, bottom, str.z, str.color, u1, v_bottom);
            // The two triangles are top-left, top-right, bottom-right and bottom-right,
            // bottom-left, top-left.
            q[3] = q[2];
            q[4] = glyph_vertex(left, bottom, str.z, str.color, u0, v_bottom);
            q[5] = q[0];
            pen += d.xadvance * s;
            // spacing_x widens only the advance after a space.
            if (c == ' ') {
                pen += cs.spacing_x * s;
            }
            ++k;
        }
    }
    return true;
}

bool Font::bm_update_vb(Renderer* renderer, bool map_buffer)
{
    if (!renderer) {
        return false;
    }
    // Every byte of every queued string gets a quad, including bytes whose glyph is empty.
    const uint64_t n = m_strings.get_num_chars();
    if (n == 0) {
        return true;
    }
    if (!bm_alloc_vb(renderer, n)) {
        return false;
    }
    MeshData* data = m_mesh->get_mesh_data();
    // write_quads writes Vertex records, so the buffer's element size must match that layout.
    if (!data || data->get_vertex_elt_size() != sizeof(Vertex) || !data->get_vertex_ptr()) {
        return false;
    }
    // The real vertex count is passed so write_quads stops at the buffer's true end.
    const uint64_t room = data->num_vertices;
    m_mesh->set_draw_start_end_vertex(0, static_cast<unsigned long>(n * kVerticesPerChar));
    if (map_buffer) {
        // This path writes straight into the GPU buffer and sets no dirty flags. The buffer is
        // unmapped whether or not writing succeeded.
        void* mapped = renderer->vertex_buffer_map(data->vertex_buffer_id);
        if (!mapped) {
            return false;
        }
        const bool written = write_quads(mapped, room);
        renderer->vertex_buffer_unmap(data->vertex_buffer_id);
        return written;
    }
    if (!write_quads(data->get_vertex_ptr(), room)) {
        return false;
    }
    // The colour is part of every quad as well: without its flag the
    // strings' colours would never reach the buffer.
    data->positions_dirty = true;
    data->uv0_dirty = true;
    data->colors_dirty = true;
    return true;
}

bool Font::bm_render_vb(Renderer* renderer)
{
    // False when nothing is queued or no buffer was ever built.
    if (!renderer || !m_mesh || m_strings.get_string_counter() == 0) {
        return false;
    }
    // The mesh takes the font's absolute transform on each render.
    m_mesh->set_transform(get_absolute_transform());
    m_mesh->render(renderer, nullptr);
    return true;
}

// --- fixed-function text -----------------------------------------------------

bool Font::bitmap_font_linux_render(Renderer* renderer, RenderWindow* window, int x, int y, float r, float g,
                                    float b, float a, const char* text, size_t length)
{
    if (!renderer || !window) {
        return false;
    }
    return renderer->font_bitmap_linux_render(&m_font_data, x, y, r, g, b, a, text, length) != 0;
}

bool Font::bitmap_font_linux_renderf(Renderer* renderer, RenderWindow* window, int x, int y, float r, float g,
                                     float b, float a, const char* format, ...)
{
    if (!format) {
        return false;
    }
    char text[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    // Output longer than the buffer is cut off but still drawn; strlen gives the drawn length,
    // whereas written would be the untruncated one.
    const int written = std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (written < 0) {
        return false;
    }
    return bitmap_font_linux_render(renderer, window, x, y, r, g, b, a, text, std::strlen(text));
}

} // namespace morva
