// The output of the Zavoz Odurez and the harmonizer on fixed fixtures: a few seconds per processing
// mode, sample type and shift, checked two ways.
//
// - Against a stored reference, within rounding: the difference to the reference must stay at least
//   90 dB (double) or 80 dB (float) below the output, RMS over the fixture, and no sample may be
//   off by 1e-3 of full scale or more. This is the guard for speed work: a change that moves only the
//   last bits passes, one that changes what is heard or measured fails. The references were written by
//   this test (see kWriteEnv) and are kept in tests/dsp/reference, one sample in kStride of each
//   fixture as 32-bit floats, which keeps each file small and resolves differences far below the
//   tolerance.
// - Bit for bit, by a checksum: the chain uses only exactly rounded arithmetic and library entries
//   fixed for AVX2 (SLEEF's AVX2 kernels, FFTW's plan, glibc's FMA variants), so the same input gives
//   the same file on every x86-64 machine with AVX2 and FMA. A change meant to alter the output must
//   pass the reference check first, then update these values.
//
// The input mixes what the hop meets in use: a harmonic tone with vibrato, digital silence, noise
// bursts with sharp onsets (transient frames) and a two-note chord. The shifts cover shifting down
// (the resampled grain stretches), the unity pass-through, shifting up within and beyond an octave
// (the kept band and its taper), and irregular block sizes with a dry share in the mix (the chunk
// handling and the mix). Two more families pin the ratio changes: the host moving the shift at every
// block (grain geometries overlapping, old grains on their own post filters), and the harmonizer
// following a sung note with vibrato (a ratio change within the block).

#include "HarmonizerTestUtil.h"
#include "ShifterTestUtil.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace ShifterTest;

