// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/renderer_opengl/renderer.h>
#include <morva/renderer_opengl/renderer_opengl_state.h>

#include <vector>

namespace morva {

struct MORVA_Renderer_OpenGL_Func;

// The OpenGL implementation of the renderer interface. It resolves the
// entry points beyond OpenGL 1.x by name when it starts, keeps a cache of
// the render states set through it, and owns the render windows and render
// targets it creates. Its operations are spread over several sources by
// concern (frame and states, queries, windows, buffers, programs, textures,
// fixed-function helpers, buffer objects, pools).
class MORVA_API RendererOpenGL : public Renderer {
public:
    RendererOpenGL();
    ~RendererOpenGL() override;

    int initialize() override;
    int terminate() override;
    // Needs a current OpenGL context (a render window's initialize makes
    // one current). Without one it logs "start() failed: no current OpenGL
    // context.", returns 0 and leaves the renderer stopped, instead of
    // resolving entry points and resetting states against no context: a
    // renderer that reports itself started would then run every later
    // call on null entry points.
    int start() override;
    int stop() override;

    // Lifecycle and windows.
    int start_v2(bool log_entry_points) override;
    RenderWindow* create_render_window() override;
    // A RenderWindowEGL: an OpenGL context through EGL into an off-screen
    // surface, for hosts without an X server. Killed like any other window.
    RenderWindow* create_headless_render_window() override;
    int kill_render_window(RenderWindow* window) override;
    int kill_all_render_windows() override;
    int reset_render_states() override;

    // Render targets. The renderer keeps every target it creates until the
    // host kills it (one by one or all at once); its destructor kills none,
    // so a host kills its targets while their context is still current.
    RenderTarget* create_render_target() override;
    int kill_render_target(RenderTarget* rt) override;
    int kill_render_target(int id) override;
    int kill_all_render_targets() override;
    RenderTarget* get_render_target(int id) override;
    void render_target_bind_color_tex(RenderTarget* rt, int index, size_t unit) override;
    void render_target_bind_depth_tex(RenderTarget* rt, size_t unit) override;
    void fbo_bind(unsigned int fbo) override;
    unsigned int fbo_get_current_bound() override;
    int fbo_copy_color_buffer(unsigned int src, unsigned int dst, int width, int height,
                              size_t index) override;
    int fbo_copy_color_buffer_to_bound_fbo(unsigned int src, int width, int height, size_t index) override;
    int fbo_blit(unsigned int src, int sx0, int sy0, int sx1, int sy1, unsigned int dst, int dx0, int dy0,
                 int dx1, int dy1, bool color, bool depth) override;
    // Colour is always resolved; depth only when both framebuffers have
    // depth of the same format (a window's depth often differs from a
    // target's). 0 when the driver refuses the copy, e.g. a multisampled
    // source resolved into a rectangle of another size.
    int fbo_resolve_multisampling(unsigned int src, int width, int height, unsigned int dst, int dst_width,
                                  int dst_height) override;

