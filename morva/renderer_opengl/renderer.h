// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/core/plugin.h>
#include <morva/renderer_opengl/renderer_types.h>

#include <cstddef>

namespace morva {

/// The engine's only way to the graphics API. Nodes, meshes, programs and
/// textures hand their renderer-facing records to these operations and
/// never call the API themselves. Every operation runs on the thread that
/// owns the current context; none makes a context current by itself.
class MORVA_API Renderer : public Plugin {
public:
    // Allocates the shared record, which holds an empty API name, type MORVA_API3D_NONE and a null
    // context.
    Renderer();
    // Frees the record. Plugin's destructor is virtual (override needs it), so deleting a renderer
    // through a Plugin pointer also runs this.
    ~Renderer() override;

    /// The graphics API this renderer drives, by name and type, and its
    /// renderer-wide context record.
    ///@{
    void* get_ctx() const;
    // Copies the text, keeping at most 127 characters. A null name leaves the name empty.
    void set_api_name(const char* name);
    const char* get_api_name() const;
    // Stored as given with no check, and get_api_type() hands it back.
    void set_api_type(MORVA_API3D type);
    MORVA_API3D get_api_type() const;
    ///@}

    /// Lifecycle and windows.
    ///@{
    virtual int start_v2(bool log_entry_points) = 0;
    // Pure virtual, like most operations here: each concrete renderer supplies it, and only the
    // members with bodies in this class have a fallback.
    virtual RenderWindow* create_render_window() = 0;
    // A render window that needs no window system: initialize(nullptr,
    // nullptr, width, height, ...) gives it a context drawing off-screen at
    // that size. Null where the renderer offers none.
    virtual RenderWindow* create_headless_render_window() { return nullptr; }
    virtual int kill_render_window(RenderWindow* window) = 0;
    virtual int kill_all_render_windows() = 0;
    virtual int reset_render_states() = 0;
    ///@}

    /// Render targets.
    ///@{
    virtual RenderTarget* create_render_target() = 0;
    // Overloaded with the id form below. kill_render_target(0) matches the int overload exactly
    // and so takes the id path, while kill_render_target(nullptr) takes the pointer one.
    virtual int kill_render_target(RenderTarget* rt) = 0;
    virtual int kill_render_target(int id) = 0;
    virtual int kill_all_render_targets() = 0;
    // Looks a target up by the same int id that the second kill_render_target() takes.
    virtual RenderTarget* get_render_target(int id) = 0;
    // The colour attachment index is an int here and the unit is a size_t. The depth form below
    // takes no index.
    virtual void render_target_bind_color_tex(RenderTarget* rt, int index, size_t unit) = 0;
    virtual void render_target_bind_depth_tex(RenderTarget* rt, size_t unit) = 0;
    // Takes raw framebuffer names, such as the one RenderTargetOpenGL::get_fbo() returns, not
    // RenderTarget pointers. fbo_get_current_bound() reads one back, for example to put a caller's
    // binding back after fbo_bind().
    virtual void fbo_bind(unsigned int fbo) = 0;
    virtual unsigned int fbo_get_current_bound() = 0;
    // Both framebuffers are named here. The _to_bound_fbo form below takes its destination from
    // the current binding instead, so its result depends on the last fbo_bind().
    virtual int fbo_copy_color_buffer(unsigned int src, unsigned int dst, int width, int height,
                                      size_t index) = 0;
    virtual int fbo_copy_color_buffer_to_bound_fbo(unsigned int src, int width, int height, size_t index) = 0;
    // Source and destination rectangles are given corner by corner, so they may differ in size.
    // The two flags choose whether colour, depth or both are copied.
    virtual int fbo_blit(unsigned int src, int sx0, int sy0, int sx1, int sy1, unsigned int dst, int dx0,
                         int dy0, int dx1, int dy1, bool color, bool depth) = 0;
    // Unlike fbo_copy_color_buffer(), source and destination carry separate sizes.
    virtual int fbo_resolve_multisampling(unsigned int src, int width, int height, unsigned int dst,
                                          int dst_width, int dst_height) = 0;
    ///@}

