// Keysyms as the frame's key codes, for the keys that reach no test through the server's
// default key map (the keypad, lock states, keysyms of other scripts).

#include "viewkit/platform/x11/x11keys.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

using namespace VSTGUI;

TEST (X11Keys, KeysymsBecomeKeyCodes)
{
	struct Case
	{
		uint32_t keysym;
		uint16_t state;
		bool passed;
		int32_t character;
		uint8_t virt;
		uint8_t modifier;
	};
	const Case cases[] = {
	    {'q', 0, true, 'q', 0, 0},
	    {'Q', XCB_MOD_MASK_SHIFT, true, 'Q', 0, MODIFIER_SHIFT},
	    {'c', XCB_MOD_MASK_CONTROL, true, 'c', 0, MODIFIER_CONTROL},
	    {'x', XCB_MOD_MASK_1, true, 'x', 0, MODIFIER_ALTERNATE},
	    {'x', XCB_MOD_MASK_4 | XCB_MOD_MASK_2, true, 'x', 0, 0}, // super and num lock are no modifiers here
	    {0xe4, 0, true, 0xe4, 0, 0},                            // ä
	    {0xa0, 0, true, 0xa0, 0, 0},                            // no-break space
	    {0x010020ac, 0, true, 0x20ac, 0, 0},                    // €
	    {0x01003042, 0, true, 0x3042, 0, 0},                    // あ
	    {0x0101f3b5, 0, true, 0x1f3b5, 0, 0},                   // beyond the basic plane
	    {0x0100d800, 0, false, 0, 0, 0},                        // a surrogate is no character
	    {0x01000007, 0, false, 0, 0, 0},                        // nor a control code
	    {0xffb7, 0, true, '7', 0, 0},                           // KP_7
	    {0xffae, 0, true, '.', 0, 0},                           // KP_Decimal
	    {0xffad, 0, true, '-', 0, 0},                           // KP_Subtract
	    {0xff8d, 0, true, 0, VKEY_ENTER, 0},                    // KP_Enter
	    {0xff96, 0, true, 0, VKEY_LEFT, 0},                     // KP_Left (num lock off)
	    {0xff9f, 0, true, 0, VKEY_DELETE, 0},                   // KP_Delete
	    {0xfe20, XCB_MOD_MASK_SHIFT, true, 0, VKEY_TAB, MODIFIER_SHIFT}, // ISO_Left_Tab
	    {0xff55, 0, true, 0, VKEY_PAGEUP, 0},
	    {0x0020, 0, true, ' ', VKEY_SPACE, 0},
	    {0xffe1, XCB_MOD_MASK_SHIFT, false, 0, 0, 0}, // Shift_L alone
	    {0xffe5, 0, false, 0, 0, 0},                  // Caps_Lock
	    {0xffbe, 0, false, 0, 0, 0},                  // F1
	    {0x06c1, 0, false, 0, 0, 0},                  // a legacy Cyrillic keysym
	    {0, 0, false, 0, 0, 0},                       // NoSymbol
	};
	for (const Case& c : cases)
	{
		VstKeyCode key;
		EXPECT_EQ (X11::keyCodeFromKeysym (c.keysym, c.state, key), c.passed) << std::hex << c.keysym;
		if (!c.passed)
			continue;
		EXPECT_EQ (key.character, c.character) << std::hex << c.keysym;
		EXPECT_EQ (key.virt, c.virt) << std::hex << c.keysym;
		EXPECT_EQ (key.modifier, c.modifier) << std::hex << c.keysym;
	}
}
