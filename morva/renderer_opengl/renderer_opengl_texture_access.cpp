// SPDX-License-Identifier: MIT
#include <morva/renderer_opengl/internal/gl_entry_points.h>
#include <morva/renderer_opengl/internal/renderer_opengl_data.h>
#include <morva/renderer_opengl/internal/renderer_opengl_texture_formats.h>
#include <morva/renderer_opengl/renderer_opengl.h>
#include <morva/shading/texture_data.h>

namespace morva {

// Image units and bindless handles. Both need driver support that a
// resolved entry point does not prove; without it they fail with 0.

int RendererOpenGL::image_texture_bind(TextureData* data, size_t unit, DATA_ACCESS_TYPE access)
{
    // Two conditions must hold before any driver call: the entry point is resolved and the
    // renderer's features report image load/store. If either is missing, the call returns 0.
    if (!m_gl->glBindImageTexture || !renderer_features(m_data).image_load_store())
        return 0;
    // A null record detaches whatever texture the unit holds, by binding name 0. The level, layer,
    // access and format arguments then refer to no texture.
    if (!data) {
        m_gl->glBindImageTexture(GLuint(unit), 0, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_R32F);
        return 1;
    }
    // A unit at or past the recorded unit count, or a record with no texture object, returns 0.
    // Otherwise level 0 is bound, not layered, with the image format taken from the record's pixel
    // format.
    if (unit >= m_ctx.texture_unit_count || data->texture_id == 0)
        return 0;
    m_gl->glBindImageTexture(GLuint(unit), data->texture_id, 0, GL_FALSE, 0, gl_access(access),
                             gl_image_unit_format(data->get_pixel_format()));
    return 1;
}

int RendererOpenGL::image_texture_activate(TextureData* data, size_t unit, DATA_ACCESS_TYPE access)
{
    return image_texture_bind(data, unit, access);
}

int RendererOpenGL::bindless_texture_make_resident(TextureData* data)
{
    if (!m_gl->glMakeTextureHandleResidentARB || !m_gl->glGetTextureHandleARB ||
        !renderer_features(m_data).bindless_textures())
        return 0;
    if (!data || data->texture_id == 0)
        return 0;
    // The handle is fetched again on each call and stored on the record, so
    // bindless_texture_make_non_resident later releases that same handle.
    data->bindless_handle = m_gl->glGetTextureHandleARB(data->texture_id);
    m_gl->glMakeTextureHandleResidentARB(data->bindless_handle);
    return 1;
}

int RendererOpenGL::bindless_texture_make_non_resident(TextureData* data)
{
    if (!m_gl->glMakeTextureHandleNonResidentARB || !renderer_features(m_data).bindless_textures() || !data)
        return 0;
    // A zero handle means none was ever fetched; the call still returns 1 without touching the
    // driver.
    if (data->bindless_handle != 0)
        m_gl->glMakeTextureHandleNonResidentARB(data->bindless_handle);
    return 1;
}

} // namespace morva