    /// Queries.
    ///@{
    virtual int get_opengl_error() = 0;
    // The text queries return const char* and take no buffer or length from the caller, so the
    // storage behind the text belongs to the implementation.
    virtual const char* get_renderer_model() = 0;
    virtual const char* get_renderer_vendor() = 0;
    virtual const char* get_shading_language_version() = 0;
    virtual const char* get_renderer_gl_extensions_raw_string() = 0;
    virtual const char* get_api_version() = 0;
    // Reports through two out-pointers. The major and minor queries below return one number per
    // call instead.
    virtual int get_opengl_version(int* major, int* minor) = 0;
    virtual int get_api_version_major() = 0;
    virtual int get_api_version_minor() = 0;
    virtual int get_max_texture_units() = 0;
    virtual int get_max_texture_size() = 0;
    virtual bool is_geometry_instancing_supported() = 0;
    virtual float get_max_texture_anisotropy() = 0;
    // The _nv and _amd groups are separate entry points for each vendor, and all of them return an
    // int. Only the AMD total takes a GPU index.
    virtual int get_gpu_memory_total_available_kb_nv() = 0;
    virtual int get_gpu_memory_current_available_kb_nv() = 0;
    virtual int get_gpu_memory_usage_kb_nv() = 0;
    virtual int get_num_gpus_amd() = 0;
    virtual int get_gpu_memory_total_available_kb_amd(size_t gpu_index) = 0;
    virtual int get_gpu_total_physical_memory_amd() = 0;
    virtual int get_gpu_memory_usage_kb_amd() = 0;
    virtual int get_gpu_free_texture_memory_amd() = 0;
    virtual int get_gpu_free_vbo_memory_amd() = 0;
    virtual int get_gpu_free_renderbuffer_memory_amd() = 0;
    virtual int get_max_vertex_attribs() = 0;
    virtual int get_max_atomic_counter_buffer_size() = 0;
    virtual int get_max_combined_atomic_counter_buffers() = 0;
    virtual int get_max_combined_atomic_counters() = 0;
    virtual int get_max_vertex_atomic_counters() = 0;
    virtual int get_max_geometry_atomic_counters() = 0;
    virtual int get_max_fragment_atomic_counters() = 0;
    virtual int get_max_tess_control_atomic_counters() = 0;
    virtual int get_max_tess_eval_atomic_counters() = 0;
    virtual int get_max_compute_atomic_counters() = 0;
    // Declared beside get_max_texture_size() and the like as separate virtuals. Nothing in this
    // class makes one call the other.
    virtual int get_GL_MAX_TEXTURE_SIZE() = 0;
    virtual int get_GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS() = 0;
    virtual int get_GL_MAX_VIEWPORT_DIMS() = 0;
    virtual int get_GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS() = 0;
    virtual int get_GL_MAX_COLOR_ATTACHMENTS() = 0;
    virtual int get_GL_MAX_SAMPLES() = 0;
    // Gives three values through out-pointers and returns a bool rather than the int that the
    // other queries return.
    virtual bool get_GL_MAX_COMPUTE_WORK_GROUP_COUNT(int* x, int* y, int* z) = 0;
    virtual bool get_GL_MAX_COMPUTE_WORK_GROUP_SIZE(int* x, int* y, int* z) = 0;
    ///@}

    /// Frame buffer.
    ///@{
    virtual void clear_color_buffer(float r, float g, float b, float a) = 0;
    // The vec4 overloads sit next to the four-float ones and are pure as well, so an
    // implementation must define both forms.
    virtual void clear_color_buffer(const vec4& color) = 0;
    virtual void clear_depth_buffer(float depth) = 0;
    virtual void clear_color_depth_buffers(float r, float g, float b, float a, float depth) = 0;
    virtual void clear_color_depth_buffers(const vec4& color, float depth) = 0;
    // Sizes come back through out-pointers. get_color_buffer() takes a bare rgba buffer with no
    // size, so the caller must size that buffer beforehand, for example from the bytes reported
    // here.
    virtual int get_color_buffer_size(int* bytes, int* width, int* height) = 0;
    virtual int get_color_buffer(unsigned char* rgba) = 0;
    ///@}

