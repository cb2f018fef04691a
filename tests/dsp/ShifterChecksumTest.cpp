// Output checksums of the Zavoz Odurez and the harmonizer: a few seconds of output per processing
// mode, sample type and shift, hashed bit for bit. They pin the exact output, so that work on the
// shifter's speed (or a mend elsewhere) is proven to change nothing it should not change. A change
// that is meant to alter the output must say so where it updates these values.
//
// The input mixes what the hop meets in use: a harmonic tone with vibrato, digital silence, noise
// bursts with sharp onsets (transient frames) and a two-note chord. The shifts cover shifting down
// (the resampled grain stretches), the unity pass-through, shifting up within and beyond an octave
// (the kept band and its taper), and irregular block sizes with a dry share in the mix (the chunk
// handling and the mix). Two more cases pin the ratio changes: the host moving the shift at every
// block (grain geometries overlapping, old grains on their own post filters), and the harmonizer
// following a sung note with vibrato (a ratio change within the block).

#include "HarmonizerTestUtil.h"
#include "ShifterTestUtil.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace ShifterTest;

namespace {

constexpr double kRate = 48000;

/** FNV-1a over the bytes of the samples. */
template <typename T>
uint64_t checksum (const std::vector<T>& x)
{
	uint64_t h = 14695981039346656037ull;
	const auto* bytes = reinterpret_cast<const unsigned char*> (x.data ());
	for (size_t i = 0; i < x.size () * sizeof (T); ++i)
	{
		h ^= bytes[i];
		h *= 1099511628211ull;
	}
	return h;
}

/** 2.4 s: harmonic tone with vibrato (0.8 s), silence (0.2 s), decaying noise bursts every 150 ms
    (0.6 s), a two-note chord with a 5 ms attack (0.8 s). */
template <typename T>
std::vector<T> mixedSignal ()
{
	const size_t n = static_cast<size_t> (2.4 * kRate);
	std::vector<T> x (n, T (0));
	double phase = 0;
	for (size_t i = 0; i < static_cast<size_t> (0.8 * kRate); ++i)
	{
		const double t = static_cast<double> (i) / kRate;
		phase += 2.0 * M_PI * 220.0 * std::exp2 (0.2 / 12.0 * std::sin (2.0 * M_PI * 5.5 * t)) / kRate;
		double v = 0;
		for (int h = 1; h <= 8; ++h)
			v += std::sin (h * phase) / h;
		x[i] = static_cast<T> (0.25 * v);
	}
	std::mt19937 rng (5);
	std::uniform_real_distribution<double> dist (-0.5, 0.5);
	for (size_t burst = 0; burst < 4; ++burst)
	{
		const size_t start = static_cast<size_t> ((1.0 + 0.15 * static_cast<double> (burst)) * kRate);
		for (size_t i = 0; i < static_cast<size_t> (0.05 * kRate); ++i)
			x[start + i] = static_cast<T> (dist (rng) * std::exp (-static_cast<double> (i) / (0.01 * kRate)));
	}
	const size_t chord = static_cast<size_t> (1.6 * kRate);
	for (size_t i = 0; chord + i < n; ++i)
	{
		const double t = static_cast<double> (i) / kRate;
		const double attack = std::min (1.0, t / 0.005);
		x[chord + i] = static_cast<T> (attack * (0.2 * std::sin (2.0 * M_PI * 330.0 * t) + 0.2 * std::sin (2.0 * M_PI * 495.0 * t)));
	}
	return x;
}

/** Block lengths that cut hops everywhere: shorter than a hop, several hops, odd lengths. */
constexpr int32_t kIrregularBlocks[] = {1, 37, 64, 100, 511, 512, 3, 129, 250};

template <typename Shifter, typename T>
std::vector<T> runIrregular (Shifter& s, std::vector<T> y)
{
	size_t b = 0;
	for (size_t i = 0; i < y.size (); ++b)
	{
		const int32_t block = kIrregularBlocks[b % std::size (kIrregularBlocks)];
		const auto n = static_cast<int32_t> (std::min<size_t> (static_cast<size_t> (block), y.size () - i));
		s.process (y.data () + i, n, false);
		i += static_cast<size_t> (n);
	}
	return y;
}

struct ZavozCase
{
	int32_t semitones;
	bool irregularBlocks; // with "Mix" 75: a quarter of the dry path
	uint64_t expected[2][3]; // [float, double][Responsive, Stable, Maximum]
};

// The shifter at a steady ratio, set before the rate as the host does.
const ZavozCase kZavozCases[] = {
	{-12, false,
	 {{0x6d72102d3ecca7a3ull, 0x1bed7c8302c06a18ull, 0xcce7fd967690be68ull},
	  {0xfcd133df1894a3b8ull, 0x9c1dd0f95c84e708ull, 0x931fb412bbf4be17ull}}},
	{-5, false,
	 {{0x4ff7741ad7e03bfaull, 0xda665ba3970c02d4ull, 0x9fa48e10d95135bfull},
	  {0xae2f6ea02cfe0f53ull, 0xade7c469916d7351ull, 0xc2fcc03b7c055261ull}}},
	{0, false,
	 {{0x1ff081a79c47ebcbull, 0x241ee65914a47af0ull, 0x1ff081a79c47ebcbull},
	  {0x72b4de06c0b4a4f3ull, 0x6edd76b1b5a15167ull, 0x72b4de06c0b4a4f3ull}}},
	{7, false,
	 {{0x5b008516a5f42dfdull, 0x998a282195dae7f2ull, 0x0153be00e8fca5deull},
	  {0xd6d1a88e33702191ull, 0x0823f26cb4f3034aull, 0xa977482be36464ffull}}},
	{19, false,
	 {{0xe91d8d97f6654f1bull, 0x36432b6688fbd3a4ull, 0xdc27fa55cc79ca17ull},
	  {0x3564349ccda95307ull, 0x44acd8dc094bd721ull, 0xc0531582658e960eull}}},
	{7, true,
	 {{0x837b3f0c354265efull, 0xb84a4f5bbb5451e6ull, 0xe52326616f4d0d2aull},
	  {0x37c37f027d105915ull, 0x42fcf10c70357b5full, 0x31df9223bb68e8f9ull}}},
};

// The harmonizer through the DSP host, a steady A4 sine ("Natural Minor -3rd", key A: four
// semitones down while the pitch is known and while it is not), blocks of 512.
const uint64_t kHarmonizerSteady[2][3] = {
	{0x7554127abcf31fe5ull, 0x985a5a21a03292a1ull, 0xb2ffbd8d642f5ed3ull},
	{0x5cd9c00489de8ed9ull, 0x4d605970bbacb5a3ull, 0x0576a2f100760aa0ull},
};

// The shifter under automation (a new shift at every block) and the harmonizer on a sung note
// with vibrato and a glide (its ratio changes within blocks).
const uint64_t kZavozAutomated[2][3] = {
	{0xad6d3fa854847557ull, 0xb5bac5c12e45a8e7ull, 0x90359920280c9800ull},
	{0x32c95510a60ddf86ull, 0xb15210fb2d3cdb2cull, 0xe96c551b4c88c9f5ull},
};
const uint64_t kHarmonizerMoving[2][3] = {
	{0xd22a9e34c13d4cdaull, 0x2bddf330ef05830aull, 0x5591240b7df284eaull},
	{0x0ee59e8833e53b94ull, 0x7e14b8ca758324e0ull, 0xd9804714f1ac29edull},
};

std::string hex (uint64_t v)
{
	char text[24];
	std::snprintf (text, sizeof (text), "0x%016" PRIx64, v);
	return text;
}

} // namespace

