#include "AudioFile.h"

#include <sndfile.h>

#include <cmath>
#include <memory>

namespace Tamso::Render {

namespace {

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

} // namespace

bool readAudioFile (const std::string& path, Audio& audio, std::string* error)
{
	SF_INFO info {};
	File file (sf_open (path.c_str (), SFM_READ, &info));
	if (!file)
		return fail (error, "cannot read " + path + ": " + sf_strerror (nullptr));
	if (info.channels < 1 || info.samplerate <= 0)
		return fail (error, path + " has no audio");
	const auto channels = static_cast<size_t> (info.channels);
	const auto frames = static_cast<size_t> (info.frames);
	std::vector<double> interleaved (frames * channels);
	const sf_count_t got = sf_readf_double (file.get (), interleaved.data (), static_cast<sf_count_t> (frames));
	if (got < 0)
		return fail (error, "cannot read " + path + ": " + sf_strerror (file.get ()));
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
	if (whole != audio.rate || whole < 1 || whole > 2147483647.0)
		return fail (error, "a WAV file needs a whole sample rate, not " + std::to_string (audio.rate));
	SF_INFO info {};
	info.samplerate = static_cast<int> (whole);
	info.channels = static_cast<int> (audio.channels.size ());
	info.format = SF_FORMAT_WAV | (format == "pcm16" ? SF_FORMAT_PCM_16 : format == "pcm24" ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT);
	if (!sf_format_check (&info))
		return fail (error, "libsndfile cannot write this WAV format");
	File file (sf_open (path.c_str (), SFM_WRITE, &info));
	if (!file)
		return fail (error, "cannot write " + path + ": " + sf_strerror (nullptr));
	// Integer formats clip instead of wrapping around.
	sf_command (file.get (), SFC_SET_CLIPPING, nullptr, SF_TRUE);

	const size_t channels = audio.channels.size ();
	const size_t frames = audio.frames ();
	std::vector<double> interleaved (frames * channels);
	for (size_t i = 0; i < frames; ++i)
		for (size_t c = 0; c < channels; ++c)
			interleaved[i * channels + c] = audio.channels[c][i];
	const sf_count_t written = sf_writef_double (file.get (), interleaved.data (), static_cast<sf_count_t> (frames));
	if (written != static_cast<sf_count_t> (frames))
		return fail (error, "cannot write " + path + ": " + sf_strerror (file.get ()));
	if (sf_close (file.release ()) != 0)
		return fail (error, "cannot finish " + path);
	return true;
}

} // namespace Tamso::Render
