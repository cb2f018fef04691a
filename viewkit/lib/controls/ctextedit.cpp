/*
 * Shows its text like a label and, while focused, edits a UTF-8 copy in buffer, with a byte caret
 * that always stays on a character boundary. Editing starts through the frame's focus view or
 * through takeFocus. looseFocus commits unless Escape was pressed or the frame is closing. commit
 * turns the buffer into a value with stringToValue or with the text's leading number, and reports
 * the change as a single begin/change/end gesture. Number parsing uses std::from_chars, so it is
 * independent of the locale.
 */
#include "viewkit/lib/controls/ctextedit.h"

#include "viewkit/lib/cframe.h"
#include "viewkit/lib/utf8.h"


#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

namespace VSTGUI {

namespace {

// UTF-8 continuation bytes have the bit pattern 10xxxxxx.
bool isContinuation (char c)
{
	return (static_cast<unsigned char> (c) & 0xC0) == 0x80;
}

// Steps back past continuation bytes to a lead byte: in "aé" (bytes 61 C3 A9), position 3 goes to
// 2, which is a continuation byte, then to 1.
size_t previousBoundary (const std::string& s, size_t pos)
{
	if (pos == 0)
		return 0;
	--pos;
	while (pos > 0 && isContinuation (s[pos]))
		--pos;
	return pos;
}

// In the same string, position 1 goes to 2, which is a continuation byte, then to 3, the end.
size_t nextBoundary (const std::string& s, size_t pos)
{
	if (pos >= s.size ())
		return s.size ();
	++pos;
	while (pos < s.size () && isContinuation (s[pos]))
		++pos;
	return pos;
}

// Counts lead bytes, so the result is in code points rather than bytes.
size_t characterCount (const std::string& s)
{
	size_t n = 0;
	for (char c : s)
		n += !isContinuation (c);
	return n;
}

bool isSpace (char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

/** Where the number at the start of a text lies: after white space and a sign, from digits to
    end (end == digits: there is none). */
struct LeadingNumber
{
	const char* digits;
	const char* end;
	bool negative;
	std::errc ec;
};

/** Reads the number at the start of text into value (left alone when it is out of T's range or
    there is none), whatever the locale. */
template <class T>
LeadingNumber readLeadingNumber (const char* text, T& value)
{
	// from_chars accepts neither leading white space nor '+', so both are skipped here and the
	// sign is applied by the caller.
	const char* p = text;
	while (isSpace (*p))
		++p;
	bool negative = false;
	if (*p == '+' || *p == '-')
	{
		negative = (*p == '-');
		++p;
	}
	// The general format accepts both fixed and exponent forms, as well as inf and nan.
	const auto [end, ec] = std::from_chars (p, p + std::strlen (p), value, std::chars_format::general);
	return {p, end, negative, ec};
}

} // namespace

CTextEdit::CTextEdit (const CRect& size, IControlListener* listener, int32_t tag, UTF8StringPtr text,
                      CBitmap* background, int32_t style)
: CTextLabel (size, text, background, style)
{
	setListener (listener);
	setTag (tag);
}

// Trailing text is ignored, so "12.5 dB" gives 12.5. When no number is found the function returns
// false and result is left unchanged.
bool CTextEdit::parseLeadingNumber (UTF8StringPtr text, float& result)
{
	if (!text)
		return false;
	float v = 0;
	const LeadingNumber n = readLeadingNumber (text, v);
	if (n.end == n.digits)
		return false;
	if (n.ec == std::errc::result_out_of_range)
		v = HUGE_VALF; // beyond the float range: as large as it gets
	result = n.negative ? -v : v;
	return true;
}

// The whole text must be a number, with white space allowed only around it: " -2.5e1 " gives −25,
// while "2x" is refused.
bool CTextEdit::parseNumber (UTF8StringPtr text, float& result)
{
	if (!text)
		return false;
	double v = 0;
	const LeadingNumber n = readLeadingNumber (text, v);
	// Digits or a point must follow the sign: a second sign, "inf" and "nan" are no typed numbers.
	if (n.end == n.digits || !((*n.digits >= '0' && *n.digits <= '9') || *n.digits == '.'))
		return false;
	if (!std::all_of (n.end, n.end + std::strlen (n.end), isSpace))
		return false;
	if (n.ec == std::errc::result_out_of_range)
	{
		// Beyond double's range: an exponent with a minus sign is too small, any other too large.
		const char* e = std::find_if (n.digits, n.end, [] (char c) { return c == 'e' || c == 'E'; });
		// "1e400" becomes HUGE_VAL and "1e-400" becomes 0.
		v = (e != n.end && e + 1 < n.end && e[1] == '-') ? 0.0 : HUGE_VAL;
	}
	// A finite double above FLT_MAX is mapped explicitly, because converting an out-of-range
	// double to float is undefined behaviour.
	const float f = v > FLT_MAX ? HUGE_VALF : static_cast<float> (v);
	result = n.negative ? -f : f;
	return true;
}

// Uses the same horizontal inset as drawPlatformText, so the caret lines up with the drawn text.
CRect CTextEdit::textRect () const
{
	CRect r (size);
	r.inset (textInset.x, 0);
	return r;
}

void CTextEdit::draw (CDrawContext* context)
{
	drawBack (context);
	if (!editingText)
	{
		drawPlatformText (context, text.c_str ());
		setDirty (false);
		return;
	}
	// While editing the text stands at the left, so that the caret can be placed exactly.
	const CRect r = textRect ();
	context->setFont (font);
	const CCoord width = CDrawContext::measureString (font, buffer.c_str ()).x;
	// The selection is always the whole buffer; it is highlighted at the height of "Ag", centred
	// vertically.
	if (selectAll && !buffer.empty ())
	{
		const CCoord h = CDrawContext::measureString (font, "Ag").y;
		CRect sel (r.left, r.top + (r.getHeight () - h) / 2, r.left + width, r.top + (r.getHeight () + h) / 2);
		context->setFillColor (CColor (60, 110, 170, 255));
		context->drawRect (sel, kDrawFilled);
	}
	context->setFontColor (fontColor);
	context->drawString (buffer.c_str (), r, kLeftText);
	// The caret sits on a character boundary, so the measured prefix always consists of whole
	// characters.
	const CCoord caretX = r.left + CDrawContext::measureString (font, buffer.substr (0, caret).c_str ()).x;
	const CCoord h = font->getSize () + 2;
	context->setFrameColor (fontColor);
	context->setLineWidth (1);
	context->drawLine (CPoint (caretX + 0.5, r.top + (r.getHeight () - h) / 2),
	                   CPoint (caretX + 0.5, r.top + (r.getHeight () + h) / 2));
	setDirty (false);
}

size_t CTextEdit::caretFromPoint (const CPoint& where) const
{
	const CCoord x = where.x - textRect ().left;
	size_t best = 0;
	CCoord bestDistance = std::abs (x);
	// Boundary 0 is the initial candidate and every later boundary is measured; the nearest one
	// wins. The break is needed because nextBoundary at the end returns the end again, so the loop
	// would otherwise never stop.
	for (size_t pos = nextBoundary (buffer, 0); pos <= buffer.size (); pos = nextBoundary (buffer, pos))
	{
		const CCoord w = CDrawContext::measureString (font, buffer.substr (0, pos).c_str ()).x;
		if (std::abs (x - w) < bestDistance)
		{
			bestDistance = std::abs (x - w);
			best = pos;
		}
		if (pos == buffer.size ())
			break;
	}
	return best;
}

CMouseEventResult CTextEdit::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	if (!buttons.isLeftButton ())
		return kMouseEventNotHandled;
	if (!editingText)
	{
		if (CFrame* frame = getFrame ())
			frame->setFocusView (this);
		// Starts editing directly when the focus change has not already started it, for example
		// when there is no frame.
		if (!editingText)
			takeFocus ();
	}
	else
	{
		// A click during editing drops the selection and moves the caret to the nearest boundary.
		selectAll = false;
		caret = caretFromPoint (where);
		invalid ();
	}
	return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CTextEdit::takeFocus ()
{
	if (editingText)
		return;
	editingText = true;
	// Clears any Escape left over from an earlier edit.
	revert = false;
	buffer = text;
	caret = buffer.size ();
	// The whole text starts out selected, so the first typed character replaces it.
	selectAll = true;
	invalid ();
}

void CTextEdit::looseFocus ()
{
	if (!editingText)
		return;
	editingText = false;
	selectAll = false;
	invalid ();
	// A detached field or a closing frame drops the edit without committing it.
	const bool closing = getFrame () == nullptr || getFrame ()->isClosing ();
	if (revert || closing)
	{
		revert = false;
		return;
	}
	commit ();
}

void CTextEdit::commit ()
{
	CBaseObjectGuard guard (this);
	// Starts from the current value, so a converter that accepts the text without writing keeps
	// that value.
	float v = value;
	const bool accepted = stringToValue ? stringToValue (buffer.c_str (), v, this) : parseLeadingNumber (buffer.c_str (), v);
	// No value in the text: nothing changes, and the field shows its text from before (looseFocus
	// has asked for that drawing already).
	if (!accepted)
		return;
	beginEdit ();
	// The label stores the typed text exactly, whatever setValue and bounceValue then make of the
	// value.
	CTextLabel::setText (buffer.c_str ());
	setValue (v);
	bounceValue ();
	valueChanged ();
	endEdit ();
}

void CTextEdit::insertCharacter (int32_t codePoint)
{
	// Rejects control characters, DEL, values beyond Unicode and surrogates, none of which can be
	// inserted as text.
	if (codePoint < 0x20 || codePoint == 0x7F || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint < 0xE000))
		return;
	// The selection is cleared before the length check, so a field at full length can still be
	// retyped.
	if (selectAll)
	{
		buffer.clear ();
		caret = 0;
		selectAll = false;
	}
	// kMaxLength counts characters, not bytes.
	if (characterCount (buffer) >= kMaxLength)
		return;
	std::string bytes;
	appendUtf8 (bytes, static_cast<uint32_t> (codePoint));
	buffer.insert (caret, bytes);
	// The caret advances by the encoded length, which is 1 to 4 bytes.
	caret += bytes.size ();
}

int32_t CTextEdit::onKeyDown (VstKeyCode& keyCode)
{
	// −1 reports the key as unhandled so it can go elsewhere.
	if (!editingText)
		return -1;
	CFrame* frame = getFrame ();
	switch (keyCode.virt)
	{
		case VKEY_RETURN:
		case VKEY_ENTER:
		case VKEY_TAB:
			// Clearing the frame's focus view ends editing; without a frame, looseFocus is called
			// directly.
			if (frame)
				frame->setFocusView (nullptr);
			else
				looseFocus ();
			return 1;
		case VKEY_ESCAPE:
			// Makes looseFocus discard the buffer instead of committing it.
			revert = true;
			if (frame)
				frame->setFocusView (nullptr);
			else
				looseFocus ();
			return 1;
		case VKEY_BACK:
			// With the whole text selected, Backspace and Delete both empty the buffer.
			if (selectAll)
			{
				buffer.clear ();
				caret = 0;
				selectAll = false;
			}
			else if (caret > 0)
			{
				const size_t from = previousBoundary (buffer, caret);
				buffer.erase (from, caret - from);
				caret = from;
			}
			break;
		case VKEY_DELETE:
			if (selectAll)
			{
				buffer.clear ();
				caret = 0;
				selectAll = false;
			}
			else if (caret < buffer.size ())
				buffer.erase (caret, nextBoundary (buffer, caret) - caret);
			break;
		case VKEY_LEFT:
			// With the whole text selected, Left moves to the start and Right moves to the end.
			caret = selectAll ? 0 : previousBoundary (buffer, caret);
			selectAll = false;
			break;
		case VKEY_RIGHT:
			caret = selectAll ? buffer.size () : nextBoundary (buffer, caret);
			selectAll = false;
			break;
		case VKEY_HOME:
			caret = 0;
			selectAll = false;
			break;
		case VKEY_END:
			caret = buffer.size ();
			selectAll = false;
			break;
		case VKEY_SPACE:
			insertCharacter (' ');
			break;
		default:
			// Keys with Control or Command held are shortcuts and are passed on unhandled.
			if (keyCode.character == 0 || (keyCode.modifier & (MODIFIER_CONTROL | MODIFIER_COMMAND)))
				return -1;
			insertCharacter (keyCode.character);
			break;
	}
	// Every key handled in editing mode redraws the field.
	invalid ();
	return 1;
}

} // namespace VSTGUI
