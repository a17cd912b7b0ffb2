// SPDX-License-Identifier: MIT
#include <morva/shading/gpu_program.h>

#include <morva/core/internal/log_line.h>
#include <morva/core/log.h>
#include <morva/renderer_opengl/renderer.h>
#include <morva/shading/uniform_buffer_data.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include <strings.h>

namespace morva {

namespace {

// Pairs the bracketed token that opens a section of a program text with the shader type that
// section is loaded as.
struct StageMarker {
    const char* text;
    GPU_SHADER_TYPE type;
};

// Both find and is_known_marker match these tokens exactly and with case, so "[vertex_shader]" is
// not one of them and is reported as unknown.
const StageMarker kMarkers[] = {
    {"[Vertex_Shader]", GPU_SHADER_VERTEX},      {"[Pixel_Shader]", GPU_SHADER_PIXEL},
    {"[Geometry_Shader]", GPU_SHADER_GEOMETRY},  {"[TessControl_Shader]", GPU_SHADER_TESS_CONTROL},
    {"[TessEval_Shader]", GPU_SHADER_TESS_EVAL}, {"[Compute_Shader]", GPU_SHADER_COMPUTE},
};

// One start position is kept per kMarkers entry in cut_sections, and the stage loops in this file
// run over this many type values.
constexpr int kNumProgramStages = 6;
// A file full of bracketed words would otherwise flood the log.
constexpr int kMaxUnknownMarkerLines = 8;
// marker_word_start looks back at most this many characters from a closing bracket. The work per
// ']' stays bounded, and a bracketed word longer than this is never reported as an unknown marker.
constexpr size_t kMaxMarkerWord = 64;

// Rejects negative values and anything at or past kGpuShaderTypeCount before a type is used to
// index per-stage state.
bool valid_type(GPU_SHADER_TYPE type) { return type >= 0 && type < kGpuShaderTypeCount; }

// Position of the first occurrence of `needle` in text[0, length), or
// `length` when there is none.
size_t find(const char* text, size_t length, const char* needle)
{
    // The view covers exactly `length` bytes, so the search neither stops at a zero byte nor reads
    // past the end.
    const std::string_view haystack(text, length);
    const size_t at = haystack.find(needle);
    return at == std::string_view::npos ? length : at;
}

// Counts characters up to the first zero byte within `length`, or all of them when there is none.
// For example, "ab\0c" with length 4 gives 2.
size_t text_length(const char* text, size_t length)
{
    const void* zero = std::memchr(text, 0, length);
    return zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : length;
}

// Callers (and the file reader) may count a terminating zero or pass a
// zero-filled buffer: those bytes are not part of the program.
size_t without_trailing_zeros(const char* text, size_t length)
{
    // For example, "ab\0\0" with length 4 gives 2, and a buffer of only zeros gives 0, which
    // load_from_memory then reports as empty.
    while (length > 0 && text[length - 1] == '\0') {
        --length;
    }
    return length;
}

// True for length 0 as well as for any run made only of the six ASCII whitespace characters.
bool is_blank(const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != '\v') {
            return false;
        }
    }
    return true;
}

// ASCII letters, digits and underscore only, tested directly rather than through the locale.
bool is_word_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Compares the whole token, brackets included, against each known marker by exact length and
// bytes.
bool is_known_marker(const char* text, size_t length)
{
    for (const StageMarker& marker : kMarkers) {
        if (std::strlen(marker.text) == length && std::memcmp(marker.text, text, length) == 0) {
            return true;
        }
    }
    return false;
}

// Start of a "[word_shader]" token (any case) that ends at `close`, or
// `close` when the bracketed word is no such token.
size_t marker_word_start(const char* text, size_t close)
{
    static const char kSuffix[] = "_shader";
    const size_t suffix = sizeof(kSuffix) - 1;
    // Needs room for '[', at least one word character and "_shader" before the bracket, so close
    // must be at least 9. For "[Foo_Shader]" with '[' at 0, close is 11 and text[4, 11) matches
    // "_Shader" ignoring case.
    if (close < suffix + 2 || strncasecmp(text + close - suffix, kSuffix, suffix) != 0) {
        return close;
    }
    size_t at = close - suffix;
    const size_t lowest = close > kMaxMarkerWord ? close - kMaxMarkerWord : 0;
    // Continuing "[Foo_Shader]": the scan starts at 4 and steps back over 'o', 'o', 'F' to stop at
    // 1, because text[0] is '['.
    while (at > lowest && is_word_char(text[at - 1])) {
        --at;
    }
    // at == 0 leaves no place for the '[', at == close - suffix means the word before "_shader" is
    // empty, and otherwise the character before the word must be '['. In the example, 0 is
    // returned.
    if (at == 0 || at == close - suffix || text[at - 1] != '[') {
        return close;
    }
    return at - 1;
}

// TOO_LARGE is kept apart from FAILED so callers can log the size, which read_file has already
// stored.
enum FILE_READ {
    FILE_READ_OK,
    FILE_READ_FAILED,
    FILE_READ_TOO_LARGE,
};

