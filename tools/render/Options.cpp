/*
 * Turns tamso-render's command line into Options and supplies the help text. parseOptions walks
 * the arguments once: an option that takes a value consumes the next argument and checks it at
 * once, so the first bad option stops parsing with a message. Plain options overwrite earlier
 * ones, while --set, --set-normalized and --program append Setting entries that keep command-line
 * order. Only after every argument has been read are the combinations checked: a single input, an
 * output, and a sine below half the rate.
 */
#include "Options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Tamso::Render {

namespace {

// The whole text must be a number: "12abc" fails on the leftover characters, "1e999" on ERANGE,
// and "nan" or "inf" on isfinite. strtod skips leading whitespace, so " 5" passes.
bool parseNumber (const std::string& text, double& value)
{
	if (text.empty ())
		return false;
	char* end = nullptr;
	// errno is cleared first because strtod sets it only on error.
	errno = 0;
	value = std::strtod (text.c_str (), &end);
	return errno == 0 && end && *end == '\0' && std::isfinite (value);
}

bool splitSetting (const std::string& text, std::string& title, std::string& value)
{
	// Splits at the first '=', so "A=b=c" gives title "A" and value "b=c". An empty title is
	// refused, but an empty value is accepted.
	const auto equals = text.find ('=');
	if (equals == std::string::npos || equals == 0)
		return false;
	title = text.substr (0, equals);
	value = text.substr (equals + 1);
	return true;
}

} // namespace

