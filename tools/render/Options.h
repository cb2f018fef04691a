#pragma once
// Command line of tamso-render.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Tamso::Render {

struct Setting
{
	enum Kind
	{
		Text,       // --set "Title=value text"
		Normalized, // --set-normalized "Title=0.25"
		Program,    // --program "Name"
	};
	Kind kind;
	std::string title; // empty for Program
	std::string value;
};

/** The rate of a generated signal when --rate is not given. */
constexpr double kGeneratedRate = 48000.0;

struct Options
{
	std::string bundle;
	std::string inputPath;
	bool allowTruncated = false; // render a WAV file that ends before its header says
	std::string generator; // sine, demo-voice, silence, noise
	double frequency = 440.0;
	double amplitude = 0.5;
	std::optional<double> seconds;
	std::optional<double> rate;
	int32_t blockSize = 512;
	bool doublePrecision = false;
	std::optional<int> channels; // 1 or 2
	std::vector<Setting> settings; // in command-line order
	bool appendTail = false;
	bool compensateLatency = false;
	std::string format = "float"; // float, pcm16, pcm24
	std::string outputPath;
	bool listParameters = false;
	bool quiet = false;
	bool help = false;
};

/** Reads argv into options; false with *error on a usage error. */
bool parseOptions (int argc, const char* const* argv, Options& options, std::string* error);

/** The --help text. */
std::string usage (const std::string& program);

} // namespace Tamso::Render