// The whole file plus a terminating zero, in a buffer the caller frees.
FILE_READ read_file(const char* path, char** text, size_t* size)
{
    // Binary mode makes the byte count from ftell the number of bytes fread delivers, with no
    // newline translation.
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        return FILE_READ_FAILED;
    }
    long end = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        end = std::ftell(file);
    }
    // ftell gives -1 when the position cannot be told, so both that case and a failed seek back to
    // the start end the read.
    if (end < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return FILE_READ_FAILED;
    }
    *size = static_cast<size_t>(end);
    // The size is checked before any allocation, so an oversized file costs no memory. *size is
    // still set so the caller's message can name it.
    if (*size > GpuProgram::kMaxSourceLength) {
        std::fclose(file);
        return FILE_READ_TOO_LARGE;
    }
    *text = new (std::nothrow) char[*size + 1]();
    const bool read = *text && std::fread(*text, 1, *size, file) == *size;
    std::fclose(file);
    // On failure the buffer is freed and the pointer reset, so callers own *text only when
    // FILE_READ_OK is returned.
    if (!read) {
        delete[] * text;
        *text = nullptr;
        return FILE_READ_FAILED;
    }
    return FILE_READ_OK;
}

} // namespace

// m_data is created here and deleted in the destructor, and its owner field points back at this
// program. m_messages stays null until get_shader_error_messages first builds a text.
GpuProgram::GpuProgram() : m_data(new GpuProgramData), m_messages(nullptr)
{
    set_type(NODE_TYPE_GPU_PROGRAM);
    m_data->owner = this;
}

GpuProgram::~GpuProgram()
{
    delete m_data;
    // delete[] on a null pointer does nothing, so a program that never built its error text is
    // fine here.
    delete[] m_messages;
}

// With a renderer, a still-mapped uniform buffer is unmapped before ub_cleanup kills it, and the
// program is killed on the renderer side. Without one, only m_data->free_data and the base cleanup
// run.
int GpuProgram::_cleanup(Renderer* renderer)
{
    if (renderer) {
        UniformBufferData* ub = m_data->get_uniform_buffer();
        if (ub && ub->mapped) {
            renderer->uniform_buffer_unmap(ub);
        }
        ub_cleanup(renderer);
        renderer->gpu_program_kill(m_data);
    }
    m_data->free_data();
    return Resource::_cleanup(renderer);
}

int GpuProgram::get_renderer_id() { return m_data->renderer_id; }

// --- program text --------------------------------------------------------

int GpuProgram::cut_sections(const char* text, size_t length, GpuProgramSection sections[kGpuShaderTypeCount])
{
    // Returns -1 for null arguments, otherwise the number of markers found, from 0 to 6.
    if (!text || !sections) {
        return -1;
    }
    size_t starts[kNumProgramStages];
    int found = 0;
    // Every slot is reset first, so a stage whose marker is absent reads as not present rather
    // than keeping an old value.
    for (int i = 0; i < kGpuShaderTypeCount; ++i) {
        sections[i] = GpuProgramSection();
    }
    for (int i = 0; i < kNumProgramStages; ++i) {
        // Only the first occurrence of each marker starts a section. A repeated copy stays as
        // plain text inside whichever section encloses it.
        starts[i] = find(text, length, kMarkers[i].text);
        if (starts[i] == length) {
            continue;
        }
        GpuProgramSection& section = sections[kMarkers[i].type];
        section.present = true;
        // Section text begins just after the marker's ']'. Anything before the first marker
        // belongs to no section.
        section.offset = starts[i] + std::strlen(kMarkers[i].text);
        ++found;
    }
    // Each section ends where the nearest later marker begins.
    for (int i = 0; i < kNumProgramStages; ++i) {
        GpuProgramSection& section = sections[kMarkers[i].type];
        if (!section.present) {
            continue;
        }
        // Example: in "[Vertex_Shader]A[Pixel_Shader]B" (length 31) the vertex marker starts at 0
        // and the pixel marker at 16. The vertex offset is 15 and its end 16, so its length is 1.
        // The pixel offset is 30 and its end 31, so its length is also 1.
        size_t end = length;
        for (int j = 0; j < kNumProgramStages; ++j) {
            // Missing markers hold `length` as their start and can never be below `end`, so they
            // never cut a section short.
            if (starts[j] > starts[i] && starts[j] < end) {
                end = starts[j];
            }
        }
        section.length = end - section.offset;
    }
    return found;
}

void GpuProgram::log_error(const char* message)
{
    // Prefixes every message with the program's name, like the other log lines in this file.
    log_line(LOG_LEVEL_ERROR, nullptr, "GPU program %s - %s", get_name(), message);
}

