/*
 * Turns X key events into the frame's key input. keysymForKeycode picks a column of the key symbol
 * table from the event's modifier state. keyCodeFromKeysym then maps that keysym to a VstKeyCode:
 * either a virtual key for editing and movement keys, or a character for keypad, Latin-1 and
 * Unicode keysyms. keyModifiersFromState supplies the modifier bits, so a caller feeds the same
 * state to both steps.
 */
#include "viewkit/platform/x11/x11keys.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace VSTGUI {
namespace X11 {

namespace {

// Keysyms by their names in the X protocol's keysym table.
enum : uint32_t
{
	kKeySpace = 0x0020,
	kKeyIsoLeftTab = 0xfe20,
	kKeyBackSpace = 0xff08,
	kKeyTab = 0xff09,
	kKeyReturn = 0xff0d,
	kKeyEscape = 0xff1b,
	kKeyHome = 0xff50,
	kKeyLeft = 0xff51,
	kKeyUp = 0xff52,
	kKeyRight = 0xff53,
	kKeyDown = 0xff54,
	kKeyPrior = 0xff55,
	kKeyNext = 0xff56,
	kKeyEnd = 0xff57,
	kKeyInsert = 0xff63,
	kKeyKpSpace = 0xff80,
	kKeyKpTab = 0xff89,
	kKeyKpEnter = 0xff8d,
	kKeyKpHome = 0xff95,
	kKeyKpLeft = 0xff96,
	kKeyKpUp = 0xff97,
	kKeyKpRight = 0xff98,
	kKeyKpDown = 0xff99,
	kKeyKpPrior = 0xff9a,
	kKeyKpNext = 0xff9b,
	kKeyKpEnd = 0xff9c,
	kKeyKpInsert = 0xff9e,
	kKeyKpDelete = 0xff9f,
	kKeyKpMultiply = 0xffaa,
	kKeyKpAdd = 0xffab,
	kKeyKpSeparator = 0xffac,
	kKeyKpSubtract = 0xffad,
	kKeyKpDecimal = 0xffae,
	kKeyKpDivide = 0xffaf,
	kKeyKp0 = 0xffb0,
	kKeyKp9 = 0xffb9,
	kKeyKpEqual = 0xffbd,
	kKeyDelete = 0xffff,
	kUnicodeKeysymBase = 0x01000000,
};

/** Lower to upper case for the letters of Latin-1 (the keysyms that equal their code points). */
uint32_t upperLatin1 (uint32_t keysym)
{
	// Adding nothing outside these two ranges, e.g. 'a' (0x61) becomes 0x41 and 0xe9 becomes 0xc9,
	// while digits and non-Latin-1 keysyms come back unchanged.
	if (keysym >= 'a' && keysym <= 'z')
		return keysym - 0x20;
	if (keysym >= 0xe0 && keysym <= 0xfe && keysym != 0xf7)
		return keysym - 0x20;
	return keysym;
}

} // namespace

uint32_t keysymForKeycode (xcb_key_symbols_t* symbols, uint8_t keycode, uint16_t state, uint16_t numLockMask)
{
	if (!symbols)
		return 0;
	// Column 0 is the unshifted symbol and column 1 the shifted one. A key with no shifted symbol
	// falls back to the plain one, so shift never yields XCB_NO_SYMBOL when a plain symbol exists.
	const uint32_t plain = xcb_key_symbols_get_keysym (symbols, keycode, 0);
	uint32_t shifted = xcb_key_symbols_get_keysym (symbols, keycode, 1);
	if (shifted == XCB_NO_SYMBOL)
		shifted = plain;
	const bool shift = (state & XCB_MOD_MASK_SHIFT) != 0;
	const bool lock = (state & XCB_MOD_MASK_LOCK) != 0;
	// With Num Lock on, a keypad key takes its shifted column, and Shift turns this back to the
	// plain column. The check reads the shifted symbol because that column holds the keypad digit.
	if (numLockMask && (state & numLockMask) && xcb_is_keypad_key (shifted))
		return shift ? plain : shifted;
	if (!shift && !lock)
		return plain;
	// Caps Lock alone upper-cases only Latin-1 letters. With Shift held, the shifted symbol wins
	// whether or not Lock is also set.
	if (!shift)
		return upperLatin1 (plain);
	return shifted;
}

uint8_t keyModifiersFromState (uint16_t state)
{
	// Lock and the Num Lock bit are not carried into the modifiers.
	uint8_t m = 0;
	if (state & XCB_MOD_MASK_SHIFT)
		m |= MODIFIER_SHIFT;
	if (state & XCB_MOD_MASK_CONTROL)
		m |= MODIFIER_CONTROL;
	if (state & XCB_MOD_MASK_1)
		m |= MODIFIER_ALTERNATE;
	return m;
}

bool keyCodeFromKeysym (uint32_t keysym, uint16_t state, VstKeyCode& key)
{
	// Reset first so that fields a case does not set stay zero. The modifier is still filled in
	// when the function returns false.
	key = {};
	key.modifier = keyModifiersFromState (state);
	switch (keysym)
	{
		case kKeyBackSpace: key.virt = VKEY_BACK; return true;
		case kKeyTab:
		case kKeyKpTab:
		case kKeyIsoLeftTab: key.virt = VKEY_TAB; return true;
		case kKeyReturn: key.virt = VKEY_RETURN; return true;
		case kKeyKpEnter: key.virt = VKEY_ENTER; return true;
		case kKeyEscape: key.virt = VKEY_ESCAPE; return true;
		case kKeyDelete:
		case kKeyKpDelete: key.virt = VKEY_DELETE; return true;
		case kKeyHome:
		case kKeyKpHome: key.virt = VKEY_HOME; return true;
		case kKeyEnd:
		case kKeyKpEnd: key.virt = VKEY_END; return true;
		case kKeyLeft:
		case kKeyKpLeft: key.virt = VKEY_LEFT; return true;
		case kKeyRight:
		case kKeyKpRight: key.virt = VKEY_RIGHT; return true;
		case kKeyUp:
		case kKeyKpUp: key.virt = VKEY_UP; return true;
		case kKeyDown:
		case kKeyKpDown: key.virt = VKEY_DOWN; return true;
		case kKeyPrior:
		case kKeyKpPrior: key.virt = VKEY_PAGEUP; return true;
		case kKeyNext:
		case kKeyKpNext: key.virt = VKEY_PAGEDOWN; return true;
		case kKeyInsert:
		case kKeyKpInsert: key.virt = VKEY_INSERT; return true;
		case kKeySpace:
		case kKeyKpSpace:
			key.virt = VKEY_SPACE;
			key.character = ' ';
			return true;
		case kKeyKpMultiply: key.character = '*'; return true;
		case kKeyKpAdd: key.character = '+'; return true;
		case kKeyKpSeparator: key.character = ','; return true;
		case kKeyKpSubtract: key.character = '-'; return true;
		case kKeyKpDecimal: key.character = '.'; return true;
		case kKeyKpDivide: key.character = '/'; return true;
		case kKeyKpEqual: key.character = '='; return true;
		default: break;
	}
	if (keysym >= kKeyKp0 && keysym <= kKeyKp9)
	{
		// e.g. keysym 0xffb3 gives '3'.
		key.character = static_cast<int32_t> ('0' + (keysym - kKeyKp0));
		return true;
	}
	// Latin-1 keysyms are their own code points.
	if ((keysym > 0x20 && keysym < 0x7f) || (keysym >= 0xa0 && keysym <= 0xff))
	{
		key.character = static_cast<int32_t> (keysym);
		return true;
	}
	// Any other character has a keysym of its own: 0x01000000 plus the code point.
	if (keysym >= kUnicodeKeysymBase && keysym <= kUnicodeKeysymBase + 0x10ffff)
	{
		const uint32_t cp = keysym - kUnicodeKeysymBase;
		// Control characters and surrogate code points are rejected; e.g. keysym 0x010020ac gives
		// character 0x20ac.
		if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0) || (cp >= 0xd800 && cp <= 0xdfff))
			return false;
		key.character = static_cast<int32_t> (cp);
		return true;
	}
	return false;
}

} // namespace X11
} // namespace VSTGUI