namespace {

constexpr double kRate = 48000;

/** Setting this variable to 1 makes the reference tests write their references into the source
    tree instead of comparing (for a change that is meant to alter the output audibly). */
constexpr const char* kWriteEnv = "TAMSO_WRITE_SHIFTER_REFERENCE";

/** One sample in kStride is kept in a reference; a prime, so the kept samples fall on every
    position within hops and blocks. */
constexpr size_t kStride = 29;

template <typename T>
struct Fixture
{
	std::string name;
	std::vector<T> output;
};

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

const char* modeLabel (int32_t mode)
{
	return mode == kResponsive ? "responsive" : mode == kStable ? "stable" : "maximum";
}

struct SteadyShift
{
	int32_t semitones;
	bool irregularBlocks; // with "Mix" 75: a quarter of the dry path
};
constexpr SteadyShift kSteadyShifts[] = {{-12, false}, {-5, false}, {0, false}, {7, false}, {19, false}, {7, true}};

/** The shifter at a steady ratio, set before the rate as the host does. */
template <typename T>
std::vector<Fixture<T>> zavozSteady ()
{
	const auto x = mixedSignal<T> ();
	std::vector<Fixture<T>> fixtures;
	for (const SteadyShift& c : kSteadyShifts)
		for (int32_t mode : {kResponsive, kStable, kMaximum})
		{
			Zavoz<T> s (600, T (0.1), 25, 0.5, 1);
			prepare (s, kRate, mode, std::exp2 (c.semitones / 12.0), 512, c.irregularBlocks ? 0.75 : 1.0);
			const std::string name = std::string ("zavoz_") + (c.semitones < 0 ? "m" : "p") +
			                         std::to_string (std::abs (c.semitones)) + (c.irregularBlocks ? "_irregular_" : "_") +
			                         modeLabel (mode);
			fixtures.push_back ({name, c.irregularBlocks ? runIrregular (s, x) : run (s, x, 512)});
		}
	return fixtures;
}

/** A new shift between -24 and +24 semitones at every block start, as a host's automation sets
    it. */
template <typename T>
std::vector<Fixture<T>> zavozAutomated ()
{
	const auto x = mixedSignal<T> ();
	std::vector<Fixture<T>> fixtures;
	for (int32_t mode : {kResponsive, kStable, kMaximum})
	{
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
		fixtures.push_back ({std::string ("zavoz_automated_") + modeLabel (mode), std::move (y)});
	}
	return fixtures;
}

/** The harmonizer through the DSP host ("Natural Minor -3rd", key A: four semitones down while the
    pitch is known and while it is not), blocks of 512, on x. */
template <typename T>
std::vector<Fixture<T>> harmonizer (const std::vector<T>& x, const std::string& prefix)
{
	std::vector<Fixture<T>> fixtures;
	for (int32_t mode : {kResponsive, kStable, kMaximum})
	{
		HarmonizerTest::Host<T> host (-1, 512, {{Steinberg::Vst::kParamProcessMode, static_cast<double> (mode)}});
		auto y = x;
		host.process (y);
		fixtures.push_back ({prefix + modeLabel (mode), std::move (y)});
	}
	return fixtures;
}

/** A sung note with vibrato and a glide: the harmonizer's ratio changes within blocks. */
template <typename T>
std::vector<Fixture<T>> harmonizerMoving ()
{
	return harmonizer (HarmonizerTest::movingVoice<T> (196, 0.5, 5.5, 2.0, static_cast<size_t> (2.4 * kRate)),
	                   "harmonizer_moving_");
}

/** A steady A4 sine. */
template <typename T>
std::vector<Fixture<T>> harmonizerSteady ()
{
	return harmonizer (sine<T> (440, kRate, static_cast<size_t> (2.4 * kRate)), "harmonizer_steady_");
}

//----------------------------------------------------------------------------------------------
// The stored references

template <typename T>
constexpr const char* typeLabel ()
{
	return std::is_same_v<T, float> ? "float" : "double";
}

template <typename T>
std::string referencePath (const std::string& name)
{
	return std::string (TAMSO_SHIFTER_REFERENCE_DIR) + "/" + name + "_" + typeLabel<T> () + ".f32";
}

/** The kept samples of a reference file (little-endian 32-bit floats); empty when it cannot be
    read. */
std::vector<float> readReference (const std::string& path)
{
	std::ifstream in (path, std::ios::binary);
	std::vector<float> values;
	unsigned char bytes[4];
	while (in.read (reinterpret_cast<char*> (bytes), 4))
	{
		const uint32_t bits = uint32_t (bytes[0]) | uint32_t (bytes[1]) << 8 | uint32_t (bytes[2]) << 16 | uint32_t (bytes[3]) << 24;
		float v;
		std::memcpy (&v, &bits, 4);
		values.push_back (v);
	}
	return values;
}

template <typename T>
bool writeReference (const std::string& path, const std::vector<T>& output)
{
	std::ofstream out (path, std::ios::binary | std::ios::trunc);
	for (size_t i = 0; i < output.size (); i += kStride)
	{
		const auto v = static_cast<float> (output[i]);
		uint32_t bits;
		std::memcpy (&bits, &v, 4);
		const unsigned char bytes[4] = {static_cast<unsigned char> (bits), static_cast<unsigned char> (bits >> 8),
		                                static_cast<unsigned char> (bits >> 16), static_cast<unsigned char> (bits >> 24)};
		out.write (reinterpret_cast<const char*> (bytes), 4);
	}
	return static_cast<bool> (out);
}

/** How far an output lies from its reference over the kept samples. */
struct Deviation
{
	double outputRms = 0;
	double differenceDb = 0; // RMS of the difference relative to the output's RMS
	double worstSample = 0;  // largest single difference, full scale = 1
};

template <typename T>
Deviation deviation (const std::vector<T>& output, const std::vector<float>& reference)
{
	double signal = 0, difference = 0, worst = 0;
	size_t count = 0;
	for (size_t i = 0, k = 0; i < output.size () && k < reference.size (); i += kStride, ++k, ++count)
	{
		const double y = static_cast<double> (output[i]);
		const double d = y - static_cast<double> (reference[k]);
		signal += y * y;
		difference += d * d;
		worst = std::isfinite (d) ? std::max (worst, std::abs (d)) : HUGE_VAL;
	}
	Deviation r;
	r.outputRms = count > 0 ? std::sqrt (signal / static_cast<double> (count)) : 0.0;
	r.differenceDb = 10.0 * std::log10 ((difference + 1e-300) / (signal + 1e-300));
	if (!std::isfinite (difference))
		r.differenceDb = HUGE_VAL;
	r.worstSample = worst;
	return r;
}

template <typename T>
constexpr double kToleranceDb = std::is_same_v<T, float> ? -80.0 : -90.0;
constexpr double kWorstSample = 1e-3;

/** The output lies within rounding of the reference: it has the reference's length (in kept
    samples), is not near silence (so that a silent output cannot pass against a silent reference),
    and differs by less than the tolerance. */
template <typename T>
::testing::AssertionResult withinRounding (const std::vector<T>& output, const std::vector<float>& reference)
{
	const size_t kept = (output.size () + kStride - 1) / kStride;
	if (reference.size () != kept)
		return ::testing::AssertionFailure () << "the reference holds " << reference.size () << " samples, the output "
		                                      << kept << " (missing or stale reference?)";
	const Deviation d = deviation (output, reference);
	if (!(d.outputRms > 1e-3))
		return ::testing::AssertionFailure () << "the output is near silence (RMS " << d.outputRms << ")";
	if (!(d.differenceDb <= kToleranceDb<T>) || !(d.worstSample < kWorstSample))
		return ::testing::AssertionFailure () << "difference " << d.differenceDb << " dB (at most " << kToleranceDb<T>
		                                      << "), worst sample " << d.worstSample << " (below " << kWorstSample << ")";
	return ::testing::AssertionSuccess () << "difference " << d.differenceDb << " dB, worst sample " << d.worstSample;
}

template <typename T>
void checkAgainstReferences (const std::vector<Fixture<T>>& fixtures)
{
	const char* write = std::getenv (kWriteEnv);
	if (write != nullptr && std::strcmp (write, "1") == 0)
	{
		for (const auto& f : fixtures)
			ASSERT_TRUE (writeReference (referencePath<T> (f.name), f.output)) << referencePath<T> (f.name);
		GTEST_SKIP () << "references written to " << TAMSO_SHIFTER_REFERENCE_DIR;
	}
	Deviation largest {0, -HUGE_VAL, 0};
	for (const auto& f : fixtures)
	{
		const auto reference = readReference (referencePath<T> (f.name));
		EXPECT_TRUE (withinRounding (f.output, reference)) << f.name;
		const Deviation d = deviation (f.output, reference);
		largest.differenceDb = std::max (largest.differenceDb, d.differenceDb);
		largest.worstSample = std::max (largest.worstSample, d.worstSample);
	}
	std::printf ("largest difference to the references: %.1f dB, worst sample %.3g\n", largest.differenceDb,
	             largest.worstSample);
}

//----------------------------------------------------------------------------------------------
// The checksums

struct Checksum
{
	const char* name;
	uint64_t value[2]; // float, double
};

const Checksum kChecksums[] = {
	{"zavoz_m12_responsive", {0x907764c616e95a20ull, 0x6ea52fe284900a33ull}},
	{"zavoz_m12_stable", {0xe796691d06dc749aull, 0xa6a1bb2390de9eacull}},
	{"zavoz_m12_maximum", {0x6ac2edbd768f766cull, 0x889932415f82876cull}},
	{"zavoz_m5_responsive", {0xab80a65d8cf2c470ull, 0x4549ec727a53e78eull}},
	{"zavoz_m5_stable", {0x126e023736e16670ull, 0x0e4e0eb7d0a7d5a0ull}},
	{"zavoz_m5_maximum", {0xcd5a1eb64f20856dull, 0xd8b61576d00ba29full}},
	{"zavoz_p0_responsive", {0x1ff081a79c47ebcbull, 0x72b4de06c0b4a4f3ull}},
	{"zavoz_p0_stable", {0x241ee65914a47af0ull, 0x6edd76b1b5a15167ull}},
	{"zavoz_p0_maximum", {0x1ff081a79c47ebcbull, 0x72b4de06c0b4a4f3ull}},
	{"zavoz_p7_responsive", {0x7fcfbb481be09df2ull, 0xc062eef16a44c25aull}},
	{"zavoz_p7_stable", {0x76951681ed26dcb2ull, 0x7f82ec3548b01ddcull}},
	{"zavoz_p7_maximum", {0x3f44f8ea4c4065f3ull, 0xa5fcfb4614934d93ull}},
	{"zavoz_p19_responsive", {0x5c072f520889cd5dull, 0x832028d4b838ad0cull}},
	{"zavoz_p19_stable", {0x7548a971efd631c4ull, 0x0b9fac19f4308e01ull}},
	{"zavoz_p19_maximum", {0x9e8abbd59b6fddd9ull, 0xed961d9f48b969d9ull}},
	{"zavoz_p7_irregular_responsive", {0xde2fc811a78732a8ull, 0x2c3733fcc4ec081dull}},
	{"zavoz_p7_irregular_stable", {0x32c729802fb6b578ull, 0xd07f25c5e42d62baull}},
	{"zavoz_p7_irregular_maximum", {0x5a52abf4ac1fd227ull, 0x9340a8a0319f3794ull}},
	{"zavoz_automated_responsive", {0xd1fc72e74269ee32ull, 0x7b249204548a5952ull}},
	{"zavoz_automated_stable", {0xf06130209ea23b2cull, 0x1848d63df1ef443cull}},
	{"zavoz_automated_maximum", {0xa4d9e768e54ca99bull, 0xff044ef6bdf521ceull}},
	{"harmonizer_moving_responsive", {0xf8cbe28d625b8aa6ull, 0xcd3270e1c9d64690ull}},
	{"harmonizer_moving_stable", {0x3e0558aadec47aefull, 0xe5c384e552f38ef4ull}},
	{"harmonizer_moving_maximum", {0x6239d937d2a47941ull, 0x4719d27fb79a31f5ull}},
	{"harmonizer_steady_responsive", {0xd21d051fb8e22811ull, 0x3aab77e349944dcfull}},
	{"harmonizer_steady_stable", {0xd0bbed05407f39adull, 0x967e56f0b6dccb66ull}},
	{"harmonizer_steady_maximum", {0x26f08a7a9fd900d2ull, 0xc8a1afdc069c02ddull}},
};

std::string hex (uint64_t v)
{
	char text[24];
	std::snprintf (text, sizeof (text), "0x%016" PRIx64, v);
	return text;
}

template <typename T>
void checkChecksums (const std::vector<Fixture<T>>& fixtures)
{
	const size_t type = std::is_same_v<T, float> ? 0 : 1;
	for (const auto& f : fixtures)
	{
		const Checksum* expected = nullptr;
		for (const Checksum& c : kChecksums)
			if (f.name == c.name)
				expected = &c;
		const std::string got = hex (checksum (f.output));
		if (expected == nullptr || got != hex (expected->value[type]))
			ADD_FAILURE () << f.name << ": checksum " << got << ", stored "
			               << (expected != nullptr ? hex (expected->value[type]) : std::string ("none"));
	}
}

/** Both checks on one rendering: the reference first, whose failure tells whether a change is
    heard, then the checksums. */
template <typename T>
void checkOutput (const std::vector<Fixture<T>>& fixtures)
{
	checkAgainstReferences (fixtures);
	checkChecksums (fixtures);
}

} // namespace

