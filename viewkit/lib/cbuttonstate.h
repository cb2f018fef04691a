#pragma once
// Mouse buttons and modifier keys of an event, the results a view gives for mouse events, and
// key codes (the same values as the VST 3 SDK's virtual key codes and modifiers).

#include <cstdint>

namespace VSTGUI {

enum CButton : int32_t
{
	kLButton = 1 << 1,
	kMButton = 1 << 2,
	kRButton = 1 << 3,
	kShift = 1 << 4,
	kControl = 1 << 5,
	kAlt = 1 << 6,
	kApple = 1 << 7,
	kButton4 = 1 << 8,
	kButton5 = 1 << 9,
	kDoubleClick = 1 << 10,
};

/** The modifier that makes drags finer, and the one that resets a control to its default. */
constexpr int32_t kZoomModifier = kShift;
constexpr int32_t kDefaultValueModifier = kControl;

class CButtonState
{
public:
	constexpr CButtonState (int32_t state = 0) : state (state) {}

	constexpr int32_t getButtonState () const { return state & (kLButton | kMButton | kRButton | kButton4 | kButton5); }
	constexpr int32_t getModifierState () const { return state & (kShift | kControl | kAlt | kApple); }
	constexpr bool isLeftButton () const { return getButtonState () == kLButton; }
	constexpr bool isRightButton () const { return getButtonState () == kRButton; }
	constexpr bool isDoubleClick () const { return (state & kDoubleClick) != 0; }
	constexpr int32_t operator() () const { return state; }
	constexpr int32_t operator& (int32_t mask) const { return state & mask; }
	constexpr bool operator== (const CButtonState& o) const { return state == o.state; }
	constexpr bool operator!= (const CButtonState& o) const { return state != o.state; }

private:
	int32_t state;
};

enum CMouseEventResult : int32_t
{
	kMouseEventNotImplemented = 0,
	kMouseEventHandled,
	kMouseEventNotHandled,
	kMouseDownEventHandledButDontNeedMovedOrUpEvents,
	kMouseMoveEventHandledButDontNeedMoreEvents,
};

enum VstVirtualKey : uint8_t
{
	VKEY_BACK = 1,
	VKEY_TAB,
	VKEY_CLEAR,
	VKEY_RETURN,
	VKEY_PAUSE,
	VKEY_ESCAPE,
	VKEY_SPACE,
	VKEY_NEXT,
	VKEY_END,
	VKEY_HOME,
	VKEY_LEFT,
	VKEY_UP,
	VKEY_RIGHT,
	VKEY_DOWN,
	VKEY_PAGEUP,
	VKEY_PAGEDOWN,
	VKEY_SELECT,
	VKEY_PRINT,
	VKEY_ENTER,
	VKEY_SNAPSHOT,
	VKEY_INSERT,
	VKEY_DELETE,
	VKEY_HELP,
};

enum VstModifierKey : uint8_t
{
	MODIFIER_SHIFT = 1 << 0,
	MODIFIER_ALTERNATE = 1 << 1,
	MODIFIER_COMMAND = 1 << 2,
	MODIFIER_CONTROL = 1 << 3,
};

/** A key event: a Unicode character (0 for none), a virtual key and modifiers. */
struct VstKeyCode
{
	int32_t character {0};
	uint8_t virt {0};
	uint8_t modifier {0};
};

} // namespace VSTGUI
