#pragma once
// Sound files for tamso-render, through libsndfile: channels of double samples.

#include <cstdint>
#include <string>
#include <vector>

namespace Tamso::Render {

struct Audio
{
	double rate = 0;
	std::vector<std::vector<double>> channels;

	size_t frames () const { return channels.empty () ? 0 : channels.front ().size (); }
};

/** Reads any format libsndfile knows. False with *error on failure. libsndfile reads a file that
    ends before its header says as if it were whole; *announcedFrames gets the frames the header
    of an uncompressed WAV file announces (0 for other files and for a length left open, as
    streaming writers leave it), so that the caller can tell. */
bool readAudioFile (const std::string& path, Audio& audio, std::string* error, uint64_t* announcedFrames = nullptr);

/** Writes a WAV file: format "float" (32-bit float), "pcm16" or "pcm24" (clipped). */
bool writeWavFile (const std::string& path, const Audio& audio, const std::string& format, std::string* error);

} // namespace Tamso::Render