    // Queries.
    int get_opengl_error() override;
    const char* get_renderer_model() override;
    const char* get_renderer_vendor() override;
    const char* get_shading_language_version() override;
    const char* get_renderer_gl_extensions_raw_string() override;
    const char* get_api_version() override;
    int get_opengl_version(int* major, int* minor) override;
    int get_api_version_major() override;
    int get_api_version_minor() override;
    int get_max_texture_units() override;
    int get_max_texture_size() override;
    bool is_geometry_instancing_supported() override;
    float get_max_texture_anisotropy() override;
    int get_gpu_memory_total_available_kb_nv() override;
    int get_gpu_memory_current_available_kb_nv() override;
    int get_gpu_memory_usage_kb_nv() override;
    int get_num_gpus_amd() override;
    int get_gpu_memory_total_available_kb_amd(size_t gpu_index) override;
    int get_gpu_total_physical_memory_amd() override;
    int get_gpu_memory_usage_kb_amd() override;
    int get_gpu_free_texture_memory_amd() override;
    int get_gpu_free_vbo_memory_amd() override;
    int get_gpu_free_renderbuffer_memory_amd() override;
    int get_max_vertex_attribs() override;
    int get_max_atomic_counter_buffer_size() override;
    int get_max_combined_atomic_counter_buffers() override;
    int get_max_combined_atomic_counters() override;
    int get_max_vertex_atomic_counters() override;
    int get_max_geometry_atomic_counters() override;
    int get_max_fragment_atomic_counters() override;
    int get_max_tess_control_atomic_counters() override;
    int get_max_tess_eval_atomic_counters() override;
    int get_max_compute_atomic_counters() override;
    int get_GL_MAX_TEXTURE_SIZE() override;
    int get_GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS() override;
    int get_GL_MAX_VIEWPORT_DIMS() override;
    int get_GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS() override;
    int get_GL_MAX_COLOR_ATTACHMENTS() override;
    int get_GL_MAX_SAMPLES() override;
    bool get_GL_MAX_COMPUTE_WORK_GROUP_COUNT(int* x, int* y, int* z) override;
    bool get_GL_MAX_COMPUTE_WORK_GROUP_SIZE(int* x, int* y, int* z) override;

    // Frame buffer.
    void clear_color_buffer(float r, float g, float b, float a) override;
    void clear_color_buffer(const vec4& color) override;
    void clear_depth_buffer(float depth) override;
    void clear_color_depth_buffers(float r, float g, float b, float a, float depth) override;
    void clear_color_depth_buffers(const vec4& color, float depth) override;
    int get_color_buffer_size(int* bytes, int* width, int* height) override;
    int get_color_buffer(unsigned char* rgba) override;

    // Transforms and states.
    void set_projection_matrix(mat4& m, bool load_fixed_function) override;
    mat4& get_projection_matrix() override;
    void set_view_matrix(mat4& m, bool load_fixed_function) override;
    mat4& get_view_matrix() override;
    void set_viewport(int x, int y, int width, int height) override;
    void get_viewport(int* x, int* y, int* width, int* height) override;
    int* get_viewport_ptr() override;
    void set_scissor(int x, int y, int width, int height) override;
    void set_scissor_state(bool on) override;
    void set_color_buffer_writing_state(bool on) override;
    void set_depth_test_state(bool on) override;
    void set_depth_buffer_writing_state(bool on) override;
    void set_depth_test_func(RENDERER_CMP_FUNC func) override;
    void set_blend_state(bool on) override;
    void set_blend_factors(RENDERER_BLEND_FACTOR src, RENDERER_BLEND_FACTOR dst) override;
    void rasterizer_set_cull_state(bool on) override;
    void rasterizer_set_cull_face(RENDERER_POLYGON_FACE face) override;
    void rasterizer_set_polygon_mode(RENDERER_POLYGON_FACE face, RENDERER_POLYGON_MODE mode) override;
    void rasterizer_set_msaa_state(bool on) override;
    void rasterizer_set_depth_bias(float factor, float units) override;
    int rasterizer_apply_state() override;
    int get_draw_states(RendererDrawStates* states) override;
    void set_draw_states(const RendererDrawStates& states) override;
    int get_frame_size(int* width, int* height) override;

    // Mesh vertex buffers and plain vertex buffers.
    int vertex_buffer_prepare(MeshData* data) override;
    int vertex_buffer_prepare_separate_arrays(MeshData* data) override;
    int vertex_buffer_upload(MeshData* data) override;
    int vertex_buffer_render_with_program(MeshData* data, GpuProgramData* program) override;
    void vertex_buffer_draw(MeshData* data) override;
    int vertex_buffer_draw_with_shader_effect(MeshData* data, GpuProgramData* program) override;
    int vertex_buffer_finish(MeshData* data) override;
    int vertex_buffer_kill(MeshData* data) override;
    int vertex_buffer_resize(MeshData* data) override;
    void force_buffer_object_usage(BUFFER_OBJECT_USAGE vertex_usage,
                                   BUFFER_OBJECT_USAGE index_usage) override;
    unsigned int vertex_buffer_create(size_t size, BUFFER_OBJECT_USAGE usage) override;
    int vertex_buffer_kill(unsigned int name) override;
    void vertex_buffer_invalidate(unsigned int name, size_t size, BUFFER_OBJECT_USAGE usage) override;
    void* vertex_buffer_map(unsigned int name) override;
    void vertex_buffer_unmap(unsigned int name) override;

