// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/math/mat4.h>
#include <morva/math/quat.h>
#include <morva/math/vec.h>
#include <morva/scene/object.h>
#include <morva/scene/viewport.h>

namespace morva {

class Renderer;

/// A viewport, a projection (perspective or orthographic) and a view matrix
/// derived from the camera's position and quaternion orientation. Matrices
/// are rebuilt on the first read after a change. The camera looks along its
/// local -Z axis.
class MORVA_API Camera : public Object {
public:
    Camera();
    ~Camera() override;

    /// The rectangle bind() gives the renderer as viewport and scissor.
    ///@{
    void set_viewport(int x, int y, int width, int height);
    void set_viewport(const Viewport& viewport);
    Viewport get_viewport() const;
    Viewport* get_viewport_ptr();
    ///@}

    /// Degrees, vertical.
    ///@{
    void set_fov(float fov);
    float get_fov() const;
    float get_tanfovdiv2() const;
    void set_znear(float znear);
    float get_znear() const;
    void set_zfar(float zfar);
    float get_zfar() const;
    void set_aspect(float aspect);
    float get_aspect() const;
    void set_proj_rh_state(bool rh);
    void set_view_rh_state(bool rh);
    ///@}

    /// Returns the tangent of half the field of view.
    ///@{
    float build_projection_persp(float fov, float aspect, float znear, float zfar, bool rh);
    void build_projection_ortho(float left, float right, float bottom, float top, float znear, float zfar,
                                bool rh);
    bool is_perspective_projection() const;
    bool is_ortho_projection() const;
    ///@}

    /// Replaces the projection until a projection parameter changes again.
    void set_projection_matrix(const mat4& m);
    /// 1 when the matrix was rebuilt.
    ///@{
    int update_projection_matrix();
    mat4 get_projection_matrix();
    mat4* get_projection_matrix_ptr();
    float* get_projection_matrix_float_ptr();
    ///@}

    /// Also moves the object transform, so children follow the camera.
    ///@{
    void set_position(const vec4& position);
    void set_position(float x, float y, float z);
    vec4 get_position() const;
    /// w = 1: a point to look at; w = 0: a direction; other w: stored only.
    /// A target at the camera's own position (a zero direction) keeps the
    /// orientation as it is.
    void set_lookat(const vec4& target);
    vec4 get_lookat() const;
    /// Also becomes the fixed yaw axis.
    void set_up(const vec4& up);
    void set_view_params(const vec4& position, const vec4& lookat, const vec4& up, bool rh);
    void set_orientation(const quat& orientation);
    quat get_orientation() const;
    void get_orientation_matrix(mat4& m) const;
    void rotate(const quat& q);
    void rotate(float degrees, const vec4& axis);
    /// Relative turns in degrees: each call turns the camera further.
    void set_pitch(float degrees);
    void set_yaw(float degrees);
    void set_roll(float degrees);
    float get_pitch() const;
    float get_yaw() const;
    float get_roll() const;
    void set_rotate_around_fixed_yaw_axis(bool state);
    bool get_rotate_around_fixed_yaw_axis() const;
    /// Turns the camera to look along the direction. A zero direction does
    /// nothing; one along the fixed yaw axis turns by the shortest arc.
    void update_direction(const vec4& direction);
    /// Directions (w = 0) in world space.
    vec4 get_view_vector() const;
    vec4 get_up_vector() const;
    ///@}

    /// Replaces the view matrix until the position or orientation changes.
    void set_view_matrix(const mat4& m);
    /// 1 when the matrix was rebuilt.
    ///@{
    int update_view_matrix();
    int update_view_matrix_v2();
    mat4 get_view_matrix();
    mat4* get_view_matrix_ptr();
    float* get_view_matrix_float_ptr();
    mat4 get_inv_view_matrix();
    mat4 get_inv_projection_matrix();
    mat4 get_view_projection_matrix();
    ///@}

    /// Mouse orbit: each move turns the camera by that move's own amount.
    /// A move that takes the accumulated pitch to or past a limit clamps it
    /// there and turns nothing (no yaw either); the next move that turns
    /// brings the camera to the accumulated angles.
    ///@{
    void init_rotate_position_around_point(float pitch, float yaw, int x, int y);
    void rotate_position_around_point_by_mouse(const vec4& point, int x, int y, float speed);
    void set_pitch_angle_limits(float upper, float lower);
    ///@}

    /// Pushes viewport, scissor, projection and view to the renderer, each
    /// when asked; `fixed_pipeline` also loads the fixed-function matrices.
    void bind(Renderer* renderer, bool viewport, bool scissor, bool projection, bool view,
              bool fixed_pipeline);

    struct CameraData;

private:
    void projection_changed();
    void view_changed();

    CameraData* m_data;
};

} // namespace morva
