#pragma once
// The off-screen back end: the frame draws into a cairo image in memory, its timers run on a
// manual clock, and input is fed in by the caller in device pixels. Tests drive editors through
// it and tools write PNG snapshots of them.

#include "viewkit/lib/platform/iplatformframe.h"
#include "viewkit/platform/offscreen/manualclock.h"

#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI {

class OffscreenFrame : public IPlatformFrame
{
public:
	OffscreenFrame (IPlatformFrameCallback* frame, const CRect& pixels);
	~OffscreenFrame () override;

	PlatformType getPlatformType () const override { return PlatformType::kOffscreen; }
	bool setSize (const CRect& pixels) override;
	void redraw (const CRect* rects, int32_t count) override;
	ITimerDriver* getTimerDriver () override { return &clock; }
	void setKeyboardFocus (bool focus) override { keyboardFocus = focus; }
	void close () override;

	ManualClock& getClock () { return clock; }
	cairo_surface_t* getImage () const { return image; }
	int32_t getWidth () const;
	int32_t getHeight () const;
	/** 0xAARRGGBB (premultiplied) of the pixel at x, y; 0 outside the image. */
	uint32_t pixelAt (int32_t x, int32_t y) const;
	bool writePNG (const std::string& path) const;
	/** How many redraws reached the image, and the device pixels they covered. */
	int32_t getRedrawCount () const { return redrawCount; }
	double getRedrawnArea () const { return redrawnArea; }
	bool hasKeyboardFocus () const { return keyboardFocus; }

	//--- input, in device pixels
	CMouseEventResult mouseDown (const CPoint& where, const CButtonState& buttons);
	CMouseEventResult mouseMoved (const CPoint& where, const CButtonState& buttons);
	CMouseEventResult mouseUp (const CPoint& where, const CButtonState& buttons);
	CMouseEventResult mouseExited ();
	bool wheel (const CPoint& where, float distance, const CButtonState& buttons = 0);
	bool keyDown (const VstKeyCode& key);
	/** A left click: down and up at where. */
	void click (const CPoint& where, const CButtonState& buttons = kLButton);
	/** Types text as key presses (one per UTF-8 character). */
	void type (const std::string& text);

private:
	IPlatformFrameCallback* frame;
	cairo_surface_t* image {nullptr};
	ManualClock clock;
	int32_t redrawCount {0};
	double redrawnArea {0};
	bool keyboardFocus {false};
	bool closed {false};
};

} // namespace VSTGUI
