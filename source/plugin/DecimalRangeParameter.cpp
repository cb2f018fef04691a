/*
 * Converts between normalized values and decimal text with std::to_chars and std::from_chars,
 * which never consult the locale. Parsing clamps its result to the range.
 */
#include "plugin/DecimalRangeParameter.h"

#include <charconv>
#include <cmath>
#include <string>

namespace Steinberg {
namespace Vst {

DecimalRangeParameter::DecimalRangeParameter (const TChar* title, ParamID tag, const TChar* units, ParamValue minPlain,
                                              ParamValue maxPlain, ParamValue defaultValuePlain, int32 flags,
                                              UnitID unitID)
: RangeParameter (title, tag, units, minPlain, maxPlain, defaultValuePlain, 0, flags, unitID)
{
}

void DecimalRangeParameter::toString (ParamValue normalized, String128 string) const
{
	double plain = toPlain (normalized);
	// A NaN or infinite plain value is shown as the minimum.
	if (!std::isfinite (plain))
		plain = getMin ();
	char buffer[64];
	const auto [end, ec] =
	    std::to_chars (buffer, buffer + sizeof (buffer) - 1, plain, std::chars_format::fixed, precision < 0 ? 0 : precision);
	// A failed conversion leaves n at 0, which yields an empty text.
	const size_t n = ec == std::errc () ? static_cast<size_t> (end - buffer) : 0;
	for (size_t i = 0; i < n && i < 127; ++i)
		string[i] = static_cast<TChar> (buffer[i]);
	// The terminator goes at n, capped at 127 so the text fits a String128.
	string[n < 127 ? n : 127] = 0;
}

bool DecimalRangeParameter::fromString (const TChar* string, ParamValue& normalized) const
{
	if (!string)
		return false;
	// Only ASCII can be part of a number; the rest ends it.
	std::string text;
	// At most 128 characters are read. Each non-ASCII character becomes '\x01', which from_chars
	// stops at.
	for (int32 i = 0; i < 128 && string[i] != 0; ++i)
		text += (string[i] > 0 && string[i] < 0x80) ? static_cast<char> (string[i]) : '\x01';
	size_t p = text.find_first_not_of (" \t\n\r\f\v");
	if (p == std::string::npos)
		return false;
	bool negative = false;
	// The sign is taken here because from_chars rejects a leading '+'. For example, " -3.5dB"
	// reads as -3.5.
	if (text[p] == '+' || text[p] == '-')
		negative = text[p++] == '-';
	double plain = 0;
	const auto [end, ec] = std::from_chars (text.data () + p, text.data () + text.size (), plain, std::chars_format::fixed);
	// No digits after the sign, as in "abc" or "-", means no number.
	if (end == text.data () + p || ec != std::errc ())
		return false;
	if (negative)
		plain = -plain;
	if (!std::isfinite (plain))
		return false;
	// For example, "150" on a 0..100 range stores 100.
	plain = plain < getMin () ? getMin () : (plain > getMax () ? getMax () : plain);
	normalized = toNormalized (plain);
	return true;
}

} // namespace Vst
} // namespace Steinberg