    /// Transforms and states.
    ///@{
    virtual void set_projection_matrix(mat4& m, bool load_fixed_function) = 0;
    // Both matrix getters return a reference, so a caller can change the matrix in place through
    // it. The setters also take non-const references.
    virtual mat4& get_projection_matrix() = 0;
    virtual void set_view_matrix(mat4& m, bool load_fixed_function) = 0;
    virtual mat4& get_view_matrix() = 0;
    virtual void set_viewport(int x, int y, int width, int height) = 0;
    virtual void get_viewport(int* x, int* y, int* width, int* height) = 0;
    // Gives raw access to the viewport as ints, without a count. get_viewport() is the form with
    // named out-pointers.
    virtual int* get_viewport_ptr() = 0;
    virtual void set_scissor(int x, int y, int width, int height) = 0;
    virtual void set_scissor_state(bool on) = 0;
    virtual void set_color_buffer_writing_state(bool on) = 0;
    virtual void set_depth_test_state(bool on) = 0;
    virtual void set_depth_buffer_writing_state(bool on) = 0;
    virtual void set_depth_test_func(RENDERER_CMP_FUNC func) = 0;
    virtual void set_blend_state(bool on) = 0;
    virtual void set_blend_factors(RENDERER_BLEND_FACTOR src, RENDERER_BLEND_FACTOR dst) = 0;
    virtual void rasterizer_set_cull_state(bool on) = 0;
    virtual void rasterizer_set_cull_face(RENDERER_POLYGON_FACE face) = 0;
    virtual void rasterizer_set_polygon_mode(RENDERER_POLYGON_FACE face, RENDERER_POLYGON_MODE mode) = 0;
    virtual void rasterizer_set_msaa_state(bool on) = 0;
    virtual void rasterizer_set_depth_bias(float factor, float units) = 0;
    virtual int rasterizer_apply_state() = 0;
    ///@}
    // What the driver has on now, and putting exactly that back: for helpers
    // that change states for a draw of their own and must leave the host's
    // as they found them (the host may have set them with its own calls).
    // By default nothing is known (0) and nothing is set.
    virtual int get_draw_states(RendererDrawStates* states)
    {
        (void)states;
        // The struct is not written. After a 0 the caller still holds whatever was in it before
        // and must not pass it to set_draw_states() as the driver's states.
        return 0;
    }
    // When a renderer overrides neither call, a get/set pair does nothing at all: nothing is read
    // and nothing is put back.
    virtual void set_draw_states(const RendererDrawStates& states) { (void)states; }
    // The whole frame of the window being drawn into, whatever the viewport:
    // 1 with the size, 0 when it is not known (a framebuffer object bound,
    // no window or several). By default not known.
    virtual int get_frame_size(int* width, int* height)
    {
        (void)width;
        (void)height;
        // Width and height are left unwritten on 0, so callers keep whatever fallback values they
        // stored there.
        return 0;
    }

    /// Mesh vertex buffers and plain vertex buffers.
    ///@{
    virtual int vertex_buffer_prepare(MeshData* data) = 0;
    virtual int vertex_buffer_prepare_separate_arrays(MeshData* data) = 0;
    virtual void vertex_buffer_draw(MeshData* data) = 0;
    virtual int vertex_buffer_draw_with_shader_effect(MeshData* data, GpuProgramData* program) = 0;
    // Closes the separate-call draw that vertex_buffer_render_with_program() stands in for.
    virtual int vertex_buffer_finish(MeshData* data) = 0;
    /// Creates and fills the mesh's driver buffers ahead of its first draw
    /// (a scene loading its meshes), and its vertex array object where the
    /// layout does not wait for a program's attribute names or for instances;
    /// the host's buffer and vertex array bindings stay as they were. 0 when
    /// nothing could be uploaded: the first prepare then does it.
    virtual int vertex_buffer_upload(MeshData*) { return 0; }
    /// One draw of a mesh with a program in a single call: the program made
    /// current with its pending uniforms, the mesh's buffers bound, drawn,
    /// and the same left on the driver as the separate calls would leave.
    /// Only for what needs nothing else: a built program that reads
    /// generic attributes, a mesh uploaded and without attributes of its own.
    /// 0, with nothing done, for anything else: the caller then takes the
    /// separate calls.
    virtual int vertex_buffer_render_with_program(MeshData*, GpuProgramData*) { return 0; }
    // Overloaded with vertex_buffer_kill(unsigned int) below. A literal 0 converts to both
    // parameter types with equal rank, so that call does not compile; pass nullptr or 0u.
    virtual int vertex_buffer_kill(MeshData* data) = 0;
    virtual int vertex_buffer_resize(MeshData* data) = 0;
    // Sets two usages together, one for vertex buffers and one for index buffers.
    virtual void force_buffer_object_usage(BUFFER_OBJECT_USAGE vertex_usage,
                                           BUFFER_OBJECT_USAGE index_usage) = 0;
    // Returns a bare buffer name for the name-based calls below, which stand apart from the
    // MeshData-based ones above.
    virtual unsigned int vertex_buffer_create(size_t size, BUFFER_OBJECT_USAGE usage) = 0;
    virtual int vertex_buffer_kill(unsigned int name) = 0;
    virtual void vertex_buffer_invalidate(unsigned int name, size_t size, BUFFER_OBJECT_USAGE usage) = 0;
    // Pairs with vertex_buffer_unmap() on the same name.
    virtual void* vertex_buffer_map(unsigned int name) = 0;
    virtual void vertex_buffer_unmap(unsigned int name) = 0;
    ///@}

