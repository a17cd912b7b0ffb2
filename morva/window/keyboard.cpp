// SPDX-License-Identifier: MIT
#include <morva/window/keyboard.h>

#include <cstring>

namespace morva {

namespace {

constexpr unsigned int kTableSize = 256;
// Navigation, function and keypad symbols live in 0xFF00..0xFFFF.
constexpr unsigned int kFunctionSymbolBase = 0xFF00;

} // namespace

struct Keyboard::KeyboardData {
    unsigned char keys[kTableSize] = {};
    unsigned char function_keys[kTableSize] = {};
    std::map<KeyCode, unsigned int> symbols;

    // Slot of a key symbol, null when the symbol is outside both tables.
    unsigned char* slot(unsigned int symbol)
    {
        // Example: symbol 0x43 lands in keys[0x43], 0xFF51 in function_keys[0x51], and 0x100 has
        // no slot.
        if (symbol < kTableSize)
            return &keys[symbol];
        if (symbol >= kFunctionSymbolBase && symbol < kFunctionSymbolBase + kTableSize)
            return &function_keys[symbol - kFunctionSymbolBase];
        return nullptr;
    }
};

Keyboard::Keyboard() : m_data(new KeyboardData) {}

Keyboard::~Keyboard() { delete m_data; }

int Keyboard::init()
{
    std::map<KeyCode, unsigned int>& map = m_data->symbols;
    map[KEY_BACKSPACE] = 0xFF08;
    map[KEY_SPACE] = 0x0020;
    map[KEY_HOME] = 0xFF50;
    map[KEY_END] = 0xFF57;
    map[KEY_LEFT] = 0xFF51;
    map[KEY_RIGHT] = 0xFF53;
    map[KEY_UP] = 0xFF52;
    map[KEY_DOWN] = 0xFF54;
    map[KEY_PAGE_UP] = 0xFF55;
    map[KEY_PAGE_DOWN] = 0xFF56;
    // KEY_F1 to KEY_F10 are consecutive scan codes (59 to 68), so one loop gives them consecutive
    // symbols from 0xFFBE; F11 and F12 are not adjacent to them and are set one by one.
    for (int i = 0; i < 10; ++i)
        map[static_cast<KeyCode>(KEY_F1 + i)] = 0xFFBE + i;
    map[KEY_F11] = 0xFFC8;
    map[KEY_F12] = 0xFFC9;
    map[KEY_0] = 0xFFB0;
    // KEY_1 to KEY_9 are consecutive codes 2 to 10 and get 0xFFB1 to 0xFFB9; KEY_0 is code 11, so
    // it is set on its own above.
    for (int i = 0; i < 9; ++i)
        map[static_cast<KeyCode>(KEY_1 + i)] = 0xFFB1 + i;
    // Letter scan codes follow the keyboard rows, not the alphabet, so this table lists them
    // alphabetically to pair letter i with 0x41 + i: KEY_C, third, gets 0x43.
    const KeyCode letters[] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                               KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                               KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
    for (unsigned int i = 0; i < 26; ++i)
        map[letters[i]] = 0x41 + i;
    return 1;
}

unsigned int Keyboard::get_key_symbol(KeyCode key) const
{
    auto it = m_data->symbols.find(key);
    // A key missing from the map reads symbol 0, which slot() still maps to keys[0].
    return it == m_data->symbols.end() ? 0 : it->second;
}

void Keyboard::set_key_state(KeyCode key, char state)
{
    unsigned char* slot = m_data->slot(get_key_symbol(key));
    if (slot)
        *slot = static_cast<unsigned char>(state);
}

bool Keyboard::is_key_down(KeyCode key) const
{
    const unsigned char* slot = m_data->slot(get_key_symbol(key));
    // Only a stored state of exactly 1 counts as down; any other value reads as released.
    return slot && *slot == 1;
}

bool Keyboard::is_key_down_raw(unsigned int index) const
{
    const unsigned char* slot = m_data->slot(index);
    return slot && *slot == 1;
}

void Keyboard::set_virtual_key_state(int index, char state)
{
    // Negative indices are dropped before the cast, which would turn them into large unsigned
    // values.
    if (index < 0)
        return;
    unsigned char* slot = m_data->slot(static_cast<unsigned int>(index));
    if (slot)
        *slot = static_cast<unsigned char>(state);
}

bool Keyboard::is_virtual_key_down(int) const { return false; }

int Keyboard::update_key_buffer() { return 1; }

int Keyboard::clear_key_buffer()
{
    // Clears both state tables; the scan-code map filled by init() is kept.
    memset(m_data->keys, 0, sizeof(m_data->keys));
    memset(m_data->function_keys, 0, sizeof(m_data->function_keys));
    return 1;
}

} // namespace morva
