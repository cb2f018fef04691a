// The DSP host on its own: parameter routing, deferred settings behind the output fade, the
// sweep ratio, input selection and the chain's silence bookkeeping.

#include "dsp/DSP.h"
#include "plugin/ParamIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace Tamso;
namespace Vst = Steinberg::Vst;

namespace {

/** The processor's side of a DSP host: the plain values it reads by id. */
template <typename T>
struct HostFixture
{
	double paramValues[Vst::kNumPluginParams];
	double guiSettingValues[Vst::kNumGuiSettings];
	std::unique_ptr<CDSP<T>> dsp;

	explicit HostFixture (int32_t rate = 48000, uint64_t maxBlock = 2048)
	{
		for (int32_t id = 0; id < Vst::kNumPluginParams; ++id)
			paramValues[id] = Vst::ParamDefTable[id].defaultValue;
		for (int32_t i = 0; i < Vst::kNumGuiSettings; ++i)
			guiSettingValues[i] = Vst::ParamDefTable[Vst::kNumPluginParams + i].defaultValue;
		paramValues[0] = 0;
		dsp = std::make_unique<CDSP<T>> (paramValues, guiSettingValues, std::vector<double> {});
		dsp->applyAllParameters ();
		dsp->setSampleRate (rate);
		dsp->updateSettings ();
		dsp->reset ();
		dsp->setMaxBlockSize (maxBlock);
	}

	double& value (int32_t id)
	{
		return id < Vst::kNumPluginParams ? paramValues[id] : guiSettingValues[id - Vst::kNumPluginParams];
	}

	void set (int32_t id, double plain)
	{
		value (id) = plain;
		dsp->setParameter (static_cast<uint32_t> (id));
	}

	/** Runs the mono output ramp over a block of ones and returns the gains it applied. */
	std::vector<T> rampBlock (int32_t count)
	{
		std::vector<T> block (static_cast<size_t> (count), T (1));
		T* channels[1] = {block.data ()};
		dsp->applyOutputRampMono (channels, count);
		return block;
	}
};

template <typename T>
class DspHost : public ::testing::Test
{
};

using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE (DspHost, SampleTypes);

} // namespace

//------------------------------------------------------------------------------------------------
TYPED_TEST (DspHost, FirstRateAppliesEverySettingAndLeavesTheGainAtOne)
{
	HostFixture<TypeParam> h;
	auto& dsp = *h.dsp;
	EXPECT_TRUE (dsp.flags & kDspSampleRateSet);
	EXPECT_FALSE (dsp.flags & kDspUpdatePending);
	EXPECT_EQ (dsp.settings[kSettingBypass].currentValue, 0.0);
	EXPECT_EQ (dsp.settings[kSettingGateType].currentValue, 2.0);
	EXPECT_EQ (dsp.settings[kSettingEffectOn].currentValue, 1.0);
	EXPECT_EQ (dsp.settings[kSettingEffectType].currentValue, 0.0);
	EXPECT_TRUE (dsp.pitchBender.flags & kShifterEnabled);
	EXPECT_FALSE (dsp.harmonizer.flags & kShifterEnabled);
	EXPECT_EQ (dsp.outputGain.value, TypeParam (1));
	EXPECT_FALSE (dsp.outputGain.active);
	EXPECT_EQ (dsp.outputGain.length, 480);
	EXPECT_EQ (dsp.hostRate, 48000);
	EXPECT_EQ (dsp.upsampledRate, 48000);
	EXPECT_EQ (dsp.internalRate, 48000);
	EXPECT_EQ (dsp.latencySeconds, 0.0f);
}

TYPED_TEST (DspHost, SameRateAgainChangesNothingAndFadeLengthFollowsTheRate)
{
	HostFixture<TypeParam> h (44100);
	EXPECT_EQ (h.dsp->outputGain.length, 441);
	h.set (Vst::kParamInputSource, 2); // pending, fade requested
	h.dsp->setSampleRate (44100);
	EXPECT_TRUE (h.dsp->flags & kDspUpdatePending);
	h.dsp->setSampleRate (48000);
	EXPECT_EQ (h.dsp->outputGain.length, 480);
}

//------------------------------------------------------------------------------------------------
// A settings change fades the output out over 10 ms, is applied at the silent point, and the new
// structure fades in from the next block; the rest of the block after the silent point belongs to
// the old structure and is cleared.

class FadeBlockSizes : public ::testing::TestWithParam<int32_t>
{
};

