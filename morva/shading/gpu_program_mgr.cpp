// SPDX-License-Identifier: MIT
#include <morva/shading/gpu_program_mgr.h>

#include <morva/core/internal/log_line.h>
#include <morva/core/log.h>
#include <morva/shading/gpu_program.h>
#include <morva/shading/internal/default_programs.h>

#include <cstring>
#include <new>

namespace morva {

namespace {

// Pairs a stage with its text and the printf-style message logged when that stage fails; a null
// text means the stage was not given.
struct ShaderText {
    GPU_SHADER_TYPE type;
    const char* text;
    const char* error;
};

// The host's texts are C strings; reading stops one byte past the limit so
// that an oversized text is refused without scanning all of it.
size_t bounded_length(const char* text) { return strnlen(text, GpuProgram::kMaxSourceLength + 1); }

} // namespace

// The local static is initialised once, on the first call, and C++ makes that initialisation
// thread-safe. Only the pointer is static, so the manager is not destroyed when the program exits.
GpuProgramMgr* GpuProgramMgr::get()
{
    static GpuProgramMgr* instance = new GpuProgramMgr;
    return instance;
}

GpuProgramMgr::GpuProgramMgr() = default;

GpuProgramMgr::~GpuProgramMgr() = default;

int GpuProgramMgr::start(Renderer* renderer)
{
    // The base start's result is not passed on: this always reports 1.
    ResourceMgr::start(renderer);
    return 1;
}

int GpuProgramMgr::stop(Renderer* renderer)
{
    // The renderer's default-program records are dropped first, then the base stop releases that
    // renderer's programs.
    forget_default_programs_renderer(renderer);
    ResourceMgr::stop(renderer);
    return 1;
}

GpuProgram* GpuProgramMgr::new_program()
{
    // Only std::bad_alloc is caught; it is logged and turned into null, so callers test for null.
    // Any other exception from GpuProgram's constructor still propagates.
    try {
        return new GpuProgram;
    } catch (const std::bad_alloc&) {
        log_line(LOG_LEVEL_ERROR, "morva::GpuProgramMgr", "no memory for a GPU program.");
        return nullptr;
    }
}

// The new program is only named and registered: nothing is loaded, and its valid state is left as
// constructed.
GpuProgram* GpuProgramMgr::create_gpu_program(const char* name)
{
    GpuProgram* program = new_program();
    if (!program) {
        return nullptr;
    }
    program->set_name(name);
    add_resource(program);
    return program;
}

// Returns add_resource's result unchanged.
int GpuProgramMgr::add_gpu_program(GpuProgram* program) { return add_resource(program); }

GpuProgram* GpuProgramMgr::create_gpu_program_from_file(Renderer* renderer, const char* path,
                                                        const char* name)
{
    // Null only when allocation failed. A program whose load fails is still returned, named and
    // registered, because the init call registers in both cases.
    GpuProgram* program = new_program();
    if (program) {
        init_gpu_program_from_file(renderer, program, path, name);
    }
    return program;
}

GpuProgram* GpuProgramMgr::create_gpu_program_from_memory(Renderer* renderer, const char* text, size_t length,
                                                          const char* name)
{
    GpuProgram* program = new_program();
    if (program) {
        init_gpu_program_from_memory(renderer, program, text, length, name);
    }
    return program;
}

GpuProgram* GpuProgramMgr::create_gpu_program_from_shaders(Renderer* renderer, const char* vs, const char* ps,
                                                           const char* gs, const char* tcs, const char* tes,
                                                           const char* cs, const char* name)
{
    GpuProgram* program = new_program();
    if (program) {
        init_gpu_program_from_shaders(renderer, program, vs, ps, gs, tcs, tes, cs, name);
    }
    return program;
}

GpuProgram* GpuProgramMgr::create_gpu_program_from_effect(Renderer* renderer, const char* text,
                                                          const char* name)
{
    GpuProgram* program = new_program();
    if (program) {
        init_gpu_program_from_effect(renderer, program, text, name);
    }
    return program;
}

bool GpuProgramMgr::init_gpu_program_from_file(Renderer* renderer, GpuProgram* program, const char* path,
                                               const char* name)
{
    // A null program returns false before anything is named or registered. The same guard opens
    // each init_gpu_program_from_* method.
    if (!program) {
        return false;
    }
    program->set_name(name);
    const bool loaded = program->load_from_file(renderer, path);
    program->set_valid_state(loaded);
    add_resource(program);
    return loaded;
}

bool GpuProgramMgr::init_gpu_program_from_memory(Renderer* renderer, GpuProgram* program, const char* text,
                                                 size_t length, const char* name)
{
    if (!program) {
        return false;
    }
    program->set_name(name);
    const bool loaded = program->load_from_memory(renderer, text, length);
    program->set_valid_state(loaded);
    add_resource(program);
    return loaded;
}

bool GpuProgramMgr::init_gpu_program_from_shaders(Renderer* renderer, GpuProgram* program, const char* vs,
                                                  const char* ps, const char* gs, const char* tcs,
                                                  const char* tes, const char* cs, const char* name)
{
    if (!program) {
        return false;
    }
    program->set_name(name);
    // Stages are listed in pipeline order, vertex through compute, so they load and report errors
    // in that order whatever the argument order.
    const ShaderText stages[] = {
        {GPU_SHADER_VERTEX, vs, "GPU program %s - Vertex shader error: %s"},
        {GPU_SHADER_TESS_CONTROL, tcs, "GPU program %s - Tessellation control shader error: %s"},
        {GPU_SHADER_TESS_EVAL, tes, "GPU program %s - Tessellation eval shader error: %s"},
        {GPU_SHADER_GEOMETRY, gs, "GPU program %s - Geometry shader error: %s"},
        {GPU_SHADER_PIXEL, ps, "GPU program %s - Pixel shader error: %s"},
        {GPU_SHADER_COMPUTE, cs, "GPU program %s - Compute shader error: %s"},
    };
    bool valid = true;
    // Counts the non-null texts, so a call with every stage null can be told apart from one where
    // every given stage loaded.
    int given = 0;
    GpuProgramData* data = program->get_data_ptr();
    for (const ShaderText& stage : stages) {
        if (!stage.text) {
            continue;
        }
        ++given;
        // Example: a 10-character text is passed with length 10, while any text longer than
        // kMaxSourceLength is passed as kMaxSourceLength + 1. A failure does not stop the loop, so
        // every later stage is still tried.
        if (program->shader_load_from_memory(renderer, stage.type, stage.text, bounded_length(stage.text))) {
            continue;
        }
        valid = false;
        // The info log is read only after a failure. A stage that fails without a log still makes
        // the program invalid but logs nothing.
        const char* info = data->get_shader_info_log(stage.type);
        if (info) {
            log_line(LOG_LEVEL_ERROR, nullptr, stage.error, program->get_name(), info);
        }
    }
    // A program made of no stage at all is of no use to anyone.
    if (given == 0) {
        // Example: all six texts null gives given == 0 and valid == false, even though no stage
        // failed.
        log_line(LOG_LEVEL_ERROR, nullptr, "GPU program %s - no shader text given.", program->get_name());
        valid = false;
    }
    // Valid only when at least one stage was given and every given stage loaded. It is set before
    // registration, so the manager never holds the program with a stale state.
    program->set_valid_state(valid);
    add_resource(program);
    return valid;
}

bool GpuProgramMgr::init_gpu_program_from_effect(Renderer* renderer, GpuProgram* program, const char* text,
                                                 const char* name)
{
    if (!program) {
        return false;
    }
    program->set_name(name);
    // Registered even without a text, like every other failed program, so
    // that the creator's program does not escape the manager.
    if (!text) {
        log_line(LOG_LEVEL_ERROR, nullptr, "GPU program %s - no effect text given.", program->get_name());
        program->set_valid_state(false);
        add_resource(program);
        return false;
    }
    // The effect goes into the GPU_SHADER_D3D_EFFECT slot (7), the one value outside the per-stage
    // range.
    const bool loaded =
        program->shader_load_from_memory(renderer, GPU_SHADER_D3D_EFFECT, text, bounded_length(text));
    // The log is fetched in every case but logged only when the load failed and a log exists.
    const char* info = program->get_data_ptr()->get_shader_info_log(GPU_SHADER_D3D_EFFECT);
    if (!loaded && info) {
        log_line(LOG_LEVEL_ERROR, nullptr, "GPU program %s - D3D effect error: %s", program->get_name(),
                 info);
    }
    program->set_valid_state(loaded);
    add_resource(program);
    return loaded;
}

} // namespace morva