bool GpuProgram::check_program_text(const char* text, size_t length, const GpuProgramSection* sections,
                                    int markers)
{
    // This first pass only warns. A bracketed "…_shader" word that is not a known marker does not
    // fail the load and stays inside the section text around it.
    int unknown = 0;
    for (size_t close = 0; close < length; ++close) {
        if (text[close] != ']') {
            continue;
        }
        const size_t start = marker_word_start(text, close);
        // start == close means no "[word_shader]" token ends at this ']'. Known markers are
        // skipped because cut_sections has already used them.
        if (start == close || is_known_marker(text + start, close + 1 - start)) {
            continue;
        }
        // Every unknown token is counted, but only the first kMaxUnknownMarkerLines are logged.
        if (++unknown <= kMaxUnknownMarkerLines) {
            log_line(LOG_LEVEL_WARNING, nullptr, "GPU program %s - unknown marker %.*s ignored.", get_name(),
                     static_cast<int>(close + 1 - start), text + start);
        }
    }
    // This runs after the scan, so a misspelled marker such as "[Vertex_shader]" is logged as
    // unknown just before this error explains why nothing was found.
    if (markers == 0) {
        log_error("no stage marker found: stages start with [Vertex_Shader], [Pixel_Shader], "
                  "[Geometry_Shader], [TessControl_Shader], [TessEval_Shader] or [Compute_Shader].");
        return false;
    }
    const bool compute = sections[GPU_SHADER_COMPUTE].present;
    // Accepted are a compute stage with or without others, or both vertex and pixel. Vertex plus
    // geometry alone is refused, with the found stages listed and joined by ", ".
    if (!compute && !(sections[GPU_SHADER_VERTEX].present && sections[GPU_SHADER_PIXEL].present)) {
        std::string found;
        for (int type = 0; type < kNumProgramStages; ++type) {
            if (sections[type].present) {
                found += found.empty() ? "" : ", ";
                found += gpu_shader_type_name(static_cast<GPU_SHADER_TYPE>(type));
            }
        }
        log_line(LOG_LEVEL_ERROR, nullptr,
                 "GPU program %s - stages found: %s; a program needs a compute stage or both a vertex "
                 "and a pixel stage.",
                 get_name(), found.c_str());
        return false;
    }
    // Every present section is checked before returning, so each bad section gets its own log
    // line.
    bool ok = true;
    for (int type = 0; type < kNumProgramStages; ++type) {
        const GpuProgramSection& section = sections[type];
        if (!section.present) {
            continue;
        }
        const char* stage = gpu_shader_type_name(static_cast<GPU_SHADER_TYPE>(type));
        // Only trailing zeros were trimmed earlier, so a zero byte here is an interior one. The
        // offset logged is from the start of the whole text.
        const size_t used = text_length(text + section.offset, section.length);
        if (used < section.length) {
            log_line(LOG_LEVEL_ERROR, nullptr,
                     "GPU program %s - %s section holds a zero byte at offset %zu: not a program text.",
                     get_name(), stage, section.offset + used);
            ok = false;
        } else if (is_blank(text + section.offset, section.length)) {
            log_line(LOG_LEVEL_ERROR, nullptr, "GPU program %s - %s section is empty.", get_name(), stage);
            ok = false;
        }
    }
    return ok;
}

bool GpuProgram::load_from_file(Renderer* renderer, const char* path)
{
    if (!renderer || !path) {
        return false;
    }
    char* text = nullptr;
    size_t size = 0;
    const FILE_READ read = read_file(path, &text, &size);
    // The size is logged here, and the failure return just below is shared with other read errors.
    if (read == FILE_READ_TOO_LARGE) {
        log_line(LOG_LEVEL_ERROR, nullptr,
                 "GPU program %s - %s: %zu bytes, more than the %zu bytes a program may have.", get_name(),
                 path, size, kMaxSourceLength);
    }
    if (read != FILE_READ_OK) {
        return false;
    }
    // size + 1 passes the terminating zero read_file added, and load_from_memory trims it again.
    // The buffer can be freed right after because shader_load_from_memory copies each section it
    // loads.
    const bool loaded = load_from_memory(renderer, text, size + 1);
    delete[] text;
    return loaded;
}

// Trims trailing zeros, checks the size, cuts the text into sections, validates them, then loads
// each present section in type order. The first stage the renderer refuses ends the load with
// false, and stages already loaded stay marked as loaded.
bool GpuProgram::load_from_memory(Renderer* renderer, const char* text, size_t length)
{
    if (!renderer || !text) {
        return false;
    }
    // The size limit applies to the trimmed length, so a text of exactly kMaxSourceLength
    // characters plus its terminator still passes.
    length = without_trailing_zeros(text, length);
    if (length == 0) {
        log_error("empty program text.");
        return false;
    }
    if (length > kMaxSourceLength) {
        log_line(LOG_LEVEL_ERROR, nullptr,
                 "GPU program %s - program text of %zu bytes, more than the %zu bytes a "
                 "program may have.",
                 get_name(), length, kMaxSourceLength);
        return false;
    }
    // Sized by kGpuShaderTypeCount because cut_sections resets that many slots.
    GpuProgramSection sections[kGpuShaderTypeCount];
    const int markers = cut_sections(text, length, sections);
    if (!check_program_text(text, length, sections, markers)) {
        return false;
    }
    for (int type = 0; type < kNumProgramStages; ++type) {
        const GpuProgramSection& section = sections[type];
        if (!section.present) {
            continue;
        }
        // Each section goes with its own length and no terminator. shader_load_from_memory copies
        // exactly those bytes, so the next marker is not passed along.
        if (!shader_load_from_memory(renderer, static_cast<GPU_SHADER_TYPE>(type), text + section.offset,
                                     section.length)) {
            return false;
        }
    }
    return true;
}