std::string usage (const std::string& program)
{
	// A raw string, so the text prints exactly as laid out here, after the program name.
	return "usage: " + program + R"( [options] --output FILE.wav

Renders audio through the Tamso VST 3 plug-in, driving it as a host does.

Input (one of):
  --input FILE             a sound file (mono or stereo; its rate is the rendering rate)
      --allow-truncated    render a WAV file that ends before its header says it does
                           (what it holds; without this option such a file is an error)
  --generate KIND          a generated signal: sine, demo-voice, silence or noise
      --frequency HZ       frequency of the sine (440), below half the rate
      --amplitude A        peak amplitude (0.5)
      --seconds S          length (4 for generated signals; a file is cut to it)

Processing:
  --bundle PATH            the Tamso.vst3 bundle (or its .so) to load (default: the build's)
  --rate HZ                sample rate of a generated signal (48000)
  --block N                samples per process call (512)
  --float | --double       32-bit (default) or 64-bit processing
  --mono | --stereo        bus layout (default: the file's channels, stereo when generated)
  --set "Title=text"       set a parameter by its title to the value the plug-in shows as
                           text, e.g. --set "Type=Harmonizer" --set "Control End=+12"
                           (titles and list values in any case; a number outside the
                           parameter's range is refused, e.g. "Mix" runs from 0 to 100)
  --set-normalized "Title=v"   set a parameter to a normalized value 0..1
  --program NAME           choose a factory program by name, e.g. --program "Bend Up 1oct"
                           (settings apply in command-line order)
  --tail                   render the reported tail after the input
  --compensate-latency     drop the reported latency from the start (and render as much more)

Output:
  --output FILE            the WAV file to write
  --format F               float (32-bit float, default), pcm16 or pcm24
  --list-parameters        print the plug-in's parameters and their values, then stop
  --quiet                  print nothing but errors
  --help                   this text

Exit status: 0 on success, 1 when loading, processing or a file fails, 2 on a usage error.
)";
}

bool parseOptions (int argc, const char* const* argv, Options& options, std::string* error)
{
	auto fail = [error] (const std::string& text) {
		if (error)
			*error = text;
		return false;
	};
	for (int i = 1; i < argc; ++i)
	{
		const std::string arg = argv[i];
		// next moves i past the value it takes, so the loop does not read that argument as an
		// option. It fails when the option is the last argument.
		auto next = [&] (std::string& out) {
			if (i + 1 >= argc)
				return false;
			out = argv[++i];
			return true;
		};
		auto nextNumber = [&] (double& out) {
			std::string text;
			return next (text) && parseNumber (text, out);
		};
		std::string text;
		double number = 0;

		if (arg == "--help" || arg == "-h")
			options.help = true;
		else if (arg == "--bundle")
		{
			if (!next (options.bundle) || options.bundle.empty ())
				return fail ("--bundle needs a path");
		}
		else if (arg == "--input")
		{
			if (!next (options.inputPath) || options.inputPath.empty ())
				return fail ("--input needs a file");
		}
		else if (arg == "--allow-truncated")
			options.allowTruncated = true;
		else if (arg == "--generate")
		{
			// The kind is checked against the four generators here, so later code sees only these
			// names or an empty string.
			if (!next (options.generator))
				return fail ("--generate needs a kind: sine, demo-voice, silence or noise");
			if (options.generator != "sine" && options.generator != "demo-voice" && options.generator != "silence"
			    && options.generator != "noise")
				return fail ("unknown signal \"" + options.generator + "\"; choose sine, demo-voice, silence or noise");
		}
		else if (arg == "--frequency")
		{
			if (!nextNumber (number) || number <= 0)
				return fail ("--frequency needs a positive number of hertz");
			options.frequency = number;
		}
		else if (arg == "--amplitude")
		{
			if (!nextNumber (number) || number < 0 || number > 16)
				return fail ("--amplitude needs a number from 0 to 16");
			options.amplitude = number;
		}
		else if (arg == "--seconds")
		{
			if (!nextNumber (number) || number <= 0 || number > 3600)
				return fail ("--seconds needs a length above 0 and at most 3600");
			options.seconds = number;
		}
		else if (arg == "--rate")
		{
			// The rate must be whole because writeWavFile refuses any other rate, and 1e7 keeps it
			// well within int.
			if (!nextNumber (number) || number <= 0 || number > 1e7 || number != std::floor (number))
				return fail ("--rate needs a whole positive number of hertz (a WAV file has no other)");
			options.rate = number;
		}
		else if (arg == "--block")
		{
			if (!nextNumber (number) || number < 1 || number > 1048576 || number != std::floor (number))
				return fail ("--block needs a whole number of samples from 1 to 1048576");
			// The limits make the cast to int32_t exact.
			options.blockSize = static_cast<int32_t> (number);
		}
		else if (arg == "--float")
			options.doublePrecision = false;
		else if (arg == "--double")
			options.doublePrecision = true;
		else if (arg == "--mono")
			options.channels = 1;
		else if (arg == "--stereo")
			options.channels = 2;
		else if (arg == "--set" || arg == "--set-normalized")
		{
			Setting setting {arg == "--set" ? Setting::Text : Setting::Normalized, {}, {}};
			if (!next (text) || !splitSetting (text, setting.title, setting.value))
				return fail (arg + " needs \"Title=value\"");
			// Normalized values are range-checked here, while text values are stored as given.
			if (setting.kind == Setting::Normalized
			    && (!parseNumber (setting.value, number) || number < 0.0 || number > 1.0))
				return fail ("--set-normalized needs a value from 0 to 1, not \"" + setting.value + "\"");
			options.settings.push_back (setting);
		}
		else if (arg == "--program")
		{
			Setting setting {Setting::Program, {}, {}};
			if (!next (setting.value) || setting.value.empty ())
				return fail ("--program needs a program name");
			options.settings.push_back (setting);
		}
		else if (arg == "--tail")
			options.appendTail = true;
		else if (arg == "--compensate-latency")
			options.compensateLatency = true;
		else if (arg == "--format")
		{
			if (!next (options.format)
			    || (options.format != "float" && options.format != "pcm16" && options.format != "pcm24"))
				return fail ("--format needs float, pcm16 or pcm24");
		}
		else if (arg == "--output" || arg == "-o")
		{
			if (!next (options.outputPath) || options.outputPath.empty ())
				return fail ("--output needs a file");
		}
		else if (arg == "--list-parameters")
			options.listParameters = true;
		else if (arg == "--quiet" || arg == "-q")
			options.quiet = true;
		else
			return fail ("unknown option \"" + arg + "\" (see --help)");
	}

	// --help skips every other check. --list-parameters needs neither input nor output, but giving
	// both inputs is refused even then.
	if (options.help)
		return true;
	if (!options.inputPath.empty () && !options.generator.empty ())
		return fail ("choose --input or --generate, not both");
	if (options.listParameters)
		return true;
	if (options.inputPath.empty () && options.generator.empty ())
		return fail ("no input: give --input FILE or --generate KIND");
	if (options.outputPath.empty ())
		return fail ("no output: give --output FILE.wav");
	// Without --rate the default kGeneratedRate is used. For example, --rate 8000 with --frequency
	// 4000 fails because 4000 is not below 4000.
	const double rate = options.rate.value_or (kGeneratedRate);
	if (options.generator == "sine" && options.frequency >= 0.5 * rate)
	{
		char text[128];
		// %.10g prints up to ten significant digits without trailing zeros, so 24000 prints as
		// "24000".
		std::snprintf (text, sizeof (text), "(%.10g Hz at %.10g Hz)", 0.5 * rate, rate);
		return fail (std::string ("--frequency needs a frequency below half the rate ") + text);
	}
	// The two paths are compared as strings.
	if (!options.inputPath.empty () && options.inputPath == options.outputPath)
		return fail ("the output would overwrite the input");
	return true;
}

} // namespace Tamso::Render
