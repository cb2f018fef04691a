// tamso-render: an offline host. It loads the plug-in bundle, sets parameters through the edit
// controller by their titles and value texts, sends them to the processor the way a host
// forwards edits (controller-side preset loads included), renders a sound file or a generated
// signal through the processor block by block, and writes a WAV file.

#include "AudioFile.h"
#include "Options.h"

#include "ComponentHandler.h"
#include "Module.h"
#include "Parameters.h"
#include "PluginInstance.h"
#include "ProcessBlock.h"
#include "Signals.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Tamso;

namespace {

// kFailure is returned for any failed render. kUsage is returned only by main when the command
// line does not parse, so a script can tell the two apart.
constexpr int kFailure = 1;
constexpr int kUsage = 2;

// "%.10g" gives up to ten significant digits with no trailing zeros. For example, 48000 prints as
// "48000" and 0.25 as "0.25".
std::string number (double value)
{
	char text[64];
	std::snprintf (text, sizeof (text), "%.10g", value);
	return text;
}

std::string hertz (double rate)
{
	return number (rate) + " Hz";
}

// Prints to stderr with the program's prefix and yields kFailure, so a caller can write "return
// failure (...)".
int failure (const std::string& text)
{
	std::fprintf (stderr, "tamso-render: %s\n", text.c_str ());
	return kFailure;
}

// Joins the names of the set bits with commas, in this fixed order. Automatable plus list gives
// "automatable,list"; a parameter with none of these bits shows "-" so the column is never blank.
std::string flagsText (int32 flags)
{
	std::string text;
	auto add = [&] (int32 bit, const char* name) {
		if (flags & bit)
			text += (text.empty () ? "" : ",") + std::string (name);
	};
	add (ParameterInfo::kCanAutomate, "automatable");
	add (ParameterInfo::kIsReadOnly, "read-only");
	add (ParameterInfo::kIsList, "list");
	add (ParameterInfo::kIsProgramChange, "program-change");
	add (ParameterInfo::kIsBypass, "bypass");
	add (ParameterInfo::kIsHidden, "hidden");
	return text.empty () ? "-" : text;
}

/** A parameter id as a host would show it: four printable characters as 'abcd', else decimal. */
std::string idText (ParamID id)
{
	// Takes the bytes from the most significant down. The first byte outside 0x20..0x7E abandons
	// the text and returns the decimal form: 0x61626364 gives 'abcd', but 3 gives "3" because its
	// top byte is 0.
	std::string text;
	for (int shift = 24; shift >= 0; shift -= 8)
	{
		const auto c = static_cast<char> ((id >> shift) & 0xFF);
		if (c < 0x20 || c > 0x7E)
			return std::to_string (id);
		text.push_back (c);
	}
	return "'" + text + "'";
}

void listParameters (IEditController& controller)
{
	const auto parameters = Host::listParameters (controller);
	std::printf ("%zu parameters:\n", parameters.size ());
	for (const Host::ParameterEntry& p : parameters)
	{
		// The value shown is the controller's current normalized value, turned into its display
		// text by the controller.
		const ParamValue now = controller.getParamNormalized (p.info.id);
		std::printf ("  %-40s id %-6s %s, %d steps, now \"%s\"", ("\"" + p.title + "\"").c_str (), idText (p.info.id).c_str (),
		             flagsText (p.info.flags).c_str (), p.info.stepCount,
		             Host::valueText (controller, p.info.id, now).c_str ());
		if (!p.units.empty ())
			std::printf (" %s", p.units.c_str ());
		std::printf ("\n");
		// Asks Host::stepTexts for at most 64 value texts; the "values:" line is printed only when
		// some come back.
		const auto texts = Host::stepTexts (controller, p, 64);
		if (!texts.empty ())
		{
			std::printf ("      values:");
			for (const std::string& t : texts)
				std::printf (" \"%s\"", t.c_str ());
			std::printf ("\n");
		}
	}
}

/** False, with *error naming the range, when the text of a continuous parameter is a number
    outside its plain range (which the controller would quietly clamp). */
bool isWithinRange (IEditController& controller, const Host::ParameterEntry& entry, const std::string& text,
                    std::string* error)
{
	// Parameters with steps are left wholly to the controller's text parsing; only continuous ones
	// (stepCount 0) get this check.
	if (entry.info.stepCount != 0)
		return true;
	char* end = nullptr;
	// strtod reads a leading number, so "-6 dB" is checked as -6. When end stays at the start no
	// digits were found, and that text goes to the controller unchecked.
	const double typed = std::strtod (text.c_str (), &end);
	if (end == text.c_str () || !std::isfinite (typed))
		return true; // not a number: the controller decides
	// The bounds are the plain values at normalized 0 and 1. The min and max below accept a
	// parameter whose mapping runs downward, e.g. low 20000 and high 20 still accept 1000.
	const ParamValue low = controller.normalizedParamToPlain (entry.info.id, 0.0);
	const ParamValue high = controller.normalizedParamToPlain (entry.info.id, 1.0);
	if (typed >= std::min (low, high) && typed <= std::max (low, high))
		return true;
	*error = "\"" + text + "\" is outside the range of \"" + entry.title + "\": " + number (low) + " to " + number (high);
	if (!entry.units.empty ())
		*error += " " + entry.units;
	return false;
}

/** Of the common sample rates, those at which the processor accepts the set-up otherwise unchanged
    (asked through setupProcessing alone, with processing stopped). */
std::vector<double> acceptedRates (Host::PluginInstance& plugin, const Host::ProcessingSetup& setup)
{
	// Rates are tried in ascending order, so the returned list is ascending; run relies on this
	// when it takes rates.back () as the highest.
	static const double kCommonRates[] = {8000,   11025,  16000,  22050,  24000,  32000,  44100,  48000,  64000,
	                                      88200,  96000,  176400, 192000, 352800, 384000, 705600, 768000};
	std::vector<double> rates;
	for (double rate : kCommonRates)
		if (plugin.setupProcessing (rate, setup.sampleSize, setup.maxBlockSize, setup.processMode) == kResultOk)
			rates.push_back (rate);
	return rates;
}

/** The parameter changes the settings make, in order; false with *error on an unknown title
    or value. */
struct Change
{
	ParamID id;
	ParamValue value;
};

// Settings take effect strictly in command-line order, each one on the controller state left by
// the earlier ones. changes receives each direct edit followed by every performEdit the controller
// reported for it.
bool applySettings (Host::PluginInstance& plugin, const std::vector<Render::Setting>& settings,
                    std::vector<Change>& changes, std::string* error)
{
	IEditController* controller = plugin.controller ();
	Host::ComponentHandler& handler = plugin.handler ();
	for (const Render::Setting& setting : settings)
	{
		std::optional<Host::ParameterEntry> entry;
		if (setting.kind == Render::Setting::Program)
		{
			// A program setting uses the first parameter flagged as a program change; its text,
			// the program's name, is then resolved like any other value text.
			for (const Host::ParameterEntry& p : Host::listParameters (*controller))
				if (p.info.flags & ParameterInfo::kIsProgramChange)
				{
					entry = p;
					break;
				}
			if (!entry)
			{
				*error = "the plug-in has no program list";
				return false;
			}
		}
		else
		{
			entry = Host::findParameter (*controller, setting.title);
			if (!entry)
			{
				*error = "the plug-in has no parameter titled \"" + setting.title + "\"";
				const auto all = Host::listParameters (*controller);
				if (all.empty ())
					*error += " (it lists no parameters)";
				else
				{
					*error += "; its parameters are:";
					for (const auto& p : all)
						*error += " \"" + p.title + "\"";
				}
				return false;
			}
		}
		// This check also applies to the program parameter.
		if (entry->info.flags & ParameterInfo::kIsReadOnly)
		{
			*error = "\"" + entry->title + "\" is read-only";
			return false;
		}

		ParamValue value = 0;
		// A normalized setting is taken through strtod as typed, with neither the range check nor
		// the controller's text lookup.
		if (setting.kind == Render::Setting::Normalized)
			value = std::strtod (setting.value.c_str (), nullptr);
		else if (!isWithinRange (*controller, *entry, setting.value, error)
		         || !Host::normalizedFromText (*controller, *entry, setting.value, value, error))
			return false;

		// As a host's generic editor does: tell the controller, then forward the edit (and
		// whatever edits the controller reports in turn, a program's values above all).
		handler.clear ();
		// The handler was cleared just before, so calls () below holds only the edits this one
		// call triggered. The direct edit is pushed first, so the controller's follow-up edits
		// come after it in changes.
		controller->setParamNormalized (entry->info.id, value);
		changes.push_back ({entry->info.id, value});
		for (const Host::HandlerCall& call : handler.calls (Host::HandlerCall::PerformEdit))
			changes.push_back ({call.id, call.value});
	}
	// Leaves no reported call from the last setting in the handler.
	handler.clear ();
	return true;
}

// Prints the controller's final value text for each setting, after all settings and their reported
// edits. A setting that a later one changed shows its final value, and a title that is not found
// prints nothing.
void describeSettings (IEditController& controller, const std::vector<Render::Setting>& settings)
{
	for (const Render::Setting& setting : settings)
	{
		std::optional<Host::ParameterEntry> entry;
		if (setting.kind == Render::Setting::Program)
		{
			for (const auto& p : Host::listParameters (controller))
				if (p.info.flags & ParameterInfo::kIsProgramChange)
					entry = p;
		}
		else
			entry = Host::findParameter (controller, setting.title);
		if (entry)
			std::printf ("  %s = %s\n", entry->title.c_str (),
			             Host::valueText (controller, entry->info.id, controller.getParamNormalized (entry->info.id)).c_str ());
	}
}

// Copies the input into zeroed buffers of type T that are totalFrames long, so the frames past the
// input end are silent. It runs the whole length through the processor in blocks of blockSize,
// then converts the output back to double. For example, 1000 input frames with 64 extra frames
// render 1064.
template <typename T>
int renderWith (Host::PluginInstance& plugin, Host::ProcessBlock& block, const Render::Audio& input,
                Render::Audio& output, int32 busChannels, int64 totalFrames, int32 blockSize)
{
	std::vector<std::vector<T>> in (static_cast<size_t> (busChannels), std::vector<T> (static_cast<size_t> (totalFrames), T (0)));
	for (size_t c = 0; c < in.size (); ++c)
	{
		// A mono file feeds both channels of a stereo bus; a stereo file on a mono bus gives its left.
		const std::vector<double>& source = input.channels[std::min (c, input.channels.size () - 1)];
		for (size_t i = 0; i < source.size () && i < in[c].size (); ++i)
			in[c][i] = static_cast<T> (source[i]);
	}
	std::vector<std::vector<T>> out (static_cast<size_t> (busChannels), std::vector<T> (static_cast<size_t> (totalFrames)));
	std::vector<const T*> inPointers;
	std::vector<T*> outPointers;
	for (size_t c = 0; c < in.size (); ++c)
	{
		inPointers.push_back (in[c].data ());
		outPointers.push_back (out[c].data ());
	}
	// The whole length and the block size are passed together; ProcessBlock divides the run into
	// blocks.
	const tresult result = block.processChannels<T> (*plugin.processor (), inPointers.data (), busChannels,
	                                                 outPointers.data (), busChannels, totalFrames, blockSize);
	if (result != kResultOk)
		return failure (std::string ("process returned ") + Host::resultName (result));

	// On success, output is replaced by one double vector per bus channel.
	output.channels.assign (out.size (), {});
	for (size_t c = 0; c < out.size (); ++c)
		output.channels[c].assign (out[c].begin (), out[c].end ());
	return 0;
}

int run (const Render::Options& options)
{
	// The input.
	Render::Audio input;
	std::string error;
	if (!options.inputPath.empty ())
	{
		// Set by readAudioFile to the frame count the header declares, next to the frames actually
		// read.
		uint64_t announced = 0;
		if (!Render::readAudioFile (options.inputPath, input, &error, &announced))
			return failure (error);
		if (announced > input.frames ())
		{
			const std::string text = options.inputPath + " ends early: it holds " + std::to_string (input.frames ()) + " of the "
			                         + std::to_string (announced) + " frames its header announces";
			if (!options.allowTruncated)
				return failure (text + "; give --allow-truncated to render what it holds");
			if (!options.quiet)
				std::fprintf (stderr, "tamso-render: %s; rendering those\n", text.c_str ());
		}
		if (options.rate && *options.rate != input.rate)
			return failure ("the file's rate is " + hertz (input.rate) + "; this host does not resample");
		// More than two channels are rendered only with an explicit channel choice. The bus then
		// has one or two channels, and renderWith reads only that many of the file's channels.
		if (input.channels.size () > 2 && !options.channels)
			return failure (options.inputPath + " has " + std::to_string (input.channels.size ())
			                + " channels: the plug-in takes mono or stereo (choose --mono or --stereo)");
		if (options.seconds)
		{
			// The limit is seconds times rate, rounded: 1.5 s at 44100 Hz keeps 66150 frames.
			// Shorter channels are left as they are.
			const auto limit = static_cast<size_t> (std::llround (*options.seconds * input.rate));
			for (auto& channel : input.channels)
				if (channel.size () > limit)
					channel.resize (limit);
		}
	}
	else if (!options.listParameters)
	{
		// For a generated signal, 4 s at the default 48000 Hz gives 192000 frames. Any generator
		// name other than the three tested gives silence.
		input.rate = options.rate.value_or (Render::kGeneratedRate);
		const auto frames = static_cast<int64_t> (std::llround (options.seconds.value_or (4.0) * input.rate));
		std::vector<double> signal;
		if (options.generator == "sine")
			signal = Host::makeSine (frames, input.rate, options.frequency, options.amplitude);
		else if (options.generator == "demo-voice")
			signal = Host::makeDemoVoice (frames, input.rate, options.amplitude);
		else if (options.generator == "noise")
			signal = Host::makeNoise (frames, options.amplitude);
		else
			signal = Host::makeSilence (frames);
		// The same signal goes into each channel, two unless a channel count was given.
		input.channels.assign (static_cast<size_t> (options.channels.value_or (2)), signal);
	}

	// The plug-in.
	const std::string bundle = options.bundle.empty () ? std::string (TAMSO_DEFAULT_BUNDLE) : options.bundle;
	auto module = Host::Module::load (bundle, &error);
	if (!module)
		return failure (error);
	auto plugin = Host::PluginInstance::create (*module, &error);
	if (!plugin)
		return failure (error);
	if (!plugin->controller ())
		return failure ("the plug-in has no edit controller");
	// Listing returns before any processing set-up, so it needs no input and no accepted rate; the
	// generator branch above is skipped for it too.
	if (options.listParameters)
	{
		listParameters (*plugin->controller ());
		return 0;
	}

	// An explicit --mono or --stereo wins. Otherwise a mono file gets a mono bus and anything else
	// gets stereo.
	const int32 busChannels = options.channels.value_or (input.channels.size () == 1 ? 1 : 2);
	Host::ProcessingSetup setup;
	setup.sampleRate = input.rate;
	setup.sampleSize = options.doublePrecision ? kSample64 : kSample32;
	setup.maxBlockSize = options.blockSize;
	setup.processMode = kOffline;
	setup.input = setup.output = busChannels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
	const tresult started = plugin->start (setup);
	if (started != kResultOk)
	{
		std::string text = std::string ("the plug-in refused to process ") + (busChannels == 1 ? "mono" : "stereo") + " at "
		                   + hertz (input.rate) + ", " + (options.doublePrecision ? "64" : "32") + "-bit, blocks of "
		                   + std::to_string (options.blockSize) + ": ";
		// Processing is stopped first because acceptedRates asks through setupProcessing with
		// processing stopped.
		plugin->stop ();
		const std::vector<double> rates = acceptedRates (*plugin, setup);
		// When no rate is accepted, or the requested rate is itself accepted, a list of rates
		// would not help. In that case only the result code is reported, since the refusal then
		// lies in the layout, sample size or block size.
		if (rates.empty () || std::find (rates.begin (), rates.end (), input.rate) != rates.end ())
			return failure (text + Host::resultName (started));
		text += "it runs at ";
		for (size_t i = 0; i < rates.size (); ++i)
			text += (i == 0 ? "" : i + 1 == rates.size () ? " and " : ", ") + number (rates[i]);
		text += " Hz; ";
		if (options.inputPath.empty ())
			return failure (text + "choose one of these with --rate");
		// Suggests 48000 when the plug-in accepts it, else the highest accepted rate.
		const double suggested = std::find (rates.begin (), rates.end (), 48000.0) != rates.end () ? 48000.0 : rates.back ();
		return failure (text + "convert the file to one of these first, e.g. sox in.wav -r " + number (suggested) + " out.wav");
	}
	// A plug-in can accept the set-up yet keep a different arrangement. The render goes on only
	// when both buses hold the one requested.
	if (plugin->busArrangement (kInput) != setup.input || plugin->busArrangement (kOutput) != setup.output)
		return failure ("the plug-in did not take the requested bus layout");

	// Parameters: set in the controller, then delivered to the processor with a block of no
	// samples, as hosts flush changes before playback.
	std::vector<Change> changes;
	if (!applySettings (*plugin, options.settings, changes, &error))
		return failure (error);
	Host::BlockLayout layout;
	layout.sampleSize = setup.sampleSize;
	layout.inputChannels = {busChannels};
	layout.outputChannels = {busChannels};
	layout.capacity = options.blockSize;
	layout.processMode = kOffline;
	layout.sampleRate = input.rate;
	Host::ProcessBlock block (layout);
	// One point per parameter: its last value, in the order the parameters were first set (a
	// program chosen after a setting thereby overrides it, a setting after a program wins).
	std::vector<Change> merged;
	// For example, gain set, then a program that reports gain 0.5, then gain set again to 0.7,
	// merge into gain 0.7 followed by the program.
	for (const Change& change : changes)
	{
		auto same = std::find_if (merged.begin (), merged.end (), [&] (const Change& c) { return c.id == change.id; });
		if (same == merged.end ())
			merged.push_back (change);
		else
			same->value = change.value;
	}
	// Each merged point goes into the block's input-change queue; add returns false when the queue
	// has no room.
	for (const Change& change : merged)
		if (!block.inputChanges ().add (change.id, change.value))
			return failure ("too many parameter changes for one block");
	// A process call with zero frames carries the parameter changes alone.
	const tresult flushed = block.process (*plugin->processor (), 0);
	if (flushed != kResultOk)
		return failure (std::string ("process (parameter flush) returned ") + Host::resultName (flushed));

	// Both values are read after the flush, so they are the processor's answers with the settings
	// already delivered.
	const uint32 latency = plugin->processor ()->getLatencySamples ();
	const uint32 tail = plugin->processor ()->getTailSamples ();
	if (!options.quiet)
	{
		describeSettings (*plugin->controller (), options.settings);
		std::printf ("latency: %u samples (%.2f ms)\n", latency, 1000.0 * latency / input.rate);
		if (tail == kInfiniteTail)
			std::printf ("tail: infinite\n");
		else
			std::printf ("tail: %u samples (%.2f ms)\n", tail, 1000.0 * tail / input.rate);
	}

	// With latency 64, tail 480 and both options on, 1000 input frames render 1544. Dropping the
	// first 64 afterwards leaves 1480. An infinite tail is never appended.
	const int64 skip = options.compensateLatency ? latency : 0;
	int64 extra = skip;
	if (options.appendTail && tail != kInfiniteTail)
		extra += tail;
	const auto totalFrames = static_cast<int64> (input.frames ()) + extra;

	Render::Audio output;
	output.rate = input.rate;
	const int status = options.doublePrecision
	                       ? renderWith<double> (*plugin, block, input, output, busChannels, totalFrames, options.blockSize)
	                       : renderWith<float> (*plugin, block, input, output, busChannels, totalFrames, options.blockSize);
	if (status != 0)
		return status;
	plugin->stop ();

	size_t nonFinite = 0;
	double peak = 0;
	for (auto& channel : output.channels)
	{
		// Removes the latency frames from the front of each channel, at most the channel's whole
		// length.
		channel.erase (channel.begin (), channel.begin () + std::min<int64> (skip, static_cast<int64> (channel.size ())));
		for (double& x : channel)
		{
			// A non-finite sample is counted and written as 0. The peak is taken over the kept
			// samples after any such zeroing.
			if (!std::isfinite (x))
			{
				++nonFinite;
				x = 0;
			}
			peak = std::max (peak, std::fabs (x));
		}
	}
	if (!Render::writeWavFile (options.outputPath, output, options.format, &error))
		return failure (error);
	if (!options.quiet)
		std::printf ("wrote %s: %zu frames, %zu channel(s), %.0f Hz, peak %.1f dBFS\n", options.outputPath.c_str (),
		             output.frames (), output.channels.size (), output.rate,
		             peak > 0 ? 20.0 * std::log10 (peak) : -INFINITY);
	// The file is already written at this point, yet the exit status still reports failure.
	if (nonFinite > 0)
		return failure ("the plug-in produced " + std::to_string (nonFinite) + " samples that are not finite (written as 0)");
	return 0;
}

} // namespace

// A parse error exits with kUsage, and --help prints the usage and exits 0 before any bundle is
// loaded. An exception escaping run is reported like any other failure, with status kFailure.
int main (int argc, char** argv)
{
	Render::Options options;
	std::string error;
	if (!Render::parseOptions (argc, argv, options, &error))
	{
		std::fprintf (stderr, "tamso-render: %s\n", error.c_str ());
		return kUsage;
	}
	if (options.help)
	{
		std::fputs (Render::usage ("tamso-render").c_str (), stdout);
		return 0;
	}
	try
	{
		return run (options);
	}
	catch (const std::exception& e)
	{
		return failure (std::string ("failed: ") + e.what ());
	}
}