// Loads the whole file as one stage of the given type; no markers are parsed on this path.
bool GpuProgram::shader_load_from_file(Renderer* renderer, GPU_SHADER_TYPE type, const char* path)
{
    if (!renderer || !path || !valid_type(type)) {
        return false;
    }
    char* text = nullptr;
    size_t size = 0;
    const FILE_READ read = read_file(path, &text, &size);
    if (read == FILE_READ_TOO_LARGE) {
        log_line(LOG_LEVEL_ERROR, nullptr,
                 "GPU program %s - %s: %zu bytes, more than the %zu bytes a shader may have.", get_name(),
                 path, size, kMaxSourceLength);
    }
    if (read != FILE_READ_OK) {
        return false;
    }
    // size + 1 counts the terminator. shader_load_from_memory stops at the first zero byte, so
    // that byte, and anything after an interior zero, is not passed on.
    const bool loaded = shader_load_from_memory(renderer, type, text, size + 1);
    delete[] text;
    return loaded;
}

bool GpuProgram::shader_load_from_memory(Renderer* renderer, GPU_SHADER_TYPE type, const char* text,
                                         size_t length)
{
    if (!renderer || !text || length == 0 || !valid_type(type)) {
        return false;
    }
    const char* stage = gpu_shader_type_name(type);
    // For example, "abc\0" with length 4 sends 3 characters.
    const size_t used = text_length(text, length);
    // The limit applies to the characters before the first zero, not to `length`. Refusals up to
    // here leave shader_loaded as it was.
    if (used > kMaxSourceLength) {
        log_line(LOG_LEVEL_ERROR, nullptr,
                 "GPU program %s - %s shader: %zu bytes, more than the %zu bytes a shader "
                 "may have.",
                 get_name(), stage, used, kMaxSourceLength);
        return false;
    }
    // An empty source, unlike the refusals above, marks the stage as not loaded.
    if (used == 0) {
        m_data->shader_loaded[type] = false;
        log_line(LOG_LEVEL_ERROR, nullptr, "GPU program %s - %s shader: empty source.", get_name(), stage);
        return false;
    }
    // The renderer gets a terminated copy of exactly the characters asked
    // for, so it can never run past the caller's buffer.
    char* copy = new (std::nothrow) char[used + 1]();
    if (!copy) {
        log_line(LOG_LEVEL_ERROR, nullptr, "GPU program %s - %s shader: no memory for %zu bytes.", get_name(),
                 stage, used);
        return false;
    }
    std::memcpy(copy, text, used);
    // A log left by an earlier attempt must not pass for this one's.
    m_data->clear_shader_info_log(type);
    // On success the copy is handed to m_data and the stage marked loaded. On refusal it is freed
    // here.
    if (renderer->gpu_program_load_shader_from_memory(m_data, type, copy, used)) {
        m_data->adopt_shader_source_code(type, copy);
        m_data->shader_loaded[type] = true;
        return true;
    }
    delete[] copy;
    m_data->shader_loaded[type] = false;
    // Because the log was cleared before the call, any text here comes from this attempt. Null
    // means the renderer left none.
    const char* info = m_data->get_shader_info_log(type);
    if (info) {
        log_line(LOG_LEVEL_WARNING, nullptr, "GPU program %s - %s shader: %s", get_name(), stage, info);
    } else {
        log_line(LOG_LEVEL_WARNING, nullptr, "GPU program %s - %s shader: refused by the renderer.",
                 get_name(), stage);
    }
    return false;
}

// Builds "\n<stage name> shader error: <log>" for each stage that has an info log, and returns an
// empty owned string when none has. Each call replaces the owned buffer, so a pointer from an
// earlier call is freed by the next call and by the destructor.
const char* GpuProgram::get_shader_error_messages()
{
    static const char kHeading[] = " shader error: ";
    std::string text;
    // The try block keeps a bad_alloc from std::string growth inside the method, which then
    // returns a static empty string.
    try {
        for (int type = 0; type < kGpuShaderTypeCount; ++type) {
            const char* info = m_data->get_shader_info_log(static_cast<GPU_SHADER_TYPE>(type));
            if (!info) {
                continue;
            }
            text += "\n";
            text += gpu_shader_type_name(static_cast<GPU_SHADER_TYPE>(type));
            text += kHeading;
            text += info;
        }
    } catch (const std::bad_alloc&) {
        return "";
    }
    // When this allocation fails, the previous m_messages stays in place and is not returned.
    char* rebuilt = new (std::nothrow) char[text.size() + 1];
    if (!rebuilt) {
        return "";
    }
    std::memcpy(rebuilt, text.c_str(), text.size() + 1);
    delete[] m_messages;
    m_messages = rebuilt;
    return m_messages;
}

