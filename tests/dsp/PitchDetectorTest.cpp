#include "PitchFrame.h"

#include "dsp/PitchDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

using Tamso::CPitchDetector;
using Tamso::kDcDominant;
using Tamso::kShifterEnabled;
using Tamso::kTransientFrame;
using Tamso::kVoiced;

namespace {

template <typename T>
class PitchDetectorTest : public ::testing::Test
{
protected:
	// Responsive at 48 kHz: acN 2048, lags 1..1023 searched, minLag 16, doubleLagLimit 486.
	void SetUp () override
	{
		detector.configure (T (48000), 2048, false);
		detector.makeBlockBuffers ();
		noFloor.assign (1024, 0);
	}

	/** A hand-made autocorrelation of 1024 lags: r[0] = 1 falling to a floor of -0.1 by lag 3,
	    and a triangle (0, v, 0) at each given lag, so that the first upward zero crossing is two
	    lags before the first triangle and every triangle's top is a local maximum. */
	static std::vector<T> bumps (std::initializer_list<std::pair<int32_t, double>> peaks)
	{
		std::vector<T> r (1024, T (-0.1));
		r[0] = T (1);
		r[1] = T (0.6);
		r[2] = T (0.2);
		for (const auto& [lag, v] : peaks)
		{
			r[static_cast<size_t> (lag - 1)] = T (0);
			r[static_cast<size_t> (lag)] = T (v);
			r[static_cast<size_t> (lag + 1)] = T (0);
		}
		return r;
	}

	void search (const std::vector<T>& r, const int32_t* peakBins = nullptr, int32_t peakCount = 0,
	             const int32_t* aboveFloor = nullptr)
	{
		detector.searchPeriod (r.data (), flags, peakBins, peakCount, aboveFloor ? aboveFloor : noFloor.data ());
	}

	CPitchDetector<T> detector;
	int32_t flags = kShifterEnabled; // an unrelated bit that must survive every search
	std::vector<int32_t> noFloor;
};

using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE (PitchDetectorTest, SampleTypes);

} // namespace

//----------------------------------------------------------------------------------------------
// Set-up values

TYPED_TEST (PitchDetectorTest, DerivedConstantsFollowRateFamilyAndLargeFft)
{
	using T = TypeParam;
	struct Case
	{
		double rate;
		int32_t fftSize;
		bool largeFft;
		int32_t acN;
		double acRate;
		int32_t minLag, doubleLagLimit, lowCutTriggerBin, lowCutBins;
	};
	// fftSize = 2048 * rate factor, doubled with the large FFT; the lag axis runs at 48000 or 44100.
	const Case cases[] = {
		{48000, 2048, false, 2048, 48000, 16, 486, 64, 5},  {48000, 4096, true, 4096, 48000, 16, 972, 128, 9},
		{44100, 2048, false, 2048, 44100, 15, 486, 70, 5},  {44100, 4096, true, 4096, 44100, 15, 972, 140, 10},
		{96000, 4096, false, 2048, 48000, 16, 486, 64, 5},  {96000, 8192, true, 4096, 48000, 16, 972, 128, 9},
		{88200, 4096, false, 2048, 44100, 15, 486, 70, 5},  {768000, 32768, false, 2048, 48000, 16, 486, 64, 5},
		{705600, 65536, true, 4096, 44100, 15, 972, 140, 10},
	};
	for (const Case& c : cases)
	{
		CPitchDetector<T> d;
		d.configure (T (c.rate), c.fftSize, c.largeFft);
		SCOPED_TRACE (testing::Message () << c.rate << " Hz, N " << c.fftSize);
		EXPECT_EQ (d.autocorrelationSize, c.acN);
		EXPECT_EQ (d.halfAutocorrelationSize, c.acN / 2);
		EXPECT_EQ (d.autocorrelationRate, T (c.acRate));
		EXPECT_EQ (d.minLag, c.minLag);
		EXPECT_EQ (d.doubleLagLimit, c.doubleLagLimit);
		EXPECT_EQ (d.lowCutTriggerBin, c.lowCutTriggerBin);
		EXPECT_EQ (d.lowCutBins, c.lowCutBins);
		EXPECT_EQ (d.autocorrelationFft.size (), c.acN);
		EXPECT_EQ (d.lagToBin.size (), static_cast<size_t> (c.fftSize / 2));
		EXPECT_EQ (d.lagToBin[1], c.acN);
		EXPECT_EQ (d.lagToBin[109], c.acN / 109);
		EXPECT_EQ (d.lagToBin[static_cast<size_t> (c.acN / 2 - 1)], 2);
	}
}