    // Shader storage buffers.
    void force_shader_storage_buffer_object_usage(BUFFER_OBJECT_USAGE usage) override;
    unsigned int shader_storage_buffer_create(size_t size, BUFFER_OBJECT_USAGE usage, void* data) override;
    int shader_storage_buffer_kill(unsigned int name) override;
    void* shader_storage_buffer_map(unsigned int name) override;
    void* shader_storage_buffer_map_range(unsigned int name, size_t offset, size_t length) override;
    void shader_storage_buffer_unmap(unsigned int name) override;
    void shader_storage_buffer_bind(unsigned int name) override;
    void shader_storage_buffer_bind_base(unsigned int name, unsigned int index) override;
    void memory_barrier(unsigned int flags) override;

    // GPU programs.
    int gpu_program_kill(GpuProgramData* data) override;
    int gpu_program_load_shader_from_memory(GpuProgramData* data, GPU_SHADER_TYPE type, const char* source,
                                            size_t length) override;
    int gpu_program_activate(GpuProgramData* data) override;
    int gpu_program_deactivate(GpuProgramData* data) override;
    GpuProgramData* gpu_program_get_active_program() override;
    // Between the draws of a frame the renderer leaves on the driver what
    // the next draw would most likely set again, and carries it out only
    // when something needs it:
    // - the program of a material draw stays current (the renderer's own
    //   record says "no program" at once); it is removed before a draw
    //   without a program, when gpu_program_get_active_program() is asked
    //   and on deactivate();
    // - the fixed-function projection and model-view of a mesh drawn with
    //   a program (gl2_matrix_load_for_draw()) are loaded only before a
    //   draw that reads them: one without a program, or with a program
    //   whose text reads gl_ModelView..., gl_Projection..., gl_Normal...
    //   matrices or ftransform(), and before any fixed-function helper;
    // - a mesh's vertex array object stays bound until a draw that does not
    //   bind its own;
    // - a material's textures stay bound on their units until a draw that
    //   does not bind the same texture there again.
    // All of it is carried out before the window's display_framebuffer(),
    // on reset_render_states(), stop() and flush_deferred_states(). What a
    // host changed in between (its own program or vertex array made
    // current, its own texture bound on a unit) is left alone. So a host that mixes its own OpenGL calls
    // between the engine's draws of a frame and reads or relies on these
    // states (no program current, the fixed-function matrices, no vertex
    // array bound) calls flush_deferred_states() first; one that binds its
    // own program, vertex arrays, textures or states needs nothing: the
    // engine binds what it draws with on every draw.
    int gpu_program_deactivate_between_draws(GpuProgramData* data) override;
    void flush_deferred_states() override;
    int gpu_program_update_core_vertex_attrib_locations(GpuProgramData* data) override;
    int gpu_program_update_user_vertex_attrib_locations_mesh(GpuProgramData* data, MeshData* mesh) override;
    int gpu_program_update_user_vertex_attrib_locations_polyline(GpuProgramData* data,
                                                                 PolylineData* polyline) override;
    bool gpu_program_update_instancing_vertex_attrib_locations_mesh(GpuProgramData* data,
                                                                    MeshData* mesh) override;
    int gpu_program_update_instancing_vertex_attrib_locations(GpuProgramData* data) override;
    int gpu_program_link(GpuProgramData* data) override;
    int gpu_program_get_validate_status(GpuProgramData* data) override;
    int gpu_program_run_compute(GpuProgramData* data, unsigned int x, unsigned int y,
                                unsigned int z) override;
    int gpu_program_get_shader_compile_status(GPU_SHADER_TYPE type, const char* source, char* log,
                                              size_t log_size) override;
    int gpu_program_recreate_program(GpuProgramData* data) override;
    int gpu_program_update_shader(GpuProgramData* data, GPU_SHADER_TYPE type, const char* source,
                                  size_t length) override;
    int gpu_program_get_vertex_attrib_location(GpuProgramData* data, const char* name) override;
    int gpu_program_bind_vertex_attrib_location(GpuProgramData* data, const char* name, int index) override;
    int gpu_program_get_uniform_location(GpuProgramData* data, const char* name) override;
    void gpu_program_set_uniform_1i(GpuProgramData* data, const char* name, int x) override;
    void gpu_program_set_uniform_1f(GpuProgramData* data, const char* name, float x) override;
    void gpu_program_set_uniform_2i(GpuProgramData* data, const char* name, int x, int y) override;
    void gpu_program_set_uniform_2f(GpuProgramData* data, const char* name, float x, float y) override;
    void gpu_program_set_uniform_3i(GpuProgramData* data, const char* name, int x, int y, int z) override;
    void gpu_program_set_uniform_3f(GpuProgramData* data, const char* name, float x, float y,
                                    float z) override;
    void gpu_program_set_uniform_4i(GpuProgramData* data, const char* name, int x, int y, int z,
                                    int w) override;
    void gpu_program_set_uniform_1iv(GpuProgramData* data, const char* name, int* values, int count) override;
    void gpu_program_set_uniform_2iv(GpuProgramData* data, const char* name, int* values, int count) override;
    void gpu_program_set_uniform_3iv(GpuProgramData* data, const char* name, int* values, int count) override;
    void gpu_program_set_uniform_4iv(GpuProgramData* data, const char* name, int* values, int count) override;
    void gpu_program_set_uniform_4f(GpuProgramData* data, const char* name, float x, float y, float z,
                                    float w) override;
    void gpu_program_set_uniform_1fv(GpuProgramData* data, const char* name, float* values,
                                     int count) override;
    void gpu_program_set_uniform_2fv(GpuProgramData* data, const char* name, vec2* values,
                                     int count) override;
    void gpu_program_set_uniform_3fv(GpuProgramData* data, const char* name, vec3* values,
                                     int count) override;
    void gpu_program_set_uniform_4fv(GpuProgramData* data, const char* name, vec4* values,
                                     int count) override;
    void gpu_program_set_uniform_1dv(GpuProgramData* data, const char* name, double* values,
                                     int count) override;
    void gpu_program_set_uniform_2dv(GpuProgramData* data, const char* name, double* values,
                                     int count) override;
    void gpu_program_set_uniform_3dv(GpuProgramData* data, const char* name, double* values,
                                     int count) override;
    void gpu_program_set_uniform_4dv(GpuProgramData* data, const char* name, double* values,
                                     int count) override;
    void gpu_program_set_uniform_3x3fv(GpuProgramData* data, const char* name, float* values,
                                       int count) override;
    void gpu_program_set_uniform_4x4fv(GpuProgramData* data, const char* name, float* values,
                                       int count) override;
    void gpu_program_set_uniform_1i_loc(int location, int x) override;
    void gpu_program_set_uniform_1f_loc(int location, float x) override;
    void gpu_program_set_uniform_2i_loc(int location, int x, int y) override;
    void gpu_program_set_uniform_2f_loc(int location, float x, float y) override;
    void gpu_program_set_uniform_3i_loc(int location, int x, int y, int z) override;
    // The location form of 3f keeps the name of the by-name form.
    void gpu_program_set_uniform_3f(int location, float x, float y, float z) override;
    void gpu_program_set_uniform_4i_loc(int location, int x, int y, int z, int w) override;
    void gpu_program_set_uniform_4f_loc(int location, float x, float y, float z, float w) override;
    void gpu_program_set_uniform_4fv_loc(int location, vec4* values, int count) override;
    void gpu_program_set_uniform_3x3fv_loc(int location, float* values, int count) override;
    void gpu_program_set_uniform_4x4fv_loc(int location, float* values, int count) override;
    void gpu_program_set_uniform_1ui64(GpuProgramData* data, const char* name,
                                       unsigned long long value) override;
    void gpu_program_set_uniform_1ui64v(GpuProgramData* data, const char* name, unsigned long long* values,
                                        int count) override;
    void gpu_program_set_uniform_ui64_loc(int location, unsigned long long value) override;
    void gpu_program_set_uniform_ui64v_loc(int location, unsigned long count,
                                           unsigned long long* values) override;
    void gpu_program_set_uniform_1ui(GpuProgramData* data, const char* name, unsigned int x) override;
    void gpu_program_set_uniform_2ui(GpuProgramData* data, const char* name, unsigned int x,
                                     unsigned int y) override;
    void gpu_program_set_uniform_3ui(GpuProgramData* data, const char* name, unsigned int x, unsigned int y,
                                     unsigned int z) override;
    void gpu_program_set_uniform_4ui(GpuProgramData* data, const char* name, unsigned int x, unsigned int y,
                                     unsigned int z, unsigned int w) override;
    void gpu_program_set_uniform_1d(GpuProgramData* data, const char* name, double x) override;
    void gpu_program_set_uniform_2d(GpuProgramData* data, const char* name, double x, double y) override;
    void gpu_program_set_uniform_3d(GpuProgramData* data, const char* name, double x, double y,
                                    double z) override;
    void gpu_program_set_uniform_4d(GpuProgramData* data, const char* name, double x, double y, double z,
                                    double w) override;
    int gpu_program_bind_uniforms(GpuProgramData* data) override;
    int gpu_program_optimize(GpuProgramData* data) override;