const char* GpuProgram::get_shader_source_code(GPU_SHADER_TYPE type) const
{
    return m_data->get_shader_source_code(type);
}

// --- activation and look-ups ---------------------------------------------

bool GpuProgram::bind(Renderer* renderer) { return activate(renderer); }

bool GpuProgram::activate(Renderer* renderer)
{
    // True only with a renderer whose gpu_program_activate returns nonzero.
    return renderer && renderer->gpu_program_activate(m_data) != 0;
}

// bind and unbind just forward to activate and deactivate.
bool GpuProgram::unbind(Renderer* renderer) { return deactivate(renderer); }

bool GpuProgram::deactivate(Renderer* renderer)
{
    // Passes a null program to the same renderer call activate uses, and also gives false without
    // a renderer.
    return renderer && renderer->gpu_program_activate(nullptr) != 0;
}

bool GpuProgram::run_compute(Renderer* renderer, unsigned int groups_x, unsigned int groups_y,
                             unsigned int groups_z)
{
    // The group counts go to the renderer unchanged.
    return renderer && renderer->gpu_program_run_compute(m_data, groups_x, groups_y, groups_z) != 0;
}

int GpuProgram::get_uniform_location(Renderer* renderer, const char* name)
{
    // -1 without a renderer or a name; otherwise the renderer's answer.
    return renderer && name ? renderer->gpu_program_get_uniform_location(m_data, name) : -1;
}

int GpuProgram::get_vertex_attrib_location(Renderer* renderer, const char* name)
{
    return renderer && name ? renderer->gpu_program_get_vertex_attrib_location(m_data, name) : -1;
}

bool GpuProgram::bind_uniforms(Renderer* renderer)
{
    // False without a renderer; otherwise true when gpu_program_bind_uniforms returns nonzero.
    return renderer && renderer->gpu_program_bind_uniforms(m_data) != 0;
}

void GpuProgram::need_bind_uniforms() { m_data->need_bind_uniforms(); }

// --- uniform setters -----------------------------------------------------

bool GpuProgram::set_uniform_1i(Renderer* renderer, const char* name, int x)
{
    // With both a name and a renderer, the value goes straight to the renderer and true is
    // returned whatever it does. Otherwise m_data's setter receives the call, null name included,
    // and its result is returned. Every scalar setter below splits the same way.
    if (!name || !renderer) {
        return m_data->set_uniform_1i(name, x);
    }
    renderer->gpu_program_set_uniform_1i(m_data, name, x);
    return true;
}

bool GpuProgram::set_uniform_2i(Renderer* renderer, const char* name, int x, int y)
{
    if (!name || !renderer) {
        return m_data->set_uniform_2i(name, x, y);
    }
    renderer->gpu_program_set_uniform_2i(m_data, name, x, y);
    return true;
}

bool GpuProgram::set_uniform_3i(Renderer* renderer, const char* name, int x, int y, int z)
{
    if (!name || !renderer) {
        return m_data->set_uniform_3i(name, x, y, z);
    }
    renderer->gpu_program_set_uniform_3i(m_data, name, x, y, z);
    return true;
}

bool GpuProgram::set_uniform_4i(Renderer* renderer, const char* name, int x, int y, int z, int w)
{
    if (!name || !renderer) {
        return m_data->set_uniform_4i(name, x, y, z, w);
    }
    renderer->gpu_program_set_uniform_4i(m_data, name, x, y, z, w);
    return true;
}

bool GpuProgram::set_uniform_1ui(Renderer* renderer, const char* name, unsigned int x)
{
    // Same split as set_uniform_1i, for an unsigned value.
    if (!name || !renderer) {
        return m_data->set_uniform_1ui(name, x);
    }
    renderer->gpu_program_set_uniform_1ui(m_data, name, x);
    return true;
}

bool GpuProgram::set_uniform_2ui(Renderer* renderer, const char* name, unsigned int x, unsigned int y)
{
    if (!name || !renderer) {
        return m_data->set_uniform_2ui(name, x, y);
    }
    renderer->gpu_program_set_uniform_2ui(m_data, name, x, y);
    return true;
}

bool GpuProgram::set_uniform_3ui(Renderer* renderer, const char* name, unsigned int x, unsigned int y,
                                 unsigned int z)
{
    if (!name || !renderer) {
        return m_data->set_uniform_3ui(name, x, y, z);
    }
    renderer->gpu_program_set_uniform_3ui(m_data, name, x, y, z);
    return true;
}

