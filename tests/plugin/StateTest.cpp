// The processor's state as hosts save and load it: layout, round trips, the locale's default
// language, damaged and unusual streams, and states loaded while audio runs.

#include "PluginTestSupport.h"

#include "FaultyStream.h"

#include "plugin/ParamIds.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "public.sdk/source/common/memorystream.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;
using Tamso::Host::FaultyStream;
using Tamso::Host::ProcessBlock;

namespace Tamso::Test {
namespace {

// Fixture for every state test: it pins the locale, and its helpers build values that differ from
// the defaults and predict which of them the processor keeps.
class State : public PluginTest
{
protected:
	void SetUp () override
	{
		PluginTest::SetUp ();
		// The default language follows the locale: pin it.
		locale = std::make_unique<ScopedEnvironment> ("LC_ALL", "en_GB.UTF-8");
	}

	// Ends the LC_ALL override that SetUp put in place.
	void TearDown () override { locale.reset (); }

	/** A valid value of every id that differs from its default where the range allows. */
	static std::vector<double> otherValues ()
	{
		std::vector<double> values = defaultValues ();
		for (ParamID id = kFirstStateId; id <= kLastStateId; ++id)
		{
			const ParamDef& d = ParamDefTable[id];
			// A parameter whose default is its maximum takes its minimum, and every other
			// parameter takes its maximum. A toggle with default 0 becomes 1, and one with default
			// 1 becomes 0. Where minimum, maximum and default are equal, the value stays the
			// default.
			values[id] = d.defaultValue == d.maxValue ? d.minValue : d.maxValue;
		}
		return values;
	}

	/** What the processor keeps of values: not-available ids stay at their defaults. */
	static std::vector<double> kept (std::vector<double> values)
	{
		// The vector is taken by copy and returned changed, so the caller's values stay as they
		// were. The StoredValues case SrcNotAvailable shows the rule: a stored 3 comes back as the
		// default 0.
		for (ParamID id = kFirstStateId; id <= kLastStateId; ++id)
			if (ParamDefTable[id].notAvailable)
				values[id] = ParamDefTable[id].defaultValue;
		return values;
	}

