// SPDX-License-Identifier: MIT
#include <morva/window/keyboard.h>

#include <gtest/gtest.h>

using namespace morva;

namespace {

// Pairs a key code with the symbol the keyboard map is expected to store it under; each
// parameterised case is one such pair.
struct KeyCase {
    KeyCode key;
    unsigned int symbol;
};

// Lets gtest print a failing case as numbers; the key is cast to int so the enum prints as a
// value.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << "key " << int(c.key) << " symbol " << c.symbol; }

class KeyboardMapTest : public ::testing::TestWithParam<KeyCase> {};

// Each case checks the map lookup, then a press and release round trip; a state set through the
// key code must also read through the raw symbol, so both paths reach the same slot.
TEST_P(KeyboardMapTest, EveryMappedKeyIsStoredUnderItsSymbol)
{
    Keyboard keyboard;
    // init() returns 1 on success, and the map it builds is needed by every later check, so the
    // case stops here if it fails.
    ASSERT_EQ(keyboard.init(), 1);
    const KeyCase c = GetParam();
    EXPECT_EQ(keyboard.get_key_symbol(c.key), c.symbol);
    EXPECT_FALSE(keyboard.is_key_down(c.key));
    keyboard.set_key_state(c.key, 1);
    EXPECT_TRUE(keyboard.is_key_down(c.key));
    EXPECT_TRUE(keyboard.is_key_down_raw(c.symbol));
    keyboard.set_key_state(c.key, 0);
    EXPECT_FALSE(keyboard.is_key_down(c.key));
}

// The cases cover both symbol ranges the map uses, values below 256 and values in the 0xFF00
// block, and take the first and last keys of runs such as F1 and F10 to F12, 0, 1 and 9, and A, Q
// and Z.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyboardMapTest,
    ::testing::Values(KeyCase{KEY_BACKSPACE, 0xFF08}, KeyCase{KEY_SPACE, 0x20}, KeyCase{KEY_HOME, 0xFF50},
                      KeyCase{KEY_END, 0xFF57}, KeyCase{KEY_LEFT, 0xFF51}, KeyCase{KEY_RIGHT, 0xFF53},
                      KeyCase{KEY_UP, 0xFF52}, KeyCase{KEY_DOWN, 0xFF54}, KeyCase{KEY_PAGE_UP, 0xFF55},
                      KeyCase{KEY_PAGE_DOWN, 0xFF56}, KeyCase{KEY_F1, 0xFFBE}, KeyCase{KEY_F10, 0xFFC7},
                      KeyCase{KEY_F11, 0xFFC8}, KeyCase{KEY_F12, 0xFFC9}, KeyCase{KEY_0, 0xFFB0},
                      KeyCase{KEY_1, 0xFFB1}, KeyCase{KEY_9, 0xFFB9}, KeyCase{KEY_A, 0x41},
                      KeyCase{KEY_Q, 0x51}, KeyCase{KEY_Z, 0x5A}));

TEST(KeyboardTest, KeysDoNotShareSlots)
{
    Keyboard keyboard;
    keyboard.init();
    keyboard.set_key_state(KEY_LEFT, 1);
    // KEY_RIGHT's symbol is next to KEY_LEFT's in the 0xFF00 block, and KEY_A lives in the low
    // range; both must stay released.
    EXPECT_FALSE(keyboard.is_key_down(KEY_RIGHT));
    EXPECT_FALSE(keyboard.is_key_down(KEY_A));
    // 0xFF51 must not alias the letter table's 0x51 ('Q').
    EXPECT_FALSE(keyboard.is_key_down(KEY_Q));
    EXPECT_FALSE(keyboard.is_key_down_raw(0x51));
}

TEST(KeyboardTest, OutOfRangeIndicesChangeNothingAndReadReleased)
{
    Keyboard keyboard;
    keyboard.init();
    // Each index lies outside both 0..255 and 0xFF00..0xFFFF, counting a negative value and the
    // largest int; 0xFEFF sits just below the high block and 0x10000 just above it, and every such
    // write must be ignored.
    for (int index : {-1, 256, 0xFEFF, 0x10000, 0x7FFFFFFF})
        keyboard.set_virtual_key_state(index, 1);
    for (unsigned int index : {256u, 0xFEFFu, 0x10000u, 0xFFFFFFFFu})
        EXPECT_FALSE(keyboard.is_key_down_raw(index)) << index;
    // Sweeping every valid slot of both blocks shows that none of the rejected writes landed in a
    // real slot.
    for (unsigned int symbol = 0; symbol < 256; ++symbol)
        EXPECT_FALSE(keyboard.is_key_down_raw(symbol)) << symbol;
    for (unsigned int symbol = 0xFF00; symbol <= 0xFFFF; ++symbol)
        EXPECT_FALSE(keyboard.is_key_down_raw(symbol)) << symbol;
}

TEST(KeyboardTest, VirtualKeysClearAndUnmappedKeys)
{
    Keyboard keyboard;
    keyboard.init();
    // set_virtual_key_state takes a raw symbol, so 0x41 and 0xFF52 press KEY_A and KEY_UP, the
    // symbols the map test pairs with them.
    keyboard.set_virtual_key_state(0x41, 1);
    EXPECT_TRUE(keyboard.is_key_down(KEY_A));
    keyboard.set_virtual_key_state(0xFF52, 1);
    EXPECT_TRUE(keyboard.is_key_down(KEY_UP));
    // The slot that set_virtual_key_state(0x41) pressed does not read as down through
    // is_virtual_key_down(0x41), so these two calls are not a matching set and get pair.
    EXPECT_FALSE(keyboard.is_virtual_key_down(0x41));
    // A state other than 1 is stored but does not read as pressed.
    keyboard.set_key_state(KEY_B, 2);
    EXPECT_FALSE(keyboard.is_key_down(KEY_B));
    // Both buffer calls report 1; after clear_key_buffer, every key pressed above reads released.
    EXPECT_EQ(keyboard.update_key_buffer(), 1);
    EXPECT_EQ(keyboard.clear_key_buffer(), 1);
    EXPECT_FALSE(keyboard.is_key_down(KEY_A));
    EXPECT_FALSE(keyboard.is_key_down(KEY_UP));
    // A key missing from the map uses symbol 0.
    EXPECT_EQ(keyboard.get_key_symbol(static_cast<KeyCode>(1)), 0u);
    keyboard.set_key_state(static_cast<KeyCode>(1), 1);
    // The unmapped key resolves to symbol 0, so setting it presses raw slot 0.
    EXPECT_TRUE(keyboard.is_key_down_raw(0));
}

} // namespace
