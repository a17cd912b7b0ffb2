// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <map>

namespace morva {

// Keys by PC scan code.
enum KeyCode : int {
    KEY_1 = 2,
    KEY_2 = 3,
    KEY_3 = 4,
    KEY_4 = 5,
    KEY_5 = 6,
    KEY_6 = 7,
    KEY_7 = 8,
    KEY_8 = 9,
    KEY_9 = 10,
    KEY_0 = 11,
    KEY_BACKSPACE = 14,
    KEY_Q = 16,
    KEY_W = 17,
    KEY_E = 18,
    KEY_R = 19,
    KEY_T = 20,
    KEY_Y = 21,
    KEY_U = 22,
    KEY_I = 23,
    KEY_O = 24,
    KEY_P = 25,
    KEY_A = 30,
    KEY_S = 31,
    KEY_D = 32,
    KEY_F = 33,
    KEY_G = 34,
    KEY_H = 35,
    KEY_J = 36,
    KEY_K = 37,
    KEY_L = 38,
    KEY_Z = 44,
    KEY_X = 45,
    KEY_C = 46,
    KEY_V = 47,
    KEY_B = 48,
    KEY_N = 49,
    KEY_M = 50,
    KEY_SPACE = 57,
    KEY_F1 = 59,
    KEY_F2 = 60,
    KEY_F3 = 61,
    KEY_F4 = 62,
    KEY_F5 = 63,
    KEY_F6 = 64,
    KEY_F7 = 65,
    KEY_F8 = 66,
    KEY_F9 = 67,
    KEY_F10 = 68,
    KEY_F11 = 87,
    KEY_F12 = 88,
    KEY_HOME = 199,
    KEY_UP = 200,
    KEY_PAGE_UP = 201,
    KEY_LEFT = 203,
    KEY_RIGHT = 205,
    KEY_END = 207,
    KEY_DOWN = 208,
    KEY_PAGE_DOWN = 209,
};

// A key-state table the host fills from its own X events. It is indexed by
// X key symbol: symbols below 256 (space, letters) and the function-key
// symbols 0xFF00 to 0xFFFF (navigation, F-keys, keypad) are stored; any
// other index is ignored and reads as released.
class MORVA_API Keyboard {
public:
    Keyboard();
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // Fills the scan code to key symbol map; 1.
    int init();
    void set_key_state(KeyCode key, char state);
    bool is_key_down(KeyCode key) const;
    bool is_key_down_raw(unsigned int index) const;
    void set_virtual_key_state(int index, char state);
    bool is_virtual_key_down(int index) const;
    int update_key_buffer();
    int clear_key_buffer();

    // X key symbol of a key; 0 for a key missing from the map.
    unsigned int get_key_symbol(KeyCode key) const;

    struct KeyboardData;

private:
    KeyboardData* m_data;
};

} // namespace morva