TYPED_TEST (PitchDetectorTest, LagListIsMadeAndReleasedWithTheBlockBuffers)
{
	using T = TypeParam;
	CPitchDetector<T> d;
	d.configure (T (48000), 4096, true);
	EXPECT_TRUE (d.lagPeaks.empty ());
	d.makeBlockBuffers ();
	EXPECT_EQ (d.lagPeaks.size (), 1024u);
	d.releaseBuffers ();
	EXPECT_TRUE (d.lagPeaks.empty ());
	// Without its lag list the detector decides nothing.
	auto r = TestFixture::bumps ({{109, 0.9}});
	int32_t flags = kVoiced;
	d.pitchPeriod = 77;
	d.searchPeriod (r.data (), flags, nullptr, 0, nullptr);
	EXPECT_EQ (d.pitchPeriod, 77);
	EXPECT_EQ (flags, kVoiced);
}

TYPED_TEST (PitchDetectorTest, ResetForgetsThePeriodAndTheLockOnly)
{
	this->detector.pitchPeriod = 109;
	int32_t flags = kVoiced | kTransientFrame | kShifterEnabled;
	this->detector.reset (flags);
	EXPECT_EQ (this->detector.pitchPeriod, 0);
	EXPECT_EQ (flags, kTransientFrame | kShifterEnabled);
}

//----------------------------------------------------------------------------------------------
// Pieces of the search

TEST (PitchDetectorOctave, RelationTable)
{
	struct Case
	{
		int32_t a, b;
		bool related;
	};
	// Worked out with q = hi / lo, s = floor(log2 q), the nearer of lo 2^s and lo 2^(s+1) (the
	// larger on a tie), related when |hi - lo 2^e| <= 0.75 * 2^e.
	const Case cases[] = {
		{100, 201, true},   // q 2, s 1: 200 nearer, |1| <= 1.5
		{100, 203, false},  // |3| > 1.5
		{201, 100, true},   // order does not matter
		{100, 150, false},  // q 1: 100 and 200 tie, 200 taken, |50| > 1.5
		{100, 100, true},   // e 0: |0| <= 0.75
		{100, 101, false},  // e 0: |1| > 0.75
		{109, 218, true},   // the 440 Hz sine's first two maxima
		{109, 327, false},  // q 3: 218 and 436 tie, 436 taken, |109| > 3
		{109, 436, true},   // e 2
		{100, 399, true},   // q 3: 400 nearer, |1| <= 3
		{100, 403, true},   // q 4, s 2: |3| <= 3 (the bound itself)
		{100, 404, false},  // |4| > 3
		{16, 1023, true},   // q 63, s 5: 1024 nearer, |1| <= 48
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ (CPitchDetector<double>::octaveRelated (c.a, c.b), c.related) << c.a << " " << c.b;
		EXPECT_EQ (CPitchDetector<float>::octaveRelated (c.a, c.b), c.related) << c.a << " " << c.b;
	}
}

TYPED_TEST (PitchDetectorTest, VectorMaximaScanMatchesScalarRule)
{
	using T = TypeParam;
	std::mt19937 rng (5);
	std::uniform_int_distribution<int> level (-3, 3); // few levels: many equal neighbours
	std::vector<T> r (1024);
	for (T& v : r)
		v = T (level (rng));
	std::vector<int32_t> a (1024), b (1024);
	for (int32_t from : {1, 2, 3, 7, 8, 9, 100, 1013, 1020, 1021, 1022})
		for (int32_t end : {1024, 1023, 1019, 512})
		{
			if (from > end - 2)
				continue;
			const int32_t na = CPitchDetector<T>::findLagMaximaScalar (r.data (), from, end, a.data ());
			const int32_t nb = CPitchDetector<T>::findLagMaxima (r.data (), from, end, b.data ());
			ASSERT_EQ (na, nb) << from << " " << end;
			for (int32_t i = 0; i < na; ++i)
				ASSERT_EQ (a[static_cast<size_t> (i)], b[static_cast<size_t> (i)]) << from << " " << end << " #" << i;
		}
}