    // Textures.
    int reset_all_texture_units() override;
    int reset_texture_unit(size_t unit) override;
    int texture_bind(TextureData* data, size_t unit) override;
    // Leaves the unit's texture on the driver (see the deferred states
    // above); the state cache says "none" at once.
    int texture_unbind_between_draws(size_t unit) override;
    int texture_activate(TextureData* data, size_t unit) override;
    int texture_activate_rt(unsigned int id, size_t unit) override;
    int texture_activate_rt_ms(unsigned int id, size_t unit) override;
    int texture_activate_rect_rt(unsigned int id, size_t unit) override;
    int texture_unload(TextureData* data) override;
    int texture_1d_load(TextureData* data, size_t unit) override;
    int texture_1d_update(TextureData* data, int x, int width) override;
    int texture_2d_load(TextureData* data, size_t unit) override;
    int texture_2d_update(TextureData* data, int a, int b, int width, int height) override;
    int texture_2d_update_pixmap(TextureData* data, int a, int b, int width, int height, PIXEL_FORMAT format,
                                 void* pixels) override;
    int texture_cube_load(TextureData* data, size_t unit) override;
    int texture_cube_update(TextureData* data) override;
    void set_texture_anisotropy(TextureData* data, float anisotropy) override;
    void set_texture_addressing_mode(TextureData* data, SAMPLER_ADDRESSING_MODE mode) override;
    void set_texture_filtering_mode(TextureData* data, SAMPLER_FILTERING_MODE mode) override;
    int texture_2d_read_pixmap_rgb_u8(TextureData* data) override;
    int texture_2d_read_pixmap_rgba_u8(TextureData* data) override;
    void set_texture1d_state(bool on) override;
    void set_texture2d_state(bool on) override;
    void set_texture3d_state(bool on) override;
    void set_texture_cube_state(bool on) override;
    void set_texture_state(TextureData* data, bool on) override;
    int image_texture_bind(TextureData* data, size_t unit, DATA_ACCESS_TYPE access) override;
    int image_texture_activate(TextureData* data, size_t unit, DATA_ACCESS_TYPE access) override;
    int bindless_texture_make_resident(TextureData* data) override;
    int bindless_texture_make_non_resident(TextureData* data) override;

