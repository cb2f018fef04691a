// A processing-mode or effect-type change reaches the shifters at the silent point of the output
// fade, on the audio thread: no allocation may happen there, nor while a ratio changes, and no
// transform may be planned (planning allocates, and looking a plan up takes the planner's lock).
//
// Counting happens at the allocator itself (malloc and friends, which operator new, the aligned
// arrays and FFTW all reach), forwarded to the C library, and at pthread_mutex_lock (which
// std::mutex reaches), forwarded to the next definition. Under AddressSanitizer the sanitizer
// owns the allocator, so these tests skip there.

#include "HarmonizerTestUtil.h"
#include "ShifterTestUtil.h"

#include "dsp/DSP.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TAMSO_COUNT_ALLOCATIONS 0
#else
#define TAMSO_COUNT_ALLOCATIONS 1
#endif

namespace {
std::atomic<bool> countingAllocations {false};
std::atomic<long> allocationCount {0};
std::atomic<long> lockCount {0};

inline void noteAllocation ()
{
	if (countingAllocations.load (std::memory_order_relaxed))
		allocationCount.fetch_add (1, std::memory_order_relaxed);
}

inline void noteLock ()
{
	if (countingAllocations.load (std::memory_order_relaxed))
		lockCount.fetch_add (1, std::memory_order_relaxed);
}

/** Counts allocations from construction to count(). */
struct AllocationCounter
{
	AllocationCounter ()
	{
		allocationCount = 0;
		lockCount = 0;
		countingAllocations = true;
	}
	~AllocationCounter () { countingAllocations = false; }
	long count ()
	{
		countingAllocations = false;
		return allocationCount.load ();
	}
	/** Mutex locks since construction (call after count()). */
	long locks () const { return lockCount.load (); }
};
} // namespace

#if TAMSO_COUNT_ALLOCATIONS
extern "C" {
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);

void* malloc (size_t n)
{
	noteAllocation ();
	return __libc_malloc (n);
}
void* calloc (size_t n, size_t size)
{
	noteAllocation ();
	return __libc_calloc (n, size);
}
void* realloc (void* p, size_t n)
{
	noteAllocation ();
	return __libc_realloc (p, n);
}
void* aligned_alloc (size_t alignment, size_t n)
{
	noteAllocation ();
	return __libc_memalign (alignment, n);
}
void* memalign (size_t alignment, size_t n)
{
	noteAllocation ();
	return __libc_memalign (alignment, n);
}
int posix_memalign (void** p, size_t alignment, size_t n)
{
	noteAllocation ();
	*p = __libc_memalign (alignment, n);
	return *p ? 0 : 12; // ENOMEM
}
void free (void* p)
{
	__libc_free (p);
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
	using Lock = int (*) (pthread_mutex_t*);
	static const Lock next = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
	noteLock ();
	return next (mutex);
}
}
#endif

using namespace ShifterTest;