    /// Shader storage buffers.
    ///@{
    virtual void force_shader_storage_buffer_object_usage(BUFFER_OBJECT_USAGE usage) = 0;
    // Takes the initial contents along with the size. The returned name is what every other
    // shader_storage_buffer_* call takes.
    virtual unsigned int shader_storage_buffer_create(size_t size, BUFFER_OBJECT_USAGE usage, void* data) = 0;
    virtual int shader_storage_buffer_kill(unsigned int name) = 0;
    virtual void* shader_storage_buffer_map(unsigned int name) = 0;
    // Maps only length from offset, and is undone by the same shader_storage_buffer_unmap() as a
    // full map.
    virtual void* shader_storage_buffer_map_range(unsigned int name, size_t offset, size_t length) = 0;
    virtual void shader_storage_buffer_unmap(unsigned int name) = 0;
    virtual void shader_storage_buffer_bind(unsigned int name) = 0;
    // Binds to an indexed point, whereas the plain bind() above takes no index.
    virtual void shader_storage_buffer_bind_base(unsigned int name, unsigned int index) = 0;
    virtual void memory_barrier(unsigned int flags) = 0;
    ///@}

    /// GPU programs.
    ///@{
    virtual int gpu_program_kill(GpuProgramData* data) = 0;
    virtual int gpu_program_load_shader_from_memory(GpuProgramData* data, GPU_SHADER_TYPE type,
                                                    const char* source, size_t length) = 0;
    virtual int gpu_program_activate(GpuProgramData* data) = 0;
    virtual int gpu_program_deactivate(GpuProgramData* data) = 0;
    // Returns the GpuProgramData record itself, so a caller can later hand it back to
    // gpu_program_activate().
    virtual GpuProgramData* gpu_program_get_active_program() = 0;
    /// Deactivation between two draws of a frame: a renderer may leave the
    /// program on the driver until something needs it gone, so the next
    /// draw with the same program costs no switch. By default it is
    /// deactivate() itself.
    virtual int gpu_program_deactivate_between_draws(GpuProgramData* data)
    {
        // A plain virtual call, so a subclass that overrides only gpu_program_deactivate() gets
        // its own version here as well.
        return gpu_program_deactivate(data);
    }
    /// Carries out whatever was left on the driver between draws.
    virtual void flush_deferred_states() {}
    virtual int gpu_program_update_core_vertex_attrib_locations(GpuProgramData* data) = 0;
    // User attribute locations are refreshed per mesh or per polyline. The instancing form for a
    // mesh returns bool where its neighbours return int.
    virtual int gpu_program_update_user_vertex_attrib_locations_mesh(GpuProgramData* data,
                                                                     MeshData* mesh) = 0;
    virtual int gpu_program_update_user_vertex_attrib_locations_polyline(GpuProgramData* data,
                                                                         PolylineData* polyline) = 0;
    virtual bool gpu_program_update_instancing_vertex_attrib_locations_mesh(GpuProgramData* data,
                                                                            MeshData* mesh) = 0;
    virtual int gpu_program_update_instancing_vertex_attrib_locations(GpuProgramData* data) = 0;
    virtual int gpu_program_link(GpuProgramData* data) = 0;
    virtual int gpu_program_get_validate_status(GpuProgramData* data) = 0;
    virtual int gpu_program_run_compute(GpuProgramData* data, unsigned int x, unsigned int y,
                                        unsigned int z) = 0;
    // Takes no GpuProgramData: it works from the source text alone and writes into a caller buffer
    // of log_size.
    virtual int gpu_program_get_shader_compile_status(GPU_SHADER_TYPE type, const char* source, char* log,
                                                      size_t log_size) = 0;
    virtual int gpu_program_recreate_program(GpuProgramData* data) = 0;
    virtual int gpu_program_update_shader(GpuProgramData* data, GPU_SHADER_TYPE type, const char* source,
                                          size_t length) = 0;
    // Attribute locations by name. The bind form below takes the index that a name should get.
    virtual int gpu_program_get_vertex_attrib_location(GpuProgramData* data, const char* name) = 0;
    virtual int gpu_program_bind_vertex_attrib_location(GpuProgramData* data, const char* name,
                                                        int index) = 0;
    virtual int gpu_program_get_uniform_location(GpuProgramData* data, const char* name) = 0;
    // The by-name setters take the program record and the uniform name. The _loc forms further
    // down carry no program record at all.
    virtual void gpu_program_set_uniform_1i(GpuProgramData* data, const char* name, int x) = 0;
    virtual void gpu_program_set_uniform_1f(GpuProgramData* data, const char* name, float x) = 0;
    virtual void gpu_program_set_uniform_2i(GpuProgramData* data, const char* name, int x, int y) = 0;
    virtual void gpu_program_set_uniform_2f(GpuProgramData* data, const char* name, float x, float y) = 0;
    virtual void gpu_program_set_uniform_3i(GpuProgramData* data, const char* name, int x, int y, int z) = 0;
    virtual void gpu_program_set_uniform_3f(GpuProgramData* data, const char* name, float x, float y,
                                            float z) = 0;
    virtual void gpu_program_set_uniform_4i(GpuProgramData* data, const char* name, int x, int y, int z,
                                            int w) = 0;
    virtual void gpu_program_set_uniform_1iv(GpuProgramData* data, const char* name, int* values,
                                             int count) = 0;
    virtual void gpu_program_set_uniform_2iv(GpuProgramData* data, const char* name, int* values,
                                             int count) = 0;
    virtual void gpu_program_set_uniform_3iv(GpuProgramData* data, const char* name, int* values,
                                             int count) = 0;
    virtual void gpu_program_set_uniform_4iv(GpuProgramData* data, const char* name, int* values,
                                             int count) = 0;
    virtual void gpu_program_set_uniform_4f(GpuProgramData* data, const char* name, float x, float y, float z,
                                            float w) = 0;
    virtual void gpu_program_set_uniform_1fv(GpuProgramData* data, const char* name, float* values,
                                             int count) = 0;
    // The vector arrays take vec2, vec3 and vec4 pointers, while the matrix forms below take plain
    // float pointers.
    virtual void gpu_program_set_uniform_2fv(GpuProgramData* data, const char* name, vec2* values,
                                             int count) = 0;
    virtual void gpu_program_set_uniform_3fv(GpuProgramData* data, const char* name, vec3* values,
                                             int count) = 0;
    virtual void gpu_program_set_uniform_4fv(GpuProgramData* data, const char* name, vec4* values,
                                             int count) = 0;
    virtual void gpu_program_set_uniform_1dv(GpuProgramData* data, const char* name, double* values,
                                             int count) = 0;
    virtual void gpu_program_set_uniform_2dv(GpuProgramData* data, const char* name, double* values,
                                             int count) = 0;
    virtual void gpu_program_set_uniform_3dv(GpuProgramData* data, const char* name, double* values,
                                             int count) = 0;
    virtual void gpu_program_set_uniform_4dv(GpuProgramData* data, const char* name, double* values,
                                             int count) = 0;
    virtual void gpu_program_set_uniform_3x3fv(GpuProgramData* data, const char* name, float* values,
                                               int count) = 0;
    virtual void gpu_program_set_uniform_4x4fv(GpuProgramData* data, const char* name, float* values,
                                               int count) = 0;
    // Location forms take an int location, such as the one gpu_program_get_uniform_location()
    // returns.
    virtual void gpu_program_set_uniform_1i_loc(int location, int x) = 0;
    virtual void gpu_program_set_uniform_1f_loc(int location, float x) = 0;
    virtual void gpu_program_set_uniform_2i_loc(int location, int x, int y) = 0;
    virtual void gpu_program_set_uniform_2f_loc(int location, float x, float y) = 0;
    virtual void gpu_program_set_uniform_3i_loc(int location, int x, int y, int z) = 0;
    /// The location form of 3f keeps the name of the by-name form.
    virtual void gpu_program_set_uniform_3f(int location, float x, float y, float z) = 0;
    virtual void gpu_program_set_uniform_4i_loc(int location, int x, int y, int z, int w) = 0;
    virtual void gpu_program_set_uniform_4f_loc(int location, float x, float y, float z, float w) = 0;
    virtual void gpu_program_set_uniform_4fv_loc(int location, vec4* values, int count) = 0;
    virtual void gpu_program_set_uniform_3x3fv_loc(int location, float* values, int count) = 0;
    virtual void gpu_program_set_uniform_4x4fv_loc(int location, float* values, int count) = 0;
    virtual void gpu_program_set_uniform_1ui64(GpuProgramData* data, const char* name,
                                               unsigned long long value) = 0;
    virtual void gpu_program_set_uniform_1ui64v(GpuProgramData* data, const char* name,
                                                unsigned long long* values, int count) = 0;
    virtual void gpu_program_set_uniform_ui64_loc(int location, unsigned long long value) = 0;
    // The argument order differs from the other array setters: count comes before values, and it
    // is an unsigned long, not an int.
    virtual void gpu_program_set_uniform_ui64v_loc(int location, unsigned long count,
                                                   unsigned long long* values) = 0;
    virtual void gpu_program_set_uniform_1ui(GpuProgramData* data, const char* name, unsigned int x) = 0;
    virtual void gpu_program_set_uniform_2ui(GpuProgramData* data, const char* name, unsigned int x,
                                             unsigned int y) = 0;
    virtual void gpu_program_set_uniform_3ui(GpuProgramData* data, const char* name, unsigned int x,
                                             unsigned int y, unsigned int z) = 0;
    virtual void gpu_program_set_uniform_4ui(GpuProgramData* data, const char* name, unsigned int x,
                                             unsigned int y, unsigned int z, unsigned int w) = 0;
    virtual void gpu_program_set_uniform_1d(GpuProgramData* data, const char* name, double x) = 0;
    virtual void gpu_program_set_uniform_2d(GpuProgramData* data, const char* name, double x, double y) = 0;
    virtual void gpu_program_set_uniform_3d(GpuProgramData* data, const char* name, double x, double y,
                                            double z) = 0;
    virtual void gpu_program_set_uniform_4d(GpuProgramData* data, const char* name, double x, double y,
                                            double z, double w) = 0;
    virtual int gpu_program_bind_uniforms(GpuProgramData* data) = 0;
    virtual int gpu_program_optimize(GpuProgramData* data) = 0;
    ///@}

