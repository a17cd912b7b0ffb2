#include <morva/core/kernel.h>

#include <morva/shading/texture.h>
#include <morva/shading/texture_mgr.h>

namespace morva {

namespace {

// A texture that could not take the target's picture is no texture at all.
Texture* release_unusable(Texture* texture)
{
    TextureMgr::get()->release_texture(nullptr, texture, nullptr);
    return nullptr;
}

} // namespace

Texture* Kernel::create_color_texture_from_render_target(RenderTarget* rt, unsigned long index)
{
    if (!rt)
        return nullptr;
    Texture* texture = TextureMgr::get()->create_texture();
    if (texture && !texture->init_color_texture_from_render_target(rt, index))
        return release_unusable(texture);
    return texture;
}

Texture* Kernel::create_depth_texture_from_render_target(RenderTarget* rt)
{
    if (!rt)
        return nullptr;
    Texture* texture = TextureMgr::get()->create_texture();
    if (texture && !texture->init_depth_texture_from_render_target(rt))
        return release_unusable(texture);
    return texture;
}

} // namespace morva
