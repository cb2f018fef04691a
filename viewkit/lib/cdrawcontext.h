#pragma once
// Drawing on cairo, with text laid out by pango. Coordinates are editor units; the context's
// scale factor (the frame's zoom) maps them to device pixels, so every view draws the same way at
// every zoom. Strings are UTF-8 and may hold several lines.

#include "viewkit/lib/ccolor.h"
#include "viewkit/lib/cfont.h"
#include "viewkit/lib/crect.h"

#include <vector>

typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;

namespace VSTGUI {

enum CDrawStyle : int32_t
{
	kDrawStroked = 0,
	kDrawFilled,
	kDrawFilledAndStroked,
};

enum CHoriTxtAlign : int32_t
{
	kLeftText = 0,
	kCenterText,
	kRightText,
};

class CDrawContext
{
public:
	/** Draws through cr, whose user space is device pixels; scaleFactor = pixels per unit.
	    updateRect (units) bounds everything drawn. */
	CDrawContext (cairo_t* cr, const CRect& updateRect, double scaleFactor);
	~CDrawContext ();
	CDrawContext (const CDrawContext&) = delete;
	CDrawContext& operator= (const CDrawContext&) = delete;

	void setFillColor (const CColor& c) { fillColor = c; }
	const CColor& getFillColor () const { return fillColor; }
	void setFrameColor (const CColor& c) { frameColor = c; }
	const CColor& getFrameColor () const { return frameColor; }
	void setFontColor (const CColor& c) { fontColor = c; }
	const CColor& getFontColor () const { return fontColor; }
	void setLineWidth (CCoord w) { lineWidth = w; }
	CCoord getLineWidth () const { return lineWidth; }
	void setFont (const CFontDesc* f) { font = f ? f : kNormalFont; }
	const CFontDesc* getFont () const { return font; }
	void setGlobalAlpha (float a) { globalAlpha = a; }
	float getGlobalAlpha () const { return globalAlpha; }

	void drawRect (const CRect& rect, CDrawStyle style = kDrawStroked);
	void drawEllipse (const CRect& rect, CDrawStyle style = kDrawStroked);
	void drawLine (const CPoint& from, const CPoint& to);
	/** An arc of the ellipse in rect, from startAngle clockwise to endAngle (degrees, 0 at
	    three o'clock). */
	void drawArc (const CRect& rect, float startAngle, float endAngle, CDrawStyle style = kDrawStroked);
	/** A closed polygon through the points. */
	void drawPolygon (const std::vector<CPoint>& points, CDrawStyle style = kDrawFilled);

	/** One or more lines of text, vertically centred in rect and aligned horizontally. */
	void drawString (UTF8StringPtr text, const CRect& rect, CHoriTxtAlign align = kCenterText, bool antialias = true);
	/** Text wrapped to wrapWidth (units; 0 = no wrapping), from the top left of rect. */
	void drawWrappedString (UTF8StringPtr text, const CRect& rect, CCoord wrapWidth);
	/** Width of the text's widest line in the current font. */
	CCoord getStringWidth (UTF8StringPtr text);

	/** Size of text in font, wrapped to wrapWidth (0 = no wrapping), measured exactly as drawn. */
	static CPoint measureString (const CFontDesc* font, UTF8StringPtr text, CCoord wrapWidth = 0);

	void drawBitmap (CBitmap* bitmap, const CRect& dest, const CPoint& offset = CPoint (0, 0), float alpha = 1.f);

	/** Restricts drawing to rect (within the update rect). */
	void setClipRect (const CRect& rect);
	CRect& getClipRect (CRect& rect) const { return rect = clipRect; }
	void resetClipRect () { setClipRect (updateRect); }

	/** Moves the origin by (dx, dy) units (a container drawing its children). */
	void translate (CCoord dx, CCoord dy);

	void saveGlobalState ();
	void restoreGlobalState ();

	double getScaleFactor () const { return scaleFactor; }
	cairo_t* getCairoContext () const { return cr; }

private:
	void setSourceColor (const CColor& c);
	void fillAndStroke (CDrawStyle style);
	PangoLayout* layoutFor (UTF8StringPtr text, CCoord wrapWidth);

	cairo_t* cr;
	CRect updateRect;
	CRect clipRect;
	double scaleFactor;
	CColor fillColor {kWhiteCColor};
	CColor frameColor {kBlackCColor};
	CColor fontColor {kBlackCColor};
	CCoord lineWidth {1};
	const CFontDesc* font {kNormalFont};
	float globalAlpha {1.f};
	PangoLayout* layout {nullptr};
	struct SavedState;
	std::vector<SavedState>* savedStates {nullptr};
};

} // namespace VSTGUI