    // Bitmap text.
    int font_bitmap_windows_create(FontData* data) override;
    int font_bitmap_windows_kill(FontData* data) override;
    int font_bitmap_windows_render(FontData* data, int x, int y, float r, float g, float b, float a,
                                   const char* text, size_t length) override;
    int font_bitmap_windows_render_3d(FontData* data, float x, float y, float z, float r, float g, float b,
                                      float a, const char* text, size_t length) override;
    int font_bitmap_windows_render_prepare(FontData* data) override;
    int font_bitmap_windows_render_draw(FontData* data, int x, int y, float r, float g, float b, float a,
                                        const char* text, size_t length) override;
    int font_bitmap_windows_render_finish(FontData* data) override;
    int font_bitmap_linux_render(FontData* data, int x, int y, float r, float g, float b, float a,
                                 const char* text, size_t length) override;
    int font_bitmap_linux_render_3d(FontData* data, float x, float y, float z, float r, float g, float b,
                                    float a, const char* text, size_t length) override;

    // Pipeline.
    void finish_pipeline() override;
    void flush_pipeline() override;

    // Fixed-function matrices.
    // A core context has no fixed-function matrices, lights or materials:
    // these, the fixed loads of set_projection_matrix / set_view_matrix and
    // the light_set_* / material_set_* calls do nothing there.
    void gl2_matrix_load(float* projection, float* view, float* model, float* texture) override;
    void gl2_matrix_load_identity(bool projection, bool modelview, bool texture) override;
    void gl2_matrix_load_for_draw(float* projection, float* model_view) override;

