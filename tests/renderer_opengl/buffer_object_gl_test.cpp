// SPDX-License-Identifier: MIT
#include "program_gl_support.h"

#include <morva/renderer_opengl/internal/gl_entry_points.h>
#include <morva/shading/uniform_buffer_data.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

using namespace morva;
using namespace morva_test;

namespace {

// Calls the renderer makes through its entry-point table, seen by swapping
// the table's pointers for recorders that pass the call on.
std::vector<GLbitfield> g_barriers;
// Only binds to GL_UNIFORM_BUFFER are logged here, by buffer name and in call order. A bind to 0
// shows up as a 0 entry.
std::vector<GLuint> g_uniform_binds;
// These hold the real entry points that the recorders forward to. CallRecorder fills them before
// it patches the table, and the recorders call through them, so they must be set first.
PFNGLMEMORYBARRIERPROC g_memory_barrier = nullptr;
PFNGLBINDBUFFERPROC g_bind_buffer = nullptr;

// Logs the bitfield first and then forwards it, so GL still performs every barrier the renderer
// asks for.
void APIENTRY record_barrier(GLbitfield bits)
{
    g_barriers.push_back(bits);
    g_memory_barrier(bits);
}

// Every bind is forwarded. Only uniform-buffer binds are logged, so that binds the renderer makes
// to other targets do not crowd the log.
void APIENTRY record_bind_buffer(GLenum target, GLuint name)
{
    if (target == GL_UNIFORM_BUFFER) {
        g_uniform_binds.push_back(name);
    }
    g_bind_buffer(target, name);
}

// Patches the renderer's entry-point table for its own lifetime. The constructor clears both logs,
// saves the real glMemoryBarrier and glBindBuffer, then installs the recorders, and the destructor
// puts the saved pointers back. The saved pointers are shared globals, so only one recorder may
// live at a time. Copying is deleted so the table is restored exactly once.
class CallRecorder {
public:
    explicit CallRecorder(RendererOpenGL* renderer) : m_gl(renderer->get_gl_func())
    {
        g_barriers.clear();
        g_uniform_binds.clear();
        g_memory_barrier = m_gl->glMemoryBarrier;
        g_bind_buffer = m_gl->glBindBuffer;
        m_gl->glMemoryBarrier = record_barrier;
        m_gl->glBindBuffer = record_bind_buffer;
    }
    ~CallRecorder()
    {
        m_gl->glMemoryBarrier = g_memory_barrier;
        m_gl->glBindBuffer = g_bind_buffer;
    }
    CallRecorder(const CallRecorder&) = delete;
    CallRecorder& operator=(const CallRecorder&) = delete;

private:
    // This is the renderer's own table, not a copy, which is why the swapped pointers affect the
    // renderer's calls.
    MORVA_Renderer_OpenGL_Func* m_gl;
};

// A value of -1 means the query wrote nothing.
struct BufferFacts {
    GLint size = -1;
    GLint usage = -1;
};

// Binds the buffer to the given target, asks for its size and usage, then binds 0. The target is
// therefore left unbound, and the binding checks that follow a call to this helper start from 0.
// glGetBufferParameteriv is looked up by name through gl_proc_as.
BufferFacts buffer_facts(GLenum target, GLuint name)
{
    auto get = gl_proc_as<PFNGLGETBUFFERPARAMETERIVPROC>("glGetBufferParameteriv");
    BufferFacts facts;
    gl().BindBuffer(target, name);
    get(target, GL_BUFFER_SIZE, &facts.size);
    get(target, GL_BUFFER_USAGE, &facts.usage);
    gl().BindBuffer(target, 0);
    return facts;
}

// Reads the first count words from offset 0, so count must not exceed the buffer size divided by
// four. The vector is prefilled with a fixed marker value so that any word the read leaves
// unwritten cannot pass for a zero. The target is unbound afterwards.
std::vector<GLuint> buffer_words(GLenum target, GLuint name, size_t count)
{
    std::vector<GLuint> words(count, 0xDEADBEEF);
    gl().BindBuffer(target, name);
    gl().GetBufferSubData(target, 0, static_cast<GLsizeiptr>(count * sizeof(GLuint)), words.data());
    gl().BindBuffer(target, 0);
    return words;
}

// Returns the name bound for the given binding query. It stays -1 if the query writes nothing.
GLint binding(GLenum query)
{
    GLint name = -1;
    glGetIntegerv(query, &name);
    return name;
}

class BufferObjectTest : public GlTest {
protected:
    // The base setup runs first and its fatal failure is honoured before anything else. After
    // that, every test in this fixture is skipped when the context is older than 4.3, with
    // missing_gl_version's non-empty text given as the reason.
    void SetUp() override
    {
        GlTest::SetUp();
        if (HasFatalFailure())
            return;
        const std::string lacking = missing_gl_version(43, "storage buffers and compute");
        if (!lacking.empty())
            GTEST_SKIP() << lacking;
    }
};

// Each invocation writes index×5+1 into the storage buffer at binding 2 and increments the atomic
// counter at binding 1. Byte offset 4 makes that counter the second uint of the counter buffer.
const char* const kCountingCompute = R"(
#version 430
layout(local_size_x = 8) in;
layout(std430, binding = 2) buffer Out { uint values[]; };
layout(binding = 1, offset = 4) uniform atomic_uint visits;
void main()
{
    atomicCounterIncrement(visits);
    values[gl_GlobalInvocationID.x] = gl_GlobalInvocationID.x * 5u + 1u;
}
)";