    /// Textures.
    ///@{
    virtual int reset_all_texture_units() = 0;
    virtual int reset_texture_unit(size_t unit) = 0;
    virtual int texture_bind(TextureData* data, size_t unit) = 0;
    /// Unbinding between two draws of a frame: a renderer may leave the
    /// texture on the driver until a draw does not bind it again. By default
    /// texture_bind(nullptr, unit) itself.
    virtual int texture_unbind_between_draws(size_t unit) { return texture_bind(nullptr, unit); }
    virtual int texture_activate(TextureData* data, size_t unit) = 0;
    // These take a raw texture name, such as the one RenderTargetOpenGL::get_color_tex_id_opengl()
    // returns, instead of a TextureData. Those textures bind only to their own target (see
    // texture_target()), so the caller picks the plain, multisample or rectangle form to match.
    virtual int texture_activate_rt(unsigned int id, size_t unit) = 0;
    virtual int texture_activate_rt_ms(unsigned int id, size_t unit) = 0;
    virtual int texture_activate_rect_rt(unsigned int id, size_t unit) = 0;
    virtual int texture_unload(TextureData* data) = 0;
    virtual int texture_1d_load(TextureData* data, size_t unit) = 0;
    virtual int texture_1d_update(TextureData* data, int x, int width) = 0;
    virtual int texture_2d_load(TextureData* data, size_t unit) = 0;
    // a and b, named as they stand, place the width by height region.
    virtual int texture_2d_update(TextureData* data, int a, int b, int width, int height) = 0;
    // Unlike texture_2d_update(), this call carries its own pixel format and pixels.
    virtual int texture_2d_update_pixmap(TextureData* data, int a, int b, int width, int height,
                                         PIXEL_FORMAT format, void* pixels) = 0;
    virtual int texture_cube_load(TextureData* data, size_t unit) = 0;
    virtual int texture_cube_update(TextureData* data) = 0;
    virtual void set_texture_anisotropy(TextureData* data, float anisotropy) = 0;
    virtual void set_texture_addressing_mode(TextureData* data, SAMPLER_ADDRESSING_MODE mode) = 0;
    virtual void set_texture_filtering_mode(TextureData* data, SAMPLER_FILTERING_MODE mode) = 0;
    // No output buffer is passed, unlike RenderTargetOpenGL's read_color_pixmap_* calls.
    virtual int texture_2d_read_pixmap_rgb_u8(TextureData* data) = 0;
    virtual int texture_2d_read_pixmap_rgba_u8(TextureData* data) = 0;
    virtual void set_texture1d_state(bool on) = 0;
    virtual void set_texture2d_state(bool on) = 0;
    virtual void set_texture3d_state(bool on) = 0;
    virtual void set_texture_cube_state(bool on) = 0;
    virtual void set_texture_state(TextureData* data, bool on) = 0;
    // Bind and activate an image texture with a DATA_ACCESS_TYPE, a pair that parallels
    // texture_bind() and texture_activate().
    virtual int image_texture_bind(TextureData* data, size_t unit, DATA_ACCESS_TYPE access) = 0;
    virtual int image_texture_activate(TextureData* data, size_t unit, DATA_ACCESS_TYPE access) = 0;
    // A residency pair for the same TextureData.
    virtual int bindless_texture_make_resident(TextureData* data) = 0;
    virtual int bindless_texture_make_non_resident(TextureData* data) = 0;
    ///@}

