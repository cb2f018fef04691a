/*
 * Holds a label's text, marks the label dirty only when the text really changes, and can set its
 * width to fit the measured text.
 */
#include "viewkit/lib/controls/ctextlabel.h"

#include <cmath>

namespace VSTGUI {

CTextLabel::CTextLabel (const CRect& size, UTF8StringPtr text, CBitmap* background, int32_t style)
: CParamDisplay (size, background, style)
{
	setText (text);
}

void CTextLabel::setText (UTF8StringPtr newText)
{
	const std::string t = newText ? newText : "";
	if (t == text)
		return;
	text = t;
	setDirty ();
}

bool CTextLabel::sizeToFit ()
{
	const CPoint textSize = CDrawContext::measureString (font, text.c_str ());
	// Rounded up: a text 40.3 wide with an inset x of 2 gives ceil (44.3) = 45.
	const CCoord width = std::ceil (textSize.x + 2 * textInset.x);
	if (width <= 0)
		return false;
	CRect r (size);
	r.setWidth (width);
	setViewSize (r);
	return true;
}

void CTextLabel::draw (CDrawContext* context)
{
	drawBack (context);
	drawPlatformText (context, text.c_str ());
	setDirty (false);
}

} // namespace VSTGUI