bool GpuProgram::set_uniform_4ui(Renderer* renderer, const char* name, unsigned int x, unsigned int y,
                                 unsigned int z, unsigned int w)
{
    if (!name || !renderer) {
        return m_data->set_uniform_4ui(name, x, y, z, w);
    }
    renderer->gpu_program_set_uniform_4ui(m_data, name, x, y, z, w);
    return true;
}

bool GpuProgram::set_uniform_1f(Renderer* renderer, const char* name, float x)
{
    // Same split, for a float. The double forms below follow it as well.
    if (!name || !renderer) {
        return m_data->set_uniform_1f(name, x);
    }
    renderer->gpu_program_set_uniform_1f(m_data, name, x);
    return true;
}

bool GpuProgram::set_uniform_2f(Renderer* renderer, const char* name, float x, float y)
{
    if (!name || !renderer) {
        return m_data->set_uniform_2f(name, x, y);
    }
    renderer->gpu_program_set_uniform_2f(m_data, name, x, y);
    return true;
}

bool GpuProgram::set_uniform_3f(Renderer* renderer, const char* name, float x, float y, float z)
{
    if (!name || !renderer) {
        return m_data->set_uniform_3f(name, x, y, z);
    }
    renderer->gpu_program_set_uniform_3f(m_data, name, x, y, z);
    return true;
}

bool GpuProgram::set_uniform_4f(Renderer* renderer, const char* name, float x, float y, float z, float w)
{
    if (!name || !renderer) {
        return m_data->set_uniform_4f(name, x, y, z, w);
    }
    renderer->gpu_program_set_uniform_4f(m_data, name, x, y, z, w);
    return true;
}

bool GpuProgram::set_uniform_1d(Renderer* renderer, const char* name, double x)
{
    if (!name || !renderer) {
        return m_data->set_uniform_1d(name, x);
    }
    renderer->gpu_program_set_uniform_1d(m_data, name, x);
    return true;
}

bool GpuProgram::set_uniform_2d(Renderer* renderer, const char* name, double x, double y)
{
    if (!name || !renderer) {
        return m_data->set_uniform_2d(name, x, y);
    }
    renderer->gpu_program_set_uniform_2d(m_data, name, x, y);
    return true;
}

bool GpuProgram::set_uniform_3d(Renderer* renderer, const char* name, double x, double y, double z)
{
    if (!name || !renderer) {
        return m_data->set_uniform_3d(name, x, y, z);
    }
    renderer->gpu_program_set_uniform_3d(m_data, name, x, y, z);
    return true;
}

bool GpuProgram::set_uniform_4d(Renderer* renderer, const char* name, double x, double y, double z, double w)
{
    if (!name || !renderer) {
        return m_data->set_uniform_4d(name, x, y, z, w);
    }
    renderer->gpu_program_set_uniform_4d(m_data, name, x, y, z, w);
    return true;
}

// The array forms refuse null values and empty counts on both paths.
bool GpuProgram::set_uniform_1iv(Renderer* renderer, const char* name, int* values, int count)
{
    // On the fallback path m_data's setter receives the values and count as passed and decides the
    // result.
    if (!name || !values || count < 1 || !renderer) {
        return m_data->set_uniform_1iv(name, values, count);
    }
    renderer->gpu_program_set_uniform_1iv(m_data, name, values, count);
    return true;
}

bool GpuProgram::set_uniform_2iv(Renderer* renderer, const char* name, int* values, int count)
{
    if (!name || !values || count < 1 || !renderer) {
        return m_data->set_uniform_2iv(name, values, count);
    }
    renderer->gpu_program_set_uniform_2iv(m_data, name, values, count);
    return true;
}

bool GpuProgram::set_uniform_3iv(Renderer* renderer, const char* name, int* values, int count)
{
    if (!name || !values || count < 1 || !renderer) {
        return m_data->set_uniform_3iv(name, values, count);
    }
    renderer->gpu_program_set_uniform_3iv(m_data, name, values, count);
    return true;
}

bool GpuProgram::set_uniform_4iv(Renderer* renderer, const char* name, int* values, int count)
{
    if (!name || !values || count < 1 || !renderer) {
        return m_data->set_uniform_4iv(name, values, count);
    }
    renderer->gpu_program_set_uniform_4iv(m_data, name, values, count);
    return true;
}

bool GpuProgram::set_uniform_1fv(Renderer* renderer, const char* name, float* values, int count)
{
    if (!name || !values || count < 1 || !renderer) {
        return m_data->set_uniform_1fv(name, values, count);
    }
    renderer->gpu_program_set_uniform_1fv(m_data, name, values, count);
    return true;
}

bool GpuProgram::set_uniform_2fv(Renderer* renderer, const char* name, vec2* values, int count)
{
    if (!name || !values || count < 1 || !renderer) {
        return m_data->set_uniform_2fv(name, values, count);
    }
    renderer->gpu_program_set_uniform_2fv(m_data, name, values, count);
    return true;
}

