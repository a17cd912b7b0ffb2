// SPDX-License-Identifier: MIT
#include <morva/shading/gpu_program_data.h>

#include <morva/core/internal/log_line.h>
#include <morva/core/log.h>
#include <morva/shading/uniform_buffer_data.h>

#include <cstring>
#include <new>

namespace morva {

namespace {

// The recorded uniform list starts with this many null slots and grows by this many at a time, so
// its capacity runs 4, 8, 12 and so on.
constexpr int kUniformListGrowth = 4;
// Default automatic uniform names, one per slot in AUTO_UNIFORM order; init_data copies them only
// into slots that are still null, so a name set earlier is kept.
const char* const kAutoUniformDefaults[kAutoUniformCount] = {
    "morva_ModelMatrix",     "morva_ViewMatrix",           "morva_ProjectionMatrix",
    "morva_ModelViewMatrix", "morva_ViewProjectionMatrix", "morva_ModelViewProjectionMatrix",
    "morva_Viewport",
};

// Default vertex attribute names by slot; a null entry leaves that slot unnamed until
// set_vertex_attrib_name gives it one, and init_data skips it.
const char* const kAttribDefaults[GpuProgramData::kNumAutoAttribs] = {
    "morva_Position",
    "morva_Color",
    "morva_Normal",
    "morva_TexCoord0",
    "morva_TexCoord1",
    "morva_Tangent",
    "morva_Instance_Position",
    "morva_Instance_Rotation",
    "morva_Instance_Scale",
    "morva_Instance_Color",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// Slots 0-5 are bound with the core attributes, 6-10 with the instancing ones.
constexpr int kLastCoreAttrib = 5;
// Slots after this index belong to neither group, so renaming them raises no pending flag in
// set_vertex_attrib_name.
constexpr int kLastInstancingAttrib = 10;

// Guards every per-stage array index in this file; a type outside [0, kGpuShaderTypeCount) makes
// getters return null or zero and setters return false.
bool valid_type(GPU_SHADER_TYPE type) { return type >= 0 && type < kGpuShaderTypeCount; }

// A zero-filled copy of at most `length` characters: a zero byte inside
// the range ends the text, and nothing past the range is read.
char* copy_text(const char* text, size_t length)
{
    // memchr looks only inside [text, text + length), so a zero byte cuts the text short without
    // reading past the range: with length 8 and a zero at index 3, used is 3.
    const void* zero = std::memchr(text, 0, length);
    const size_t used = zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : length;
    // The buffer always has length + 1 zeroed bytes, so the copy ends in zero even when no zero
    // byte was found; in the example it holds the 3 bytes followed by 6 zeros.
    char* copy = new (std::nothrow) char[length + 1]();
    if (copy) {
        std::memcpy(copy, text, used);
    }
    return copy;
}

// A null name stays null instead of being copied, which is how callers switch an automatic uniform
// or attribute off.
char* copy_name(const char* name) { return name ? copy_text(name, std::strlen(name)) : nullptr; }

void free_text(char*& text)
{
    // Resetting the pointer makes a second call delete null, which does nothing, so free_data and
    // clear_shader_info_log can both run on the same slot.
    delete[] text;
    text = nullptr;
}

// Replaces a log text, reusing its buffer when the new text fits.
bool store_log(char*& buffer, size_t& capacity, const char* text, size_t length)
{
    // An empty or null log leaves the stored log and its capacity untouched and reports false.
    if (!text || length == 0) {
        return false;
    }
    // The buffer grows only when the text and its terminator do not fit: with capacity 0 and
    // length 10 it becomes 11 bytes; a later 5-byte log reuses those 11.
    if (!buffer || capacity < length + 1) {
        char* grown = new (std::nothrow) char[length + 1];
        if (!grown) {
            log_line(LOG_LEVEL_ERROR, "morva::GpuProgramData", "no memory for an info log of %zu bytes.",
                     length);
            return false;
        }
        delete[] buffer;
        buffer = grown;
        capacity = length + 1;
    }
    // The whole capacity is cleared, not just length + 1, so no tail of a longer earlier log
    // survives after the new text.
    std::memset(buffer, 0, capacity);
    std::memcpy(buffer, text, length);
    return true;
}

bool same_name(const char* a, const char* b)
{
    // Compares at most kNameSize - 1 characters, the same limit set_name truncates to, so a long
    // name still finds its stored truncated copy; two names that differ only past that limit count
    // as one uniform.
    return std::strncmp(a, b, GpuProgramUniform::kNameSize - 1) == 0;
}

} // namespace

const char* gpu_shader_type_name(GPU_SHADER_TYPE type)
{
    // Stage types map to readable names; any other value falls through to the return after the
    // switch.
    switch (type) {
    case GPU_SHADER_VERTEX:
        return "Vertex";
    case GPU_SHADER_PIXEL:
        return "Pixel";
    case GPU_SHADER_GEOMETRY:
        return "Geometry";
    case GPU_SHADER_TESS_CONTROL:
        return "Tessellation control";
    case GPU_SHADER_TESS_EVAL:
        return "Tessellation evaluation";
    case GPU_SHADER_COMPUTE:
        return "Compute";
    case GPU_SHADER_D3D_EFFECT:
        return "Direct3D effect";
    }
    return "";
}

// --- GpuProgramUniform ---------------------------------------------------

GpuProgramUniform::~GpuProgramUniform() { free_arrays(); }

void GpuProgramUniform::set_name(const char* text)
{
    // The buffer is cleared first and strncpy copies at most sizeof(name) - 1 bytes, so the name
    // always ends in zero; a null text leaves it all zeros.
    std::memset(name, 0, sizeof(name));
    if (text) {
        std::strncpy(name, text, sizeof(name) - 1);
    }
}

void GpuProgramUniform::free_arrays()
{
    delete[] array_i;
    delete[] array_f;
    delete[] array_d;
    delete[] array_ui64;
    array_i = nullptr;
    array_f = nullptr;
    array_d = nullptr;
    array_ui64 = nullptr;
    count = 0;
}

// --- GpuProgramData ------------------------------------------------------

GpuProgramData::GpuProgramData()
{
    // Default names are copied before the uniform list exists; neither call's result is checked
    // here.
    init_data();
    init_uniforms();
}

GpuProgramData::~GpuProgramData()
{
    // Releases texts and names, then every recorded uniform with the list, then the uniform
    // buffer.
    free_data();
    kill_uniforms();
    kill_uniform_buffer();
}

bool GpuProgramData::check_thread() const
{
    // A default-constructed Thread is compared with the stored thread field; true only when they
    // compare equal.
    Thread caller;
    return caller == thread;
}

const char* GpuProgramData::get_shader_source_code(GPU_SHADER_TYPE type) const
{
    // The returned text stays owned by this object and is replaced by the next set or adopt for
    // the same type.
    return valid_type(type) ? m_sources[type] : nullptr;
}

bool GpuProgramData::set_shader_source_code(GPU_SHADER_TYPE type, const char* text, size_t length)
{
    if (!valid_type(type) || !text) {
        return false;
    }
    // The copy is zero-terminated and stops at the first zero byte inside length, as copy_text
    // does.
    char* copy = copy_text(text, length);
    if (!copy) {
        return false;
    }
    return adopt_shader_source_code(type, copy);
}

bool GpuProgramData::adopt_shader_source_code(GPU_SHADER_TYPE type, char* text)
{
    // Takes ownership of text in every case: on an invalid type the array is deleted here, so the
    // caller must have allocated it with new[] and must not use it afterwards.
    if (!valid_type(type)) {
        delete[] text;
        return false;
    }
    // The previous source of that stage is freed before the new one is stored.
    delete[] m_sources[type];
    m_sources[type] = text;
    return true;
}

bool GpuProgramData::is_shader_loaded(GPU_SHADER_TYPE type) const
{
    // Out-of-range types read no flag and report not loaded.
    return valid_type(type) && shader_loaded[type];
}

bool GpuProgramData::set_shader_info_log(GPU_SHADER_TYPE type, const char* text, size_t length)
{
    if (!valid_type(type)) {
        return false;
    }
    // Each stage keeps its own buffer and capacity, so store_log reuses a stage's buffer across
    // compiles when the new log fits.
    return store_log(m_shader_info_logs[type], m_shader_info_log_sizes[type], text, length);
}

const char* GpuProgramData::get_shader_info_log(GPU_SHADER_TYPE type) const
{
    return valid_type(type) ? m_shader_info_logs[type] : nullptr;
}

size_t GpuProgramData::get_shader_info_log_size(GPU_SHADER_TYPE type) const
{
    return valid_type(type) ? m_shader_info_log_sizes[type] : 0;
}

void GpuProgramData::clear_shader_info_log(GPU_SHADER_TYPE type)
{
    if (!valid_type(type)) {
        return;
    }
    // Frees the buffer and zeroes the capacity, so the next log for this stage allocates again.
    free_text(m_shader_info_logs[type]);
    m_shader_info_log_sizes[type] = 0;
}

bool GpuProgramData::set_info_log(const char* text, size_t length)
{
    // The program's link log shares store_log's rules: an empty log keeps the previous one.
    return store_log(m_info_log, m_info_log_size, text, length);
}

bool GpuProgramData::d3d11_set_entry_point_name(GPU_SHADER_TYPE type, const char* name)
{
    if (!valid_type(type) || !name) {
        return false;
    }
    // The name buffer is allocated on first use and reused afterwards.
    if (!m_entry_point_names[type]) {
        m_entry_point_names[type] = new (std::nothrow) char[kEntryPointNameSize]();
        if (!m_entry_point_names[type]) {
            return false;
        }
    }
    std::memset(m_entry_point_names[type], 0, kEntryPointNameSize);
    // Names longer than kEntryPointNameSize - 1 bytes are cut; the memset before keeps the result
    // zero-terminated.
    std::strncpy(m_entry_point_names[type], name, kEntryPointNameSize - 1);
    return true;
}

const char* GpuProgramData::d3d11_get_entry_point_name(GPU_SHADER_TYPE type) const
{
    if (valid_type(type) && m_entry_point_names[type]) {
        return m_entry_point_names[type];
    }
    // Without a set name each stage gets its usual Direct3D entry name (hull for tessellation
    // control, domain for tessellation evaluation); compute, effect and invalid types get "main".
    switch (type) {
    case GPU_SHADER_VERTEX:
        return "VS";
    case GPU_SHADER_PIXEL:
        return "PS";
    case GPU_SHADER_GEOMETRY:
        return "GS";
    case GPU_SHADER_TESS_CONTROL:
        return "HS";
    case GPU_SHADER_TESS_EVAL:
        return "DS";
    default:
        return "main";
    }
}

void* GpuProgramData::d3d11_get_shader_ptr(GPU_SHADER_TYPE type) const
{
    // Only types from GPU_SHADER_VERTEX to GPU_SHADER_TESS_EVAL in enum order index the shader
    // array; compute and effect types return null.
    return type >= GPU_SHADER_VERTEX && type <= GPU_SHADER_TESS_EVAL ? m_d3d_shaders[type] : nullptr;
}

UniformBufferData* GpuProgramData::create_uniform_buffer()
{
    // Created once and reused; if allocation fails, null is returned and the next call tries
    // again.
    if (!m_uniform_buffer) {
        m_uniform_buffer = new (std::nothrow) UniformBufferData;
    }
    return m_uniform_buffer;
}

void GpuProgramData::kill_uniform_buffer()
{
    delete m_uniform_buffer;
    m_uniform_buffer = nullptr;
}

// --- automatic names -----------------------------------------------------

bool GpuProgramData::set_auto_uniform_name(int slot, const char* name)
{
    // A null name is accepted and switches the slot off; false only when a non-null name could not
    // be copied, and then the old name stays.
    char* copy = copy_name(name);
    if (name && !copy) {
        return false;
    }
    delete[] m_auto_uniform_names[slot];
    m_auto_uniform_names[slot] = copy;
    // Dropping the cached uniform makes auto_uniform record again under the new name; the uniform
    // recorded under the old name stays in the list.
    m_auto_uniforms[slot] = nullptr;
    return true;
}

const char* GpuProgramData::get_auto_uniform_name(int slot) const { return m_auto_uniform_names[slot]; }

GpuProgramUniform* GpuProgramData::auto_uniform(AUTO_UNIFORM slot)
{
    // Rejects slots outside the automatic range before indexing the cache.
    if (slot < 0 || slot >= kAutoUniformCount) {
        return nullptr;
    }
    GpuProgramUniform*& uniform = m_auto_uniforms[slot];
    if (!uniform) {
        // The viewport slot holds four floats; every other automatic slot holds a 4x4 float
        // matrix.
        const GPU_SHADER_UNIFORM kind =
            slot == AUTO_UNIFORM_VIEWPORT ? GPU_SHADER_UNIFORM_4F : GPU_SHADER_UNIFORM_4X4F;
        // With the slot switched off its name is null, record returns null, and the cache stays
        // empty so the lookup repeats on the next call.
        uniform = record(m_auto_uniform_names[slot], kind);
    }
    return uniform;
}

bool GpuProgramData::set_model_matrix_uniform_name(const char* name)
{
    return set_auto_uniform_name(AUTO_UNIFORM_MODEL, name);
}

bool GpuProgramData::set_view_matrix_uniform_name(const char* name)
{
    return set_auto_uniform_name(AUTO_UNIFORM_VIEW, name);
}

bool GpuProgramData::set_projection_matrix_uniform_name(const char* name)
{
    return set_auto_uniform_name(AUTO_UNIFORM_PROJECTION, name);
}

bool GpuProgramData::set_model_view_matrix_uniform_name(const char* name)
{
    return set_auto_uniform_name(AUTO_UNIFORM_MODEL_VIEW, name);
}

bool GpuProgramData::set_view_projection_matrix_uniform_name(const char* name)
{
    return set_auto_uniform_name(AUTO_UNIFORM_VIEW_PROJECTION, name);
}

bool GpuProgramData::set_model_view_projection_matrix_uniform_name(const char* name)
{
    return set_auto_uniform_name(AUTO_UNIFORM_MODEL_VIEW_PROJECTION, name);
}

bool GpuProgramData::set_viewport_uniform_name(const char* name)
{
    return set_auto_uniform_name(AUTO_UNIFORM_VIEWPORT, name);
}

const char* GpuProgramData::get_model_matrix_uniform_name() const
{
    return get_auto_uniform_name(AUTO_UNIFORM_MODEL);
}

const char* GpuProgramData::get_view_matrix_uniform_name() const
{
    return get_auto_uniform_name(AUTO_UNIFORM_VIEW);
}

const char* GpuProgramData::get_projection_matrix_uniform_name() const
{
    return get_auto_uniform_name(AUTO_UNIFORM_PROJECTION);
}

const char* GpuProgramData::get_model_view_matrix_uniform_name() const
{
    return get_auto_uniform_name(AUTO_UNIFORM_MODEL_VIEW);
}

const char* GpuProgramData::get_view_projection_matrix_uniform_name() const
{
    return get_auto_uniform_name(AUTO_UNIFORM_VIEW_PROJECTION);
}

const char* GpuProgramData::get_model_view_projection_matrix_uniform_name() const
{
    return get_auto_uniform_name(AUTO_UNIFORM_MODEL_VIEW_PROJECTION);
}

const char* GpuProgramData::get_viewport_uniform_name() const
{
    return get_auto_uniform_name(AUTO_UNIFORM_VIEWPORT);
}

bool GpuProgramData::set_vertex_attrib_name(int index, const char* name)
{
    // Only indices in [0, kNumAutoAttribs) have a name slot.
    if (index < 0 || index >= kNumAutoAttribs) {
        return false;
    }
    char* copy = copy_name(name);
    if (name && !copy) {
        return false;
    }
    delete[] m_attrib_names[index];
    m_attrib_names[index] = copy;
    // A new attribute name needs a relink before it takes effect.
    linked = false;
    // Relinking alone would keep the old binding: the slot's group has to
    // be bound again for the new name to reach its location.
    if (index <= kLastCoreAttrib) {
        core_vertex_attrib_locations_pending = true;
    } else if (index <= kLastInstancingAttrib) {
        instancing_vertex_attrib_locations_pending = true;
    }
    return true;
}

const char* GpuProgramData::get_vertex_attrib_name(int index) const
{
    return index >= 0 && index < kNumAutoAttribs ? m_attrib_names[index] : nullptr;
}

bool GpuProgramData::init_data()
{
    // Each default is copied only into an empty slot; ok turns false if any copy fails, but the
    // remaining slots are still filled.
    bool ok = true;
    for (int i = 0; i < kAutoUniformCount; ++i) {
        if (!m_auto_uniform_names[i]) {
            m_auto_uniform_names[i] = copy_name(kAutoUniformDefaults[i]);
            ok = ok && m_auto_uniform_names[i];
        }
    }
    for (int i = 0; i < kNumAutoAttribs; ++i) {
        // Null defaults are skipped, leaving those slots empty.
        if (!m_attrib_names[i] && kAttribDefaults[i]) {
            m_attrib_names[i] = copy_name(kAttribDefaults[i]);
            ok = ok && m_attrib_names[i];
        }
    }
    return ok;
}

void GpuProgramData::free_data()
{
    // Sources, stage logs and entry names are freed per stage, then the program log and every
    // automatic name.
    for (int i = 0; i < kGpuShaderTypeCount; ++i) {
        free_text(m_sources[i]);
        free_text(m_shader_info_logs[i]);
        m_shader_info_log_sizes[i] = 0;
        free_text(m_entry_point_names[i]);
    }
    free_text(m_info_log);
    m_info_log_size = 0;
    for (char*& name : m_auto_uniform_names) {
        free_text(name);
    }
    for (char*& name : m_attrib_names) {
        free_text(name);
    }
}

// --- recorded uniforms ---------------------------------------------------

bool GpuProgramData::init_uniforms()
{
    // Starting from kill_uniforms makes a second call drop every recorded uniform and cached
    // automatic pointer before a fresh list of four empty slots is made.
    kill_uniforms();
    m_uniforms = new (std::nothrow) GpuProgramUniform*[kUniformListGrowth]();
    if (!m_uniforms) {
        return false;
    }
    m_num_uniforms = kUniformListGrowth;
    return true;
}

void GpuProgramData::kill_uniforms()
{
    for (int i = 0; i < m_num_uniforms; ++i) {
        delete m_uniforms[i];
    }
    delete[] m_uniforms;
    m_uniforms = nullptr;
    m_num_uniforms = 0;
    // The cached automatic pointers point at list entries that were just deleted, so they must be
    // cleared too.
    for (GpuProgramUniform*& uniform : m_auto_uniforms) {
        uniform = nullptr;
    }
}

GpuProgramUniform* GpuProgramData::find_uniform(const char* name) const
{
    if (!name) {
        return nullptr;
    }
    // The search stops at the first null slot: entries are only ever added at the first free slot
    // and none is removed singly, so the filled slots stay at the front.
    for (int i = 0; i < m_num_uniforms && m_uniforms[i]; ++i) {
        if (same_name(m_uniforms[i]->name, name)) {
            return m_uniforms[i];
        }
    }
    return nullptr;
}

GpuProgramUniform* GpuProgramData::get_new_uniform()
{
    int slot = 0;
    // Takes the first free slot, which keeps the list packed for find_uniform and
    // need_bind_uniforms.
    while (slot < m_num_uniforms && m_uniforms[slot]) {
        ++slot;
    }
    if (slot == m_num_uniforms) {
        // A full list grows by kUniformListGrowth: with 4 filled slots, the fifth uniform gets a
        // list of 8 and lands in slot 4.
        const int grown_size = m_num_uniforms + kUniformListGrowth;
        GpuProgramUniform** grown = new (std::nothrow) GpuProgramUniform*[grown_size]();
        if (!grown) {
            return nullptr;
        }
        for (int i = 0; i < m_num_uniforms; ++i) {
            grown[i] = m_uniforms[i];
        }
        delete[] m_uniforms;
        m_uniforms = grown;
        m_num_uniforms = grown_size;
    }
    // If this allocation fails the slot stays null and the caller gets null, leaving the list
    // packed.
    m_uniforms[slot] = new (std::nothrow) GpuProgramUniform;
    return m_uniforms[slot];
}

void GpuProgramData::need_bind_uniforms()
{
    // Every recorded uniform is resent and its location asked for again at the next bind.
    for (int i = 0; i < m_num_uniforms && m_uniforms[i]; ++i) {
        m_uniforms[i]->dirty = true;
        m_uniforms[i]->located = false;
    }
    // Cleared so the next bind looks the locations up again.
    uniform_locations_resolved = false;
}

// The uniform that takes the new value: the recorded one of that name
// (its kind stays as first recorded) or a new one of `kind`.
GpuProgramUniform* GpuProgramData::record(const char* name, GPU_SHADER_UNIFORM kind)
{
    if (!name) {
        return nullptr;
    }
    // An existing uniform keeps its first kind: set_uniform_1f then set_uniform_2f on one name
    // leaves it 1F while put_f writes both x and y.
    GpuProgramUniform* uniform = find_uniform(name);
    if (!uniform) {
        uniform = get_new_uniform();
        if (!uniform) {
            log_line(LOG_LEVEL_ERROR, "morva::GpuProgramData", "no memory to record the uniform %s.", name);
            return nullptr;
        }
        // Kind and name are fixed only for a newcomer.
        uniform->type = kind;
        uniform->set_name(name);
        // The newcomer's location is still to be asked for.
        uniform_locations_resolved = false;
    }
    // Every record, new or found, marks the uniform to be sent at the next bind.
    uniform->dirty = true;
    return uniform;
}

template <class T>
bool GpuProgramData::record_array(const char* name, GPU_SHADER_UNIFORM kind, const T* values, int count,
                                  int components, T* GpuProgramUniform::*array)
{
    // A null name or values, or a count below one, records nothing.
    if (!name || !values || count < 1) {
        return false;
    }
    GpuProgramUniform* uniform = record(name, kind);
    if (!uniform) {
        return false;
    }
    // Element count as size_t to avoid int overflow: 3fv with count 2 gives n = 6 floats, copied
    // as 24 bytes.
    const size_t n = static_cast<size_t>(count) * static_cast<size_t>(components);
    // Storage is reallocated only when there is none or the count changed; the same count reuses
    // the array.
    if (!(uniform->*array) || uniform->count != count) {
        T* storage = new (std::nothrow) T[n];
        if (!storage) {
            log_line(LOG_LEVEL_ERROR, "morva::GpuProgramData", "no memory for %d values of the uniform %s.",
                     count, name);
            return false;
        }
        delete[](uniform->*array);
        uniform->*array = storage;
        uniform->count = count;
    }
    // The caller's values are copied, so the caller's array may change after this returns.
    std::memcpy(uniform->*array, values, n * sizeof(T));
    return true;
}

namespace {

// The scalar setters write the first `n` components of the kind's storage.
template <class T> bool put4(T* c0, T* c1, T* c2, T* c3, int n, T x, T y, T z, T w)
{
    // Only the first n components are written; the rest keep earlier values, so a 2f after a 4f
    // under one name leaves z and w as they were.
    T* const slots[4] = {c0, c1, c2, c3};
    const T values[4] = {x, y, z, w};
    for (int i = 0; i < n; ++i) {
        *slots[i] = values[i];
    }
    return true;
}

bool put_i(GpuProgramUniform* u, int n, int x, int y, int z, int w)
{
    // A null uniform from record makes the setter return false without writing.
    return u && put4<int32_t>(&u->value_i.x, &u->value_i.y, &u->value_i.z, &u->value_i.w, n, x, y, z, w);
}

bool put_ui(GpuProgramUniform* u, int n, uint32_t x, uint32_t y, uint32_t z, uint32_t w)
{
    return u &&
           put4<uint32_t>(&u->value_ui[0], &u->value_ui[1], &u->value_ui[2], &u->value_ui[3], n, x, y, z, w);
}

bool put_f(GpuProgramUniform* u, int n, float x, float y, float z, float w)
{
    return u && put4<float>(&u->value_f.x, &u->value_f.y, &u->value_f.z, &u->value_f.w, n, x, y, z, w);
}

bool put_d(GpuProgramUniform* u, int n, double x, double y, double z, double w)
{
    return u && put4<double>(&u->value_d.x, &u->value_d.y, &u->value_d.z, &u->value_d.w, n, x, y, z, w);
}

} // namespace

bool GpuProgramData::set_uniform_1i(const char* name, int x)
{
    // Unused components are passed as zero and never written because n limits the copy.
    return put_i(record(name, GPU_SHADER_UNIFORM_1I), 1, x, 0, 0, 0);
}

bool GpuProgramData::set_uniform_2i(const char* name, int x, int y)
{
    return put_i(record(name, GPU_SHADER_UNIFORM_2I), 2, x, y, 0, 0);
}

bool GpuProgramData::set_uniform_3i(const char* name, int x, int y, int z)
{
    return put_i(record(name, GPU_SHADER_UNIFORM_3I), 3, x, y, z, 0);
}

bool GpuProgramData::set_uniform_4i(const char* name, int x, int y, int z, int w)
{
    return put_i(record(name, GPU_SHADER_UNIFORM_4I), 4, x, y, z, w);
}

bool GpuProgramData::set_uniform_1ui(const char* name, unsigned int x)
{
    return put_ui(record(name, GPU_SHADER_UNIFORM_1UI), 1, x, 0, 0, 0);
}

bool GpuProgramData::set_uniform_2ui(const char* name, unsigned int x, unsigned int y)
{
    return put_ui(record(name, GPU_SHADER_UNIFORM_2UI), 2, x, y, 0, 0);
}

bool GpuProgramData::set_uniform_3ui(const char* name, unsigned int x, unsigned int y, unsigned int z)
{
    return put_ui(record(name, GPU_SHADER_UNIFORM_3UI), 3, x, y, z, 0);
}

bool GpuProgramData::set_uniform_4ui(const char* name, unsigned int x, unsigned int y, unsigned int z,
                                     unsigned int w)
{
    return put_ui(record(name, GPU_SHADER_UNIFORM_4UI), 4, x, y, z, w);
}

bool GpuProgramData::set_uniform_1f(const char* name, float x)
{
    return put_f(record(name, GPU_SHADER_UNIFORM_1F), 1, x, 0.0f, 0.0f, 0.0f);
}

bool GpuProgramData::set_uniform_2f(const char* name, float x, float y)
{
    return put_f(record(name, GPU_SHADER_UNIFORM_2F), 2, x, y, 0.0f, 0.0f);
}

bool GpuProgramData::set_uniform_3f(const char* name, float x, float y, float z)
{
    return put_f(record(name, GPU_SHADER_UNIFORM_3F), 3, x, y, z, 0.0f);
}

bool GpuProgramData::set_uniform_4f(const char* name, float x, float y, float z, float w)
{
    return put_f(record(name, GPU_SHADER_UNIFORM_4F), 4, x, y, z, w);
}

bool GpuProgramData::set_uniform_1d(const char* name, double x)
{
    return put_d(record(name, GPU_SHADER_UNIFORM_1D), 1, x, 0.0, 0.0, 0.0);
}

bool GpuProgramData::set_uniform_2d(const char* name, double x, double y)
{
    return put_d(record(name, GPU_SHADER_UNIFORM_2D), 2, x, y, 0.0, 0.0);
}

bool GpuProgramData::set_uniform_3d(const char* name, double x, double y, double z)
{
    return put_d(record(name, GPU_SHADER_UNIFORM_3D), 3, x, y, z, 0.0);
}

bool GpuProgramData::set_uniform_4d(const char* name, double x, double y, double z, double w)
{
    return put_d(record(name, GPU_SHADER_UNIFORM_4D), 4, x, y, z, w);
}

bool GpuProgramData::set_uniform_1fv(const char* name, const float* values, int count)
{
    return record_array(name, GPU_SHADER_UNIFORM_1FV, values, count, 1, &GpuProgramUniform::array_f);
}

bool GpuProgramData::set_uniform_2fv(const char* name, const vec2* values, int count)
{
    // Treats each vec2 as two consecutive floats, so count vectors become 2 * count floats in
    // array_f.
    return record_array(name, GPU_SHADER_UNIFORM_2FV, reinterpret_cast<const float*>(values), count, 2,
                        &GpuProgramUniform::array_f);
}

bool GpuProgramData::set_uniform_3fv(const char* name, const vec3* values, int count)
{
    return record_array(name, GPU_SHADER_UNIFORM_3FV, reinterpret_cast<const float*>(values), count, 3,
                        &GpuProgramUniform::array_f);
}

bool GpuProgramData::set_uniform_4fv(const char* name, const vec4* values, int count)
{
    return record_array(name, GPU_SHADER_UNIFORM_4FV, reinterpret_cast<const float*>(values), count, 4,
                        &GpuProgramUniform::array_f);
}

bool GpuProgramData::set_uniform_1dv(const char* name, const double* values, int count)
{
    return record_array(name, GPU_SHADER_UNIFORM_1DV, values, count, 1, &GpuProgramUniform::array_d);
}

bool GpuProgramData::set_uniform_2dv(const char* name, const double* values, int count)
{
    return record_array(name, GPU_SHADER_UNIFORM_2DV, values, count, 2, &GpuProgramUniform::array_d);
}

bool GpuProgramData::set_uniform_3dv(const char* name, const double* values, int count)
{
    return record_array(name, GPU_SHADER_UNIFORM_3DV, values, count, 3, &GpuProgramUniform::array_d);
}

bool GpuProgramData::set_uniform_4dv(const char* name, const double* values, int count)
{
    return record_array(name, GPU_SHADER_UNIFORM_4DV, values, count, 4, &GpuProgramUniform::array_d);
}

bool GpuProgramData::set_uniform_1iv(const char* name, const int* values, int count)
{
    return record_array(name, GPU_SHADER_UNIFORM_1IV, values, count, 1, &GpuProgramUniform::array_i);
}

bool GpuProgramData::set_uniform_2iv(const char* name, const int* values, int count)
{
    return record_array(name, GPU_SHADER_UNIFORM_2IV, values, count, 2, &GpuProgramUniform::array_i);
}

bool GpuProgramData::set_uniform_3iv(const char* name, const int* values, int count)
{
    return record_array(name, GPU_SHADER_UNIFORM_3IV, values, count, 3, &GpuProgramUniform::array_i);
}

bool GpuProgramData::set_uniform_4iv(const char* name, const int* values, int count)
{
    return record_array(name, GPU_SHADER_UNIFORM_4IV, values, count, 4, &GpuProgramUniform::array_i);
}

bool GpuProgramData::set_uniform_3x3f(const char* name, const float* values)
{
    // A null values pointer fails before anything is recorded, so no empty uniform is added.
    GpuProgramUniform* u = values ? record(name, GPU_SHADER_UNIFORM_3X3F) : nullptr;
    if (!u) {
        return false;
    }
    // Copies exactly sizeof(value_mat3) bytes from values; the caller must supply that many.
    std::memcpy(u->value_mat3, values, sizeof(u->value_mat3));
    return true;
}

bool GpuProgramData::set_uniform_4x4f(const char* name, const float* values)
{
    GpuProgramUniform* u = values ? record(name, GPU_SHADER_UNIFORM_4X4F) : nullptr;
    if (!u) {
        return false;
    }
    u->value_mat4 = values;
    return true;
}

bool GpuProgramData::set_uniform_3x3d(const char* name, const double* values)
{
    GpuProgramUniform* u = values ? record(name, GPU_SHADER_UNIFORM_3X3D) : nullptr;
    if (!u) {
        return false;
    }
    std::memcpy(u->value_mat3d, values, sizeof(u->value_mat3d));
    return true;
}

bool GpuProgramData::set_uniform_4x4d(const char* name, const double* values)
{
    GpuProgramUniform* u = values ? record(name, GPU_SHADER_UNIFORM_4X4D) : nullptr;
    if (!u) {
        return false;
    }
    u->value_mat4d = values;
    return true;
}

bool GpuProgramData::set_uniform_1ui64(const char* name, unsigned long long value)
{
    // A single 64-bit value needs no array; record still marks it dirty for the next bind.
    GpuProgramUniform* u = record(name, GPU_SHADER_UNIFORM_1UI64);
    if (!u) {
        return false;
    }
    u->value_ui64 = value;
    return true;
}

bool GpuProgramData::set_uniform_1ui64v(const char* name, const unsigned long long* values, int count)
{
    // Stored like the other arrays, with one component per element.
    return record_array(name, GPU_SHADER_UNIFORM_1UI64V, values, count, 1, &GpuProgramUniform::array_ui64);
}

} // namespace morva