TYPED_TEST (PitchDetectorTest, MaximaScanByHand)
{
	using T = TypeParam;
	// Lags:             0  1  2  3  4  5  6  7  8  9
	const std::vector<T> r = {5, 1, 2, 1, 3, 3, 1, 0, 2, 4};
	std::vector<int32_t> out (10);
	// From lag 1: 2 (1 < 2 > 1) is one; 4/5 is a plateau, not strict; the last lag 9 rises: one.
	const int32_t n = CPitchDetector<T>::findLagMaxima (r.data (), 1, 10, out.data ());
	ASSERT_EQ (n, 2);
	EXPECT_EQ (out[0], 1); // lag 2, stored as 2 - 1
	EXPECT_EQ (out[1], 8); // lag 9
}

//----------------------------------------------------------------------------------------------
// The search on hand-made autocorrelations (r[0] = 1: the floor of step 10b is 0.3)

TYPED_TEST (PitchDetectorTest, OctaveConfirmedPeriodLocks)
{
	// The 440 Hz sine's pattern: 218 and 436 are octaves of 109, 327 is not.
	this->search (this->bumps ({{109, 0.9}, {218, 0.8}, {327, 0.7}, {436, 0.6}}));
	EXPECT_EQ (this->detector.pitchPeriod, 109);
	EXPECT_EQ (this->flags, kShifterEnabled | kVoiced);
}

TYPED_TEST (PitchDetectorTest, TransientFrameTakesThePeriodWithoutLocking)
{
	this->flags |= kTransientFrame | kVoiced;
	this->detector.pitchPeriod = 500;
	this->search (this->bumps ({{109, 0.9}, {218, 0.8}}));
	EXPECT_EQ (this->detector.pitchPeriod, 109);
	EXPECT_EQ (this->flags, kShifterEnabled | kTransientFrame);
}

TYPED_TEST (PitchDetectorTest, LockTakesACandidateWithinTenPercentAtOnce)
{
	// The transient bit tells the paths apart: the lock (10c) keeps kVoiced, step 13 clears it.
	struct Case
	{
		int32_t previous;
		int32_t period;
		bool voiced;
	};
	const Case cases[] = {
		{100, 109, true},  // |1 - 109/100| = 0.09: locked at once
		{99, 109, false},  // 0.101: the walk goes on to step 13, which a transient unlocks
		{98, 109, false},  // 0.112
		{121, 109, true},  // 0.0992
		{122, 109, false}, // 0.107
		{218, 218, true},  // the second candidate (m = 1) is within 10 %: the lock holds the lower octave
	};
	for (const Case& c : cases)
	{
		this->flags = kShifterEnabled | kVoiced | kTransientFrame;
		this->detector.pitchPeriod = c.previous;
		this->search (this->bumps ({{109, 0.9}, {218, 0.8}}));
		EXPECT_EQ (this->detector.pitchPeriod, c.period) << c.previous;
		EXPECT_EQ ((this->flags & kVoiced) != 0, c.voiced) << c.previous;
	}
}

TYPED_TEST (PitchDetectorTest, LockNeedsThePreviousLockBit)
{
	this->detector.pitchPeriod = 218; // within 10 % of the second candidate, but not locked
	this->search (this->bumps ({{109, 0.9}, {218, 0.8}}));
	EXPECT_EQ (this->detector.pitchPeriod, 109);
	EXPECT_EQ (this->flags, kShifterEnabled | kVoiced);
}

TYPED_TEST (PitchDetectorTest, LockOnlyWhileFewerThanTwoAccepted)
{
	// Accepted 100 and 150 (not octaves of each other); 170 is the third: too late for the lock.
	// Step 15 then confirms 100: bin 2048/100 = 20 is above the floor and a later peak of the frame.
	const int32_t peaks[] = {5, 20, 40};
	std::vector<int32_t> floorMarks (1024, 0);
	floorMarks[20] = 1;
	this->flags |= kVoiced;
	this->detector.pitchPeriod = 170;
	this->search (this->bumps ({{100, 0.9}, {150, 0.85}, {170, 0.8}}), peaks, 3, floorMarks.data ());
	EXPECT_EQ (this->detector.pitchPeriod, 100);
	EXPECT_EQ (this->flags, kShifterEnabled);
}