    // Vertex pools.
    int vertex_pool_render(VertexPoolData* data) override;
    int vertex_pool_render_prepare(VertexPoolData* data) override;
    int vertex_pool_render_draw(VertexPoolData* data) override;
    int vertex_pool_render_finish(VertexPoolData* data) override;
    int vertex_pool_kill(VertexPoolData* data) override;
    void vertex_pool_memory_barriers() override;

    // Lines, lights and materials.
    void set_line_width(float width) override;
    void set_line_stipple(int factor, unsigned short pattern) override;
    void render_line(const vec4& p0, const vec4& c0, const vec4& p1, const vec4& c1) override;
    void light_set_colors(unsigned int light, const vec4& ambient, const vec4& diffuse,
                          const vec4& specular) override;
    void light_set_ambient(unsigned int light, const vec4& color) override;
    void light_set_diffuse(unsigned int light, const vec4& color) override;
    void light_set_specular(unsigned int light, const vec4& color) override;
    void material_set_colors(const vec4& ambient, const vec4& diffuse, const vec4& specular,
                             float shininess) override;
    void material_set_ambient(const vec4& color) override;
    void material_set_diffuse(const vec4& color) override;
    void material_set_specular(const vec4& color) override;
    void material_set_shininess(float shininess) override;

    // Polylines.
    int polyline_vb_prepare(PolylineData* data) override;
    int polyline_vb_prepare_gl2(PolylineData* data) override;
    void polyline_vb_draw(PolylineData* data, int first, int count) override;
    int polyline_vb_finish(PolylineData* data) override;
    void polyline_vb_kill(PolylineData* data) override;

    // Depth bias.
    void set_depth_bias_factors(float factor, float units) override;
    void set_depth_bias_state(bool on) override;

    // Shadow mapping.
    void shadow_mapping_prepare_light_pass(RenderTarget* rt, unsigned int unit, mat4& a, mat4& b,
                                           GpuProgramData* program) override;
    void shadow_mapping_finish_light_pass(RenderTarget* rt, unsigned int unit) override;
    void shadow_mapping_enable_zpass_states() override;
    void shadow_mapping_disable_zpass_states() override;

    // Atomic counters.
    void atomic_counter_force_buffer_object_usage(BUFFER_OBJECT_USAGE usage) override;
    unsigned int atomic_counter_create_buffer(size_t num_counters, BUFFER_OBJECT_USAGE usage,
                                              unsigned int binding_point, void* data) override;
    int atomic_counter_kill_buffer(unsigned int name) override;
    void atomic_counter_buffer_bind(unsigned int name) override;
    void atomic_counter_set_value(unsigned int name, unsigned int value, size_t index) override;
    unsigned int atomic_counter_get_value(unsigned int name, size_t index) override;
    void* atomic_counter_buffer_map(unsigned int name) override;
    void* atomic_counter_buffer_map_range(unsigned int name, size_t offset, size_t length) override;
    void atomic_counter_buffer_unmap(unsigned int name) override;
    void atomic_counter_buffer_bind_base(unsigned int name, unsigned int index) override;

