// SPDX-License-Identifier: MIT
#include <morva/core/kernel.h>

#include <morva/shading/texture_mgr.h>

namespace morva {

// The texture manager makes them: a texture that could not take the
// target's picture is released there, and null comes back.

Texture* Kernel::create_color_texture_from_render_target(RenderTarget* rt, unsigned long index)
{
    return TextureMgr::get()->create_color_texture_from_render_target(rt, static_cast<size_t>(index));
}

Texture* Kernel::create_depth_texture_from_render_target(RenderTarget* rt)
{
    return TextureMgr::get()->create_depth_texture_from_render_target(rt);
}

} // namespace morva
