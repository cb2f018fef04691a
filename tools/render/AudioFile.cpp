/*
 * Moves sound between files and Audio through libsndfile. readAudioFile opens any format
 * libsndfile reads, reads all frames as interleaved doubles and splits them into one vector per
 * channel. When asked, announcedWavFrames parses the RIFF chunks of the same file again to learn
 * how many frames the data chunk claims. writeWavFile does the reverse: it checks the rate, picks
 * the sample format, interleaves the channels and writes them with clipping, then closes the file
 * itself so that a failed close is reported.
 */
#include "AudioFile.h"

#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace Tamso::Render {

namespace {

// Lets the File alias call sf_close whenever a read or write returns early.
struct FileCloser
{
	void operator() (SNDFILE* file) const { sf_close (file); }
};
using File = std::unique_ptr<SNDFILE, FileCloser>;

bool fail (std::string* error, const std::string& text)
{
	if (error)
		*error = text;
	return false;
}

uint32_t littleEndian32 (const unsigned char* bytes)
{
	// Byte 3 is widened before the shift so that values of 0x80 and above cannot overflow int. For
	// example, the bytes 0x10 0x27 0x00 0x00 give 10000.
	return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t> (bytes[3]) << 24);
}

/** The frames the data chunk of a RIFF WAV file announces, for formats whose frames all take one
    block-align of bytes; 0 when the file does not say or is no regular file. */
uint64_t announcedWavFrames (const std::string& path, const SF_INFO& info)
{
	const int major = info.format & SF_FORMAT_TYPEMASK;
	const int minor = info.format & SF_FORMAT_SUBMASK;
	if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX)
		return 0;
	// Only formats in which every frame takes exactly block-align bytes are listed, so the data
	// size divides evenly into frames.
	switch (minor)
	{
	case SF_FORMAT_PCM_S8:
	case SF_FORMAT_PCM_U8:
	case SF_FORMAT_PCM_16:
	case SF_FORMAT_PCM_24:
	case SF_FORMAT_PCM_32:
	case SF_FORMAT_FLOAT:
	case SF_FORMAT_DOUBLE:
	case SF_FORMAT_ULAW:
	case SF_FORMAT_ALAW:
		break;
	default:
		return 0;
	}
	// Only a regular file can be read a second time. A named pipe or a device has given its bytes
	// to libsndfile already, and opening a pipe again would wait for a writer that never comes.
	std::error_code notFound;
	if (!std::filesystem::is_regular_file (path, notFound))
		return 0;
	std::ifstream in (path, std::ios::binary);
	unsigned char riff[12];
	if (!in.read (reinterpret_cast<char*> (riff), sizeof (riff)) || std::memcmp (riff, "RIFF", 4) != 0
	    || std::memcmp (riff + 8, "WAVE", 4) != 0)
		return 0;
	uint32_t blockAlign = 0;
	unsigned char chunk[8];
	while (in.read (reinterpret_cast<char*> (chunk), sizeof (chunk)))
	{
		const uint32_t size = littleEndian32 (chunk + 4);
		if (std::memcmp (chunk, "data", 4) == 0)
			return blockAlign == 0 || size == 0xFFFFFFFF ? 0 : size / blockAlign;
		if (std::memcmp (chunk, "fmt ", 4) == 0 && size >= 14)
		{
			unsigned char format[14];
			if (!in.read (reinterpret_cast<char*> (format), sizeof (format)))
				return 0;
			// Block align is in bytes 12 and 13 of the fmt body, little-endian; the rest of the
			// body is skipped.
			blockAlign = static_cast<uint32_t> (format[12] | (format[13] << 8));
			in.seekg (size - sizeof (format), std::ios::cur);
		}
		else
			in.seekg (size, std::ios::cur);
		// If a seek runs past the end, the next read fails and the loop ends by returning 0.
		in.seekg (size & 1, std::ios::cur); // chunks are padded to an even size
	}
	return 0;
}

} // namespace

bool readAudioFile (const std::string& path, Audio& audio, std::string* error, uint64_t* announcedFrames)
{
	SF_INFO info {};
	File file (sf_open (path.c_str (), SFM_READ, &info));
	// sf_strerror(nullptr) reports why the last open failed.
	if (!file)
		return fail (error, "cannot read " + path + ": " + sf_strerror (nullptr));
	if (info.channels < 1 || info.samplerate <= 0)
		return fail (error, path + " has no audio");
	const auto channels = static_cast<size_t> (info.channels);
	// frames is what the header says, and got may be fewer. Each channel is sized to got, not to
	// frames.
	const auto frames = static_cast<size_t> (info.frames);
	std::vector<double> interleaved (frames * channels);
	const sf_count_t got = sf_readf_double (file.get (), interleaved.data (), static_cast<sf_count_t> (frames));
	if (got < 0)
		return fail (error, "cannot read " + path + ": " + sf_strerror (file.get ()));
	if (announcedFrames)
		*announcedFrames = announcedWavFrames (path, info);
	audio.rate = info.samplerate;
	audio.channels.assign (channels, std::vector<double> (static_cast<size_t> (got)));
	for (size_t i = 0; i < static_cast<size_t> (got); ++i)
		for (size_t c = 0; c < channels; ++c)
			audio.channels[c][i] = interleaved[i * channels + c];
	return true;
}

bool writeWavFile (const std::string& path, const Audio& audio, const std::string& format, std::string* error)
{
	if (audio.channels.empty ())
		return fail (error, "nothing to write");
	const double whole = std::floor (audio.rate);
	// e.g. a rate of 44100.5 or 0 is refused. The upper limit keeps the cast to int in range.
	if (whole != audio.rate || whole < 1 || whole > 2147483647.0)
		return fail (error, "a WAV file needs a whole sample rate, not " + std::to_string (audio.rate));
	SF_INFO info {};
	info.samplerate = static_cast<int> (whole);
	info.channels = static_cast<int> (audio.channels.size ());
	// Any format string other than "pcm16" or "pcm24" gives 32-bit float.
	info.format = SF_FORMAT_WAV | (format == "pcm16" ? SF_FORMAT_PCM_16 : format == "pcm24" ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT);
	if (!sf_format_check (&info))
		return fail (error, "libsndfile cannot write this WAV format");
	File file (sf_open (path.c_str (), SFM_WRITE, &info));
	if (!file)
		return fail (error, "cannot write " + path + ": " + sf_strerror (nullptr));
	// Integer formats clip instead of wrapping around.
	sf_command (file.get (), SFC_SET_CLIPPING, nullptr, SF_TRUE);

	const size_t channels = audio.channels.size ();
	// frames() is the first channel's length, so every channel must hold at least that many
	// samples.
	const size_t frames = audio.frames ();
	std::vector<double> interleaved (frames * channels);
	for (size_t i = 0; i < frames; ++i)
		for (size_t c = 0; c < channels; ++c)
			interleaved[i * channels + c] = audio.channels[c][i];
	const sf_count_t written = sf_writef_double (file.get (), interleaved.data (), static_cast<sf_count_t> (frames));
	if (written != static_cast<sf_count_t> (frames))
		return fail (error, "cannot write " + path + ": " + sf_strerror (file.get ()));
	// release() hands the handle over so that it is closed once, here, where the result can be
	// checked.
	if (sf_close (file.release ()) != 0)
		return fail (error, "cannot finish " + path);
	return true;
}

} // namespace Tamso::Render