TEST_F(BufferObjectTest, ComputeWritesAStorageBufferAndCountsInAnAtomicCounter)
{
    const size_t kCount = 32;
    // Every word is seeded with 7, so the read-back below proves the creation data was uploaded,
    // and the later checks prove the shader overwrote it.
    std::vector<GLuint> seed(kCount, 7);
    const unsigned storage = renderer()->shader_storage_buffer_create(
        kCount * sizeof(GLuint), BUFFER_OBJECT_USAGE_DYNAMIC_READ, seed.data());
    ASSERT_NE(storage, 0u);
    EXPECT_EQ(buffer_words(GL_SHADER_STORAGE_BUFFER, storage, kCount), seed);
    // Binding point 2 must match the shader's binding = 2.
    renderer()->shader_storage_buffer_bind_base(storage, 2);

    // Only the 100 sits at byte offset 4, where the shader's counter lives. The other three words
    // let the test check that they are untouched.
    const GLuint start[4] = {11, 100, 12, 13};
    const unsigned counters = renderer()->atomic_counter_create_buffer(4, BUFFER_OBJECT_USAGE_DYNAMIC_DRAW, 1,
                                                                       const_cast<GLuint*>(start));
    ASSERT_NE(counters, 0u);
    EXPECT_EQ(binding(GL_ATOMIC_COUNTER_BUFFER_BINDING), 0) << "creation leaves the target unbound";

    GpuProgram* program =
        make_program(renderer(), program_file({{"[Compute_Shader]", kCountingCompute}}), "counting");
    ASSERT_TRUE(program->is_valid()) << program->get_shader_error_messages();
    ASSERT_TRUE(program->bind(renderer()));
    // 32 / 8 gives 4 groups, and 4 groups of local_size_x 8 give 32 invocations, one per element.
    ASSERT_TRUE(program->run_compute(renderer(), kCount / 8, 1, 1));
    // Orders the shader's writes before the reads through map and the
    // counter read-back below.
    CallRecorder recorder(renderer());
    // The engine bits 0x1000, 0x0800 and 0x0100 must become exactly one glMemoryBarrier call
    // carrying the storage, atomic-counter and buffer-update bits.
    renderer()->memory_barrier(0x1000 | 0x0800 | 0x0100);
    EXPECT_EQ(g_barriers,
              (std::vector<GLbitfield>{GL_SHADER_STORAGE_BARRIER_BIT | GL_ATOMIC_COUNTER_BARRIER_BIT |
                                       GL_BUFFER_UPDATE_BARRIER_BIT}));

    const auto* mapped = static_cast<const GLuint*>(renderer()->shader_storage_buffer_map(storage));
    ASSERT_NE(mapped, nullptr);
    for (size_t i = 0; i < kCount; ++i) {
        // Element i must hold i×5+1, replacing the seed of 7. For example, element 3 holds 16.
        EXPECT_EQ(mapped[i], i * 5 + 1) << "element " << i;
    }
    renderer()->shader_storage_buffer_unmap(storage);
    EXPECT_EQ(binding(GL_SHADER_STORAGE_BUFFER_BINDING), static_cast<GLint>(storage)) << "stays bound";

    renderer()->atomic_counter_buffer_bind(counters);
    // The counter started at 100 and each of the 32 invocations added one, giving 132.
    EXPECT_EQ(renderer()->atomic_counter_get_value(counters, 1), 100u + kCount);
    EXPECT_EQ(renderer()->atomic_counter_get_value(counters, 0), 11u) << "other counters untouched";
    EXPECT_EQ(renderer()->atomic_counter_get_value(counters, 3), 13u);
    // The name argument is not used: the bound buffer is read and written.
    renderer()->atomic_counter_set_value(0, 42, 3);
    EXPECT_EQ(renderer()->atomic_counter_get_value(12345, 3), 42u);
    // Past the buffer: nothing read, nothing written.
    EXPECT_EQ(renderer()->atomic_counter_get_value(counters, 4), 0u);
    // An index of ~size_t(0) must write nothing. The map below confirms that all four words are
    // unchanged.
    renderer()->atomic_counter_set_value(counters, 9, ~size_t(0));
    const auto* words = static_cast<const GLuint*>(renderer()->atomic_counter_buffer_map(counters));
    ASSERT_NE(words, nullptr);
    // The expected words are 11, 132, 12 and 42: counter 0 untouched, counter 1 incremented by the
    // shader, counter 2 untouched, counter 3 set above.
    EXPECT_EQ(std::vector<GLuint>(words, words + 4), (std::vector<GLuint>{11, 100 + kCount, 12, 42}));
    renderer()->atomic_counter_buffer_unmap(counters);
    // A writable range over all 16 bytes. Writing word 0 and unmapping must reach the counter read
    // through atomic_counter_get_value.
    auto* range = static_cast<GLuint*>(renderer()->atomic_counter_buffer_map_range(counters, 0, 16));
    ASSERT_NE(range, nullptr);
    range[0] = 5;
    renderer()->atomic_counter_buffer_unmap(counters);
    EXPECT_EQ(renderer()->atomic_counter_get_value(counters, 0), 5u);
    // Discards any GL error flag left by the out-of-range calls so that it does not surface in
    // later checks.
    glGetError();

    EXPECT_EQ(renderer()->shader_storage_buffer_kill(storage), 1);
    EXPECT_EQ(renderer()->atomic_counter_kill_buffer(counters), 1);
    // Name 0 is refused by every kill and map call: kills return 0 and maps return null.
    EXPECT_EQ(renderer()->shader_storage_buffer_kill(0), 0);
    EXPECT_EQ(renderer()->atomic_counter_kill_buffer(0), 0);
    EXPECT_EQ(renderer()->shader_storage_buffer_map(0), nullptr);
    EXPECT_EQ(renderer()->shader_storage_buffer_map_range(0, 0, 4), nullptr);
    EXPECT_EQ(renderer()->atomic_counter_buffer_map(0), nullptr);
    EXPECT_EQ(renderer()->atomic_counter_buffer_map_range(0, 0, 4), nullptr);
}