    /// Bitmap text.
    ///@{
    virtual int font_bitmap_windows_create(FontData* data) = 0;
    virtual int font_bitmap_windows_kill(FontData* data) = 0;
    virtual int font_bitmap_windows_render(FontData* data, int x, int y, float r, float g, float b, float a,
                                           const char* text, size_t length) = 0;
    virtual int font_bitmap_windows_render_3d(FontData* data, float x, float y, float z, float r, float g,
                                              float b, float a, const char* text, size_t length) = 0;
    virtual int font_bitmap_windows_render_prepare(FontData* data) = 0;
    // Takes the same arguments as the one-call render, between a prepare and a finish on the same
    // FontData.
    virtual int font_bitmap_windows_render_draw(FontData* data, int x, int y, float r, float g, float b,
                                                float a, const char* text, size_t length) = 0;
    virtual int font_bitmap_windows_render_finish(FontData* data) = 0;
    // The Linux forms have no create, kill or prepare calls of their own here.
    virtual int font_bitmap_linux_render(FontData* data, int x, int y, float r, float g, float b, float a,
                                         const char* text, size_t length) = 0;
    virtual int font_bitmap_linux_render_3d(FontData* data, float x, float y, float z, float r, float g,
                                            float b, float a, const char* text, size_t length) = 0;
    ///@}

