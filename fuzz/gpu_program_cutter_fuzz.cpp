// SPDX-License-Identifier: MIT
// Bytes -> GpuProgram::cut_sections and GpuProgram::load_from_memory with a
// renderer that only checks what it is handed (no OpenGL).
// Run: build-fuzz/gpu_program_cutter_fuzz fuzz/corpus/gpu_program_cutter -max_total_time=180
#include <morva/renderer_opengl/renderer_opengl.h>
#include <morva/shading/gpu_program.h>

#include <cstdint>
#include <cstring>
#include <vector>

using namespace morva;

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Accepts every stage after checking that its text is a terminated copy
// without zero bytes, as the program front end promises.
class CheckingRenderer : public RendererOpenGL {
public:
    int gpu_program_load_shader_from_memory(GpuProgramData*, GPU_SHADER_TYPE type, const char* source,
                                            size_t length) override
    {
        check(source && length > 0);
        check(source[length] == '\0');
        check(std::memchr(source, 0, length) == nullptr);
        loaded.push_back(type);
        return 1;
    }

    std::vector<int> loaded;
};

CheckingRenderer& renderer()
{
    static CheckingRenderer* instance = new CheckingRenderer;
    return *instance;
}

void check_sections(const uint8_t* data, size_t size, const GpuProgramSection* sections, int found)
{
    int present = 0;
    for (int i = 0; i < kGpuShaderTypeCount; ++i) {
        const GpuProgramSection& s = sections[i];
        if (!s.present)
            continue;
        ++present;
        check(s.offset <= size && s.length <= size - s.offset);
        check(data[s.offset - 1] == ']');
        for (int j = 0; j < kGpuShaderTypeCount; ++j) {
            const GpuProgramSection& o = sections[j];
            if (j != i && o.present)
                check(o.offset >= s.offset + s.length || s.offset >= o.offset + o.length);
        }
    }
    check(found == present);
    check(!sections[6].present && !sections[7].present);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so that the sanitizer sees any read past the end.
    std::vector<char> bytes(data, data + size);
    const char* text = size ? bytes.data() : reinterpret_cast<const char*>(data);

    GpuProgramSection sections[kGpuShaderTypeCount];
    const int found = GpuProgram::cut_sections(text, size, sections);
    check_sections(data, size, sections, found);

    CheckingRenderer& r = renderer();
    r.loaded.clear();
    GpuProgram* program = new GpuProgram;
    const bool loaded = program->load_from_memory(&r, text, size);
    if (loaded) {
        const bool compute = sections[GPU_SHADER_COMPUTE].present;
        check(compute || (sections[GPU_SHADER_VERTEX].present && sections[GPU_SHADER_PIXEL].present));
        int expected = 0;
        for (int i = 0; i < 6; ++i)
            expected += sections[i].present ? 1 : 0;
        check(static_cast<int>(r.loaded.size()) == expected);
        for (int type : r.loaded)
            check(program->get_shader_source_code(static_cast<GPU_SHADER_TYPE>(type)) != nullptr);
    } else {
        // The renderer accepts every stage: only the text checks refuse.
        check(r.loaded.empty());
    }
    program->get_shader_error_messages();
    program->release(nullptr, nullptr);
    return 0;
}
