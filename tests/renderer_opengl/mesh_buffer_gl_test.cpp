// SPDX-License-Identifier: MIT
#include "mesh_gl_support.h"

#include <morva/geometry/mesh_data.h>
#include <morva/renderer_opengl/internal/gl_entry_points.h>

#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace morva;
using namespace morva_test;

namespace {

// Every buffer write the renderer makes, seen through its entry-point table.
struct Upload {
    // The name bound to the write's target when the call was made, read back from GL rather than
    // passed in by the renderer.
    GLuint buffer;
    GLintptr offset;
    GLsizeiptr size;
    // True for glBufferData, which makes new storage and is recorded at offset 0; false for
    // glBufferSubData.
    bool storage;
};

// These are globals because the wrappers below are plain GL entry points and cannot capture state;
// UploadRecorder fills and empties them.
std::vector<Upload> g_uploads;
// The entries the wrappers forward to, saved by UploadRecorder and put back by its destructor.
PFNGLBUFFERSUBDATAPROC g_buffer_sub_data = nullptr;
PFNGLBUFFERDATAPROC g_buffer_data = nullptr;

// Any target other than GL_ELEMENT_ARRAY_BUFFER is answered with the GL_ARRAY_BUFFER binding.
GLuint bound_buffer(GLenum target)
{
    GLint name = 0;
    glGetIntegerv(
        target == GL_ELEMENT_ARRAY_BUFFER ? GL_ELEMENT_ARRAY_BUFFER_BINDING : GL_ARRAY_BUFFER_BINDING, &name);
    return static_cast<GLuint>(name);
}

// Records first and forwards second, so the real write still happens and the recorded name is the
// one bound at that moment.
void APIENTRY record_buffer_sub_data(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    g_uploads.push_back({bound_buffer(target), offset, size, false});
    g_buffer_sub_data(target, offset, size, data);
}

void APIENTRY record_buffer_data(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    g_uploads.push_back({bound_buffer(target), 0, size, true});
    g_buffer_data(target, size, data, usage);
}

// Puts the recording wrappers into the renderer's entry-point table for its lifetime. The saved
// originals are global, so only one recorder may be alive at a time; a second one would save the
// wrappers as the originals and forward to itself.
class UploadRecorder {
public:
    explicit UploadRecorder(RendererOpenGL* renderer) : m_gl(renderer->get_gl_func())
    {
        // Drops writes left by an earlier recorder, so take() only sees this recorder's writes.
        g_uploads.clear();
        g_buffer_sub_data = m_gl->glBufferSubData;
        g_buffer_data = m_gl->glBufferData;
        m_gl->glBufferSubData = record_buffer_sub_data;
        m_gl->glBufferData = record_buffer_data;
    }
    // Writes the saved entries back into the same table, so later draws in the test run without
    // recording.
    ~UploadRecorder()
    {
        m_gl->glBufferSubData = g_buffer_sub_data;
        m_gl->glBufferData = g_buffer_data;
    }
    UploadRecorder(const UploadRecorder&) = delete;
    UploadRecorder& operator=(const UploadRecorder&) = delete;