TYPED_TEST (PitchDetectorTest, PeakListConfirmationNeedsALaterPosition)
{
	std::vector<int32_t> floorMarks (1024, 0);
	floorMarks[20] = 1;
	const auto r = this->bumps ({{100, 0.9}, {150, 0.85}});
	struct Case
	{
		std::vector<int32_t> peaks;
		int32_t period;
	};
	const Case cases[] = {
		{{5, 20, 40}, 100}, // bin 20 at position 1: confirmed
		{{20, 40}, 33},     // bin 20 first: undecided, nothing changes
		{{5, 21}, 33},      // bin 20 is no peak: nothing changes
	};
	for (const Case& c : cases)
	{
		this->flags = kShifterEnabled | kVoiced;
		this->detector.pitchPeriod = 33; // not within 10 % of a candidate
		this->search (r, c.peaks.data (), static_cast<int32_t> (c.peaks.size ()), floorMarks.data ());
		EXPECT_EQ (this->detector.pitchPeriod, c.period);
		// Undecided frames leave the lock bit as it was.
		EXPECT_EQ ((this->flags & kVoiced) != 0, c.period == 33);
	}
	// Bin 20 below the floor: step 16 finds no octave flag among d = 1 .. m - 2 (none for m = 2)
	// and takes L0 because its value 0.9 exceeds 0.8 r[0].
	this->flags = kShifterEnabled | kVoiced;
	const std::vector<int32_t> peaks = {5, 20, 40};
	this->search (r, peaks.data (), 3, this->noFloor.data ());
	EXPECT_EQ (this->detector.pitchPeriod, 100);
	EXPECT_EQ (this->flags, kShifterEnabled);
}

TYPED_TEST (PitchDetectorTest, WeakCandidatesChangeNothing)
{
	this->flags |= kVoiced;
	this->detector.pitchPeriod = 77;
	this->search (this->bumps ({{109, 0.29}, {218, 0.2}})); // below 0.3 r[0]
	EXPECT_EQ (this->detector.pitchPeriod, 77);
	EXPECT_EQ (this->flags, kShifterEnabled | kVoiced);
}

TYPED_TEST (PitchDetectorTest, ShortLagsAreNoCandidatesButUnlock)
{
	// Only a maximum at lag 10 (< minLag 16): an empty pool changes nothing at all.
	this->flags |= kVoiced;
	this->detector.pitchPeriod = 77;
	this->search (this->bumps ({{10, 0.9}}));
	EXPECT_EQ (this->detector.pitchPeriod, 77);
	EXPECT_EQ (this->flags, kShifterEnabled | kVoiced);

	// With a confirmed period beside it, step 13 takes the period and clears the lock.
	this->search (this->bumps ({{10, 0.5}, {109, 0.9}, {218, 0.8}}));
	EXPECT_EQ (this->detector.pitchPeriod, 109);
	EXPECT_EQ (this->flags, kShifterEnabled);
}

TYPED_TEST (PitchDetectorTest, LongLagIsTakenWithoutItsDouble)
{
	this->search (this->bumps ({{580, 0.5}})); // 580 > doubleLagLimit 486: r[1160] is not searched
	EXPECT_EQ (this->detector.pitchPeriod, 580);
	EXPECT_EQ (this->flags, kShifterEnabled | kVoiced);
}

TYPED_TEST (PitchDetectorTest, StrongDoubleLagConfirmsWithoutLocking)
{
	using T = TypeParam;
	// Maxima 100 (0.9) and 260 (0.5, no octave of 100); r[200] lies on a rising slope from 0.3 at
	// lag 195 to 0.5 at 260: 0.3 + 5/65 * 0.2 = 0.315 >= 0.3.
	auto r = this->bumps ({{100, 0.9}});
	for (int32_t lag = 195; lag <= 260; ++lag)
		r[static_cast<size_t> (lag)] = T (0.3 + (lag - 195) / 65.0 * 0.2);
	r[261] = T (0);
	this->flags |= kVoiced;
	this->search (r);
	EXPECT_EQ (this->detector.pitchPeriod, 100);
	EXPECT_EQ (this->flags, kShifterEnabled);
}

TYPED_TEST (PitchDetectorTest, OctaveOfALaterCandidateIsTaken)
{
	// Sorted: 100, 150, 170, 300. 300 is the octave of pool position 1 (150), so step 15 is
	// skipped and step 16 takes accepted entry 1.
	this->search (this->bumps ({{100, 0.9}, {150, 0.8}, {170, 0.7}, {300, 0.6}}));
	EXPECT_EQ (this->detector.pitchPeriod, 150);
	EXPECT_EQ (this->flags, kShifterEnabled);
}

