#pragma once
// IEditorProbe: how the project's tests and tools see into an editor made by the built module.
// A test host asks the editor's IPlugView for it, opens the editor off-screen (an image with a
// manual clock instead of a window), feeds it mouse and key events in device pixels, moves its
// clock and reads back the view tree, the open popup menu and the pixels. Only test builds of
// the module answer for it.

#include "pluginterfaces/base/funknown.h"

namespace Tamso {

using Steinberg::int32;
using Steinberg::tresult;
using Steinberg::uint32;

/** One view of the frame, in the frame's order (later ones above earlier ones). */
struct ProbeView
{
	enum Flags : int32
	{
		kVisible = 1 << 0,
		kMouseEnabled = 1 << 1,
		kTransparent = 1 << 2,
		kFocused = 1 << 3,
		kEditing = 1 << 4, // a text field being edited
	};
	char className[32];
	double rect[4];      // left, top, right, bottom in editor units
	double handleRect[4]; // knob handle centre (left, top) or slider handle rect; zeros otherwise
	int32 tag;            // −1 for views that are not parameter controls
	float value;
	float minValue;
	float maxValue;
	float defaultValue;
	int32 flags;
	int32 entries;   // option menu: number of entries; −1 otherwise
	int32 style;
	char text[256];  // label text, text field text (its edit buffer while editing), menu item title
	char tooltip[1024];
	int32 caret;     // a text field being edited: the caret's byte offset in text; −1 otherwise
};

/** The frame as a whole. */
struct ProbeFrame
{
	double zoom;
	int32 width;  // device pixels
	int32 height;
	int32 viewCount;
	int32 tooltipsEnabled;
	uint32 tooltipDelay;
	char shownTooltip[1024];
	double tooltipRect[4];
	int32 redrawCount; // redraws that reached the image so far
	int32 dirtyRects;  // areas waiting for the next idle tick
	int32 popupLevels; // levels of the open popup menu, 0 when none is open
	int32 runningTimers;
};

/** One level of the open popup menu. */
struct ProbePopupLevel
{
	static constexpr int32 kMaxItems = 64;
	double rect[4];
	int32 count;
	int32 checked; // the entry carrying the check mark, −1 for none
	int32 hover;
	int32 submenu[kMaxItems]; // 1 where the entry opens a submenu
	char titles[kMaxItems][96];
	double itemRects[kMaxItems][4];
};

class IEditorProbe : public Steinberg::FUnknown
{
public:
	enum MouseEvent : int32
	{
		kDown,
		kMoved,
		kUp,
		kExited,
	};

	/** Opens the editor off-screen as attached() would in a window. */
	virtual tresult PLUGIN_API openOffscreen () = 0;
	virtual tresult PLUGIN_API getFrame (ProbeFrame& frame) = 0;
	virtual tresult PLUGIN_API getView (int32 index, ProbeView& view) = 0;
	virtual tresult PLUGIN_API getPopupLevel (int32 level, ProbePopupLevel& popup) = 0;
	/** Mouse, wheel and key input; x, y in device pixels. */
	virtual tresult PLUGIN_API mouse (int32 event, double x, double y, int32 buttons) = 0;
	virtual tresult PLUGIN_API wheel (double x, double y, float distance, int32 buttons) = 0;
	virtual tresult PLUGIN_API key (int32 character, int32 virtualKey, int32 modifiers) = 0;
	/** Moves the manual clock on, firing the idle and tooltip timers on the way. */
	virtual tresult PLUGIN_API advanceClock (uint32 ms) = 0;
	/** The image (0xAARRGGBB, premultiplied) as drawn so far; valid until the next call. */
	virtual tresult PLUGIN_API getImage (int32& width, int32& height, int32& stride, const uint32*& pixels) = 0;
	/** Draws now what is dirty (everything when `everything` is non-zero), as an idle tick does. */
	virtual tresult PLUGIN_API redraw (int32 everything) = 0;
	/** A gesture of a control with this tag, as the frame hands it to the editor: beginEdit,
	    then endEdit (whatever the tag; the editor decides what reaches the host). */
	virtual tresult PLUGIN_API gesture (int32 tag) = 0;

	static const Steinberg::FUID iid;
};

DECLARE_CLASS_IID (IEditorProbe, 0x7A3C51E2, 0x4B6D4F08, 0x9E21C3D4, 0x5F6A7B8C)

} // namespace Tamso
