/*
 * Draws a frame into a cairo ARGB32 image in memory and feeds it input in device pixels. Every
 * redraw goes through the frame callback's platformDrawRect into that image, which tests read back
 * with pixelAt or save with writePNG. After close(), redraws are skipped and input never reaches
 * the callback, though the image stays readable until destruction.
 */
#include "viewkit/platform/offscreen/offscreenframe.h"

#include "viewkit/lib/utf8.h"

#include <cairo.h>

namespace VSTGUI {

OffscreenFrame::OffscreenFrame (IPlatformFrameCallback* frame, const CRect& pixels) : frame (frame)
{
	// A size outside 1..16384 leaves image null, so getWidth and getHeight return 0 and redraws do
	// nothing until a valid setSize.
	setSize (pixels);
}

OffscreenFrame::~OffscreenFrame ()
{
	close ();
	if (image)
		cairo_surface_destroy (image);
}

bool OffscreenFrame::setSize (const CRect& pixels)
{
	const int w = static_cast<int> (pixels.getWidth ()), h = static_cast<int> (pixels.getHeight ());
	// A rejected size keeps the current image as it is.
	if (w <= 0 || h <= 0 || w > 16384 || h > 16384)
		return false;
	// An unchanged size keeps the image and its pixels; any other size starts a new image.
	if (image && cairo_image_surface_get_width (image) == w && cairo_image_surface_get_height (image) == h)
		return true;
	if (image)
		cairo_surface_destroy (image);
	image = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, w, h);
	return true;
}

void OffscreenFrame::redraw (const CRect* rects, int32_t count)
{
	if (closed || !image || count <= 0)
		return;
	cairo_t* cr = cairo_create (image);
	for (int32_t i = 0; i < count; ++i)
	{
		frame->platformDrawRect (cr, rects[i]);
		// The area counts each rectangle as given, so overlapping rectangles are counted twice; a
		// 10 by 20 rect adds 200.
		redrawnArea += rects[i].getWidth () * rects[i].getHeight ();
	}
	cairo_destroy (cr);
	// Flushing before any read lets pixelAt and writePNG see what cairo drew.
	cairo_surface_flush (image);
	// Counted once per call, however many rectangles it had.
	++redrawCount;
}

void OffscreenFrame::close ()
{
	closed = true;
}

int32_t OffscreenFrame::getWidth () const
{
	return image ? cairo_image_surface_get_width (image) : 0;
}

int32_t OffscreenFrame::getHeight () const
{
	return image ? cairo_image_surface_get_height (image) : 0;
}

uint32_t OffscreenFrame::pixelAt (int32_t x, int32_t y) const
{
	if (!image || x < 0 || y < 0 || x >= getWidth () || y >= getHeight ())
		return 0;
	const unsigned char* data = cairo_image_surface_get_data (image);
	const int stride = cairo_image_surface_get_stride (image);
	// Each row is stride bytes long and each pixel is 4 bytes, so (3, 2) starts at 2 * stride +
	// 12.
	return *reinterpret_cast<const uint32_t*> (data + y * stride + 4 * x);
}

bool OffscreenFrame::writePNG (const std::string& path) const
{
	return image && cairo_surface_write_to_png (image, path.c_str ()) == CAIRO_STATUS_SUCCESS;
}

CMouseEventResult OffscreenFrame::mouseDown (const CPoint& where, const CButtonState& buttons)
{
	CPoint p (where);
	return closed ? kMouseEventNotHandled : frame->platformOnMouseDown (p, buttons);
}

CMouseEventResult OffscreenFrame::mouseMoved (const CPoint& where, const CButtonState& buttons)
{
	CPoint p (where);
	return closed ? kMouseEventNotHandled : frame->platformOnMouseMoved (p, buttons);
}

CMouseEventResult OffscreenFrame::mouseUp (const CPoint& where, const CButtonState& buttons)
{
	CPoint p (where);
	return closed ? kMouseEventNotHandled : frame->platformOnMouseUp (p, buttons);
}

CMouseEventResult OffscreenFrame::mouseExited ()
{
	CPoint p;
	// The exit carries the point (0, 0) and no buttons.
	return closed ? kMouseEventNotHandled : frame->platformOnMouseExited (p, 0);
}

bool OffscreenFrame::wheel (const CPoint& where, float distance, const CButtonState& buttons)
{
	return !closed && frame->platformOnMouseWheel (where, distance, buttons);
}

bool OffscreenFrame::keyDown (const VstKeyCode& key)
{
	VstKeyCode k (key);
	return !closed && frame->platformOnKeyDown (k);
}

void OffscreenFrame::click (const CPoint& where, const CButtonState& buttons)
{
	mouseDown (where, buttons);
	// The frame may have closed during the press.
	if (!closed)
		mouseUp (where, buttons.getModifierState ());
}

void OffscreenFrame::type (const std::string& text)
{
	for (size_t i = 0; i < text.size ();)
	{
		// nextCodePoint moves i past the whole sequence, so each character gives exactly one key
		// press.
		const int32_t cp = static_cast<int32_t> (nextCodePoint (text, i));
		VstKeyCode key;
		// Both CR and LF become Return, so "\r\n" presses it twice.
		if (cp == '\n' || cp == '\r')
			key.virt = VKEY_RETURN;
		else if (cp == 0x1B)
			key.virt = VKEY_ESCAPE;
		else if (cp == 0x08)
			key.virt = VKEY_BACK;
		else
			key.character = cp;
		keyDown (key);
	}
}

} // namespace VSTGUI