TEST_F(BufferObjectTest, StorageBufferRangeMapWritesWhatTheShaderSees)
{
    // A 64-byte buffer created without initial data.
    const unsigned storage =
        renderer()->shader_storage_buffer_create(64, BUFFER_OBJECT_USAGE_DYNAMIC_DRAW, nullptr);
    ASSERT_NE(storage, 0u);
    // Offset 16 with length 8 covers bytes 16 to 23, which are words 4 and 5 of the read-back.
    auto* words = static_cast<GLuint*>(renderer()->shader_storage_buffer_map_range(storage, 16, 8));
    ASSERT_NE(words, nullptr);
    words[0] = 0xA1;
    words[1] = 0xB2;
    renderer()->shader_storage_buffer_unmap(storage);
    const std::vector<GLuint> all = buffer_words(GL_SHADER_STORAGE_BUFFER, storage, 16);
    EXPECT_EQ(all[4], 0xA1u);
    EXPECT_EQ(all[5], 0xB2u);
    // A range past the buffer fails to map and says so.
    EXPECT_EQ(renderer()->shader_storage_buffer_map_range(storage, 60, 8), nullptr);
    EXPECT_EQ(renderer()->shader_storage_buffer_map_range(storage, ~size_t(0), 8), nullptr);
    glGetError();
    renderer()->shader_storage_buffer_kill(storage);
}