template <typename T>
class ShifterRealtime : public ::testing::Test
{
protected:
	void SetUp () override
	{
		if (!TAMSO_COUNT_ALLOCATIONS)
			GTEST_SKIP () << "the sanitizer owns the allocator";
	}
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE (ShifterRealtime, SampleTypes);

TYPED_TEST (ShifterRealtime, CounterSeesAlignedArraysAndOperatorNew)
{
	AllocationCounter counter;
	{
		Tamso::AlignedArray<TypeParam> a (100);
		static int* volatile sink = nullptr; // keeps the pair from being elided
		sink = new int (3);
		delete sink;
	}
	EXPECT_GE (counter.count (), 2);
}

TYPED_TEST (ShifterRealtime, CounterSeesTransformLookUps)
{
	Tamso::RealFft::prepare (2048);
	AllocationCounter counter;
	Tamso::RealFft fft;
	fft.setup (2048); // planned already: only the look-up, under the planner's lock
	counter.count ();
	EXPECT_GE (counter.locks (), 1);
}

TYPED_TEST (ShifterRealtime, ModeChangesAndRatioChangesAllocateNothing)
{
	using T = TypeParam;
	for (double rate : {48000.0, 192000.0})
	{
		SCOPED_TRACE (rate);
		Zavoz<T> s (600, T (0.1), 25, 0.5, 1);
		prepare (s, rate, kResponsive, 1.5, 512);
		std::vector<T> x = sine<T> (440, rate, 512);
		s.process (x.data (), 512, false);

		AllocationCounter counter;
		for (int32_t mode : {kStable, kMaximum, kResponsive, kMaximum, kStable, kResponsive})
		{
			setModeBits (s, mode);
			s.flags |= Tamso::kReconfigure;
			s.configure ();
			for (double r : {0.0625, 0.7, 1.0, 1.01, 2.0, 7.9, 16.0})
			{
				s.pitchRatio = static_cast<T> (r);
				s.updatePitchRatio ();
				s.process (x.data (), 512, false);
			}
		}
		EXPECT_EQ (counter.count (), 0);
		EXPECT_EQ (counter.locks (), 0);
		EXPECT_EQ (s.fftSize, 2048 * s.rateFactor);
		EXPECT_EQ (s.analysisFft.size (), s.fftSize);
		EXPECT_EQ (s.synthesisFft.size (), s.fftSize);
	}
}

TYPED_TEST (ShifterRealtime, SettingsChangesThroughTheDspHostAllocateNothing)
{
	using T = TypeParam;
	using namespace Steinberg::Vst;
	double params[kNumPluginParams];
	double gui[kNumGuiSettings];
	for (int32_t id = 0; id < kNumParams; ++id)
	{
		const double v = id == kParamFactoryPreset ? 0.0 : ParamDefTable[id].defaultValue;
		if (id < kNumPluginParams)
			params[id] = v;
		else
			gui[id - kNumPluginParams] = v;
	}
	Tamso::CDSP<T> dsp (params, gui, {});
	dsp.setSampleRate (48000);
	dsp.updateSettings ();
	dsp.reset ();
	dsp.setMaxBlockSize (256);
	std::vector<T> block (256);
	double phase = 0;
	auto runBlocks = [&] (int32_t blocks) {
		for (int32_t b = 0; b < blocks; ++b)
		{
			for (auto& v : block)
			{
				v = static_cast<T> (0.5 * std::sin (phase));
				phase += 2.0 * M_PI * 330.0 / 48000.0;
			}
			int32_t silence = 0;
			T* channels[1] = {block.data ()};
			dsp.processBlock (block.data (), 256, &silence);
			dsp.applyOutputRampMono (channels, 256);
		}
	};
	runBlocks (20);

	AllocationCounter counter;
	// Process Mode: Stable, Maximum, Responsive; then Type to the harmonizer and back.
	for (double mode : {1.0, 2.0, 0.0})
	{
		params[kParamProcessMode] = mode;
		dsp.setParameter (kParamProcessMode);
		runBlocks (10);
		EXPECT_EQ (dsp.pitchBender.latencySamples, mode == 1.0 ? 512 : 256);
	}
	for (double type : {1.0, 0.0})
	{
		params[kParamType] = type;
		dsp.setParameter (kParamType);
		runBlocks (10);
	}
	for (double control : {0.0, 25.0, 100.0})
	{
		params[kParamControl] = control;
		dsp.setParameter (kParamControl);
		runBlocks (2);
	}
	EXPECT_EQ (counter.count (), 0);
	EXPECT_EQ (counter.locks (), 0);
	EXPECT_NE (dsp.pitchBender.flags & Tamso::kShifterEnabled, 0);
}

TYPED_TEST (ShifterRealtime, HarmonizerModeTypeAndHarmonyChangesAllocateAndLockNothing)
{
	// The harmonizer active from the start ("Harmony +3rd Mix"), a moving voice, and every change
	// that reaches its set-up while audio runs: Process Mode (a new analysis and autocorrelation
	// size), Type away and back (the mode is handed over), key, scale, track mode, custom values
	// and the sweep.
	using T = TypeParam;
	using namespace Steinberg::Vst;
	HarmonizerTest::Host<T> host (5, 256);
	auto& dsp = *host.dsp;
	auto& h = dsp.harmonizer;
	const auto voice = HarmonizerTest::movingVoice<T> (196, 1.0, 5.0, 0.0, 48000);
	std::vector<T> block (256);
	size_t at = 0;
	auto runBlocks = [&] (int32_t blocks) {
		for (int32_t b = 0; b < blocks; ++b)
		{
			std::copy (voice.begin () + static_cast<std::ptrdiff_t> (at), voice.begin () + static_cast<std::ptrdiff_t> (at + 256),
			           block.begin ());
			at = (at + 256) % (voice.size () - 256);
			int32_t silence = 0;
			T* channels[1] = {block.data ()};
			dsp.processBlock (block.data (), 256, &silence);
			dsp.applyOutputRampMono (channels, 256);
		}
	};
	runBlocks (20);
	ASSERT_NE (h.flags & Tamso::kShifterEnabled, 0);

	AllocationCounter counter;
	struct Step
	{
		uint32_t id;
		double value;
		int32_t harmonizerFft; // 0: the harmonizer is not the active effect
		int32_t autocorrelation;
	};
	const Step steps[] = {
		{kParamProcessMode, 1, 4096, 4096}, {kParamProcessMode, 2, 4096, 4096}, {kParamProcessMode, 0, 2048, 2048},
		{kParamProcessMode, 2, 4096, 4096}, {kParamType, 0, 0, 0},              {kParamProcessMode, 1, 0, 0},
		{kParamType, 1, 4096, 4096},        {kParamProcessMode, 0, 2048, 2048}, {kParamHarmonyKey, 7, 2048, 2048},
		{kParamHarmonyScale, 10, 2048, 2048}, {kParamCustom5th, 24, 2048, 2048}, {kParamTrackMode, 2, 2048, 2048},
		{kParamHarmonyScale, 3, 2048, 2048}, {kParamControl, 100, 2048, 2048},   {kParamMix, 100, 2048, 2048},
	};
	long detected = 0;
	for (const Step& step : steps)
	{
		host.set (step.id, step.value);
		runBlocks (12);
		detected += h.pitchDetector.pitchPeriod > 0;
		if (step.harmonizerFft != 0)
		{
			EXPECT_NE (h.flags & Tamso::kShifterEnabled, 0) << step.id << " " << step.value;
			EXPECT_EQ (h.fftSize, step.harmonizerFft) << step.id << " " << step.value;
			EXPECT_EQ (h.pitchDetector.autocorrelationSize, step.autocorrelation) << step.id << " " << step.value;
			EXPECT_EQ (h.pitchDetector.autocorrelationFft.size (), step.autocorrelation) << step.id << " " << step.value;
		}
		else
			EXPECT_EQ (h.flags & Tamso::kShifterEnabled, 0);
	}
	EXPECT_EQ (counter.count (), 0);
	EXPECT_EQ (counter.locks (), 0);
	EXPECT_GE (detected, 10); // the detector kept working through the changes
}