TEST_P (FadeBlockSizes, SettingAppliedAtTheSilentPointThenFadeInFromTheNextBlock)
{
	const int32_t blockSize = GetParam ();
	HostFixture<double> h;
	h.set (Vst::kParamInputSource, 3);
	EXPECT_EQ (h.dsp->settings[kSettingInputSource].currentValue, 0.0);

	std::vector<double> gains;
	std::vector<double> sourceSeen;
	while (gains.size () < 480 * 3)
	{
		auto block = h.rampBlock (blockSize);
		for (double g : block)
		{
			gains.push_back (g);
			sourceSeen.push_back (h.dsp->settings[kSettingInputSource].currentValue);
		}
	}
	// Fade-out: sample i gets 1 - (i + 1) / 480; sample 479 is silent.
	for (int32_t i = 0; i < 480; ++i)
		ASSERT_NEAR (gains[static_cast<size_t> (i)], 1.0 - (i + 1) / 480.0, 1e-12) << "sample " << i;
	// The setting is in place at the end of the block that reached silence.
	const int32_t switchBlockEnd = ((479 / blockSize) + 1) * blockSize;
	EXPECT_EQ (sourceSeen[static_cast<size_t> (switchBlockEnd - 1)], 3.0);
	// The rest of that block is silent; the fade-in starts with the next block.
	for (int32_t i = 480; i < switchBlockEnd; ++i)
		ASSERT_EQ (gains[static_cast<size_t> (i)], 0.0) << "sample " << i;
	for (int32_t k = 0; k < 480; ++k)
		ASSERT_NEAR (gains[static_cast<size_t> (switchBlockEnd + k)], (k + 1) / 480.0, 1e-12) << "fade-in " << k;
	for (size_t i = static_cast<size_t> (switchBlockEnd + 480); i < gains.size (); ++i)
		ASSERT_EQ (gains[i], 1.0);
	EXPECT_FALSE (h.dsp->outputGain.active);
	EXPECT_EQ (h.dsp->outputRampFlags, 0);
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, FadeBlockSizes, ::testing::Values (1, 7, 96, 100, 160, 240, 480, 512, 1000));

TEST (DspHostFade, FadeEndingOnABlockBoundaryStillFadesInAfterAnotherChange)
{
	HostFixture<double> h;
	h.set (Vst::kParamInputSource, 2);
	auto first = h.rampBlock (480); // the fade-out ends on the last sample
	EXPECT_EQ (first[479], 0.0);
	EXPECT_EQ (h.dsp->settings[kSettingInputSource].currentValue, 2.0);

	h.set (Vst::kParamInputSource, 3); // arrives before the next block
	auto second = h.rampBlock (480);
	EXPECT_EQ (h.dsp->settings[kSettingInputSource].currentValue, 3.0);
	for (double g : second)
		ASSERT_EQ (g, 0.0); // the old structure's block is not let through
	auto third = h.rampBlock (480);
	for (int32_t k = 0; k < 480; ++k)
		ASSERT_NEAR (third[static_cast<size_t> (k)], (k + 1) / 480.0, 1e-12);

	// Later changes still fade: the gain is not stuck at 0 or at a hard switch.
	h.set (Vst::kParamInputSource, 1);
	auto fourth = h.rampBlock (480);
	EXPECT_NEAR (fourth[0], 1.0 - 1.0 / 480.0, 1e-12);
	EXPECT_EQ (fourth[479], 0.0);
}

TEST (DspHostFade, ChangesDuringAFadeOutShareOneSwitch)
{
	HostFixture<double> h;
	h.set (Vst::kParamInputSource, 2);
	h.rampBlock (100);
	h.set (Vst::kParamBypass, 1);
	auto block = h.rampBlock (1000);
	EXPECT_NEAR (block[0], 1.0 - 101.0 / 480.0, 1e-12); // the fade-out continues
	EXPECT_EQ (h.dsp->settings[kSettingInputSource].currentValue, 2.0);
	EXPECT_EQ (h.dsp->settings[kSettingBypass].currentValue, 1.0);
}

TEST (DspHostFade, ChangeDuringFadeInStartsAFadeOutFromTheCurrentGain)
{
	HostFixture<double> h;
	h.set (Vst::kParamInputSource, 2);
	h.rampBlock (480);
	auto in = h.rampBlock (100); // fade-in: gains 1/480 .. 100/480
	EXPECT_NEAR (in[99], 100.0 / 480.0, 1e-12);
	h.set (Vst::kParamInputSource, 0);
	auto out = h.rampBlock (10);
	EXPECT_NEAR (out[0], 100.0 / 480.0 * (1.0 - 1.0 / 480.0), 1e-12);
	EXPECT_LT (out[9], out[0]);
}