	std::unique_ptr<ScopedEnvironment> locale;
};

TEST_F (State, DefaultStateHoldsTheTableDefaults)
{
	auto plugin = newInstance ();
	ASSERT_TRUE (plugin);
	std::vector<char> bytes;
	ASSERT_EQ (plugin->getState (bytes), kResultOk);
	ASSERT_EQ (bytes.size (), kStateBytes);
	// stateValues turns the bytes into a vector indexed by parameter id, so values[id] lines up
	// with ParamDefTable[id].
	const std::vector<double> values = stateValues (bytes);
	for (ParamID id = kFirstStateId; id <= kLastStateId; ++id)
		EXPECT_EQ (values[id], ParamDefTable[id].defaultValue) << "id " << id;

	// Spot checks at fixed offsets, whatever the table says.
	double at[4];
	for (int i = 0; i < 4; ++i)
		std::memcpy (&at[i], bytes.data () + std::array<int, 4> {8, 64, 152, 344}[static_cast<size_t> (i)], 8);
	EXPECT_EQ (at[0], 0.0);   // Bypass
	EXPECT_EQ (at[1], 50.0);  // Gate Threshold
	EXPECT_EQ (at[2], 100.0); // Mix
	EXPECT_EQ (at[3], 0.0);   // Language
}

// Values for the three locale variables, where null prints as unset, and the plain language
// expected: 1 for Japanese, 0 for English.
struct LocaleCase
{
	const char* lcAll;
	const char* lcMessages;
	const char* lang;
	double language;
};

// gtest calls this to name a case in failure output; a null variable prints as unset and an empty
// one as "".
void PrintTo (const LocaleCase& c, std::ostream* os)
{
	auto show = [] (const char* v) { return v ? "\"" + std::string (v) + "\"" : std::string ("unset"); };
	*os << "LC_ALL " << show (c.lcAll) << ", LC_MESSAGES " << show (c.lcMessages) << ", LANG " << show (c.lang);
}

class Locales : public State, public ::testing::WithParamInterface<LocaleCase>
{
};

TEST_P (Locales, LanguageDefaultsToJapaneseExactlyForJaJP)
{
	const LocaleCase& c = GetParam ();
	ScopedEnvironment all ("LC_ALL", c.lcAll);
	ScopedEnvironment messages ("LC_MESSAGES", c.lcMessages);
	ScopedEnvironment lang ("LANG", c.lang);
	auto plugin = newInstance ();
	ASSERT_TRUE (plugin);
	const std::vector<double> values = processorValues (*plugin);
	ASSERT_FALSE (values.empty ());
	// The cases fix these rules. LC_ALL wins over LC_MESSAGES, which wins over LANG. An empty
	// value counts as unset. "C" in LC_ALL gives English even with a Japanese LANG. Only an exact,
	// case-sensitive ja_JP gives Japanese, whatever encoding or modifier follows it, so "ja",
	// "ja_jp" and "JA_JP" stay English.
	EXPECT_EQ (values[kParamLanguage], c.language);
	// The controller learnt it from the state.
	const ParamValue normalized = plugin->controller ()->getParamNormalized (kParamLanguage);
	// The controller's normalized value is turned back into a plain value, so the check holds
	// however the language list is normalized.
	EXPECT_EQ (plugin->controller ()->normalizedParamToPlain (kParamLanguage, normalized), c.language);
}

// Test names use the index because locale strings hold characters such as '.' and '@' that gtest
// does not accept in names.
INSTANTIATE_TEST_SUITE_P (Environments, Locales,
                          ::testing::Values (LocaleCase {nullptr, nullptr, "ja_JP.UTF-8", 1.0},
                                             LocaleCase {nullptr, nullptr, "ja_JP", 1.0},
                                             LocaleCase {"ja_JP.eucJP@mod", nullptr, nullptr, 1.0},
                                             LocaleCase {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", 1.0},
                                             LocaleCase {"", "", "ja_JP.UTF-8", 1.0},
                                             LocaleCase {"C", nullptr, "ja_JP.UTF-8", 0.0},
                                             LocaleCase {"en_US.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", 0.0},
                                             LocaleCase {nullptr, nullptr, "ja", 0.0},
                                             LocaleCase {nullptr, nullptr, "ja_jp.UTF-8", 0.0},
                                             LocaleCase {nullptr, nullptr, "JA_JP", 0.0},
                                             LocaleCase {nullptr, nullptr, nullptr, 0.0}),
                          [] (const ::testing::TestParamInfo<LocaleCase>& info) { return "Case" + std::to_string (info.index); });

TEST_F (State, RoundTripGivesTheSameBytes)
{
	auto source = newInstance ();
	auto target = newInstance ();
	ASSERT_TRUE (source && target);
	// The source starts from otherValues, so any id that a round trip dropped or reset to its
	// default would show up.
	ASSERT_EQ (source->setState (makeState (otherValues ())), kResultOk);
	std::vector<char> first, second, third;
	ASSERT_EQ (source->getState (first), kResultOk);
	ASSERT_EQ (target->setState (first), kResultOk);
	ASSERT_EQ (target->getState (second), kResultOk);
	// The bytes are compared, not only the values: a second instance loaded from the first state
	// must write it back unchanged.
	EXPECT_EQ (first, second);
	// And again on the same object.
	ASSERT_EQ (target->setState (second), kResultOk);
	ASSERT_EQ (target->getState (third), kResultOk);
	EXPECT_EQ (second, third);
	// The values are compared with kept, not with otherValues, because not-available ids are saved
	// as their defaults.
	EXPECT_EQ (stateValues (first), kept (otherValues ()));
}

TEST_F (State, ValuesChangedByTheHostAreSaved)
{
	auto plugin = startedInstance (processingSetup (48000, kSample32, 2, 128));
	ASSERT_TRUE (plugin);
	ProcessBlock block (blockLayout (kSample32, 2, 128));
	block.inputChanges ().add (kParamMix, 0.25);
	block.inputChanges ().add (kParamType, 1.0);
	// 38/52 is an exact step, so it maps to item 38 with no rounding. Mix at 0.25 becomes 25,
	// which shows a 0 to 100 range.
	block.inputChanges ().add (kParamControlEnd, 38.0 / 52.0);
	block.inputChanges ().add (kParamLatencyNotification, 1.0);
	ASSERT_EQ (block.process (*plugin->processor (), 128), kResultOk);
	// The values are read back through the state, so these checks show that the host's changes
	// reach what a host would save.
	const std::vector<double> values = processorValues (*plugin);
	ASSERT_FALSE (values.empty ());
	EXPECT_EQ (values[kParamMix], 25.0);
	EXPECT_EQ (values[kParamType], 1.0);
	EXPECT_EQ (values[kParamControlEnd], 38.0);
	EXPECT_EQ (values[kParamLatencyNotification], 1.0);
}

// What the processor makes of values a stream may hold; each is read back through getState.
struct StoredValueCase
{
	const char* name;
	ParamID id;
	// stored is written into an otherwise default state; kept is what getState must return for
	// that id afterwards.
	double stored;
	double kept;
};

void PrintTo (const StoredValueCase& c, std::ostream* os)
{
	*os << c.name;
}

class StoredValues : public State, public ::testing::WithParamInterface<StoredValueCase>
{
};

TEST_P (StoredValues, AreKeptSafe)
{
	const StoredValueCase& c = GetParam ();
	auto plugin = newInstance ();
	ASSERT_TRUE (plugin);
	std::vector<double> values = defaultValues ();
	values[c.id] = c.stored;
	ASSERT_EQ (plugin->setState (makeState (values)), kResultOk);
	const std::vector<double> read = processorValues (*plugin);
	ASSERT_FALSE (read.empty ());
	EXPECT_EQ (read[c.id], c.kept);
	// The plug-in still processes.
	ASSERT_EQ (plugin->start (processingSetup (48000, kSample64, 2, 64)), kResultOk);
	ProcessBlock block (blockLayout (kSample64, 2, 64));
	block.fillInputs (0.3);
	for (int b = 0; b < 20; ++b)
		ASSERT_EQ (block.process (*plugin->processor (), 64), kResultOk);
	EXPECT_TRUE (block.outputsFinite (64));
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN ();
constexpr double kInf = std::numeric_limits<double>::infinity ();

// Out-of-range list and range values are clamped to their ends: 1e9 becomes 52, -3 becomes 0,
// 1e300 becomes 100 and -inf becomes 0. NaN becomes the minimum, and a toggle given 2 becomes 1.
// Not-available ids return to their defaults whatever is stored.
INSTANTIATE_TEST_SUITE_P (
    Cases, StoredValues,
    ::testing::Values (StoredValueCase {"SrcNotAvailable", kParamSrc, 3.0, 0.0},
                       StoredValueCase {"GateTypeNotAvailable", kParamGateType, 0.0, 2.0},
                       StoredValueCase {"EffectOnNotAvailable", kParamEffectOn, 0.0, 1.0},
                       StoredValueCase {"CustomDefaultNotAvailable", kParamCustomDefault, 3.0, 8.0},
                       StoredValueCase {"ReserveNotAvailable", kParamReserve05, 0.75, 0.0},
                       StoredValueCase {"ListInRange", kParamControlStart, 52.0, 52.0},
                       StoredValueCase {"ListTooHigh", kParamControlStart, 1e9, 52.0},
                       StoredValueCase {"ListNegative", kParamHarmonyKey, -3.0, 0.0},
                       StoredValueCase {"ListNaN", kParamHarmonyScale, kNaN, 0.0},
                       StoredValueCase {"RangeFraction", kParamMix, 33.25, 33.25},
                       StoredValueCase {"RangeTooHigh", kParamGateThreshold, 1e300, 100.0},
                       StoredValueCase {"RangeMinusInfinity", kParamControl, -kInf, 0.0},
                       StoredValueCase {"ToggleNaN", kParamBypass, kNaN, 0.0},
                       StoredValueCase {"ToggleTwo", kParamBypass, 2.0, 1.0},
                       StoredValueCase {"MenuZoomTooHigh", kParamZoom, 9.0, 4.0},
                       StoredValueCase {"MenuToggleInfinity", kParamCyclicClearCaches, kInf, 0.0}),
    [] (const ::testing::TestParamInfo<StoredValueCase>& info) { return std::string (info.param.name); });

//------------------------------------------------------------------------------------------------
// Damaged streams: a read that fails (or, for the SDK's MemoryStream, a read at the end that
// succeeds with no bytes) ends the load; the values read before it are kept.
struct DamagedCase
{
	const char* name;
	int64_t failFrom;     // first byte that cannot be read (FaultyStream), or -1
	int64_t truncateTo;   // bytes the stream holds, or -1 for all 400
	int32_t shortReads;   // bytes per read, or 0
	tresult result;
	// With 8 bytes before id 1 and 8 bytes per id, a stream cut at byte b applies ids up to (b −
	// 8) / 8, rounded down. So 200 gives 24, 203 still gives 24, 100 gives 11 and 392 gives 48,
	// while anything under 16 gives 0.
	ParamID lastApplied;  // ids 1..lastApplied take the stream's values, the others stay
};

void PrintTo (const DamagedCase& c, std::ostream* os)
{
	*os << c.name;
}

class DamagedStreams : public State, public ::testing::WithParamInterface<DamagedCase>
{
};

TEST_P (DamagedStreams, KeepWhatWasReadBeforeTheDamage)
{
	const DamagedCase& c = GetParam ();
	auto plugin = newInstance ();
	ASSERT_TRUE (plugin);
	std::vector<char> bytes = makeState (otherValues ());
	if (c.truncateTo >= 0)
		bytes.resize (static_cast<size_t> (c.truncateTo));
	// owned adopts the new stream's first reference, so the IPtr releases it at the end of the
	// test.
	IPtr<FaultyStream> stream = owned (new FaultyStream (bytes));
	if (c.failFrom >= 0)
		stream->failReadsFrom (c.failFrom);
	if (c.shortReads > 0)
		stream->setShortReads (c.shortReads);

	// The stream goes straight to the component's setState, because the instance's byte-vector
	// setState cannot inject faults.
	EXPECT_EQ (plugin->component ()->setState (stream), c.result);
	const std::vector<double> read = processorValues (*plugin);
	ASSERT_FALSE (read.empty ());
	const std::vector<double> expectedNew = kept (otherValues ());
	const std::vector<double> expectedOld = defaultValues ();
	for (ParamID id = kFirstStateId; id <= kLastStateId; ++id)
		EXPECT_EQ (read[id], id <= c.lastApplied ? expectedNew[id] : expectedOld[id]) << "id " << id;
}

// With 3-byte reads not even the leading field arrives whole, so the ShortReads case expects no id
// applied and kResultFalse.
INSTANTIATE_TEST_SUITE_P (
    Cases, DamagedStreams,
    ::testing::Values (DamagedCase {"Intact", -1, -1, 0, kResultOk, 49},
                       DamagedCase {"FailsAfter200Bytes", 200, -1, 0, kResultFalse, 24},
                       DamagedCase {"FailsMidValue", 203, -1, 0, kResultFalse, 24},
                       DamagedCase {"FailsInTheReservedField", 4, -1, 0, kResultFalse, 0},
                       DamagedCase {"FailsAtOnce", 0, -1, 0, kResultFalse, 0},
                       DamagedCase {"TruncatedTo100Bytes", -1, 100, 0, kResultFalse, 11},
                       DamagedCase {"Empty", -1, 0, 0, kResultFalse, 0},
                       DamagedCase {"OneValueShort", -1, 392, 0, kResultFalse, 48},
                       DamagedCase {"ShortReads", -1, -1, 3, kResultFalse, 0}),
    [] (const ::testing::TestParamInfo<DamagedCase>& info) { return std::string (info.param.name); });

TEST_F (State, LongerStreamsAreReadUpToTheState)
{
	auto plugin = newInstance ();
	ASSERT_TRUE (plugin);
	std::vector<char> bytes = makeState (otherValues ());
	// 64 filler bytes follow a complete state; reading stops after the last value and the load
	// still succeeds.
	bytes.resize (bytes.size () + 64, 'x');
	EXPECT_EQ (plugin->setState (bytes), kResultOk);
	EXPECT_EQ (processorValues (*plugin), kept (otherValues ()));
}

TEST_F (State, NullAndFailingStreams)
{
	auto plugin = newInstance ();
	ASSERT_TRUE (plugin);
	// A null stream must be refused with some result other than kResultOk by each of the three
	// calls.
	EXPECT_NE (plugin->component ()->getState (nullptr), kResultOk);
	EXPECT_NE (plugin->component ()->setState (nullptr), kResultOk);
	EXPECT_NE (plugin->controller ()->setComponentState (nullptr), kResultOk);

	IPtr<FaultyStream> full = owned (new FaultyStream ());
	// Writes fail from byte 100, well inside the state, so getState must report the failure. The
	// stream then holds at most the bytes written before it.
	full->failWritesFrom (100);
	EXPECT_NE (plugin->component ()->getState (full), kResultOk) << "the host must learn that its stream failed";
	EXPECT_LE (full->content ().size (), 100u);
}

//------------------------------------------------------------------------------------------------
// The controller reads the same stream.
TEST_F (State, ControllerFollowsTheProcessorState)
{
	auto plugin = newInstance ();
	ASSERT_TRUE (plugin);
	IEditController& controller = *plugin->controller ();
	ASSERT_EQ (plugin->setState (makeState (otherValues ())), kResultOk);
	// transferState passes the processor's state on to the controller, which every later check
	// relies on.
	ASSERT_EQ (plugin->transferState (), kResultOk);
	const std::vector<double> values = processorValues (*plugin);
	for (ParamID id = kFirstStateId; id <= kLastStateId; ++id)
	{
		// Not-available ids are skipped because the processor holds their defaults whatever the
		// stream says.
		if (ParamDefTable[id].notAvailable)
			continue;
		const double plain = controller.normalizedParamToPlain (id, controller.getParamNormalized (id));
		// The plain value passes through normalization and back, hence the 1e-9 tolerance instead
		// of exact equality.
		EXPECT_NEAR (plain, values[id], 1e-9) << "id " << id;
	}
}

TEST_F (State, ControllerStopsAtDamage)
{
	auto plugin = newInstance ();
	ASSERT_TRUE (plugin);
	IEditController& controller = *plugin->controller ();
	const std::vector<double> before = processorValues (*plugin);
	auto plainOf = [&] (ParamID id) { return controller.normalizedParamToPlain (id, controller.getParamNormalized (id)); };

	// Seek fails: nothing changes.
	IPtr<FaultyStream> noSeek = owned (new FaultyStream (makeState (otherValues ())));
	noSeek->setSeekFails (true);
	// A stream the controller cannot seek is rejected before any value is taken, so Bypass keeps
	// its earlier value.
	EXPECT_EQ (controller.setComponentState (noSeek), kResultFalse);
	EXPECT_EQ (plainOf (kParamBypass), before[kParamBypass]);

	// Reads fail after "Mix" (id 19 ends at byte 160): ids up to 19 follow, the rest stay.
	IPtr<FaultyStream> partial = owned (new FaultyStream (makeState (otherValues ())));
	// Byte 160 is just past Mix: Bypass and Mix take the new values, while Custom Tonic and Zoom
	// lie beyond and keep theirs.
	partial->failReadsFrom (160);
	EXPECT_EQ (controller.setComponentState (partial), kResultFalse);
	const std::vector<double> other = kept (otherValues ());
	EXPECT_NEAR (plainOf (kParamBypass), other[kParamBypass], 1e-9);
	EXPECT_NEAR (plainOf (kParamMix), other[kParamMix], 1e-9);
	EXPECT_NEAR (plainOf (kParamCustomTonic), before[kParamCustomTonic], 1e-9);
	EXPECT_NEAR (plainOf (kParamZoom), before[kParamZoom], 1e-9);
}

// Hosts check the bypass after reloading a state (VST3-LINUX.md).
TEST_F (State, BypassSurvivesSaveAndLoad)
{
	auto plugin = startedInstance (processingSetup (48000, kSample32, 2, 64));
	ASSERT_TRUE (plugin);
	ProcessBlock block (blockLayout (kSample32, 2, 64));
	block.inputChanges ().add (kParamBypass, 1.0);
	ASSERT_EQ (block.process (*plugin->processor (), 64), kResultOk);
	std::vector<char> saved;
	ASSERT_EQ (plugin->getState (saved), kResultOk);

	auto reloaded = newInstance ();
	ASSERT_TRUE (reloaded);
	ASSERT_EQ (reloaded->setState (saved), kResultOk);
	// The processor and the controller are both loaded from the same bytes, as a host does on
	// reload; then each must show Bypass on.
	ASSERT_EQ (reloaded->setComponentState (saved), kResultOk);
	EXPECT_EQ (reloaded->controller ()->getParamNormalized (kParamBypass), 1.0);
	EXPECT_EQ (processorValues (*reloaded)[kParamBypass], 1.0);
}

//------------------------------------------------------------------------------------------------
// A state loaded while audio runs (hosts load presets during playback).
class StateWhileProcessing : public State, public ::testing::WithParamInterface<int32>
{
};

TEST_P (StateWhileProcessing, IsReadBackAtOnceAndAppliedByTheNextBlock)
{
	// The test parameter is the sample size, kSample32 or kSample64, used both for setup and for
	// the block layout.
	auto plugin = startedInstance (processingSetup (48000, GetParam (), 2, 128));
	ASSERT_TRUE (plugin);
	ProcessBlock block (blockLayout (GetParam (), 2, 128));
	block.fillInputs (0.2);
	// One block runs first, so the load happens while the processor is already processing.
	ASSERT_EQ (block.process (*plugin->processor (), 128), kResultOk);

	std::vector<double> values = defaultValues ();
	values[kParamMix] = 12.5;
	values[kParamBypass] = 1.0;
	ASSERT_EQ (plugin->setState (makeState (values)), kResultOk);
	// The read-back must match straight after setState, without waiting for a block. The next
	// block must not bring back the earlier Mix or Bypass either.
	EXPECT_EQ (processorValues (*plugin), values) << "before the next block";
	ASSERT_EQ (block.process (*plugin->processor (), 128), kResultOk);
	EXPECT_EQ (processorValues (*plugin), values) << "after the next block";
}

TEST_P (StateWhileProcessing, ConcurrentLoadsAndBlocksStayConsistent)
{
	auto plugin = startedInstance (processingSetup (48000, GetParam (), 2, 64));
	ASSERT_TRUE (plugin);
	ProcessBlock block (blockLayout (GetParam (), 2, 64));
	block.fillInputs (0.2);
	// Both flags are atomic because one thread writes them and the other reads them.
	std::atomic<bool> done {false};
	std::atomic<bool> finite {true};
	// The audio thread runs blocks without pause until done is set, recording any non-finite
	// output in finite.
	std::thread audio ([&] {
		while (!done.load ())
		{
			block.process (*plugin->processor (), 64);
			if (!block.outputsFinite (64))
				finite = false;
		}
	});
	// A host reads back what it just loaded (to save or compare it) while blocks keep coming.
	std::vector<double> last;
	int firstMismatch = -1;
	std::vector<double> mismatchRead;
	// The window in which a load can be seen half-applied is short: keep trying for a while.
	const auto until = std::chrono::steady_clock::now () + std::chrono::milliseconds (300);
	// The loop runs at least 2000 rounds and goes on until 300 ms have passed, but stops at the
	// first mismatch.
	for (int i = 0; firstMismatch < 0 && (i < 2000 || std::chrono::steady_clock::now () < until); ++i)
	{
		std::vector<double> values = defaultValues ();
		// Values change each round. For example, i = 5 loads Mix 5, Control 35 and Bypass off,
		// while i = 6 loads Mix 6, Control 42 and Bypass on.
		values[kParamMix] = i % 101;
		values[kParamControl] = (i * 7) % 101;
		values[kParamBypass] = i % 3 == 0 ? 1.0 : 0.0;
		if (plugin->setState (makeState (values)) != kResultOk)
			firstMismatch = i;
		last = values;
		const std::vector<double> read = processorValues (*plugin);
		if (read != values)
		{
			firstMismatch = i;
			mismatchRead = read;
		}
	}
	done = true;
	// The audio thread is joined before any result is checked, so finite and the final state are
	// read with no block running.
	audio.join ();
	EXPECT_EQ (firstMismatch, -1) << "getState right after setState returned Mix " << (mismatchRead.empty () ? -1 : mismatchRead[kParamMix])
	                              << ", Control " << (mismatchRead.empty () ? -1 : mismatchRead[kParamControl])
	                              << " instead of " << last[kParamMix] << ", " << last[kParamControl];
	EXPECT_TRUE (finite.load ());
	if (firstMismatch < 0)
	{
		// Once blocks have stopped, the state must still be the last one loaded.
		EXPECT_EQ (processorValues (*plugin), last);
	}
}

INSTANTIATE_TEST_SUITE_P (SampleSizes, StateWhileProcessing, ::testing::Values (kSample32, kSample64),
                          [] (const ::testing::TestParamInfo<int32>& info) {
	                          // The two instances are named Float and Double after their sample
	                          // size.
	                          return std::string (info.param == kSample64 ? "Double" : "Float");
                          });

} // namespace
} // namespace Tamso::Test
