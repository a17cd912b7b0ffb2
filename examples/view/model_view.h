// SPDX-License-Identifier: MIT
#pragma once

#include <morva/morva.h>

#include <string>

namespace view {

// One model stood upright, drawn with the engine's default programs and
// framed by its bounds, and the camera that orbits it.
class ModelView {
public:
    // False, with the reason in `why`, when the file gives no model. Needs
    // the engine started, not a renderer.
    bool load(const std::string& path, std::string& why);
    // The axis the file was modelled with up: 'y' or 'z'; 0 takes the file
    // kind's usual one (Z for 3DS, Y for the others).
    void set_file_up(char axis);
    // Default programs, textures and GPU buffers; false when the programs
    // do not build.
    bool prepare(morva::Renderer* renderer);
    void frame(int width, int height);
    // Degrees of turn around the model; zoom factors below 1 come closer.
    void orbit(float yaw_degrees, float pitch_degrees);
    void zoom(float factor);
    // The camera this many bounding radii from the centre, rather than
    // where the model fills the picture.
    void set_distance(float radii);
    // Back to the first view: the model filling the picture.
    void reset_view();
    void render(morva::Renderer* renderer, bool normals);
    void destroy(morva::Renderer* renderer);

    unsigned long triangles() const { return m_triangles; }
    unsigned long draw_calls() const { return m_meshes; }

private:
    void place_camera();
    void render_normals(morva::Renderer* renderer, morva::Node* node);

    std::string m_path;
    std::string m_dir;
    morva::Model* m_model = nullptr;
    morva::Camera* m_camera = nullptr;
    morva::NodeBounds m_bounds;
    float m_aspect = 4.0f / 3.0f;
    float m_yaw = 30.0f;
    float m_pitch = 20.0f;
    float m_zoom = 1.0f;
    float m_distance = 0.0f; // radii; 0: framed
    unsigned long m_triangles = 0;
    unsigned long m_meshes = 0;
};

} // namespace view