TEST (DspHostFade, RequestWhileSilentWithoutFadeWaitsForTheNextUpdate)
{
	double pv[Vst::kNumPluginParams];
	double gv[Vst::kNumGuiSettings];
	for (int32_t id = 0; id < Vst::kNumPluginParams; ++id)
		pv[id] = Vst::ParamDefTable[id].defaultValue;
	for (int32_t i = 0; i < Vst::kNumGuiSettings; ++i)
		gv[i] = Vst::ParamDefTable[Vst::kNumPluginParams + i].defaultValue;
	CDSP<double> dsp (pv, gv, {});
	dsp.setSampleRate (48000); // no reset yet: the gain is 0 and no fade runs
	std::vector<double> block (64, 1.0);
	double* channels[1] = {block.data ()};
	dsp.applyOutputRampMono (channels, 64);
	EXPECT_TRUE (dsp.flags & kDspUpdatePending);
	EXPECT_EQ (block[0], 1.0);
	dsp.updateSettings ();
	EXPECT_FALSE (dsp.flags & kDspUpdatePending);
}

TEST (DspHostFade, ApplyingSettingsWhileSilentDropsTheFadeRequest)
{
	HostFixture<double> h;
	h.set (Vst::kParamInputSource, 2);
	h.dsp->applySettingsWhileSilent ();
	EXPECT_EQ (h.dsp->settings[kSettingInputSource].currentValue, 2.0);
	auto block = h.rampBlock (64);
	for (double g : block)
		ASSERT_EQ (g, 1.0);
}

//------------------------------------------------------------------------------------------------
TEST (DspHostSettings, ImmediateValuesWaitWhileAnUpdateIsPendingAndApplyToTheNewStructure)
{
	HostFixture<double> h;
	auto& dsp = *h.dsp;
	const double before = dsp.pitchBender.pitchRatio;
	h.set (Vst::kParamType, 1); // to the harmonizer: pending
	h.set (Vst::kParamControlStart, 26);
	h.set (Vst::kParamControlEnd, 38);
	h.set (Vst::kParamControl, 100);
	h.set (Vst::kParamMix, 50);
	EXPECT_EQ (dsp.pitchBender.pitchRatio, before);
	EXPECT_EQ (dsp.harmonizer.sweepRatio, 1.0);

	EXPECT_FALSE (dsp.updateSettings ());
	EXPECT_FALSE (dsp.pitchBender.flags & kShifterEnabled);
	EXPECT_TRUE (dsp.harmonizer.flags & kShifterEnabled);
	EXPECT_NEAR (dsp.harmonizer.sweepRatio, 2.0, 1e-12);
	EXPECT_EQ (dsp.harmonizer.mixRamp.target, 0.5);
}

TEST (DspHostSettings, SettingBackToItsCurrentValueStillRunsOneUpdate)
{
	HostFixture<double> h;
	h.set (Vst::kParamInputSource, 2);
	h.set (Vst::kParamInputSource, 0);
	EXPECT_TRUE (h.dsp->flags & kDspUpdatePending);
	EXPECT_FALSE (h.dsp->updateSettings ());
	EXPECT_EQ (h.dsp->settings[kSettingInputSource].currentValue, 0.0);
	EXPECT_FALSE (h.dsp->flags & kDspUpdatePending);
}

TEST (DspHostSettings, BypassChangeIsTheUpdatesResultAndSrcIdWritesNoSlot)
{
	HostFixture<double> h;
	h.set (Vst::kParamBypass, 1);
	h.set (Vst::kParamSrc, 0); // names slot 0 too, but writes nothing
	EXPECT_EQ (h.dsp->settings[kSettingBypass].newValue, 1.0);
	EXPECT_TRUE (h.dsp->updateSettings ());
	EXPECT_EQ (h.dsp->settings[kSettingBypass].currentValue, 1.0);
}

TEST (DspHostSettings, ProcessingModeGoesToTheActiveShifterAndMovesWithTheEffectType)
{
	HostFixture<double> h;
	auto& dsp = *h.dsp;
	h.set (Vst::kParamProcessMode, 2);
	dsp.updateSettings ();
	EXPECT_EQ (dsp.pitchBender.flags & (kLargeFft | kHalfHop), kLargeFft | kHalfHop);
	EXPECT_EQ (dsp.harmonizer.flags & (kLargeFft | kHalfHop), 0);
	h.set (Vst::kParamType, 1);
	dsp.updateSettings ();
	EXPECT_EQ (dsp.harmonizer.flags & (kLargeFft | kHalfHop), kLargeFft | kHalfHop);
	h.set (Vst::kParamProcessMode, 1);
	dsp.updateSettings ();
	EXPECT_EQ (dsp.harmonizer.flags & (kLargeFft | kHalfHop), kLargeFft);
	EXPECT_EQ (dsp.pitchBender.flags & (kLargeFft | kHalfHop), kLargeFft | kHalfHop);
}