// Pairs an engine barrier mask with the exact GL bitfield the renderer must pass on.
struct BarrierCase {
    unsigned engine;
    GLbitfield gl;
};

TEST_F(BufferObjectTest, MemoryBarrierBitsBecomeOpenGLBits)
{
    // The cases pin the translation table. 0x000F passes through unchanged, while 0x0010, 0x0020
    // and 0x0400 are remapped. 0x2000 yields all barrier bits only when it is alone, because
    // 0x2001 and 0xE000|0x0004 keep just their low bit's barrier. A mask of 0 still produces one
    // call.
    const BarrierCase cases[] = {
        {0x2000, GL_ALL_BARRIER_BITS},
        {0x0010, GL_SHADER_IMAGE_ACCESS_BARRIER_BIT},
        {0x2001, GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT},
        {0x000F, 0x000F},
        {0x0020, GL_COMMAND_BARRIER_BIT},
        {0x0400, GL_TRANSFORM_FEEDBACK_BARRIER_BIT},
        {0x1FFF, 0x3FEF},
        {0xE000 | 0x0004, GL_UNIFORM_BARRIER_BIT},
        {0, 0},
    };
    CallRecorder recorder(renderer());
    for (const BarrierCase& c : cases) {
        renderer()->memory_barrier(c.engine);
    }
    renderer()->vertex_pool_memory_barriers();
    // The count equals the number of cases plus one. That proves each memory_barrier call,
    // including the zero mask, issues exactly one glMemoryBarrier, and that the vertex-pool call
    // adds exactly one more.
    ASSERT_EQ(g_barriers.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(g_barriers[i], cases[i].gl) << std::hex << "engine bits 0x" << cases[i].engine;
    }
    EXPECT_EQ(g_barriers.back(),
              static_cast<GLbitfield>(GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT | GL_SHADER_STORAGE_BARRIER_BIT));
}

// Every buffer asks for STREAM_READ or STATIC_DRAW, yet each one must end up with the usage forced
// for its own family. The atomic-counter force must not leak into the storage buffer created right
// after it.
TEST_F(BufferObjectTest, ForcedUsageReplacesTheCallersOnlyInItsOwnFamily)
{
    renderer()->atomic_counter_force_buffer_object_usage(BUFFER_OBJECT_USAGE_DYNAMIC_DRAW);
    const unsigned counters =
        renderer()->atomic_counter_create_buffer(4, BUFFER_OBJECT_USAGE_STREAM_READ, 0, nullptr);
    const unsigned storage =
        renderer()->shader_storage_buffer_create(8, BUFFER_OBJECT_USAGE_STREAM_READ, nullptr);
    renderer()->force_buffer_object_usage(BUFFER_OBJECT_USAGE_STREAM_DRAW, BUFFER_OBJECT_USAGE_DEFAULT);
    const unsigned vertices = renderer()->vertex_buffer_create(40, BUFFER_OBJECT_USAGE_STATIC_DRAW);
    renderer()->force_shader_storage_buffer_object_usage(BUFFER_OBJECT_USAGE_DYNAMIC_READ);
    const unsigned storage_forced =
        renderer()->shader_storage_buffer_create(8, BUFFER_OBJECT_USAGE_STREAM_READ, nullptr);

    const BufferFacts c = buffer_facts(GL_ATOMIC_COUNTER_BUFFER, counters);
    // The first create argument is a counter count: 4 counters of 4 bytes give 16 bytes.
    EXPECT_EQ(c.size, 16) << "four counters of four bytes";
    EXPECT_EQ(c.usage, GL_DYNAMIC_DRAW);
    EXPECT_EQ(buffer_facts(GL_SHADER_STORAGE_BUFFER, storage).usage, GL_STREAM_READ);
    EXPECT_EQ(buffer_facts(GL_ARRAY_BUFFER, vertices).usage, GL_STREAM_DRAW);
    EXPECT_EQ(buffer_facts(GL_SHADER_STORAGE_BUFFER, storage_forced).usage, GL_DYNAMIC_READ);

    // These buffers are deleted straight through GL rather than through the renderer's kill calls.
    for (unsigned name : {counters, storage, vertices, storage_forced}) {
        gl().DeleteBuffers(1, &name);
    }
}

