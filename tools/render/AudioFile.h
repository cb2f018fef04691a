#pragma once
// Sound files for tamso-render, through libsndfile: channels of double samples.

#include <string>
#include <vector>

namespace Tamso::Render {

struct Audio
{
	double rate = 0;
	std::vector<std::vector<double>> channels;

	size_t frames () const { return channels.empty () ? 0 : channels.front ().size (); }
};

/** Reads any format libsndfile knows. False with *error on failure. */
bool readAudioFile (const std::string& path, Audio& audio, std::string* error);

/** Writes a WAV file: format "float" (32-bit float), "pcm16" or "pcm24" (clipped). */
bool writeWavFile (const std::string& path, const Audio& audio, const std::string& format, std::string* error);

} // namespace Tamso::Render