bool GpuProgram::set_uniform_3fv(Renderer* renderer, const char* name, vec3* values, int count)
{
    if (!name || !values || count < 1 || !renderer) {
        return m_data->set_uniform_3fv(name, values, count);
    }
    renderer->gpu_program_set_uniform_3fv(m_data, name, values, count);
    return true;
}

bool GpuProgram::set_uniform_4fv(Renderer* renderer, const char* name, vec4* values, int count)
{
    if (!name || !values || count < 1 || !renderer) {
        return m_data->set_uniform_4fv(name, values, count);
    }
    renderer->gpu_program_set_uniform_4fv(m_data, name, values, count);
    return true;
}

bool GpuProgram::set_uniform_1dv(Renderer* renderer, const char* name, double* values, int count)
{
    if (!name || !values || count < 1 || !renderer) {
        return m_data->set_uniform_1dv(name, values, count);
    }
    renderer->gpu_program_set_uniform_1dv(m_data, name, values, count);
    return true;
}

bool GpuProgram::set_uniform_2dv(Renderer* renderer, const char* name, double* values, int count)
{
    if (!name || !values || count < 1 || !renderer) {
        return m_data->set_uniform_2dv(name, values, count);
    }
    renderer->gpu_program_set_uniform_2dv(m_data, name, values, count);
    return true;
}

bool GpuProgram::set_uniform_3dv(Renderer* renderer, const char* name, double* values, int count)
{
    if (!name || !values || count < 1 || !renderer) {
        return m_data->set_uniform_3dv(name, values, count);
    }
    renderer->gpu_program_set_uniform_3dv(m_data, name, values, count);
    return true;
}

bool GpuProgram::set_uniform_4dv(Renderer* renderer, const char* name, double* values, int count)
{
    if (!name || !values || count < 1 || !renderer) {
        return m_data->set_uniform_4dv(name, values, count);
    }
    renderer->gpu_program_set_uniform_4dv(m_data, name, values, count);
    return true;
}

bool GpuProgram::set_uniform_3x3fv(Renderer* renderer, const char* name, float* values, int count)
{
    if (!name || !values || count < 1 || !renderer) {
        // The fallback here stores through a single-matrix setter that takes no count, so a count
        // above 1 is not forwarded on that path, and a count below 1 fails before m_data is
        // reached.
        return count >= 1 && m_data->set_uniform_3x3f(name, values);
    }
    renderer->gpu_program_set_uniform_3x3fv(m_data, name, values, count);
    return true;
}

bool GpuProgram::set_uniform_4x4fv(Renderer* renderer, const char* name, float* values, int count)
{
    if (!name || !values || count < 1 || !renderer) {
        return count >= 1 && m_data->set_uniform_4x4f(name, values);
    }
    renderer->gpu_program_set_uniform_4x4fv(m_data, name, values, count);
    return true;
}

bool GpuProgram::set_uniform_1ui64(Renderer* renderer, const char* name, unsigned long long value)
{
    // Same split as the scalar setters, for a 64-bit unsigned value.
    if (!name || !renderer) {
        return m_data->set_uniform_1ui64(name, value);
    }
    renderer->gpu_program_set_uniform_1ui64(m_data, name, value);
    return true;
}

bool GpuProgram::set_uniform_1ui64v(Renderer* renderer, const char* name, unsigned long long* values,
                                    int count)
{
    // Same rule as the other array forms; the count is passed to the renderer unchanged.
    if (!name || !values || count < 1 || !renderer) {
        return m_data->set_uniform_1ui64v(name, values, count);
    }
    renderer->gpu_program_set_uniform_1ui64v(m_data, name, values, count);
    return true;
}

// --- names and states ----------------------------------------------------

bool GpuProgram::set_model_matrix_uniform_name(const char* name)
{
    // The uniform-name and attribute-name calls below only store or read names in m_data; none of
    // them reaches a renderer.
    return m_data->set_model_matrix_uniform_name(name);
}

bool GpuProgram::set_view_matrix_uniform_name(const char* name)
{
    return m_data->set_view_matrix_uniform_name(name);
}

bool GpuProgram::set_projection_matrix_uniform_name(const char* name)
{
    return m_data->set_projection_matrix_uniform_name(name);
}

bool GpuProgram::set_model_view_matrix_uniform_name(const char* name)
{
    return m_data->set_model_view_matrix_uniform_name(name);
}

bool GpuProgram::set_view_projection_matrix_uniform_name(const char* name)
{
    return m_data->set_view_projection_matrix_uniform_name(name);
}

const char* GpuProgram::get_model_matrix_uniform_name() const
{
    return m_data->get_model_matrix_uniform_name();
}

const char* GpuProgram::get_view_matrix_uniform_name() const
{
    return m_data->get_view_matrix_uniform_name();
}

const char* GpuProgram::get_projection_matrix_uniform_name() const
{
    return m_data->get_projection_matrix_uniform_name();
}

const char* GpuProgram::get_model_view_matrix_uniform_name() const
{
    return m_data->get_model_view_matrix_uniform_name();
}