TEST_F(BufferObjectTest, PlainVertexBufferMapsWritesAndOrphans)
{
    const unsigned name = renderer()->vertex_buffer_create(4 * sizeof(GLuint), BUFFER_OBJECT_USAGE_DEFAULT);
    ASSERT_NE(name, 0u);
    // BUFFER_OBJECT_USAGE_DEFAULT becomes GL_STATIC_DRAW.
    EXPECT_EQ(buffer_facts(GL_ARRAY_BUFFER, name).usage, GL_STATIC_DRAW);
    auto* words = static_cast<GLuint*>(renderer()->vertex_buffer_map(name));
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(binding(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(name)) << "mapped buffer stays bound";
    for (GLuint i = 0; i < 4; ++i) {
        words[i] = 10 + i;
    }
    renderer()->vertex_buffer_unmap(name);
    // Unmapping unbinds GL_ARRAY_BUFFER, unlike the storage buffer, which stays bound after its
    // unmap.
    EXPECT_EQ(binding(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(buffer_words(GL_ARRAY_BUFFER, name, 4), (std::vector<GLuint>{10, 11, 12, 13}));

    // The buffer is reallocated at 64 bytes with the new usage, replacing both its earlier size of
    // 16 and its earlier usage.
    renderer()->vertex_buffer_invalidate(name, 64, BUFFER_OBJECT_USAGE_DYNAMIC_DRAW);
    const BufferFacts facts = buffer_facts(GL_ARRAY_BUFFER, name);
    EXPECT_EQ(facts.size, 64);
    EXPECT_EQ(facts.usage, GL_DYNAMIC_DRAW);

    // A second map of a mapped buffer fails: null, and nothing left bound.
    ASSERT_NE(renderer()->vertex_buffer_map(name), nullptr);
    EXPECT_EQ(renderer()->vertex_buffer_map(name), nullptr);
    EXPECT_EQ(binding(GL_ARRAY_BUFFER_BINDING), 0);
    // Clears the error the failed second map left. The buffer is then bound again by hand before
    // unmapping, because the failed map left nothing bound.
    glGetError();
    gl().BindBuffer(GL_ARRAY_BUFFER, name);
    renderer()->vertex_buffer_unmap(name);

    EXPECT_EQ(renderer()->vertex_buffer_map(0), nullptr);
    EXPECT_EQ(renderer()->vertex_buffer_kill(0u), 0);
    EXPECT_EQ(renderer()->vertex_buffer_kill(name), 1);
    // A size of ~size_t(0) bytes cannot be allocated, so creation returns 0.
    EXPECT_EQ(renderer()->vertex_buffer_create(~size_t(0), BUFFER_OBJECT_USAGE_DEFAULT), 0u);
}

// --- uniform buffers ---------------------------------------------------------

const char* const kTintPixel = R"(
#version 330
layout(std140) uniform Tint { vec4 tint; vec4 unused[3]; };
out vec4 color;
void main() { color = tint; }
)";

// Packs the bit patterns of two floats into one 64-bit word, with low in the low 32 bits. One
// ub_set_value_ui64 write at word index i therefore sets two adjacent floats at bytes 8i to 8i+7.
// Index 0 carries red and green, index 1 carries blue and alpha.
uint64_t two_floats(float low, float high)
{
    uint32_t a = 0, b = 0;
    std::memcpy(&a, &low, 4);
    std::memcpy(&b, &high, 4);
    return static_cast<uint64_t>(a) | (static_cast<uint64_t>(b) << 32);
}

class UniformBufferTest : public GlTest {
protected:
    GpuProgram* tint_program()
    {
        return make_program(renderer(),
                            program_file({{"[Vertex_Shader]", kCoverVertex}, {"[Pixel_Shader]", kTintPixel}}),
                            "tint");
    }

    // Writes the block's first vec4 through the program's front end.
    static void write_tint(RendererOpenGL* r, GpuProgram* program, float red, float green, float blue)
    {
        // Maps the block, writes words 0 and 1, then unmaps. Alpha is always 1.
        ASSERT_NE(program->ub_map(r), nullptr);
        EXPECT_TRUE(program->ub_set_value_ui64(r, 0, two_floats(red, green)));
        EXPECT_TRUE(program->ub_set_value_ui64(r, 1, two_floats(blue, 1.0f)));
        ASSERT_TRUE(program->ub_unmap(r));
    }
};

TEST_F(UniformBufferTest, BlockFedThroughTheProgramColoursWhatItDraws)
{
    GpuProgram* program = tint_program();
    ASSERT_TRUE(program->is_valid()) << program->get_shader_error_messages();
    ASSERT_TRUE(program->bind(renderer()));
    ASSERT_TRUE(program->ub_init(renderer(), "Tint"));
    const UniformBufferData* ub = program->get_data_ptr()->get_uniform_buffer();
    ASSERT_NE(ub->buffer_id, 0u);
    // Under std140 the tint vec4 plus three vec4s take 4 × 16 = 64 bytes.
    EXPECT_EQ(ub->block_size, 64);
    const BufferFacts facts = buffer_facts(GL_UNIFORM_BUFFER, ub->buffer_id);
    EXPECT_EQ(facts.size, 64);
    // No usage is forced here, and the uniform buffer is created as GL_STATIC_READ.
    EXPECT_EQ(facts.usage, GL_STATIC_READ);
    EXPECT_FALSE(ub->bound) << "initialisation leaves the bound flag alone";

    // Binding to point 3 is what sets the record's bound flag.
    ASSERT_TRUE(program->ub_bind_base(renderer(), 3));
    EXPECT_TRUE(ub->bound);
    write_tint(renderer(), program, 1.0f, 0.0f, 0.0f);
    renderer()->clear_color_depth_buffers(0, 0, 0, 1, 1);
    draw_cover();
    EXPECT_TRUE(pixel_near(read_pixel(10, 10), {255, 0, 0, 255}, 2));

    // Unbound and bound again, the block's new contents reach the next draw.
    ASSERT_TRUE(program->ub_unbind(renderer()));
    EXPECT_FALSE(ub->bound);
    ASSERT_TRUE(program->ub_bind_base(renderer(), 3));
    write_tint(renderer(), program, 0.0f, 0.0f, 1.0f);
    renderer()->clear_color_depth_buffers(0, 0, 0, 1, 1);
    draw_cover();
    EXPECT_TRUE(pixel_near(read_pixel(40, 40), {0, 0, 255, 255}, 2));

    // Words past the 64-byte block are refused, and so is a write after unmap.
    ASSERT_NE(program->ub_map(renderer()), nullptr);
    // Word indices count 8-byte steps. Index 7 covers bytes 56 to 63, the last in the 64-byte
    // block, and index 8 would start at byte 64.
    EXPECT_TRUE(program->ub_set_value_ui64(renderer(), 7, 0));
    EXPECT_FALSE(program->ub_set_value_ui64(renderer(), 8, 0));
    ASSERT_TRUE(program->ub_unmap(renderer()));
    // After ub_unmap there is no mapped pointer, so the write is refused.
    EXPECT_FALSE(program->ub_set_value_ui64(renderer(), 0, 0));
    EXPECT_TRUE(program->ub_cleanup(renderer()));
}

TEST_F(UniformBufferTest, BindOnlyWhenUnboundAndUnknownBlocksMakeNoBuffer)
{
    GpuProgram* program = tint_program();
    ASSERT_TRUE(program->is_valid()) << program->get_shader_error_messages();
    ASSERT_TRUE(program->bind(renderer())) << "links the program";
    // An unknown block name fails, and the record is left with buffer id 0.
    EXPECT_FALSE(program->ub_init(renderer(), "NoSuchBlock"));
    UniformBufferData* ub = program->get_data_ptr()->get_uniform_buffer();
    ASSERT_NE(ub, nullptr);
    EXPECT_EQ(ub->buffer_id, 0u);
    // Without a buffer nothing happens.
    EXPECT_EQ(renderer()->uniform_buffer_map(ub), nullptr);
    EXPECT_EQ(renderer()->uniform_buffer_kill(ub), 0);
    EXPECT_EQ(renderer()->uniform_buffer_map(nullptr), nullptr);

    // The forced usage applies to the next ub_init, which the usage query below confirms as
    // GL_STREAM_DRAW.
    renderer()->force_uniform_buffer_object_usage(BUFFER_OBJECT_USAGE_STREAM_DRAW);
    ASSERT_TRUE(program->ub_init(renderer(), "Tint"));
    EXPECT_EQ(buffer_facts(GL_UNIFORM_BUFFER, ub->buffer_id).usage, GL_STREAM_DRAW);

    CallRecorder recorder(renderer());
    renderer()->uniform_buffer_bind(ub);
    renderer()->uniform_buffer_bind(ub);
    // The second bind of an already bound record issues no GL call, so only one uniform bind is
    // logged.
    EXPECT_EQ(g_uniform_binds, (std::vector<GLuint>{ub->buffer_id}));
    renderer()->uniform_buffer_unbind(ub);
    renderer()->uniform_buffer_bind(ub);
    // Unbinding issues a bind of 0 and clears the flag, so the next bind reaches GL again.
    EXPECT_EQ(g_uniform_binds, (std::vector<GLuint>{ub->buffer_id, 0, ub->buffer_id}));

    // Initialising again replaces the buffer instead of losing it.
    const GLuint first = ub->buffer_id;
    ASSERT_TRUE(program->ub_init(renderer(), "Tint"));
    auto is_buffer = gl_proc_as<PFNGLISBUFFERPROC>("glIsBuffer");
    // Re-initialising deletes the first buffer, which glIsBuffer no longer recognises, and stores
    // a new live one in the record.
    EXPECT_FALSE(is_buffer(first));
    EXPECT_TRUE(is_buffer(ub->buffer_id));
    EXPECT_TRUE(program->ub_cleanup(renderer()));
}

TEST_F(UniformBufferTest, RangeMapBoundsTheFrontEndsWrites)
{
    GpuProgram* program = tint_program();
    ASSERT_TRUE(program->is_valid()) << program->get_shader_error_messages();
    ASSERT_TRUE(program->bind(renderer())) << "links the program";
    ASSERT_TRUE(program->ub_init(renderer(), "Tint"));
    UniformBufferData* ub = program->get_data_ptr()->get_uniform_buffer();
    renderer()->uniform_buffer_bind(ub);
    // Maps only bytes 0 to 15. The front end then accepts word indices 0 and 1, but not 2, which
    // would start at byte 16.
    ASSERT_NE(renderer()->uniform_buffer_map_range(ub, 0, 16), nullptr);
    EXPECT_TRUE(program->ub_set_value_ui64(renderer(), 1, two_floats(0.5f, 1.0f)));
    EXPECT_FALSE(program->ub_set_value_ui64(renderer(), 2, 0)) << "past the 16 mapped bytes";
    renderer()->uniform_buffer_unmap(ub);
    // Unmapping clears the record's mapped pointer.
    EXPECT_EQ(ub->mapped, nullptr);

    // Killing a mapped buffer leaves no pointer for writers to use.
    ASSERT_NE(renderer()->uniform_buffer_map(ub), nullptr);
    // The kill zeroes both the buffer id and the mapped pointer. A front-end write then fails
    // instead of touching freed memory.
    EXPECT_EQ(renderer()->uniform_buffer_kill(ub), 1);
    EXPECT_EQ(ub->buffer_id, 0u);
    EXPECT_EQ(ub->mapped, nullptr);
    EXPECT_FALSE(program->ub_set_value_ui64(renderer(), 0, 0));
    glGetError();
}

// Two blocks' records over one program, bound and mapped in turns: each
// record's data must land in its own buffer and each must end up where the
// caller last put it, whatever the other record did in between.
TEST_F(UniformBufferTest, EachRecordWritesAndBindsItsOwnBufferWhenTwoTakeTurns)
{
    GpuProgram* program = tint_program();
    ASSERT_TRUE(program->is_valid()) << program->get_shader_error_messages();
    ASSERT_TRUE(program->bind(renderer())) << "links the program";
    const unsigned int program_id = program->get_data_ptr()->program_id;
    // Two records for the same block with different binding points. b is initialised first and a
    // last, and the assertion message expects the program's block to read point 2 after that,
    // which is where a's buffer is bound.
    UniformBufferData a;
    UniformBufferData b;
    a.set_block_name("Tint");
    b.set_block_name("Tint");
    a.binding_point = 2;
    b.binding_point = 5;
    ASSERT_EQ(renderer()->uniform_buffer_initialize(&b, program_id), 1);
    ASSERT_EQ(renderer()->uniform_buffer_initialize(&a, program_id), 1) << "the block reads point 2";
    auto write = [this](UniformBufferData* ub, GLuint word) {
        auto* words = static_cast<GLuint*>(renderer()->uniform_buffer_map(ub));
        ASSERT_NE(words, nullptr);
        words[0] = word;
        renderer()->uniform_buffer_unmap(ub);
    };
    write(&a, 0xA1);
    write(&b, 0xB1);
    // Writes alternate between the records. Each buffer must keep only its own last word: 0xA2 for
    // a and 0xB1 for b.
    write(&a, 0xA2);
    EXPECT_EQ(buffer_words(GL_UNIFORM_BUFFER, a.buffer_id, 1)[0], 0xA2u);
    EXPECT_EQ(buffer_words(GL_UNIFORM_BUFFER, b.buffer_id, 1)[0], 0xB1u);

    // Unbinding takes A off its point; mapping binds only the target, so
    // the binding-point bind that follows must still be made.
    auto point_binding = [](GLuint point) {
        GLint name = -1;
        // glGetIntegeri_v is looked up by name and returns the buffer bound at one indexed point.
        gl_proc_as<PFNGLGETINTEGERI_VPROC>("glGetIntegeri_v")(GL_UNIFORM_BUFFER_BINDING, point, &name);
        return static_cast<GLuint>(name);
    };
    renderer()->uniform_buffer_unbind(&a);
    EXPECT_EQ(point_binding(2), 0u);
    auto* tint = static_cast<float*>(renderer()->uniform_buffer_map(&a));
    ASSERT_NE(tint, nullptr);
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    std::memcpy(tint, green, sizeof(green));
    renderer()->uniform_buffer_unmap(&a);
    renderer()->uniform_buffer_bind_base(&a);
    // Point 2 holds a's buffer again, and b's buffer stayed at point 5 through all of a's calls.
    EXPECT_EQ(point_binding(2), a.buffer_id);
    EXPECT_EQ(point_binding(5), b.buffer_id);
    renderer()->clear_color_depth_buffers(0, 0, 0, 1, 1);
    draw_cover();
    // The green that a's buffer holds at point 2 must reach the drawn pixel.
    EXPECT_TRUE(pixel_near(read_pixel(10, 10), {0, 255, 0, 255}, 2));

    // b is unbound before both records are killed.
    renderer()->uniform_buffer_unbind(&b);
    EXPECT_EQ(renderer()->uniform_buffer_kill(&a), 1);
    EXPECT_EQ(renderer()->uniform_buffer_kill(&b), 1);
}

// A renderer whose context never started: every buffer operation fails
// without calling into OpenGL.
class StoppedRendererBufferTest : public GlUnstartedTest {};

TEST_F(StoppedRendererBufferTest, EveryOperationGivesItsFailureResult)
{
    RendererOpenGL* r = renderer();
    UniformBufferData ub;
    ub.set_block_name("Tint");
    // With a nonzero id, map and bind still fail and bound stays false. The failures come from the
    // unstarted context, not from an empty record.
    ub.buffer_id = 5;
    EXPECT_EQ(r->vertex_buffer_create(16, BUFFER_OBJECT_USAGE_DEFAULT), 0u);
    EXPECT_EQ(r->vertex_buffer_map(3), nullptr);
    EXPECT_EQ(r->vertex_buffer_kill(3u), 0);
    // Calls without a result only have to return. The null records passed at the end must be
    // accepted as well.
    r->vertex_buffer_invalidate(3, 16, BUFFER_OBJECT_USAGE_DEFAULT);
    r->vertex_buffer_unmap(3);
    EXPECT_EQ(r->shader_storage_buffer_create(16, BUFFER_OBJECT_USAGE_DEFAULT, nullptr), 0u);
    EXPECT_EQ(r->shader_storage_buffer_map(3), nullptr);
    r->shader_storage_buffer_bind_base(3, 0);
    EXPECT_EQ(r->atomic_counter_create_buffer(4, BUFFER_OBJECT_USAGE_DEFAULT, 0, nullptr), 0u);
    EXPECT_EQ(r->atomic_counter_get_value(3, 0), 0u);
    r->atomic_counter_set_value(3, 1, 0);
    r->memory_barrier(0x2000);
    EXPECT_EQ(r->uniform_buffer_initialize(&ub, 1), 0);
    EXPECT_EQ(r->uniform_buffer_map(&ub), nullptr);
    r->uniform_buffer_bind(&ub);
    EXPECT_FALSE(ub.bound);
    r->uniform_buffer_unbind(nullptr);
    r->uniform_buffer_unmap(nullptr);
}

} // namespace