TEST (DspHostSettings, HarmonyParametersWaitForTheHarmonizer)
{
	HostFixture<double> h;
	auto& dsp = *h.dsp;
	h.set (Vst::kParamHarmonyKey, 3);
	h.set (Vst::kParamTrackMode, 2);
	EXPECT_EQ (dsp.harmonizer.key, 0);
	EXPECT_EQ (dsp.harmonizer.trackMode, 1);
	h.set (Vst::kParamType, 1);
	dsp.updateSettings ();
	EXPECT_EQ (dsp.harmonizer.key, 3);
	EXPECT_EQ (dsp.harmonizer.trackMode, 2);
	EXPECT_NEAR (dsp.harmonizer.keyReference, 440.0 * std::exp2 (3.0 / 12.0), 1e-9);
}

TEST (DspHostSettings, AttackSensitivityAndMixReachTheActiveShifter)
{
	HostFixture<float> h;
	auto& dsp = *h.dsp;
	EXPECT_FLOAT_EQ (dsp.pitchBender.transientThreshold, 1.25f);
	h.set (Vst::kParamAttackSens, 0);
	EXPECT_FLOAT_EQ (dsp.pitchBender.transientThreshold, 1.45f);
	h.set (Vst::kParamAttackSens, 100);
	EXPECT_FLOAT_EQ (dsp.pitchBender.transientThreshold, 1.05f);
	h.set (Vst::kParamMix, 25);
	EXPECT_FLOAT_EQ (dsp.pitchBender.mixRamp.target, 0.25f);
}

//------------------------------------------------------------------------------------------------
TEST (DspHostSweep, OffsetsOfTheIntervalList)
{
	struct Case
	{
		double index;
		double semitones;
	};
	for (Case c : {Case {0, -48}, {1, -36}, {2, -24}, {25, -1}, {26, 0}, {38, 12}, {50, 24}, {51, 36}, {52, 48},
	               {53, 0}, {-1, 0}, {2.5, 0}})
		EXPECT_EQ (pitchOffsetSemitones (c.index), c.semitones) << c.index;
}

TEST (DspHostSweep, StoredConstantsOfBothSampleTypes)
{
	// The sweep ratio is 2 to the power of the semitones times the stored constant of each type
	// (0x3FB555555555555A, five units in the last place above 1/12, and 0x3DAAAAB4): the product's
	// ratio equals the one computed from those bits, to the last bit, at sweeps that magnify any
	// other constant (1/12 itself is 0x3FB5555555555555 / 0x3DAAAAAB).
	uint64_t bits = 0x3FB555555555555Aull;
	double k;
	std::memcpy (&k, &bits, 8);
	uint32_t fbits = 0x3DAAAAB4u;
	float kf;
	std::memcpy (&kf, &fbits, 4);
	for (const double t : {1.0, -7.0, 12.0, 48.0, -48.0})
	{
		EXPECT_EQ (Tamso::sweepRatioForSemitones<double> (t), std::exp2 (t * k)) << t << " semitones";
		EXPECT_EQ (Tamso::sweepRatioForSemitones<float> (t), exp2f (static_cast<float> (t) * kf)) << t << " semitones";
	}
	// At 48 semitones both constants give another ratio than 1/12 would.
	EXPECT_NE (std::exp2 (48.0 * k), std::exp2 (48.0 * (1.0 / 12.0)));
	EXPECT_NE (exp2f (48.0f * kf), exp2f (48.0f * (1.0f / 12.0f)));
}