TYPED_TEST (PitchDetectorTest, LoneStrongCandidateIsTakenAboveEightyPercent)
{
	struct Case
	{
		double value;
		int32_t period;
	};
	const Case cases[] = {{0.85, 100}, {0.8, 77}, {0.75, 77}};
	for (const Case& c : cases)
	{
		this->flags = kShifterEnabled | kVoiced;
		this->detector.pitchPeriod = 77;
		this->search (this->bumps ({{100, c.value}}));
		EXPECT_EQ (this->detector.pitchPeriod, c.period) << c.value;
		EXPECT_EQ ((this->flags & kVoiced) != 0, c.period == 77) << c.value;
	}
}

TYPED_TEST (PitchDetectorTest, EqualValuesKeepLagOrder)
{
	// 150 and 300 equally strong: 150 stays first, 300 is its octave, so 150 is locked. Sorted the
	// other way round, 300 would be taken.
	this->search (this->bumps ({{150, 0.6}, {300, 0.6}}));
	EXPECT_EQ (this->detector.pitchPeriod, 150);
	EXPECT_EQ (this->flags, kShifterEnabled | kVoiced);
}

TYPED_TEST (PitchDetectorTest, OnlyTheSixteenStrongestMaximaTakePart)
{
	// 250 (0.95) with its octave 500 (0.31). Other maxima at 520, 545, ... (no octaves of 250) of
	// 0.40 and more. With 13 of them 500 is in the pool and confirms 250 as an octave (locked);
	// with 16 the two strongest of them push 500 out, and only r[500] >= 0.3 confirms it (step 14,
	// not locked).
	for (int32_t others : {13, 16})
	{
		auto r = this->bumps ({{250, 0.95}, {500, 0.31}});
		for (int32_t i = 0; i < others; ++i)
		{
			const int32_t lag = 520 + 25 * i;
			r[static_cast<size_t> (lag - 1)] = 0;
			r[static_cast<size_t> (lag)] = TypeParam (0.40 + 0.01 * i);
			r[static_cast<size_t> (lag + 1)] = 0;
		}
		this->flags = kShifterEnabled;
		this->search (r);
		EXPECT_EQ (this->detector.pitchPeriod, 250) << others;
		EXPECT_EQ ((this->flags & kVoiced) != 0, others == 13) << others;
	}
}

TYPED_TEST (PitchDetectorTest, UnusableAutocorrelationFails)
{
	using T = TypeParam;
	std::vector<T> zero (1024, T (0));
	std::vector<T> negative (1024, T (-1));
	std::vector<T> noCrossing (1024);
	for (size_t i = 0; i < noCrossing.size (); ++i)
		noCrossing[i] = T (1.0 / (1.0 + double (i))); // falls but never below 0
	std::vector<T> notANumber = this->bumps ({{109, 0.9}});
	notANumber[0] = std::numeric_limits<T>::quiet_NaN ();

	for (const auto* r : {&zero, &negative, &noCrossing, &notANumber})
	{
		// Not a transient: the previous period stays, the lock goes.
		this->flags = kShifterEnabled | kVoiced;
		this->detector.pitchPeriod = 109;
		this->search (*r);
		EXPECT_EQ (this->detector.pitchPeriod, 109);
		EXPECT_EQ (this->flags, kShifterEnabled);
		// A transient forgets the period too.
		this->flags = kShifterEnabled | kVoiced | kTransientFrame;
		this->search (*r);
		EXPECT_EQ (this->detector.pitchPeriod, 0);
		EXPECT_EQ (this->flags, kShifterEnabled | kTransientFrame);
	}
}

//----------------------------------------------------------------------------------------------
// detectPitch: the work spectrum and the transform

TYPED_TEST (PitchDetectorTest, DcDominantFrameFailsBeforeTheTransform)
{
	auto* w = this->detector.workSpectrum.data ();
	for (int32_t k = 0; k <= 1024; ++k)
		w[k] = {0.0, 0.0};
	w[0] = {5.0, 0.0};
	w[18] = {1.0, 0.0};
	this->flags = kShifterEnabled | kVoiced | kDcDominant;
	this->detector.pitchPeriod = 109;
	this->detector.detectPitch (this->flags, 18, nullptr, 0, this->noFloor.data ());
	EXPECT_EQ (this->detector.pitchPeriod, 109);
	EXPECT_EQ (this->flags, kShifterEnabled | kDcDominant);
	EXPECT_EQ (w[0].real (), 5.0); // step 2 did not run
}

