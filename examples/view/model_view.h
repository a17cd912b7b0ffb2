// SPDX-License-Identifier: MIT
#pragma once

#include <morva/morva.h>

#include <string>

namespace view {

// One model, the camera on its bounding sphere, a light over the camera's
// shoulder and the program that draws them.
class ModelView {
public:
    // False, with the reason in `why`, when the file gives no model. Needs
    // the engine started, not a renderer.
    bool load(const std::string& path, std::string& why);
    // Back faces culled or shown: how the programs light them. Before prepare.
    void set_culling(bool cull) { m_cull = cull; }
    // Program, textures and GPU buffers; false when the program does not build.
    bool prepare(morva::Renderer* renderer);
    void frame(int width, int height);
    // Degrees of turn around the model's centre; factors of distance.
    void orbit(float yaw_degrees, float pitch_degrees);
    void zoom(float factor);
    void set_distance(float radii);
    // For files modelled with Y up rather than the format's Z up.
    void set_file_y_up(bool y_up);
    void render(morva::Renderer* renderer);
    void destroy(morva::Renderer* renderer);

    unsigned long triangles() const { return m_triangles; }

private:
    morva::GpuProgram* build_program(morva::Renderer* renderer, const char* albedo, const char* name);
    bool build_programs(morva::Renderer* renderer);
    void load_textures(morva::Renderer* renderer, const std::string& dir);
    void place_camera();

    std::string m_dir;
    morva::Model* m_model = nullptr;
    morva::Camera* m_camera = nullptr;
    morva::Light* m_light = nullptr;
    morva::GpuProgram* m_textured = nullptr;
    morva::GpuProgram* m_plain = nullptr;
    morva::vec3 m_center;
    float m_radius = 1.0f;
    morva::vec3 m_up{0, 1, 0};
    morva::vec3 m_forward{0, 0, 1};
    float m_yaw = 30.0f;
    float m_pitch = 20.0f;
    float m_distance = 2.6f;
    unsigned long m_triangles = 0;
    bool m_cull = false;
};

} // namespace view