    // Swapping with an empty vector hands over what was recorded and leaves the global empty, so
    // each take() sees only the writes made since the last one.
    std::vector<Upload> take()
    {
        std::vector<Upload> out;
        out.swap(g_uploads);
        return out;
    }

private:
    // The destructor writes through this pointer, so the recorder must not outlive the renderer
    // given to the constructor.
    MORVA_Renderer_OpenGL_Func* m_gl;
};

::testing::AssertionResult one_upload(const std::vector<Upload>& uploads, GLuint buffer, GLintptr offset,
                                      GLsizeiptr size)
{
    // Passes only for exactly one write, and only if it is a sub-data write (new storage fails) to
    // the given buffer, offset and size. On failure the message prints what was seen instead.
    if (uploads.size() != 1) {
        return ::testing::AssertionFailure() << uploads.size() << " uploads instead of one";
    }
    const Upload& u = uploads[0];
    if (u.storage || u.buffer != buffer || u.offset != offset || u.size != size) {
        return ::testing::AssertionFailure() << "upload to buffer " << u.buffer << " at " << u.offset << ", "
                                             << u.size << " bytes" << (u.storage ? " (new storage)" : "");
    }
    return ::testing::AssertionSuccess();
}

// Raw bytes as a string, so EXPECT_EQ compares two byte ranges and prints both on a mismatch.
std::string bytes_of(const void* data, size_t size)
{
    return std::string(static_cast<const char*>(data), size);
}

// Parameterised over GL profiles by MORVA_INSTANTIATE_GL_PROFILES at the end; MeshBufferTest runs
// once on the fixture's context.
class MeshBufferProfileTest : public GlProfileTest {};
class MeshBufferTest : public GlTest {};

// Runs the separate and interleaved layouts with one recorder across both, and checks after each
// draw which buffer ranges were rewritten.
TEST_P(MeshBufferProfileTest, DirtyFlagsUploadOnlyWhatChanged)
{
    ShowProgram program(profile(), false);
    ASSERT_TRUE(program.ok()) << program.error();
    UploadRecorder recorder(renderer());
    for (bool separate : {true, false}) {
        SCOPED_TRACE(separate ? "separate" : "interleaved");
        std::unique_ptr<MeshData> data = make_mesh_data(VERTEX_FORMAT_DEFAULT);
        fill_two_triangles(*data, separate, false);
        data->alloc_instance_arrays(1, true, false, false, true, false, 0);
        program.show(SHOW_COLOR);

        // First frame: storage once per buffer, then every block.
        ASSERT_EQ(draw_frame(renderer(), *data), 1);
        // Storage is 6 * 96 + 6 * 16 = 672 bytes: six vertices of 96 bytes of vertex data plus a
        // 16-byte user block per vertex. Only one glBufferData may reach the vertex buffer.
        size_t vertex_storage = 0;
        for (const Upload& u : recorder.take()) {
            if (u.buffer == data->vertex_buffer_id && u.storage) {
                ++vertex_storage;
                EXPECT_EQ(u.size, 6 * 96 + 6 * 16);
            }
        }
        EXPECT_EQ(vertex_storage, 1u);

        // Nothing changed: nothing written.
        ASSERT_EQ(draw_frame(renderer(), *data), 1);
        EXPECT_TRUE(recorder.take().empty());

        // Colours of triangle 1: the colour block alone, or the whole
        // interleaved block, never the user block nor another buffer.
        for (unsigned long v = 3; v < 6; ++v) {
            data->set_color(v, vec4(0.4f, 0.4f, 1.0f, 1));
        }
        ASSERT_EQ(draw_frame(renderer(), *data), 1);
        // Separate: the 96-byte position block (6 vertices of 16 bytes) comes first, so the
        // colours sit at 96 and span 96 bytes. Interleaved: the colours are spread through the
        // vertex data, so all 576 bytes from 0 are rewritten.
        const GLintptr color_offset = separate ? 96 : 0;
        const GLsizeiptr color_size = separate ? 96 : 6 * 96;
        EXPECT_TRUE(one_upload(recorder.take(), data->vertex_buffer_id, color_offset, color_size));
        // The buffer's bytes must match the mesh's own memory for that range: the colour array
        // when separate, the interleaved vertex array otherwise.
        const void* colors = separate ? data->get_color_ptr() : data->get_vertex_ptr();
        EXPECT_EQ(buffer_bytes(data->vertex_buffer_id, color_offset, color_size),
                  bytes_of(colors, color_size));
        EXPECT_TRUE(pixel_near(read_pixel(kInsideTriangle1.x, kInsideTriangle1.y),
                               shade(vec4(0.4f, 0.4f, 1.0f, 1)), 2));
        // Triangle 0 keeps its stored colour, which shows the partial upload did not disturb the
        // rest.
        EXPECT_TRUE(pixel_near(read_pixel(kInsideTriangle0.x, kInsideTriangle0.y),
                               shade(stored_value(*data, SHOW_COLOR, 0)), 2));

        // A user attribute: its own block after the vertex data.
        program.show(SHOW_USER);
        // Only vertices 0 to 2 change, yet the whole user block is expected in one write: 6 * 16 =
        // 96 bytes at offset 6 * 96 = 576.
        data->set_user_attrib(0, 0, vec4(0.2f, 0.2f, 0.2f, 1));
        data->set_user_attrib(0, 1, vec4(0.2f, 0.2f, 0.2f, 1));
        data->set_user_attrib(0, 2, vec4(0.2f, 0.2f, 0.2f, 1));
        ASSERT_EQ(draw_frame(renderer(), *data), 1);
        EXPECT_TRUE(one_upload(recorder.take(), data->vertex_buffer_id, 6 * 96, 6 * 16));
        EXPECT_TRUE(pixel_near(read_pixel(kInsideTriangle0.x, kInsideTriangle0.y),
                               shade(vec4(0.2f, 0.2f, 0.2f, 1)), 2));

        // Faces: the index buffer alone. Face 1 now repeats face 0.
        data->set_face(1, 0, 1, 2);
        ASSERT_EQ(draw_frame(renderer(), *data), 1);
        EXPECT_TRUE(one_upload(recorder.take(), data->index_buffer_id, 0, 2 * 6));
        EXPECT_TRUE(pixel_near(read_pixel(kInsideTriangle1.x, kInsideTriangle1.y), Rgba{0, 0, 0, 255}, 0));

        // One instance array: its block of the instance buffer alone.
        data->instance_colors.data[0] = vec4(0.5f, 0.5f, 0.5f, 1);
        data->instance_colors_dirty = true;
        ASSERT_EQ(draw_frame(renderer(), *data), 1);
        EXPECT_TRUE(one_upload(recorder.take(), data->instance_buffer_id, 16, 16));
        EXPECT_EQ(buffer_bytes(data->instance_buffer_id, 16, 16), bytes_of(data->instance_colors.data, 16));

        // The draw clears every dirty flag it uploaded for.
        EXPECT_FALSE(data->positions_dirty || data->colors_dirty || data->normals_dirty || data->uv0_dirty ||
                     data->uv1_dirty || data->tangents_dirty || data->faces_dirty ||
                     data->user_attribs[0].dirty || data->instance_colors_dirty);
        // Kill returns 1, and the next layout starts from new buffers.
        EXPECT_EQ(renderer()->vertex_buffer_kill(data.get()), 1);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Faces re-allocated with a larger count: the index buffer grows under its
// name instead of failing the upload and drawing past its end.
TEST_P(MeshBufferProfileTest, IndexStorageFollowsAGrowingFaceCount)
{
    ShowProgram program(profile(), false);
    ASSERT_TRUE(program.ok()) << program.error();
    program.show(SHOW_COLOR);
    std::unique_ptr<MeshData> data = make_mesh_data(VERTEX_FORMAT_DEFAULT);
    fill_two_triangles(*data, true, false);
    // One face of three 16-bit indices needs 6 bytes, and triangle 1 is not drawn.
    data->alloc_face_data(1, false);
    data->set_face(0, 0, 1, 2);
    ASSERT_EQ(draw_frame(renderer(), *data), 1);
    // Kept to show that the name survives the regrowth below.
    const unsigned int index_buffer = data->index_buffer_id;
    EXPECT_EQ(buffer_size(index_buffer), 6);
    EXPECT_TRUE(pixel_near(read_pixel(kInsideTriangle1.x, kInsideTriangle1.y), Rgba{0, 0, 0, 255}, 0));

    // Two faces need 12 bytes. The buffer must grow under the same name, and both triangles then
    // show their colours.
    data->alloc_face_data(2, false);
    data->set_face(0, 0, 1, 2);
    data->set_face(1, 3, 4, 5);
    ASSERT_EQ(draw_frame(renderer(), *data), 1);
    EXPECT_EQ(data->index_buffer_id, index_buffer);
    EXPECT_EQ(buffer_size(index_buffer), 12);
    EXPECT_TRUE(pixel_near(read_pixel(kInsideTriangle0.x, kInsideTriangle0.y),
                           shade(stored_value(*data, SHOW_COLOR, 0)), 2));
    EXPECT_TRUE(pixel_near(read_pixel(kInsideTriangle1.x, kInsideTriangle1.y),
                           shade(stored_value(*data, SHOW_COLOR, 3)), 2));

    // The same for quad edges: four indices, then eight.
    data->alloc_quad_edge_data(4);
    // Four 32-bit indices make 16 bytes; eight make 32.
    const uint32_t first[4] = {0, 1, 3, 4};
    std::memcpy(data->quad_edge_indices, first, sizeof(first));
    data->render_wireframe_quads = true;
    ASSERT_EQ(draw_frame(renderer(), *data), 1);
    EXPECT_EQ(buffer_size(data->quad_edge_buffer_id), 16);
    data->alloc_quad_edge_data(8);
    const uint32_t second[8] = {0, 1, 1, 2, 3, 4, 4, 5};
    std::memcpy(data->quad_edge_indices, second, sizeof(second));
    // Set again, together with quad_edge_upload_needed, after the reallocation, so the 32-byte
    // list is both drawn and sent.
    data->render_wireframe_quads = true;
    data->quad_edge_upload_needed = true;
    ASSERT_EQ(draw_frame(renderer(), *data), 1);
    EXPECT_EQ(buffer_size(data->quad_edge_buffer_id), 32);
    // The buffer must hold exactly the second index list.
    EXPECT_EQ(buffer_bytes(data->quad_edge_buffer_id, 0, 32), bytes_of(second, 32));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(MeshBufferProfileTest, FailuresCreateNothing)
{
    RendererOpenGL* r = renderer();
    // Every entry point given a null mesh returns 0. vertex_buffer_draw returns nothing, so only
    // the absence of a crash is checked.
    EXPECT_EQ(r->vertex_buffer_prepare(nullptr), 0);
    EXPECT_EQ(r->vertex_buffer_prepare_separate_arrays(nullptr), 0);
    r->vertex_buffer_draw(nullptr);
    EXPECT_EQ(r->vertex_buffer_finish(nullptr), 0);
    EXPECT_EQ(r->vertex_buffer_kill(nullptr), 0);
    EXPECT_EQ(r->vertex_buffer_resize(nullptr), 0);
    EXPECT_EQ(r->vertex_buffer_draw_with_shader_effect(nullptr, nullptr), 0);

    // No vertices: refused on both paths, nothing created, drawing is harmless.
    for (bool generic : {true, false}) {
        std::unique_ptr<MeshData> empty = make_mesh_data(VERTEX_FORMAT_DEFAULT);
        empty->set_use_generic_vertex_attribs_state(generic);
        EXPECT_EQ(r->vertex_buffer_prepare(empty.get()), 0);
        EXPECT_EQ(empty->vertex_buffer_id, 0u);
        EXPECT_EQ(empty->vertex_array_id, 0u);
        r->vertex_buffer_draw(empty.get());
        EXPECT_EQ(r->vertex_buffer_finish(empty.get()), 1);
    }

    // Client arrays do not exist in a core profile.
    std::unique_ptr<MeshData> client = make_mesh_data(VERTEX_FORMAT_DEFAULT);
    fill_two_triangles(*client, true, false);
    client->set_use_generic_vertex_attribs_state(false);
    // Core profile: prepare returns 0 and makes no vertex buffer. Compatibility profile: it
    // returns 1 and makes one.
    const int expected = profile() == GlProfile::core ? 0 : 1;
    EXPECT_EQ(r->vertex_buffer_prepare(client.get()), expected);
    EXPECT_EQ(client->vertex_buffer_id != 0, expected == 1);
    EXPECT_EQ(r->vertex_buffer_finish(client.get()), 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // A stopped renderer has no entry points: refused, not crashed.
    std::unique_ptr<MeshData> data = make_mesh_data(VERTEX_FORMAT_DEFAULT);
    fill_two_triangles(*data, false, false);
    // After stop(), prepare leaves vertex_buffer_id at 0 and kill returns 0. The renderer stays
    // stopped for the rest of this test.
    ASSERT_EQ(r->stop(), 1);
    EXPECT_EQ(r->vertex_buffer_prepare(data.get()), 0);
    EXPECT_EQ(data->vertex_buffer_id, 0u);
    EXPECT_EQ(r->vertex_buffer_kill(data.get()), 0);
}

TEST_F(MeshBufferTest, UsagesSizesAndRendererId)
{
    RendererOpenGL* r = renderer();
    struct UsageCase {
        int forced;
        GLenum expected;
    };
    // Forced usages 0 and 1 both give GL_STATIC_DRAW, and 2 to 6 map to their own GL usages. 42
    // lies outside the enumeration and takes the GL_STATIC_DRAW fallback.
    const UsageCase usages[] = {{0, GL_STATIC_DRAW},  {1, GL_STATIC_DRAW},  {2, GL_STATIC_READ},
                                {3, GL_DYNAMIC_DRAW}, {4, GL_DYNAMIC_READ}, {5, GL_STREAM_DRAW},
                                {6, GL_STREAM_READ},  {42, GL_STATIC_DRAW}};
    for (const UsageCase& c : usages) {
        SCOPED_TRACE("forced usage " + std::to_string(c.forced));
        // The first argument forces the vertex buffer usage and the second the index buffer usage.
        // With the second left at default, index buffers stay GL_STATIC_DRAW.
        r->force_buffer_object_usage(static_cast<BUFFER_OBJECT_USAGE>(c.forced), BUFFER_OBJECT_USAGE_DEFAULT);
        std::unique_ptr<MeshData> data = make_mesh_data(VERTEX_FORMAT_DEFAULT);
        fill_two_triangles(*data, false, false);
        ASSERT_EQ(r->vertex_buffer_prepare(data.get()), 1);
        r->vertex_buffer_finish(data.get());
        EXPECT_EQ(buffer_usage(data->vertex_buffer_id), static_cast<int>(c.expected));
        EXPECT_EQ(buffer_usage(data->index_buffer_id), GL_STATIC_DRAW);
        EXPECT_EQ(data->index_buffer_usage, GL_STATIC_DRAW);
        // The mesh records the id of the renderer that prepared it.
        EXPECT_EQ(data->renderer_id, r->getid());
    }

    // The mesh's own usage holds where nothing is forced.
    r->force_buffer_object_usage(BUFFER_OBJECT_USAGE_DYNAMIC_DRAW, BUFFER_OBJECT_USAGE_DEFAULT);
    std::unique_ptr<MeshData> own = make_mesh_data(VERTEX_FORMAT_DEFAULT);
    fill_two_triangles(*own, true, false);
    own->index_buffer_usage = GL_STREAM_DRAW;
    own->vertex_buffer_usage = GL_STREAM_READ;
    ASSERT_EQ(r->vertex_buffer_prepare(own.get()), 1);
    r->vertex_buffer_finish(own.get());
    EXPECT_EQ(buffer_usage(own->vertex_buffer_id), GL_DYNAMIC_DRAW);
    EXPECT_EQ(buffer_usage(own->index_buffer_id), GL_STREAM_DRAW);
    // Now the index usage is forced, and it overrides the mesh's own.
    r->force_buffer_object_usage(BUFFER_OBJECT_USAGE_DEFAULT, BUFFER_OBJECT_USAGE_STATIC_READ);
    std::unique_ptr<MeshData> forced_index = make_mesh_data(VERTEX_FORMAT_DEFAULT);
    fill_two_triangles(*forced_index, true, false);
    forced_index->index_buffer_usage = GL_STREAM_DRAW;
    ASSERT_EQ(r->vertex_buffer_prepare(forced_index.get()), 1);
    r->vertex_buffer_finish(forced_index.get());
    EXPECT_EQ(buffer_usage(forced_index->index_buffer_id), GL_STATIC_READ);
    // Both are reset, so the size cases below run with the mesh defaults.
    r->force_buffer_object_usage(BUFFER_OBJECT_USAGE_DEFAULT, BUFFER_OBJECT_USAGE_DEFAULT);

    // Sizes: 100 faces of 16 or 32 bits; a 64-byte layout with one user
    // array; instances of two arrays in dynamic storage.
    for (bool wide : {false, true}) {
        // Index buffer: 100 faces * 3 indices * 2 or 4 bytes = 600 or 1200. Vertex buffer: 10
        // vertices * 64 bytes plus one 16-byte user array = 800. Instance buffer: two arrays * 3
        // instances * 16 bytes = 96.
        std::unique_ptr<MeshData> data = make_mesh_data(VERTEX_FORMAT_64);
        data->separate_arrays = false;
        ASSERT_EQ(data->alloc_vertex_data_v2(10, 1), 1);
        ASSERT_EQ(data->alloc_face_data(100, wide), 1);
        for (unsigned long f = 0; f < 100; ++f) {
            data->set_face(f, 0, 1, 2);
        }
        ASSERT_EQ(data->alloc_instance_arrays(3, false, true, false, false, true, 0), 1);
        ASSERT_EQ(r->vertex_buffer_prepare(data.get()), 1);
        r->vertex_buffer_finish(data.get());
        EXPECT_EQ(buffer_size(data->index_buffer_id), wide ? 1200 : 600);
        EXPECT_EQ(buffer_size(data->vertex_buffer_id), 10 * 64 + 10 * 16);
        EXPECT_EQ(buffer_size(data->instance_buffer_id), 2 * 3 * 16);
        EXPECT_EQ(buffer_usage(data->instance_buffer_id), GL_DYNAMIC_DRAW);
        // instance_miscs is the second instance block and starts after 3 * 16 = 48 bytes.
        EXPECT_EQ(buffer_bytes(data->instance_buffer_id, 48, 48), bytes_of(data->instance_miscs.data, 48));
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MeshBufferTest, ResizeReallocatesInterleavedStorageOnly)
{
    RendererOpenGL* r = renderer();
    std::unique_ptr<MeshData> data = make_mesh_data(VERTEX_FORMAT_32);
    data->separate_arrays = false;
    ASSERT_EQ(data->alloc_vertex_data(4), 1);
    // Resize returns 0 until prepare has made a vertex buffer.
    EXPECT_EQ(r->vertex_buffer_resize(data.get()), 0) << "no vertex buffer yet";
    ASSERT_EQ(r->vertex_buffer_prepare(data.get()), 1);
    r->vertex_buffer_finish(data.get());
    // 4 vertices * 32 bytes = 128 bytes.
    EXPECT_EQ(buffer_size(data->vertex_buffer_id), 4 * 32);
    const unsigned int name = data->vertex_buffer_id;

    ASSERT_EQ(data->alloc_vertex_data(9), 1);
    // Resize takes the usage forced at that time: 9 * 32 = 288 bytes under the same name, now
    // GL_STREAM_DRAW.
    r->force_buffer_object_usage(BUFFER_OBJECT_USAGE_STREAM_DRAW, BUFFER_OBJECT_USAGE_DEFAULT);
    EXPECT_EQ(r->vertex_buffer_resize(data.get()), 1);
    EXPECT_EQ(data->vertex_buffer_id, name);
    EXPECT_EQ(buffer_size(name), 9 * 32);
    EXPECT_EQ(buffer_usage(name), GL_STREAM_DRAW);

    // A mesh left with separate arrays is not resized, and resize returns 0.
    std::unique_ptr<MeshData> separate = make_mesh_data(VERTEX_FORMAT_32);
    ASSERT_EQ(separate->alloc_vertex_data(4), 1);
    ASSERT_EQ(r->vertex_buffer_prepare(separate.get()), 1);
    r->vertex_buffer_finish(separate.get());
    EXPECT_EQ(r->vertex_buffer_resize(separate.get()), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Runs kill on a new thread and joins before returning, so result is read only after the call has
// finished.
int kill_on_other_thread(RendererOpenGL* r, MeshData* data)
{
    int result = -1;
    std::thread([&] { result = r->vertex_buffer_kill(data); }).join();
    return result;
}

// Kill from any thread but the mesh's returns 0 and leaves every buffer and id alone. From the
// owning thread it deletes them all and zeroes every id, and a repeat still returns 1.
TEST_F(MeshBufferTest, KillRunsOnlyOnTheOwningThread)
{
    RendererOpenGL* r = renderer();
    for (bool generic : {true, false}) {
        SCOPED_TRACE(generic ? "generic attributes" : "client arrays");
        std::unique_ptr<MeshData> data = make_mesh_data(VERTEX_FORMAT_DEFAULT);
        fill_two_triangles(*data, false, false);
        data->alloc_quad_edge_data(2);
        data->quad_edge_indices[0] = 0;
        data->quad_edge_indices[1] = 1;
        data->render_wireframe_quads = true;
        data->alloc_instance_arrays(2, true, false, false, false, false, 0);
        data->set_use_generic_vertex_attribs_state(generic);
        ASSERT_EQ(r->vertex_buffer_prepare(data.get()), 1);
        r->vertex_buffer_finish(data.get());
        const unsigned int names[] = {data->vertex_buffer_id, data->index_buffer_id,
                                      data->quad_edge_buffer_id};
        for (unsigned int name : names) {
            ASSERT_NE(name, 0u);
        }
        // The instance buffer and the vertex array object exist only on the generic-attribute
        // path.
        EXPECT_EQ(data->instance_buffer_id != 0, generic);
        EXPECT_EQ(data->vertex_array_id != 0, generic);

        EXPECT_EQ(kill_on_other_thread(r, data.get()), 0);
        for (unsigned int name : names) {
            EXPECT_TRUE(is_buffer(name)) << name;
        }
        EXPECT_EQ(data->vertex_buffer_id, names[0]);

        EXPECT_EQ(r->vertex_buffer_kill(data.get()), 1);
        for (unsigned int name : names) {
            EXPECT_FALSE(is_buffer(name)) << name;
        }
        // Each id is 0, so their sum is 0.
        EXPECT_EQ(data->vertex_buffer_id + data->index_buffer_id + data->quad_edge_buffer_id +
                      data->instance_buffer_id + data->vertex_array_id,
                  0u);
        EXPECT_EQ(r->vertex_buffer_kill(data.get()), 1) << "a second kill finds nothing to delete";

        // Killed buffers come back from scratch on the next prepare.
        ASSERT_EQ(r->vertex_buffer_prepare(data.get()), 1);
        r->vertex_buffer_finish(data.get());
        EXPECT_NE(data->vertex_buffer_id, 0u);
        EXPECT_EQ(r->vertex_buffer_kill(data.get()), 1);
    }
}

// A mesh made on a worker thread belongs to that thread, but its buffers
// live in the renderer's context: only a thread that is both may delete them.
TEST_F(MeshBufferTest, KillNeedsTheRenderersThreadToo)
{
    RendererOpenGL* r = renderer();
    std::unique_ptr<MeshData> data;
    std::promise<void> made;
    std::promise<void> prepared;
    std::future<void> prepared_done = prepared.get_future();
    int worker_kill = -1;
    // The worker makes the mesh, so the mesh belongs to the worker. It then waits until the main
    // thread has prepared the mesh before it tries the kill.
    std::thread worker([&] {
        data = make_mesh_data(VERTEX_FORMAT_DEFAULT);
        made.set_value();
        prepared_done.wait();
        worker_kill = r->vertex_buffer_kill(data.get());
    });
    // The two promises set the order: create on the worker, fill and prepare here, then kill on
    // the worker.
    made.get_future().wait();
    fill_two_triangles(*data, true, false);
    const int prepare = r->vertex_buffer_prepare(data.get());
    r->vertex_buffer_finish(data.get());
    prepared.set_value();
    worker.join();
    // Checked only after join. An earlier failed ASSERT would return before prepared.set_value and
    // leave the worker waiting forever.
    ASSERT_EQ(prepare, 1);
    const unsigned int name = data->vertex_buffer_id;

    EXPECT_EQ(worker_kill, 0) << "the mesh's thread, not the renderer's";
    EXPECT_TRUE(is_buffer(name));
    // On the renderer's thread, kill is still refused while the mesh belongs to the worker.
    EXPECT_EQ(r->vertex_buffer_kill(data.get()), 0) << "the renderer's thread, not the mesh's";
    EXPECT_TRUE(is_buffer(name));
    // After update_thread on this thread, both conditions hold and kill deletes the buffer.
    data->update_thread();
    EXPECT_EQ(r->vertex_buffer_kill(data.get()), 1);
    EXPECT_FALSE(is_buffer(name));
}

// Instantiates MeshBufferProfileTest once per GL profile.
MORVA_INSTANTIATE_GL_PROFILES(MeshBufferProfileTest);

} // namespace
