// SPDX-License-Identifier: MIT
#include <morva/window/render_window.h>

#include <morva/core/global_id.h>

namespace morva {

// Defaults for a host that passes no options: version 2.1, compatibility profile, 32 depth and
// colour bits.
RenderWindow_ExtraData::RenderWindow_ExtraData()
    : major_version(2), minor_version(1), core_profile(false),
      second_flag(false), reserved_flags{false, false, false, false}, depth_bits(32), reserved(0),
      color_bits(32)
{
}

struct RenderWindow::RenderWindowData {
    // Each window takes a fresh id from GenId when it is constructed.
    int id = GenId();
    int width = 0;
    int height = 0;
};

RenderWindow::RenderWindow() : m_data(new RenderWindowData), m_ati_meminfo(false) {}

RenderWindow::~RenderWindow() { delete m_data; }

int RenderWindow::get_id() const { return m_data->id; }

int RenderWindow::get_width() const { return m_data->width; }

int RenderWindow::get_height() const { return m_data->height; }

bool RenderWindow::check_GL_ATI_meminfo() const { return m_ati_meminfo; }

// Only records the size; RenderWindowEGL resizes its surface first and then calls this.
void RenderWindow::update_size(int width, int height)
{
    m_data->width = width;
    m_data->height = height;
}

} // namespace morva