template <typename T>
class ShifterChecksum : public ::testing::Test
{
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE (ShifterChecksum, SampleTypes);

TYPED_TEST (ShifterChecksum, ZavozOdurezAtASteadyRatio)
{
	using T = TypeParam;
	const int32_t type = std::is_same_v<T, float> ? 0 : 1;
	const auto x = mixedSignal<T> ();
	for (const ZavozCase& c : kZavozCases)
		for (int32_t mode : {kResponsive, kStable, kMaximum})
		{
			SCOPED_TRACE (testing::Message () << modeName (mode) << ", " << c.semitones << " semitones"
			                                  << (c.irregularBlocks ? ", irregular blocks, Mix 75" : ""));
			Zavoz<T> s (600, T (0.1), 25, 0.5, 1);
			prepare (s, kRate, mode, std::exp2 (c.semitones / 12.0), 512, c.irregularBlocks ? 0.75 : 1.0);
			const auto y = c.irregularBlocks ? runIrregular (s, x) : run (s, x, 512);
			EXPECT_EQ (hex (checksum (y)), hex (c.expected[type][mode]));
		}
}

TYPED_TEST (ShifterChecksum, ZavozOdurezUnderAutomation)
{
	// A new shift between -24 and +24 semitones at every block start, as a host's automation
	// sets it.
	using T = TypeParam;
	const int32_t type = std::is_same_v<T, float> ? 0 : 1;
	const auto x = mixedSignal<T> ();
	for (int32_t mode : {kResponsive, kStable, kMaximum})
	{
		SCOPED_TRACE (modeName (mode));
		Zavoz<T> s (600, T (0.1), 25, 0.5, 1);
		prepare (s, kRate, mode, 1.0, 512);
		std::mt19937 rng (3);
		std::uniform_int_distribution<int32_t> semitones (-24, 24);
		auto y = x;
		for (size_t i = 0; i < y.size (); i += 512)
		{
			s.pitchRatio = static_cast<T> (std::exp2 (semitones (rng) / 12.0));
			s.updatePitchRatio ();
			s.process (y.data () + i, static_cast<int32_t> (std::min<size_t> (512, y.size () - i)), false);
		}
		EXPECT_EQ (hex (checksum (y)), hex (kZavozAutomated[type][mode]));
	}
}

TYPED_TEST (ShifterChecksum, HarmonizerOnAMovingVoice)
{
	using T = TypeParam;
	const int32_t type = std::is_same_v<T, float> ? 0 : 1;
	const auto x = HarmonizerTest::movingVoice<T> (196, 0.5, 5.5, 2.0, static_cast<size_t> (2.4 * kRate));
	for (int32_t mode : {kResponsive, kStable, kMaximum})
	{
		SCOPED_TRACE (modeName (mode));
		HarmonizerTest::Host<T> host (-1, 512, {{Steinberg::Vst::kParamProcessMode, static_cast<double> (mode)}});
		auto y = x;
		host.process (y);
		EXPECT_EQ (hex (checksum (y)), hex (kHarmonizerMoving[type][mode]));
	}
}

TYPED_TEST (ShifterChecksum, HarmonizerOnASteadyTone)
{
	using T = TypeParam;
	const int32_t type = std::is_same_v<T, float> ? 0 : 1;
	auto x = sine<T> (440, kRate, static_cast<size_t> (2.4 * kRate));
	for (int32_t mode : {kResponsive, kStable, kMaximum})
	{
		SCOPED_TRACE (modeName (mode));
		HarmonizerTest::Host<T> host (-1, 512, {{Steinberg::Vst::kParamProcessMode, static_cast<double> (mode)}});
		auto y = x;
		host.process (y);
		EXPECT_EQ (hex (checksum (y)), hex (kHarmonizerSteady[type][mode]));
	}
}
