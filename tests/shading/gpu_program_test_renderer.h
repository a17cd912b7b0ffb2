// SPDX-License-Identifier: MIT
#pragma once

#include <morva/renderer_opengl/renderer_opengl.h>
#include <morva/shading/gpu_program_data.h>
#include <morva/shading/uniform_buffer_data.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace morva_test {

// Stands in for the OpenGL back end of GPU programs: records what the
// program front end hands over and accepts or refuses stages as told. No
// OpenGL call is made, so it needs no context.
class RecordingRenderer : public morva::RendererOpenGL {
public:
    struct Stage {
        morva::GPU_SHADER_TYPE type;
        std::string text;
        // The byte right after the given length: the front end promises a
        // terminated copy, so reading it is safe.
        bool terminated;
    };

    int gpu_program_load_shader_from_memory(morva::GpuProgramData* data, morva::GPU_SHADER_TYPE type,
                                            const char* source, size_t length) override
    {
        stages.push_back({type, std::string(source, length), source[length] == '\0'});
        if (refused.count(type)) {
            if (!refusal_log.empty()) {
                data->set_shader_info_log(type, refusal_log.c_str(), refusal_log.size());
            }
            return 0;
        }
        data->renderer_id = getid();
        return 1;
    }

    int gpu_program_kill(morva::GpuProgramData*) override
    {
        ++kills;
        return 1;
    }

    int gpu_program_activate(morva::GpuProgramData* data) override
    {
        activated.push_back(data);
        return 1;
    }

    void gpu_program_set_uniform_4f(morva::GpuProgramData*, const char* name, float x, float y, float z,
                                    float w) override
    {
        calls.push_back(std::string("4f ") + name + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                        std::to_string(z) + " " + std::to_string(w));
    }

    int uniform_buffer_initialize(morva::UniformBufferData* ub, unsigned int) override
    {
        ub->block_size = block_size;
        ub->buffer_id = 7;
        return 1;
    }

    void* uniform_buffer_map(morva::UniformBufferData* ub) override
    {
        ub->mapped = storage;
        ub->mapped_size = static_cast<size_t>(ub->block_size);
        return storage;
    }

    void uniform_buffer_unmap(morva::UniformBufferData* ub) override
    {
        ++unmaps;
        if (ub) {
            ub->mapped = nullptr;
        }
    }

    int uniform_buffer_kill(morva::UniformBufferData* ub) override
    {
        ++ub_kills;
        ub->buffer_id = 0;
        return 1;
    }

    void uniform_buffer_bind_base(morva::UniformBufferData* ub) override
    {
        bind_base_points.push_back(ub->binding_point);
    }

    std::vector<Stage> stages;
    std::set<int> refused;
    std::string refusal_log;
    std::vector<morva::GpuProgramData*> activated;
    std::vector<std::string> calls;
    std::vector<unsigned int> bind_base_points;
    int kills = 0;
    int unmaps = 0;
    int ub_kills = 0;
    int block_size = 64;
    // Room past the block, so that a write past it would show.
    unsigned char storage[128] = {};
};

} // namespace morva_test
