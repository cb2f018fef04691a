/*
 * Converts between UTF-8 and the UTF-16 strings of the VST 3 interfaces, replacing bad input with
 * U+FFFD, and writes and reads the fixed 128-unit String128 buffers.
 */
#include "Text.h"

namespace Tamso::Host {

std::u16string toUtf16 (std::string_view utf8)
{
	std::u16string out;
	out.reserve (utf8.size ());
	size_t i = 0;
	while (i < utf8.size ())
	{
		const auto lead = static_cast<unsigned char> (utf8[i]);
		int extra = 0;
		char32_t cp = 0;
		// The lead byte sets the sequence length (1 to 4 bytes) and the top bits of the code
		// point.
		if (lead < 0x80)
			cp = lead;
		else if ((lead & 0xE0) == 0xC0)
			extra = 1, cp = lead & 0x1F;
		else if ((lead & 0xF0) == 0xE0)
			extra = 2, cp = lead & 0x0F;
		else if ((lead & 0xF8) == 0xF0)
			extra = 3, cp = lead & 0x07;
		else
		{
			// A stray continuation byte or a lead byte of 0xF8 or more is replaced and skipped
			// alone.
			out.push_back (u'\uFFFD');
			++i;
			continue;
		}
		bool valid = true;
		for (int k = 1; valid && k <= extra; ++k)
		{
			// A sequence cut off by the end of the input is invalid.
			if (i + static_cast<size_t> (k) >= utf8.size ())
			{
				valid = false;
				break;
			}
			const auto c = static_cast<unsigned char> (utf8[i + static_cast<size_t> (k)]);
			if ((c & 0xC0) != 0x80)
				valid = false;
			else
				cp = (cp << 6) | (c & 0x3F);
		}
		// On failure only the lead byte is consumed, so the following bytes are examined again as
		// new leads.
		if (!valid || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
		{
			out.push_back (u'\uFFFD');
			++i;
			continue;
		}
		i += static_cast<size_t> (extra) + 1;
		if (cp >= 0x10000)
		{
			// U+1F600 becomes 0xF600, then the pair D83D DE00.
			cp -= 0x10000;
			out.push_back (static_cast<char16_t> (0xD800 + (cp >> 10)));
			out.push_back (static_cast<char16_t> (0xDC00 + (cp & 0x3FF)));
		}
		else
			out.push_back (static_cast<char16_t> (cp));
	}
	return out;
}

std::string toUtf8 (const Steinberg::char16* text, size_t maxUnits)
{
	std::string out;
	if (!text)
		return out;
	for (size_t i = 0; i < maxUnits && text[i] != 0; ++i)
	{
		// The cast through char16_t keeps the unit unsigned before it is widened.
		char32_t cp = static_cast<char16_t> (text[i]);
		// A high surrogate followed by a low one is combined; any other surrogate becomes U+FFFD.
		if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < maxUnits && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
		{
			cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char16_t> (text[i + 1]) - 0xDC00);
			++i;
		}
		else if (cp >= 0xD800 && cp <= 0xDFFF)
			cp = 0xFFFD;
		if (cp < 0x80)
			out.push_back (static_cast<char> (cp));
		else if (cp < 0x800)
		{
			out.push_back (static_cast<char> (0xC0 | (cp >> 6)));
			out.push_back (static_cast<char> (0x80 | (cp & 0x3F)));
		}
		else if (cp < 0x10000)
		{
			out.push_back (static_cast<char> (0xE0 | (cp >> 12)));
			out.push_back (static_cast<char> (0x80 | ((cp >> 6) & 0x3F)));
			out.push_back (static_cast<char> (0x80 | (cp & 0x3F)));
		}
		else
		{
			out.push_back (static_cast<char> (0xF0 | (cp >> 18)));
			out.push_back (static_cast<char> (0x80 | ((cp >> 12) & 0x3F)));
			out.push_back (static_cast<char> (0x80 | ((cp >> 6) & 0x3F)));
			out.push_back (static_cast<char> (0x80 | (cp & 0x3F)));
		}
	}
	return out;
}

void toString128 (std::string_view utf8, Steinberg::Vst::String128 out)
{
	const std::u16string wide = toUtf16 (utf8);
	size_t n = 0;
	for (; n < wide.size () && n < 127; ++n)
		out[n] = wide[n];
	// Never end on half a surrogate pair.
	if (n > 0 && n == 127 && wide.size () > 127 && out[n - 1] >= 0xD800 && out[n - 1] <= 0xDBFF)
		--n;
	// n is at most 127, so the terminator always fits in the 128 units.
	out[n] = 0;
}

} // namespace Tamso::Host