const char* GpuProgram::get_view_projection_matrix_uniform_name() const
{
    return m_data->get_view_projection_matrix_uniform_name();
}

bool GpuProgram::set_vertex_attrib_name(int index, const char* name)
{
    // Index checks, if any, are left to m_data.
    return m_data->set_vertex_attrib_name(index, name);
}

const char* GpuProgram::get_vertex_attrib_name(int index) const
{
    return m_data->get_vertex_attrib_name(index);
}

void GpuProgram::set_use_generic_vertex_attribs_state(bool state)
{
    m_data->set_use_generic_vertex_attribs_state(state);
}

bool GpuProgram::get_use_generic_vertex_attribs_state() const
{
    return m_data->get_use_generic_vertex_attribs_state();
}

// The valid state is kept in m_data and read back by is_valid.
void GpuProgram::set_valid_state(bool state) { m_data->set_valid_state(state); }

bool GpuProgram::is_valid() const { return m_data->is_valid(); }

Thread* GpuProgram::get_thread() { return m_data->get_thread(); }

Thread* GpuProgram::get_thread_ptr() { return m_data->get_thread_ptr(); }

// --- uniform buffer ------------------------------------------------------

bool GpuProgram::ub_init(Renderer* renderer, const char* block_name)
{
    if (!renderer || !block_name) {
        return false;
    }
    // The buffer is created in m_data before the renderer is asked for anything, and it stays
    // created even when the renderer's initialize fails.
    UniformBufferData* ub = m_data->create_uniform_buffer();
    if (!ub) {
        log_error("no memory for the uniform buffer.");
        return false;
    }
    // The block name is set before initialize, so the renderer receives the buffer with its name
    // and the program's id together.
    ub->set_block_name(block_name);
    return renderer->uniform_buffer_initialize(ub, m_data->program_id) != 0;
}

bool GpuProgram::ub_cleanup(Renderer* renderer)
{
    // False when no buffer exists. Without a renderer, only the copy in m_data is killed.
    UniformBufferData* ub = m_data->get_uniform_buffer();
    if (!ub) {
        return false;
    }
    if (renderer) {
        renderer->uniform_buffer_kill(ub);
    }
    m_data->kill_uniform_buffer();
    return true;
}

bool GpuProgram::ub_bind(Renderer* renderer)
{
    UniformBufferData* ub = m_data->get_uniform_buffer();
    if (!renderer || !ub) {
        return false;
    }
    // ub_bind and ub_unbind give false without a renderer or a buffer, and true once the renderer
    // call has been made.
    renderer->uniform_buffer_bind(ub);
    return true;
}

bool GpuProgram::ub_unbind(Renderer* renderer)
{
    UniformBufferData* ub = m_data->get_uniform_buffer();
    if (!renderer || !ub) {
        return false;
    }
    renderer->uniform_buffer_unbind(ub);
    return true;
}

void* GpuProgram::ub_map(Renderer* renderer)
{
    UniformBufferData* ub = m_data->get_uniform_buffer();
    // Returns the renderer's pointer, or null when there is no renderer or buffer.
    // ub_set_value_ui64 later writes only while ub->mapped is set.
    return renderer && ub ? renderer->uniform_buffer_map(ub) : nullptr;
}

bool GpuProgram::ub_unmap(Renderer* renderer)
{
    UniformBufferData* ub = m_data->get_uniform_buffer();
    if (!renderer || !ub) {
        return false;
    }
    renderer->uniform_buffer_unmap(ub);
    return true;
}

bool GpuProgram::ub_bind_base(Renderer* renderer, unsigned int binding_point)
{
    UniformBufferData* ub = m_data->get_uniform_buffer();
    if (!renderer || !ub) {
        return false;
    }
    // The binding point is stored on the buffer before the renderer call, so bind_base reads the
    // new value.
    ub->binding_point = binding_point;
    renderer->uniform_buffer_bind_base(ub);
    return true;
}

bool GpuProgram::ub_set_value_ui64(Renderer*, size_t index, unsigned long long value)
{
    // The renderer is not used: the value is written straight into the memory the buffer has
    // mapped.
    UniformBufferData* ub = m_data->get_uniform_buffer();
    if (!ub || !ub->mapped) {
        return false;
    }
    // A range map reaches less than the block; a block that shrank since the
    // map (initialised again) reaches less than the map.
    const size_t block = ub->block_size > 0 ? static_cast<size_t>(ub->block_size) : 0;
    const size_t reach = std::min(block, ub->mapped_size);
    if (index >= reach / sizeof(value)) {
        log_line(LOG_LEVEL_ERROR, nullptr,
                 "GPU program %s - uniform block %s: word %zu lies past the %zu mapped bytes.", get_name(),
                 ub->block_name, index, reach);
        return false;
    }
    // Word `index` starts at byte index * 8. memcpy makes no assumption about the alignment of the
    // mapped pointer.
    std::memcpy(static_cast<char*>(ub->mapped) + index * sizeof(value), &value, sizeof(value));
    return true;
}

} // namespace morva
