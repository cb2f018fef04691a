// The harmonizer heard through the bundle: a host loads factory presets 4..7 by program change
// ('prst' = k / 23) while a sung note plays, and the note comes out at the harmony the presets'
// scale, key and tracking give, in 32- and 64-bit processing; low sung notes from silence get
// their scale's harmony note in Responsive mode.

#include "PluginTestSupport.h"

#include "dsp/HarmonizerTestUtil.h"
#include "plugin/ParamIds.h"
#include "plugin/ValueLists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using Tamso::Host::ProcessBlock;

namespace Tamso::Test {
namespace {

class HarmonizerPresets : public PluginTest
{
};

struct PresetCase
{
	int32 preset;
	int32 lag; // input period in samples at 48 kHz
};

/** Output channel 0 of `samples` of x on both input channels, in blocks of 480; the program
    change goes with the first block. */
std::vector<double> runWithProgram (Host::PluginInstance& plugin, int32 sampleSize, int32 preset,
                                    const std::vector<double>& x)
{
	const int32 blockSize = 480;
	Host::BlockLayout layout = blockLayout (sampleSize, 2, blockSize);
	layout.sampleRate = HarmonizerTest::kRate;
	ProcessBlock block (layout);
	block.setAutoAdvance (false);
	EXPECT_TRUE (block.inputChanges ().add (kPresetParamID, preset / 23.0));
	std::vector<double> out;
	out.reserve (x.size ());
	for (size_t done = 0; done < x.size (); done += blockSize)
	{
		const auto n = static_cast<int32> (std::min<size_t> (blockSize, x.size () - done));
		block.generateInputs (n, [&] (int32, int32 i) { return x[done + static_cast<size_t> (i)]; });
		EXPECT_EQ (block.process (*plugin.processor (), n), kResultOk);
		for (int32 i = 0; i < n; ++i)
			out.push_back (block.outputSample (0, i));
	}
	return out;
}

/** Output channel 0 of x on both input channels, in blocks of 480, after a state with these
    plain values (index = id) has been handed to the started plug-in. */
std::vector<double> runWithState (Host::PluginInstance& plugin, int32 sampleSize, const std::vector<double>& values,
                                  const std::vector<double>& x)
{
	EXPECT_EQ (plugin.setState (makeState (values)), kResultOk);
	const int32 blockSize = 480;
	Host::BlockLayout layout = blockLayout (sampleSize, 2, blockSize);
	layout.sampleRate = HarmonizerTest::kRate;
	ProcessBlock block (layout);
	block.setAutoAdvance (false);
	std::vector<double> out;
	out.reserve (x.size ());
	for (size_t done = 0; done < x.size (); done += blockSize)
	{
		const auto n = static_cast<int32> (std::min<size_t> (blockSize, x.size () - done));
		block.generateInputs (n, [&] (int32, int32 i) { return x[done + static_cast<size_t> (i)]; });
		EXPECT_EQ (block.process (*plugin.processor (), n), kResultOk);
		for (int32 i = 0; i < n; ++i)
			out.push_back (block.outputSample (0, i));
	}
	return out;
}

class HarmonizerLowVoice : public PluginTest
{
};

} // namespace

TEST_F (HarmonizerLowVoice, ASungNoteFromSilenceGetsItsScalesHarmonyNoteInResponsiveMode)
{
	// A sung vowel from silence low in a voice's range, Responsive: while the frame still fills
	// after the onset it holds only a few of the note's periods, and its strongest harmonic near
	// the 700 Hz formant could pass for the note and be locked for the whole note (a semitone off:
	// the wrong scale degree). The output, tracked by a time-domain pitch tracker from 0.2 s after
	// the onset to the end of the 1.5 s note, lies within 25 cents of the input times the scale's
	// interval. Control Start "0", Control 0, Mix 100, Linear tracking.
	using namespace HarmonizerTest;
	struct Case
	{
		double frequency;
		int32 key;   // 0 = A, 3 = C
		int32 scale; // 5 "Natural Minor +3rd", 6 "Harm. Minor +3rd"
		bool sourceFilter; // glottal pulses through formant resonators, or formant-shaped harmonics
	};
	const Case cases[] = {
		{98.0, 0, 5, true},   // G2 in A: +4
		{110.0, 3, 5, true},  // A2 in C: +3
		{220.0, 3, 5, true},  // A3 in C: +3
		{131.0, 0, 5, false}, // C3 in A: +4
		{98.0, 3, 6, false},  // G2 in C, harmonic minor: +4
	};
	const size_t silence = static_cast<size_t> (0.3 * kRate); // settings applied behind the fade
	const size_t note = static_cast<size_t> (1.5 * kRate);
	for (int32 sampleSize : {kSample32, kSample64})
		for (const Case& c : cases)
		{
			SCOPED_TRACE (testing::Message () << c.frequency << " Hz, key " << c.key << ", scale " << c.scale
			                                  << (c.sourceFilter ? ", source-filter" : ", harmonic sum")
			                                  << (sampleSize == kSample64 ? ", 64-bit" : ", 32-bit"));
			auto plugin = startedInstance (processingSetup (kRate, sampleSize, 2, 480));
			ASSERT_TRUE (plugin);
			std::vector<double> values = defaultValues ();
			values[kParamType] = 1;
			values[kParamProcessMode] = 0;
			values[kParamHarmonyKey] = c.key;
			values[kParamHarmonyScale] = c.scale;
			values[kParamTrackMode] = 0;
			values[kParamControlStart] = 26; // "0"
			values[kParamControl] = 0;
			values[kParamMix] = 100;
			std::vector<double> x (silence, 0.0);
			const std::vector<double> voice =
			    c.sourceFilter ? sungVowel<double> (c.frequency, note) : movingVoice<double> (c.frequency, 0.1, 5.5, 0.0, note);
			x.insert (x.end (), voice.begin (), voice.end ());
			const std::vector<double> out = runWithState (*plugin, sampleSize, values, x);

			const auto pitchClass = static_cast<int32_t> (
			    ((std::lround (12.0 * std::log2 (c.frequency / 440.0)) - c.key) % 12 + 12) % 12);
			const double expected = c.frequency * std::exp2 (kScaleShifts[c.scale][pitchClass] / 12.0);
			const double measured =
			    medianPitch (out, silence + static_cast<size_t> (0.2 * kRate), out.size (), expected / 2.5, expected * 2.5);
			ASSERT_GT (measured, 0.0) << "no pitch in the output";
			EXPECT_NEAR (cents (measured / expected), 0.0, 25.0) << measured << " Hz, expected " << expected << " Hz";
		}
}

TEST_F (HarmonizerPresets, ProgramChangeLoadsPresetsFourToSevenAndASungNoteComesOutInHarmony)
{
	using namespace HarmonizerTest;
	const PresetCase cases[] = {
		{4, 245}, // "Harmony -3rd": G3 195.9 Hz, 3 below
		{4, 218}, // A3 220.2 Hz, 4 below
		{5, 245}, // "Harmony +3rd Mix": G3, 4 above, beside the dry note
		{6, 163}, // "Arabic Scale -3rd": D4 294.5 Hz, 4 below
		{7, 163}, // "Flat Pitch": D4 to about A3
		{7, 130}, // F#4 369.2 Hz to about A4
	};
	const size_t settle = 14400; // fade-out, switch to the harmonizer, fade-in, onset, lock: 0.3 s
	const size_t window = 16384;
	for (int32 sampleSize : {kSample32, kSample64})
		for (const PresetCase& c : cases)
		{
			SCOPED_TRACE (testing::Message () << "preset " << c.preset << " (" << FactoryPresetNames[c.preset]
			                                  << "), lag " << c.lag << (sampleSize == kSample64 ? ", 64-bit" : ", 32-bit"));
			auto plugin = startedInstance (processingSetup (kRate, sampleSize, 2, 480));
			ASSERT_TRUE (plugin);
			const double f = kRate / c.lag;
			const std::vector<double> x = TamsoTest::formantPulses (f, kRate, static_cast<int32> (settle + window));
			const std::vector<double> out = runWithProgram (*plugin, sampleSize, c.preset, x);

			// The processor holds the preset's row.
			const std::vector<double> values = processorValues (*plugin);
			ASSERT_EQ (values.size (), static_cast<size_t> (kNumParams));
			for (ParamID id : {kParamType, kParamHarmonyScale, kParamTrackMode, kParamMix, kParamControlStart,
			                   kParamControl, kParamCustomTonic, kParamCustom5th})
				EXPECT_EQ (values[id], FactoryPresetTable[c.preset][id]) << "id " << id;

			int32_t shifts[13];
			shiftsFor (FactoryPresetTable[c.preset], shifts);
			const double asked = harmonyRatio (shifts, f, static_cast<int32_t> (FactoryPresetTable[c.preset][kParamHarmonyKey]),
			                                   static_cast<int32_t> (FactoryPresetTable[c.preset][kParamTrackMode]));
			const double expected = f * playedRatio (asked, static_cast<int32_t> (FactoryPresetTable[c.preset][kParamProcessMode]));

			const double band = std::exp2 (2.0 / 12.0);
			const Peak fundamental = strongestIn (out, settle, window, expected / band, expected * band);
			const Peak strongest = strongestIn (out, settle, window, 0.0, kRate / 2);
			EXPECT_NEAR (cents (fundamental.frequency / expected), 0.0, 1.0) << fundamental.frequency << " Hz";
			EXPECT_GT (fundamental.magnitude, 0.1 * strongest.magnitude);
			if (c.preset == 5)
			{
				const double semitone = std::exp2 (1.0 / 12.0);
				const Peak dry = strongestIn (out, settle, window, f / semitone, f * semitone);
				EXPECT_NEAR (cents (dry.frequency / f), 0.0, 1.0) << dry.frequency << " Hz";
				EXPECT_GT (dry.magnitude, 0.1 * strongest.magnitude);
			}
			if (c.preset == 7)
			{
				const double fromA = cents (expected / 220.0);
				EXPECT_NEAR (fromA, 1200.0 * std::round (fromA / 1200.0), 8.0);
			}
		}
}

} // namespace Tamso::Test
