// SPDX-License-Identifier: MIT
#include <morva/shading/bm_data.h>

#include <new>

namespace morva {

// Replaces the whole queue with `capacity` default strings and empties it; if that allocation
// fails the queue has no storage, so every later add_string is refused until a call succeeds.
bool BmData::alloc_strings(size_t capacity)
{
    try {
        m_strings.assign(capacity, bm_string());
    } catch (const std::bad_alloc&) {
        m_strings.clear();
        m_count = 0;
        return false;
    }
    m_count = 0;
    return true;
}

void BmData::free_strings()
{
    m_strings.clear();
    // Unlike reset_string_counter, this hands the storage back, so strings can be queued again
    // only after another alloc_strings.
    m_strings.shrink_to_fit();
    m_count = 0;
}

bm_string* BmData::get_string(size_t index) { return index < m_strings.size() ? &m_strings[index] : nullptr; }

size_t BmData::get_num_chars() const
{
    size_t total = 0;
    // Only slots below the counter are summed; slots past it still hold text from earlier frames,
    // which must not count.
    for (size_t i = 0; i < m_count; ++i) {
        total += m_strings[i].text.size();
    }
    return total;
}

bool BmData::add_string(float x, float y, float z, const vec4& color, const char* text)
{
    if (!text || m_count >= m_strings.size()) {
        return false;
    }
    bm_string& s = m_strings[m_count];
    try {
        // The text is copied before anything else is written, so a failed copy leaves the counter
        // and the queue as they were.
        s.text = text;
    } catch (const std::bad_alloc&) {
        return false;
    }
    s.x = x;
    s.y = y;
    s.z = z;
    s.color = color;
    ++m_count;
    return true;
}

} // namespace morva