TYPED_TEST (DspHost, SweepRatioFollowsControlAndIsClamped)
{
	struct Case
	{
		double start, end, control, ratio;
	};
	const Case cases[] = {
		{25, 13, 0, std::exp2 (-1 * 0.0833333333333334)}, // the defaults: one semitone down
		{0, 52, 50, 1.0},                                   // -48 .. +48, halfway
		{0, 52, 100, 16.0},                                 // slightly above 16: clamped
		{0, 52, 0, 0.0625},                                 // slightly below 1/16: clamped
		{26, 38, 100, 2.0},                                 // 0 .. +12
		{26, 38, 50, std::exp2 (6 * 0.0833333333333334)},
	};
	for (const Case& c : cases)
	{
		HostFixture<TypeParam> h;
		h.set (Vst::kParamControlStart, c.start);
		h.set (Vst::kParamControlEnd, c.end);
		h.set (Vst::kParamControl, c.control);
		const double tolerance = std::is_same_v<TypeParam, float> ? 2e-6 * c.ratio : 1e-12;
		EXPECT_NEAR (h.dsp->pitchBender.pitchRatio, c.ratio, tolerance) << c.start << " " << c.end << " " << c.control;
	}
}

//------------------------------------------------------------------------------------------------
TYPED_TEST (DspHost, InputSelectionBySource)
{
	struct Case
	{
		double source;
		TypeParam expected;
	};
	for (Case c : {Case {0, 1.0}, {1, 0.5}, {2, 0.75}, {3, 1.5}})
	{
		HostFixture<TypeParam> h;
		h.set (Vst::kParamInputSource, c.source);
		h.dsp->updateSettings ();
		std::vector<TypeParam> left (16, TypeParam (1)), right (16, TypeParam (0.5)), dst (16);
		const TypeParam* in[2] = {left.data (), right.data ()};
		h.dsp->selectInput (dst.data (), in, 16, true);
		for (TypeParam v : dst)
			ASSERT_EQ (v, c.expected) << "source " << c.source;
		h.dsp->selectInput (dst.data (), in, 16, false); // a mono input ignores the source
		for (TypeParam v : dst)
			ASSERT_EQ (v, TypeParam (1));
	}
}

TYPED_TEST (DspHost, NonFiniteInputEntersTheChainAsSilence)
{
	HostFixture<TypeParam> h;
	std::vector<TypeParam> block (64, TypeParam (0.25));
	block[3] = std::numeric_limits<TypeParam>::quiet_NaN ();
	block[40] = std::numeric_limits<TypeParam>::infinity ();
	block[63] = -std::numeric_limits<TypeParam>::infinity ();
	int32_t silence = 0;
	h.dsp->processBlock (block.data (), 64, &silence);
	for (TypeParam v : block)
		ASSERT_TRUE (std::isfinite (v));
	// Nothing non-finite stayed in a member's state: clean input gives clean output.
	for (int32_t b = 0; b < 20; ++b)
	{
		std::fill (block.begin (), block.end (), TypeParam (0.25));
		silence = 0;
		h.dsp->processBlock (block.data (), 64, &silence);
		for (TypeParam v : block)
			ASSERT_TRUE (std::isfinite (v));
	}
}

TYPED_TEST (DspHost, ChainSettledBitFollowsTheInputsAndTheMembersTails)
{
	HostFixture<TypeParam> h;
	std::vector<TypeParam> block (128, TypeParam (0.1));
	int32_t silence = 0;
	h.dsp->processBlock (block.data (), 128, &silence);
	EXPECT_FALSE (silence & kChainSettled);
	std::fill (block.begin (), block.end (), TypeParam (0));
	silence = kLeftSilent | kRightSilent;
	h.dsp->processBlock (block.data (), 128, &silence);
	EXPECT_FALSE (silence & kChainSettled) << "a member's tail is still running in the first silent block";
	int32_t blocks = 1;
	while (!(silence & kChainSettled) && blocks < 400)
	{
		h.dsp->processBlock (block.data (), 128, &silence);
		++blocks;
	}
	EXPECT_TRUE (silence & kChainSettled) << "the chain settles once every member's tail has run out";
	// Input returns: the first block clears the bit.
	std::fill (block.begin (), block.end (), TypeParam (0.1));
	silence = 0;
	h.dsp->processBlock (block.data (), 128, &silence);
	EXPECT_FALSE (silence & kChainSettled);
}

TYPED_TEST (DspHost, BlockBuffersFollowTheLargestBlockSize)
{
	HostFixture<TypeParam> h (48000, 256);
	EXPECT_EQ (h.dsp->maxBlockSamples (), 256u);
	h.dsp->setMaxBlockSize (1024); // larger while the buffers exist: made again
	EXPECT_EQ (h.dsp->maxBlockSamples (), 1024u);
	h.dsp->releaseBuffers ();
	h.dsp->releaseBuffers ();
	EXPECT_EQ (h.dsp->maxBlockSamples (), 0u);
	EXPECT_EQ (h.dsp->workBuffer, nullptr);
}