    /// Pipeline.
    ///@{
    virtual void finish_pipeline() = 0;
    virtual void flush_pipeline() = 0;
    ///@}

    /// Fixed-function matrices.
    ///@{
    virtual void gl2_matrix_load(float* projection, float* view, float* model, float* texture) = 0;
    virtual void gl2_matrix_load_identity(bool projection, bool modelview, bool texture) = 0;
    /// The fixed-function projection and model-view for the next draw. A
    /// renderer may hold them back until a draw reads them or a host can
    /// look (see flush_deferred_states()); by default gl2_matrix_load() at
    /// once.
    virtual void gl2_matrix_load_for_draw(float* projection, float* model_view)
    {
        // Worked example: gl2_matrix_load_for_draw(P, MV) becomes gl2_matrix_load(P, MV, nullptr,
        // nullptr). The model-view lands in the view slot, so every gl2_matrix_load() override
        // must accept null model and texture pointers.
        gl2_matrix_load(projection, model_view, nullptr, nullptr);
    }
    ///@}

    /// Vertex pools.
    ///@{
    virtual int vertex_pool_render(VertexPoolData* data) = 0;
    // The same work as vertex_pool_render(), split into prepare, draw and finish.
    virtual int vertex_pool_render_prepare(VertexPoolData* data) = 0;
    virtual int vertex_pool_render_draw(VertexPoolData* data) = 0;
    virtual int vertex_pool_render_finish(VertexPoolData* data) = 0;
    virtual int vertex_pool_kill(VertexPoolData* data) = 0;
    virtual void vertex_pool_memory_barriers() = 0;
    ///@}

    /// Lines, lights and materials.
    ///@{
    virtual void set_line_width(float width) = 0;
    virtual void set_line_stipple(int factor, unsigned short pattern) = 0;
    // Positions and colours are all vec4, with one position and colour pair for each end.
    virtual void render_line(const vec4& p0, const vec4& c0, const vec4& p1, const vec4& c1) = 0;
    // Sets all three colours of one light in one call. The three setters below each set one
    // colour.
    virtual void light_set_colors(unsigned int light, const vec4& ambient, const vec4& diffuse,
                                  const vec4& specular) = 0;
    virtual void light_set_ambient(unsigned int light, const vec4& color) = 0;
    virtual void light_set_diffuse(unsigned int light, const vec4& color) = 0;
    virtual void light_set_specular(unsigned int light, const vec4& color) = 0;
    // The material has the same split and adds shininess.
    virtual void material_set_colors(const vec4& ambient, const vec4& diffuse, const vec4& specular,
                                     float shininess) = 0;
    virtual void material_set_ambient(const vec4& color) = 0;
    virtual void material_set_diffuse(const vec4& color) = 0;
    virtual void material_set_specular(const vec4& color) = 0;
    virtual void material_set_shininess(float shininess) = 0;
    ///@}

