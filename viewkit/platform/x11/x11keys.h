#pragma once
// Keys of X key events as the frame sees them: the keysym that a key code gives with the event's
// modifier state (shift, caps lock, num lock on the keypad), and that keysym as a VstKeyCode.

#include "viewkit/lib/cbuttonstate.h"

#include <cstdint>

typedef struct _XCBKeySymbols xcb_key_symbols_t;

namespace VSTGUI {
namespace X11 {

/** The keysym of keycode under the modifier state of a key event; 0 when the key has none.
    numLockMask is the modifier bit that Num_Lock sets on this server (0 when none). */
uint32_t keysymForKeycode (xcb_key_symbols_t* symbols, uint8_t keycode, uint16_t state, uint16_t numLockMask);

/** Fills key from keysym and the modifier state: editing and movement keys as virtual keys,
    Latin-1, keypad and Unicode keysyms as characters. False for keys the frame does not pass on
    (modifier keys alone, function keys, keysyms without a character). */
bool keyCodeFromKeysym (uint32_t keysym, uint16_t state, VstKeyCode& key);

/** The modifiers of an X state mask: Shift, Control and Mod1 (Alt). */
uint8_t keyModifiersFromState (uint16_t state);

} // namespace X11
} // namespace VSTGUI
