#pragma once
// UTF-8 as the view kit keeps every text: appending a code point and reading them one by one.

#include <cstdint>
#include <string>

namespace VSTGUI {

/** Appends code point cp (U+0000..U+10FFFF, not a surrogate) to out as UTF-8. */
inline void appendUtf8 (std::string& out, uint32_t cp)
{
	if (cp < 0x80)
		out += static_cast<char> (cp);
	else if (cp < 0x800)
	{
		out += static_cast<char> (0xC0 | (cp >> 6));
		out += static_cast<char> (0x80 | (cp & 0x3F));
	}
	else if (cp < 0x10000)
	{
		out += static_cast<char> (0xE0 | (cp >> 12));
		out += static_cast<char> (0x80 | ((cp >> 6) & 0x3F));
		out += static_cast<char> (0x80 | (cp & 0x3F));
	}
	else
	{
		out += static_cast<char> (0xF0 | (cp >> 18));
		out += static_cast<char> (0x80 | ((cp >> 12) & 0x3F));
		out += static_cast<char> (0x80 | ((cp >> 6) & 0x3F));
		out += static_cast<char> (0x80 | (cp & 0x3F));
	}
}

/** The code point that starts at text[i]; i moves past it (a truncated sequence ends at the
    text's end). */
inline uint32_t nextCodePoint (const std::string& text, size_t& i)
{
	const unsigned char c = static_cast<unsigned char> (text[i]);
	uint32_t cp = c;
	size_t n = 1;
	if (c >= 0xF0) { cp = c & 0x07; n = 4; }
	else if (c >= 0xE0) { cp = c & 0x0F; n = 3; }
	else if (c >= 0xC0) { cp = c & 0x1F; n = 2; }
	for (size_t k = 1; k < n && i + k < text.size (); ++k)
		cp = (cp << 6) | (static_cast<unsigned char> (text[i + k]) & 0x3F);
	i += n;
	return cp;
}

} // namespace VSTGUI
