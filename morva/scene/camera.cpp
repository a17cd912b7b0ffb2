// SPDX-License-Identifier: MIT
#include <morva/scene/camera.h>

#include <morva/renderer_opengl/renderer.h>

#include <cmath>

namespace morva {

// Cached matrices, each guarded by a flag: projection_rebuild and view_rebuild mean the stored
// parameters or the pose changed and the matrix must be rebuilt. view_projection_stale,
// inverse_view_stale and inverse_projection_stale mark the derived products. Every getter rebuilds
// what a flag asks for before it reads, so setters only raise flags and never compute.
struct Camera::CameraData {
    Viewport viewport;
    float fov = 60.0f;
    // Must agree with fov, since get_tanfovdiv2 returns it without recomputing: 60 degrees gives
    // tan(30 degrees), about 0.577.
    float tan_half_fov = std::tan(30.0f * DEG_TO_RAD);
    float aspect = 1.7777778f;
    float znear = 1.0f;
    float zfar = 1000.0f;
    bool perspective = true;
    // Starts raised so the first read of the projection builds the default 60-degree, 16:9,
    // 1-to-1000 perspective.
    bool projection_rebuild = true;
    mat4 projection;
    bool projection_rh = true;
    mat4 view;
    mat4 inverse_view;
    mat4 inverse_projection;
    bool view_rh = true;
    mat4 view_projection;
    bool view_projection_stale = true;
    bool rotate_around_fixed_yaw_axis = true;
    // Replaced by set_up; yaw and update_direction turn around it while
    // rotate_around_fixed_yaw_axis holds.
    vec4 fixed_yaw_axis = vec4::UNIT_Y_AXIS;
    quat orientation;
    // Each holds only the angle of the latest set_pitch, set_yaw or set_roll call, not a sum of
    // turns.
    float last_pitch = 0.0f;
    float last_yaw = 0.0f;
    float last_roll = 0.0f;
    // Accumulated mouse-orbit angles in degrees, seeded by init_rotate_position_around_point; the
    // last mouse position gives each move's delta.
    float mouse_yaw = 0.0f;
    float mouse_pitch = 0.0f;
    int last_mouse_x = 0;
    int last_mouse_y = 0;
    // The accumulated angles the camera has actually been turned to; they
    // lag the accumulators after a move dropped at a pitch limit.
    float orbit_yaw_turned = 0.0f;
    float orbit_pitch_turned = 0.0f;
    // Degrees, compared against the accumulated mouse_pitch rather than the camera's actual
    // orientation.
    float pitch_upper_limit = 80.0f;
    float pitch_lower_limit = -80.0f;
    // w = 1 marks a point; the constructor copies this default into the Object transform so both
    // start equal.
    vec4 position{0.0f, 0.0f, 10.0f, 1.0f};
    vec4 lookat{0.0f, 0.0f, 0.0f, 1.0f};
    vec4 up{0.0f, 1.0f, 0.0f, 0.0f};
    bool view_rebuild = true;
    bool inverse_view_stale = true;
    bool inverse_projection_stale = true;
};

namespace {

// Passed only to the right-handed perspective builder; the left-handed one takes no epsilon.
constexpr float kPerspectiveEpsilon = 1e-5f;

// Recomputed at every fov change, so get_tanfovdiv2 never returns a value left from an earlier
// fov.
float tangent_of_half(float fov) { return std::tan(fov * DEG_TO_RAD_HALF); }

mat4 rotation_of(const quat& q)
{
    mat4 r;
    r.from_quat(q);
    return r;
}

// Forces w = 0, so the result is a direction whatever w the quaternion product leaves.
vec4 as_direction(const vec4& v) { return vec4(v.x, v.y, v.z, 0.0f); }

// Exact comparison: only a true zero vector counts, and a tiny nonzero one still passes.
bool is_zero_direction(const vec4& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

} // namespace

Camera::Camera() : m_data(new CameraData)
{
    set_type(NODE_TYPE_CAMERA);
    Object::set_position(m_data->position);
}

Camera::~Camera() { delete m_data; }

void Camera::set_viewport(int x, int y, int width, int height) { m_data->viewport.set(x, y, width, height); }

void Camera::set_viewport(const Viewport& viewport) { m_data->viewport = viewport; }

Viewport Camera::get_viewport() const { return m_data->viewport; }

Viewport* Camera::get_viewport_ptr() { return &m_data->viewport; }

// Setting fov, znear, zfar or aspect also switches back to perspective, so after
// build_projection_ortho the next read replaces the orthographic matrix.
void Camera::set_fov(float fov)
{
    m_data->fov = fov;
    m_data->tan_half_fov = tangent_of_half(fov);
    m_data->projection_rebuild = true;
    m_data->perspective = true;
}

float Camera::get_fov() const { return m_data->fov; }

float Camera::get_tanfovdiv2() const { return m_data->tan_half_fov; }

void Camera::set_znear(float znear)
{
    m_data->znear = znear;
    m_data->projection_rebuild = true;
    m_data->perspective = true;
}

float Camera::get_znear() const { return m_data->znear; }

void Camera::set_zfar(float zfar)
{
    m_data->zfar = zfar;
    m_data->projection_rebuild = true;
    m_data->perspective = true;
}

float Camera::get_zfar() const { return m_data->zfar; }

void Camera::set_aspect(float aspect)
{
    m_data->aspect = aspect;
    m_data->projection_rebuild = true;
    m_data->perspective = true;
}

float Camera::get_aspect() const { return m_data->aspect; }

// Raises no rebuild flag: the handedness takes effect the next time a perspective parameter change
// triggers a rebuild.
void Camera::set_proj_rh_state(bool rh) { m_data->projection_rh = rh; }

void Camera::set_view_rh_state(bool rh) { m_data->view_rh = rh; }

// Marks only the derived products stale; the projection itself is already current when this runs.
void Camera::projection_changed()
{
    m_data->view_projection_stale = true;
    m_data->inverse_projection_stale = true;
}

void Camera::view_changed()
{
    m_data->view_projection_stale = true;
    m_data->inverse_view_stale = true;
}

// Builds at once and stores every parameter, so a later setter-triggered rebuild reproduces the
// same matrix with that one parameter changed.
float Camera::build_projection_persp(float fov, float aspect, float znear, float zfar, bool rh)
{
    CameraData& d = *m_data;
    if (rh) {
        d.projection.buildRHPerspectiveProjectionMatrix(fov, aspect, znear, zfar, kPerspectiveEpsilon);
    } else {
        d.projection.buildLHPerspectiveProjectionMatrix(fov, aspect, znear, zfar);
    }
    d.fov = fov;
    d.aspect = aspect;
    d.znear = znear;
    d.zfar = zfar;
    d.tan_half_fov = tangent_of_half(fov);
    d.projection_rh = rh;
    d.projection_rebuild = false;
    d.perspective = true;
    projection_changed();
    return d.tan_half_fov;
}

// Leaves perspective false, so update_projection_matrix keeps this matrix until a perspective
// setter is called; fov and aspect are not touched.
void Camera::build_projection_ortho(float left, float right, float bottom, float top, float znear, float zfar,
                                    bool rh)
{
    CameraData& d = *m_data;
    if (rh) {
        d.projection.buildRHOrthographicProjectionMatrix(left, right, bottom, top, znear, zfar);
    } else {
        d.projection.buildLHOrthographicProjectionMatrix(left, right, bottom, top, znear, zfar);
    }
    d.projection_rh = rh;
    d.projection_rebuild = false;
    d.perspective = false;
    projection_changed();
}

bool Camera::is_perspective_projection() const { return m_data->perspective; }

bool Camera::is_ortho_projection() const { return !m_data->perspective; }

// Keeps the perspective flag as it is; the matrix survives until a perspective setter raises
// projection_rebuild again.
void Camera::set_projection_matrix(const mat4& m)
{
    m_data->projection = m;
    m_data->projection_rebuild = false;
    projection_changed();
}

// Returns 0 when nothing is pending or the projection is orthographic. Otherwise it rebuilds from
// the stored fov, aspect, znear, zfar and handedness.
int Camera::update_projection_matrix()
{
    CameraData& d = *m_data;
    if (!d.projection_rebuild || !d.perspective) {
        return 0;
    }
    if (d.projection_rh) {
        d.projection.buildRHPerspectiveProjectionMatrix(d.fov, d.aspect, d.znear, d.zfar,
                                                        kPerspectiveEpsilon);
    } else {
        d.projection.buildLHPerspectiveProjectionMatrix(d.fov, d.aspect, d.znear, d.zfar);
    }
    d.projection_rebuild = false;
    projection_changed();
    return 1;
}

mat4 Camera::get_projection_matrix()
{
    update_projection_matrix();
    return m_data->projection;
}

// The pointer leads into this camera's own data, so it stays valid as long as the camera does and
// later rebuilds show through it.
mat4* Camera::get_projection_matrix_ptr()
{
    update_projection_matrix();
    return &m_data->projection;
}

float* Camera::get_projection_matrix_float_ptr()
{
    update_projection_matrix();
    return m_data->projection.m;
}

// Moves the view but keeps the orientation, so the camera looks the same way from the new place
// rather than at the old look-at point.
void Camera::set_position(const vec4& position)
{
    m_data->position = position;
    Object::set_position(position);
    m_data->view_rebuild = true;
}

void Camera::set_position(float x, float y, float z) { set_position(vec4(x, y, z, 1.0f)); }

vec4 Camera::get_position() const { return m_data->position; }

// A point target is turned into a direction from the current position. For example, position
// (0,0,10) and target (0,0,0) give the direction (0,0,-10). The position must therefore be set
// first.
void Camera::set_lookat(const vec4& target)
{
    m_data->lookat = target;
    if (target.w == 1.0f) {
        const vec4& p = m_data->position;
        update_direction(vec4(target.x - p.x, target.y - p.y, target.z - p.z, 0.0f));
        return;
    }
    if (target.w == 0.0f) {
        update_direction(target);
    }
}

vec4 Camera::get_lookat() const { return m_data->lookat; }

// Raises view_rebuild without turning the camera; the new axis only steers later yaws and
// look-ats.
void Camera::set_up(const vec4& up)
{
    m_data->up = up;
    m_data->fixed_yaw_axis = up;
    m_data->view_rebuild = true;
}

void Camera::set_view_params(const vec4& position, const vec4& lookat, const vec4& up, bool rh)
{
    // The new up vector first: the look-at builds the orientation around
    // it, and the previous call's up would roll the view.
    set_position(position);
    set_up(up);
    set_lookat(lookat);
    // Stored but not read by the view rebuild in this file.
    m_data->view_rh = rh;
}

void Camera::set_orientation(const quat& orientation)
{
    m_data->orientation = orientation;
    m_data->view_rebuild = true;
}

quat Camera::get_orientation() const { return m_data->orientation; }

void Camera::get_orientation_matrix(mat4& m) const { m = rotation_of(m_data->orientation); }

// The turn is applied on the world side of the current orientation, so set_pitch and set_roll pass
// the camera's local axes already carried into world space.
void Camera::rotate(const quat& q) { set_orientation(q * m_data->orientation); }

void Camera::rotate(float degrees, const vec4& axis)
{
    quat q;
    q.from_axis_angle(degrees, axis, false);
    rotate(q);
}

// Turns around the camera's current local X axis expressed in world space, so the pitch is
// relative to where the camera points now.
void Camera::set_pitch(float degrees)
{
    rotate(degrees, m_data->orientation * vec4::UNIT_X_AXIS);
    m_data->last_pitch = degrees;
}

// With the fixed axis (world up by default) repeated yaws keep the horizon level; otherwise the
// camera yaws around its own local Y axis.
void Camera::set_yaw(float degrees)
{
    const vec4 axis = m_data->rotate_around_fixed_yaw_axis ? m_data->fixed_yaw_axis
                                                           : m_data->orientation * vec4::UNIT_Y_AXIS;
    rotate(degrees, axis);
    m_data->last_yaw = degrees;
}

void Camera::set_roll(float degrees)
{
    rotate(degrees, m_data->orientation * vec4::UNIT_Z_AXIS);
    m_data->last_roll = degrees;
}

float Camera::get_pitch() const { return m_data->last_pitch; }

float Camera::get_yaw() const { return m_data->last_yaw; }

float Camera::get_roll() const { return m_data->last_roll; }

void Camera::set_rotate_around_fixed_yaw_axis(bool state) { m_data->rotate_around_fixed_yaw_axis = state; }

bool Camera::get_rotate_around_fixed_yaw_axis() const { return m_data->rotate_around_fixed_yaw_axis; }

void Camera::update_direction(const vec4& direction)
{
    // A zero direction (a target at the camera's own position) names no
    // orientation: keep the current one rather than build a degenerate one.
    if (is_zero_direction(direction)) {
        return;
    }
    // The camera looks along its local -Z axis, so the local Z axis is the negated direction.
    vec4 z(-direction.x, -direction.y, -direction.z, 0.0f);
    z.normalize();
    quat orientation = m_data->orientation;
    mat4 work;
    if (m_data->rotate_around_fixed_yaw_axis) {
        // With the yaw axis as up, x = up cross z and y = z cross x form an orthonormal frame. For
        // example, direction (0,0,-10) gives z=(0,0,1), x=(1,0,0) and y=(0,1,0), which is the
        // identity orientation.
        vec4 x = m_data->fixed_yaw_axis.cross(z);
        // Looking along the yaw axis leaves the side axis undefined; the
        // shortest turn from the current orientation then keeps the roll.
        if (!is_zero_direction(x)) {
            x.normalize();
            vec4 y = z.cross(x);
            y.normalize();
            work.from_axes_to_quaternion(x, y, z, orientation);
            set_orientation(orientation);
            return;
        }
    }
    // Without a usable fixed axis, the current Z axis is turned onto the new one. When the two are
    // exact opposites the shortest arc has no defined axis, so the camera turns 180 degrees around
    // its current Y axis instead.
    vec4 cx, cy, cz;
    work.from_quaternion_to_axes(orientation, cx, cy, cz);
    quat q;
    if (z.x == -cz.x && z.y == -cz.y && z.z == -cz.z) {
        q.from_axis_angle(180.0f, cy, false);
    } else {
        q.from_vector_rotation(cz, z);
    }
    set_orientation(q * orientation);
}

vec4 Camera::get_view_vector() const
{
    // The world-space direction of the local -Z axis, which is where the camera looks.
    return as_direction(m_data->orientation * vec4(0.0f, 0.0f, -1.0f, 0.0f));
}

vec4 Camera::get_up_vector() const { return as_direction(m_data->orientation * vec4::UNIT_Y_AXIS); }

// Kept until a position, orientation or up change raises view_rebuild again.
void Camera::set_view_matrix(const mat4& m)
{
    m_data->view = m;
    m_data->view_rebuild = false;
    view_changed();
}

int Camera::update_view_matrix() { return update_view_matrix_v2(); }

int Camera::update_view_matrix_v2()
{
    CameraData& d = *m_data;
    if (!d.view_rebuild) {
        return 0;
    }
    // The camera's world axes are read from the rotation at m[0..2], m[4..6] and m[8..10]. The
    // view matrix is the inverse rigid transform: the axes become rows, and the translation is
    // minus each axis dotted with the position. The axes carry w = 0, so the position's w = 1 adds
    // nothing. For example, identity orientation and position (0,0,10) give the translation
    // (0,0,-10).
    const mat4 r = rotation_of(d.orientation);
    const vec4 x(r.m[0], r.m[1], r.m[2], 0.0f);
    const vec4 y(r.m[4], r.m[5], r.m[6], 0.0f);
    const vec4 z(r.m[8], r.m[9], r.m[10], 0.0f);
    const vec4& p = d.position;
    d.view = mat4(x.x, y.x, z.x, 0.0f, x.y, y.y, z.y, 0.0f, x.z, y.z, z.z, 0.0f, -x.dot(p), -y.dot(p),
                  -z.dot(p), 1.0f);
    d.view_rebuild = false;
    view_changed();
    return 1;
}

mat4 Camera::get_view_matrix()
{
    update_view_matrix();
    return m_data->view;
}

mat4* Camera::get_view_matrix_ptr()
{
    update_view_matrix();
    return &m_data->view;
}

float* Camera::get_view_matrix_float_ptr()
{
    update_view_matrix();
    return m_data->view.m;
}

// The view is updated first because a rebuild raises inverse_view_stale. The inverse is then
// computed once and reused until the view changes.
mat4 Camera::get_inv_view_matrix()
{
    update_view_matrix();
    if (m_data->inverse_view_stale) {
        m_data->inverse_view = m_data->view;
        m_data->inverse_view.inverse();
        m_data->inverse_view_stale = false;
    }
    return m_data->inverse_view;
}

// The projection is updated first, because a pending rebuild would otherwise leave the cached
// inverse describing the old matrix.
mat4 Camera::get_inv_projection_matrix()
{
    update_projection_matrix();
    if (m_data->inverse_projection_stale) {
        m_data->inverse_projection = m_data->projection;
        m_data->inverse_projection.inverse();
        m_data->inverse_projection_stale = false;
    }
    return m_data->inverse_projection;
}

// Both updates run before the staleness check because either may raise view_projection_stale. In
// projection * view, the view applies to a point first.
mat4 Camera::get_view_projection_matrix()
{
    update_projection_matrix();
    update_view_matrix();
    if (m_data->view_projection_stale) {
        m_data->view_projection = m_data->projection * m_data->view;
        m_data->view_projection_stale = false;
    }
    return m_data->view_projection;
}

// The turned angles start equal to the accumulators, so the first move turns only by its own
// delta. That delta is measured from the mouse position recorded here.
void Camera::init_rotate_position_around_point(float pitch, float yaw, int x, int y)
{
    m_data->mouse_pitch = pitch;
    m_data->mouse_yaw = yaw;
    m_data->orbit_pitch_turned = pitch;
    m_data->orbit_yaw_turned = yaw;
    m_data->last_mouse_x = x;
    m_data->last_mouse_y = y;
}

void Camera::rotate_position_around_point_by_mouse(const vec4&, int x, int y, float speed)
{
    CameraData& d = *m_data;
    // The mouse position is stored before the limit checks, so a dropped move is not counted
    // again. Horizontal motion (dx) feeds mouse_pitch and vertical motion (dy) feeds mouse_yaw,
    // each scaled by speed.
    const float dx = static_cast<float>(x - d.last_mouse_x);
    const float dy = static_cast<float>(y - d.last_mouse_y);
    d.last_mouse_x = x;
    d.last_mouse_y = y;
    d.mouse_yaw -= dy * speed;
    d.mouse_pitch += dx * speed;
    // A move that reaches a pitch limit is dropped whole, yaw included.
    if (d.mouse_pitch >= d.pitch_upper_limit) {
        d.mouse_pitch = d.pitch_upper_limit;
        return;
    }
    if (d.mouse_pitch <= d.pitch_lower_limit) {
        d.mouse_pitch = d.pitch_lower_limit;
        return;
    }
    // set_yaw and set_pitch turn relative to the current orientation, so
    // the camera turns by the distance to the accumulated angles: a move's
    // own amount, plus what a dropped move left behind. The camera's pitch
    // thus never leaves the limits, however the mouse wanders at them.
    set_yaw(d.mouse_yaw - d.orbit_yaw_turned);
    set_pitch(d.mouse_pitch - d.orbit_pitch_turned);
    d.orbit_yaw_turned = d.mouse_yaw;
    d.orbit_pitch_turned = d.mouse_pitch;
}

void Camera::set_pitch_angle_limits(float upper, float lower)
{
    m_data->pitch_upper_limit = upper;
    m_data->pitch_lower_limit = lower;
}

// A null renderer does nothing. Viewport and scissor share one rectangle, and the matrices go
// through the pointer getters so pending rebuilds happen before upload.
void Camera::bind(Renderer* renderer, bool viewport, bool scissor, bool projection, bool view,
                  bool fixed_pipeline)
{
    if (!renderer) {
        return;
    }
    const Viewport& v = m_data->viewport;
    if (viewport) {
        renderer->set_viewport(v.x, v.y, v.width, v.height);
    }
    if (scissor) {
        renderer->set_scissor(v.x, v.y, v.width, v.height);
    }
    if (projection) {
        renderer->set_projection_matrix(*get_projection_matrix_ptr(), fixed_pipeline);
    }
    if (view) {
        renderer->set_view_matrix(*get_view_matrix_ptr(), fixed_pipeline);
    }
}

} // namespace morva