TYPED_TEST (PitchDetectorTest, WorkSpectrumDropsDcNyquistAndHumBelowAHighMaximum)
{
	using T = TypeParam;
	// r[0] = W[0] + 2 (W[1] + .. + W[acN/2 - 1]) + W[acN/2]. The power is 5 at DC, 1 in bins 1..8
	// and 3.5 in bin 1024. DC never counts; the strongest bin above 1500 Hz (65 > 64) removes
	// bins 0..4 (lowCutBins 5); bin 1024 is acN/2: with acN = N it has no power value (its stale
	// W entry is cleared), with N = 2 acN it is loaded and counts once.
	struct Case
	{
		double rate;
		int32_t fftSize;
		int32_t maxBin;
		double r0;
	};
	const Case cases[] = {
		{48000, 2048, 64, 16.0},
		{48000, 2048, 65, 8.0},
		{96000, 4096, 64, 16.0 + 3.5},
		{96000, 4096, 65, 8.0 + 3.5},
	};
	for (const Case& c : cases)
	{
		CPitchDetector<T> d;
		d.configure (T (c.rate), c.fftSize, false);
		d.makeBlockBuffers ();
		const int32_t bins = c.fftSize / 2;
		std::vector<double> power (static_cast<size_t> (bins), 0.0);
		power[0] = 5.0;
		for (int32_t k = 1; k <= 8; ++k)
			power[static_cast<size_t> (k)] = 1.0;
		if (bins > 1024)
			power[1024] = 3.5;
		d.workSpectrum[1024] = {3.5, 0.0}; // left over from an earlier frame
		d.loadPowerSpectrum (power.data (), bins);
		int32_t flags = 0;
		std::vector<int32_t> marks (static_cast<size_t> (bins), 0);
		d.detectPitch (flags, c.maxBin, nullptr, 0, marks.data ());
		EXPECT_NEAR (d.lastAutocorrelation ()[0], c.r0, 1e-9) << c.fftSize << " " << c.maxBin;
	}
}

//----------------------------------------------------------------------------------------------
// detectPitch on analysed frames of generated tones (48 kHz; the first hop is a transient)

