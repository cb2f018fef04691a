/*
 * Draws a control's value as text over a background: the background bitmap when one is set,
 * otherwise a box filled with backColor and, when framed, stroked with frameColor. The text comes
 * from the value-to-string function when it accepts the value, otherwise from formatValue, which
 * writes fixed decimals with std::to_chars and so ignores the locale. The display holds one
 * reference on its font from setFont until it is destroyed.
 */
#include "viewkit/lib/controls/cparamdisplay.h"

#include "viewkit/lib/cbitmap.h"

#include <charconv>
#include <cmath>

namespace VSTGUI {

CParamDisplay::CParamDisplay (const CRect& size, CBitmap* background, int32_t style)
: CControl (size, nullptr, -1, background), style (style)
{
	setFont (kNormalFont);
}

CParamDisplay::~CParamDisplay ()
{
	if (font)
		font->forget ();
}

void CParamDisplay::setFont (CFontRef f)
{
	// A null font or the font already held changes nothing, so the reference count stays balanced.
	if (!f || f == font)
		return;
	f->remember ();
	if (font)
		font->forget ();
	font = f;
	setDirty ();
}

std::string CParamDisplay::formatValue (double v, int32_t precision)
{
	// Infinity and NaN are written as 0, because to_chars would otherwise write "inf" or "nan".
	if (!std::isfinite (v))
		v = 0;
	char buffer[64];
	auto [end, ec] = std::to_chars (buffer, buffer + sizeof (buffer), v, std::chars_format::fixed, precision);
	// A fixed form longer than the 64-character buffer, such as that of 1e70, fails in to_chars
	// and is shown as "0"; 0.456 with two decimals gives "0.46".
	if (ec != std::errc ())
		return "0";
	return std::string (buffer, end);
}

std::string CParamDisplay::getDisplayText () const
{
	std::string text;
	// When the function returns false, the default formatting is used even if it wrote into text.
	if (valueToString && valueToString (value, text, const_cast<CParamDisplay*> (this)))
		return text;
	return formatValue (value);
}

void CParamDisplay::drawBack (CDrawContext* context)
{
	if (background)
	{
		background->draw (context, size);
		return;
	}
	// A background bitmap is checked first, so kNoDrawStyle suppresses only the box.
	if (style & kNoDrawStyle)
		return;
	// kNoFrame or a frame width of 0 gives a filled box without a stroke.
	if (!(style & kNoFrame) && frameWidth > 0)
	{
		context->setFillColor (backColor);
		context->setFrameColor (frameColor);
		context->setLineWidth (frameWidth);
		context->drawRect (size, kDrawFilledAndStroked);
	}
	else
	{
		context->setFillColor (backColor);
		context->drawRect (size, kDrawFilled);
	}
}

void CParamDisplay::drawPlatformText (CDrawContext* context, UTF8StringPtr text)
{
	if (style & (kNoTextStyle | kNoDrawStyle))
		return;
	CRect textRect (size);
	// Only the horizontal inset applies; textInset.y is not used here.
	textRect.inset (textInset.x, 0);
	context->setFont (font);
	// The shadow is drawn first, one pixel right and down, so the main text lies on top of it.
	if (style & kShadowText)
	{
		CRect shadow (textRect);
		shadow.offset (1, 1);
		context->setFontColor (shadowColor);
		context->drawString (text, shadow, horiAlign);
	}
	context->setFontColor (fontColor);
	context->drawString (text, textRect, horiAlign);
}

void CParamDisplay::draw (CDrawContext* context)
{
	drawBack (context);
	drawPlatformText (context, getDisplayText ().c_str ());
	setDirty (false);
}

} // namespace VSTGUI