template <typename T>
class ShifterOutput : public ::testing::Test
{
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE (ShifterOutput, SampleTypes);

// Each family is rendered once and checked both ways.

TYPED_TEST (ShifterOutput, ZavozOdurezAtASteadyRatioMatchesItsReferenceAndIsTheSameOnEveryMachine)
{
	checkOutput (zavozSteady<TypeParam> ());
}

TYPED_TEST (ShifterOutput, ZavozOdurezUnderAutomationMatchesItsReferenceAndIsTheSameOnEveryMachine)
{
	checkOutput (zavozAutomated<TypeParam> ());
}

TYPED_TEST (ShifterOutput, HarmonizerOnAMovingVoiceMatchesItsReferenceAndIsTheSameOnEveryMachine)
{
	checkOutput (harmonizerMoving<TypeParam> ());
}

TYPED_TEST (ShifterOutput, HarmonizerOnASteadyToneMatchesItsReferenceAndIsTheSameOnEveryMachine)
{
	checkOutput (harmonizerSteady<TypeParam> ());
}

TYPED_TEST (ShifterOutput, TheReferenceCheckSeesChangesBeyondRoundingOnly)
{
	// The comparison itself: the last bit of every sample moved passes; a change of 0.1 % in level
	// (60 dB below the output), one sample off by 2e-3, a silent output against a silent reference
	// and a reference of the wrong length fail.
	using T = TypeParam;
	const auto x = sine<T> (441, kRate, 20000, 0.5);
	std::vector<float> reference;
	for (size_t i = 0; i < x.size (); i += kStride)
		reference.push_back (static_cast<float> (x[i]));

	auto lastBit = x;
	for (auto& v : lastBit)
		v = std::nextafter (v, T (2));
	EXPECT_TRUE (withinRounding (x, reference));
	EXPECT_TRUE (withinRounding (lastBit, reference));

	auto louder = x;
	for (auto& v : louder)
		v *= T (1.001);
	EXPECT_FALSE (withinRounding (louder, reference));

	auto click = x;
	click[kStride * 100] += T (2e-3);
	EXPECT_FALSE (withinRounding (click, reference));

	const std::vector<T> silence (x.size (), T (0));
	EXPECT_FALSE (withinRounding (silence, std::vector<float> (reference.size (), 0.0f)));
	EXPECT_FALSE (withinRounding (x, std::vector<float> (reference.begin (), reference.end () - 1)));
	EXPECT_FALSE (withinRounding (x, {}));
}