    // Uniform buffers.
    int uniform_buffer_initialize(UniformBufferData* ub, unsigned int program) override;
    void force_uniform_buffer_object_usage(BUFFER_OBJECT_USAGE usage) override;
    int uniform_buffer_kill(UniformBufferData* ub) override;
    void* uniform_buffer_map(UniformBufferData* ub) override;
    void* uniform_buffer_map_range(UniformBufferData* ub, size_t offset, size_t length) override;
    void uniform_buffer_unmap(UniformBufferData* ub) override;
    void uniform_buffer_bind(UniformBufferData* ub) override;
    void uniform_buffer_bind_base(UniformBufferData* ub) override;
    void uniform_buffer_unbind(UniformBufferData* ub) override;

    // The renderer's own log lines: "<API name> renderer - <message>".
    void k_log(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void k_log_warning(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void k_log_error(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void k_log_debug(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    // The resolved entry-point table (all null while stopped) and the state
    // cache; render targets created by this renderer share both.
    const MORVA_Renderer_OpenGL_Func* get_gl_func() const { return m_gl; }
    MORVA_Renderer_OpenGL_Func* get_gl_func() { return m_gl; }
    RendererOpenGLCtx* get_state_cache() { return &m_ctx; }
    const Renderer_Rasterizer_State& get_applied_rasterizer_state() const { return m_rasterizer_applied; }
    const Renderer_Rasterizer_State& get_pending_rasterizer_state() const { return m_rasterizer_pending; }

    struct RendererOpenGLData;

protected:
    // Pieces of flush_deferred_states(); flush_deferred_for_draw() is what
    // a mesh draw needs: the program removed, and the matrices when the
    // draw reads them.
    void flush_deferred_program();
    void flush_deferred_matrices();
    void flush_deferred_vertex_array();
    // Only when what the renderer left bound is this mesh's.
    void flush_deferred_vertex_array_of(const MeshData* data);
    void flush_deferred_for_draw();
    void flush_left_textures();
    void flush_left_texture(size_t unit);
    int mesh_prepare(MeshData* data, bool separate_variant);
    // Deletes the mesh's vertex array object (unbinding it first when the
    // renderer left it bound); the next prepare makes a new one.
    void mesh_drop_vertex_array(MeshData* data);

    // Held by pointer so that this header needs no OpenGL header.
    MORVA_Renderer_OpenGL_Func* m_gl;
    RendererOpenGLCtx m_ctx;
    Renderer_Rasterizer_State m_rasterizer_applied;
    Renderer_Rasterizer_State m_rasterizer_pending;
    std::vector<RenderWindow*> m_render_windows;
    std::vector<RenderTarget*> m_render_targets;
    RendererOpenGLData* m_data;
    int m_api_version_major;
    int m_api_version_minor;
    bool m_log_entry_points;
    // Growable buffers for shader and program info logs.
    char* m_scratch_buffer0;
    int m_scratch_buffer0_size;
    char* m_scratch_buffer1;
    int m_scratch_buffer1_size;
    int m_max_vertex_attribs;
    char* m_message_buffer;
    int m_message_buffer_size;
    int m_viewport[4];
    // Usage overrides: vertex and index buffers, shader storage, atomic
    // counter and uniform buffers. 0 = no override.
    BUFFER_OBJECT_USAGE m_forced_usage_vertex;
    BUFFER_OBJECT_USAGE m_forced_usage_index;
    BUFFER_OBJECT_USAGE m_forced_usage_shader_storage;
    BUFFER_OBJECT_USAGE m_forced_usage_atomic_counter;
    BUFFER_OBJECT_USAGE m_forced_usage_uniform;
};

} // namespace morva
