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
    // Program, textures and GPU buffers; false when the program does not build.
    bool prepare(morva::Renderer* renderer);
    void frame(int width, int height);
    // Degrees of turn around the model's centre; factors of distance.
    void orbit(float yaw_degrees, float pitch_degrees);
    void zoom(float factor);
    void render(morva::Renderer* renderer);
    void destroy(morva::Renderer* renderer);

    unsigned long triangles() const { return m_triangles; }

private:
    bool build_program(morva::Renderer* renderer);
    void load_textures(morva::Renderer* renderer, const std::string& dir);
    void place_camera();

    std::string m_dir;
    morva::Model* m_model = nullptr;
    morva::Camera* m_camera = nullptr;
    morva::Light* m_light = nullptr;
    morva::GpuProgram* m_program = nullptr;
    morva::vec3 m_center;
    float m_radius = 1.0f;
    float m_yaw = 30.0f;
    float m_pitch = 20.0f;
    float m_distance = 2.6f;
    unsigned long m_triangles = 0;
};

} // namespace view