namespace {

struct ToneCase
{
	const char* name;
	double frequency;
	std::vector<double> (*make) (double, double, int32_t);
	int32_t fftSize; // 2048 Responsive, 4096 Stable
};

std::vector<double> makeSine (double f, double rate, int32_t n) { return TamsoTest::sine (f, rate, n); }
std::vector<double> makeSawtooth (double f, double rate, int32_t n) { return TamsoTest::sawtooth (f, rate, n); }
std::vector<double> makeVoice (double f, double rate, int32_t n) { return TamsoTest::formantPulses (f, rate, n); }

/** Harmonics 2, 3 and 4 only: the period is still that of the missing fundamental. */
std::vector<double> makeMissingFundamental (double f, double rate, int32_t n)
{
	std::vector<double> x (static_cast<size_t> (n));
	for (int32_t i = 0; i < n; ++i)
	{
		const double t = 2.0 * M_PI * f * i / rate;
		x[static_cast<size_t> (i)] = 0.3 * (std::sin (2 * t) + std::sin (3 * t + 1) + std::sin (4 * t + 2));
	}
	return x;
}

/** A weak fundamental under a second harmonic three times as loud. */
std::vector<double> makeStrongOctave (double f, double rate, int32_t n)
{
	std::vector<double> x (static_cast<size_t> (n));
	for (int32_t i = 0; i < n; ++i)
	{
		const double t = 2.0 * M_PI * f * i / rate;
		x[static_cast<size_t> (i)] = 0.2 * std::sin (t) + 0.6 * std::sin (2 * t + 0.5);
	}
	return x;
}

template <typename T>
void runTone (const ToneCase& c)
{
	const int32_t hop = 64;
	const int32_t n = c.fftSize;
	const std::vector<double> x = c.make (c.frequency, 48000.0, n + 6 * hop);
	TamsoTest::FrameAnalyser analyser (n, n == 2048 ? 256 : 512);
	CPitchDetector<T> d;
	d.configure (T (48000), n, n == 4096);
	d.makeBlockBuffers ();
	int32_t flags = 0;
	d.reset (flags);
	const double period = 48000.0 / c.frequency;
	SCOPED_TRACE (testing::Message () << c.name << " " << c.frequency << " Hz, period " << period << ", N " << n);
	for (int32_t h = 0; h < 6; ++h)
	{
		flags = (flags & kVoiced) | (h == 0 ? kTransientFrame : 0);
		TamsoTest::detectOnFrame (d, flags, analyser.analyse (x.data () + h * hop));
		// The nearest whole lag, or its neighbour where the peak lies between two lags.
		EXPECT_NEAR (d.pitchPeriod, period, 1.0) << "hop " << h;
		EXPECT_EQ ((flags & kVoiced) != 0, h > 0) << "hop " << h;
	}
}

const ToneCase kToneCases[] = {
	// Pure tones from near the top of the lag axis (3000 Hz) down to where the window's own
	// autocorrelation starts to pull the peak towards shorter lags (below about 240 Hz in Responsive).
	{"sine", 2850.0, makeSine, 2048},  // 16.84
	{"sine", 2400.0, makeSine, 2048},  // 20
	{"sine", 1000.0, makeSine, 2048},  // 48
	{"sine", 880.0, makeSine, 2048},   // 54.55
	{"sine", 480.0, makeSine, 2048},   // 100
	{"sine", 440.0, makeSine, 2048},   // 109.09
	{"sine", 261.63, makeSine, 2048},  // 183.47
	{"sine", 220.0, makeSine, 4096},   // 218.18 (Stable)
	{"sine", 150.0, makeSine, 4096},   // 320
	// Harmonic-rich tones down to the bottom of the range.
	{"sawtooth", 2400.0, makeSawtooth, 2048},
	{"sawtooth", 440.0, makeSawtooth, 2048},
	{"sawtooth", 150.0, makeSawtooth, 2048},
	{"sawtooth", 100.0, makeSawtooth, 2048}, // 480: just below doubleLagLimit
	{"sawtooth", 82.41, makeSawtooth, 2048}, // 582.45: above it, step 13 takes it alone
	{"sawtooth", 50.0, makeSawtooth, 2048},  // 960
	{"voice", 440.0, makeVoice, 2048},
	{"voice", 196.0, makeVoice, 2048},       // 244.9
	{"voice", 110.0, makeVoice, 2048},       // 436.36
	{"voice", 82.41, makeVoice, 2048},
	{"voice", 60.0, makeVoice, 4096},        // 800 (Stable)
	// Octave traps.
	{"missing fundamental", 200.0, makeMissingFundamental, 2048},
	{"strong octave", 200.0, makeStrongOctave, 2048},
	{"strong octave", 300.0, makeStrongOctave, 2048},
	{"strong octave", 440.0, makeStrongOctave, 2048},
};

} // namespace

TYPED_TEST (PitchDetectorTest, TonesGiveTheirPeriodAndLockAfterTheTransient)
{
	for (const ToneCase& c : kToneCases)
		runTone<TypeParam> (c);
}

TYPED_TEST (PitchDetectorTest, SilenceAndDcKeepThePeriodUnlessTransient)
{
	const int32_t n = 2048;
	TamsoTest::FrameAnalyser analyser (n, 256);
	std::vector<double> silence (static_cast<size_t> (n), 0.0);
	std::vector<double> dc = TamsoTest::sine (440.0, 48000.0, n, 0.01);
	for (double& v : dc)
		v += 0.5;

	for (const auto* frame : {&silence, &dc})
	{
		const auto a = analyser.analyse (frame->data ());
		int32_t flags = kVoiced;
		this->detector.pitchPeriod = 109;
		TamsoTest::detectOnFrame (this->detector, flags, a);
		EXPECT_EQ (this->detector.pitchPeriod, 109);
		EXPECT_EQ (flags & kVoiced, 0);
		EXPECT_EQ ((flags & kDcDominant) != 0, frame == &dc);

		flags = kVoiced | kTransientFrame;
		TamsoTest::detectOnFrame (this->detector, flags, a);
		EXPECT_EQ (this->detector.pitchPeriod, 0);
		EXPECT_EQ (flags & kVoiced, 0);
	}
}