    /// Polylines.
    ///@{
    virtual int polyline_vb_prepare(PolylineData* data) = 0;
    virtual int polyline_vb_prepare_gl2(PolylineData* data) = 0;
    virtual void polyline_vb_draw(PolylineData* data, int first, int count) = 0;
    virtual int polyline_vb_finish(PolylineData* data) = 0;
    // Returns void, unlike every other kill call here, which returns an int.
    virtual void polyline_vb_kill(PolylineData* data) = 0;
    ///@}

    /// Depth bias.
    ///@{
    virtual void set_depth_bias_factors(float factor, float units) = 0;
    // Depth bias is also reachable through rasterizer_set_depth_bias(). These are separate
    // virtuals, and this class links neither to the other.
    virtual void set_depth_bias_state(bool on) = 0;
    ///@}

    /// Shadow mapping.
    ///@{
    virtual void shadow_mapping_prepare_light_pass(RenderTarget* rt, unsigned int unit, mat4& a, mat4& b,
                                                   GpuProgramData* program) = 0;
    // Takes the same render target and unit as the prepare call of the light pass.
    virtual void shadow_mapping_finish_light_pass(RenderTarget* rt, unsigned int unit) = 0;
    virtual void shadow_mapping_enable_zpass_states() = 0;
    virtual void shadow_mapping_disable_zpass_states() = 0;
    ///@}

    /// Atomic counters.
    ///@{
    virtual void atomic_counter_force_buffer_object_usage(BUFFER_OBJECT_USAGE usage) = 0;
    // Takes the counter count, the binding point and the initial data. The returned name is what
    // every other atomic_counter_* call takes.
    virtual unsigned int atomic_counter_create_buffer(size_t num_counters, BUFFER_OBJECT_USAGE usage,
                                                      unsigned int binding_point, void* data) = 0;
    virtual int atomic_counter_kill_buffer(unsigned int name) = 0;
    virtual void atomic_counter_buffer_bind(unsigned int name) = 0;
    // The index picks one counter within the buffer named.
    virtual void atomic_counter_set_value(unsigned int name, unsigned int value, size_t index) = 0;
    virtual unsigned int atomic_counter_get_value(unsigned int name, size_t index) = 0;
    virtual void* atomic_counter_buffer_map(unsigned int name) = 0;
    virtual void* atomic_counter_buffer_map_range(unsigned int name, size_t offset, size_t length) = 0;
    virtual void atomic_counter_buffer_unmap(unsigned int name) = 0;
    virtual void atomic_counter_buffer_bind_base(unsigned int name, unsigned int index) = 0;
    ///@}

    /// Uniform buffers.
    ///@{
    virtual int uniform_buffer_initialize(UniformBufferData* ub, unsigned int program) = 0;
    virtual void force_uniform_buffer_object_usage(BUFFER_OBJECT_USAGE usage) = 0;
    // Uniform buffers are handled through a UniformBufferData record, not through a bare name as
    // the other buffer kinds are.
    virtual int uniform_buffer_kill(UniformBufferData* ub) = 0;
    virtual void* uniform_buffer_map(UniformBufferData* ub) = 0;
    virtual void* uniform_buffer_map_range(UniformBufferData* ub, size_t offset, size_t length) = 0;
    virtual void uniform_buffer_unmap(UniformBufferData* ub) = 0;
    virtual void uniform_buffer_bind(UniformBufferData* ub) = 0;
    virtual void uniform_buffer_bind_base(UniformBufferData* ub) = 0;
    virtual void uniform_buffer_unbind(UniformBufferData* ub) = 0;
    ///@}

    struct RendererData;

private:
    // Owned by Renderer: created with new in the constructor and deleted in the destructor.
    // RendererData is named in the public section but defined in renderer.cpp, so other code can
    // use the name yet cannot reach its fields.
    RendererData* m_renderer_data;
};

} // namespace morva
