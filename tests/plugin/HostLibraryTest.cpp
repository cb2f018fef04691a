// The test host's own parts: a fault here would make the plug-in tests prove the wrong thing.

#include "FaultyStream.h"
#include "Module.h"
#include "ParameterChanges.h"
#include "ProcessBlock.h"
#include "Signals.h"
#include "Text.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Tamso::Host;

namespace Tamso::Test {
namespace {

// Each byte holds its own index (0, 1, 2, ...), so any byte a stream delivers shows the position
// it was read from; 24 bytes stay well inside the range of char.
std::vector<char> countingBytes (size_t n)
{
	std::vector<char> bytes (n);
	std::iota (bytes.begin (), bytes.end (), 0);
	return bytes;
}

//------------------------------------------------------------------------------------------------
// The streams: what each fault does to a sequence of 8-byte reads, as state readers make them.
struct StreamCase
{
	const char* name;
	// Applied to a fresh 24-byte stream before the first read; the Intact case passes a lambda
	// that does nothing.
	void (*configure) (FaultyStream& stream);
	// Result and bytes delivered by each of the first reads of 8 bytes from a 24-byte stream.
	std::vector<std::pair<tresult, int32>> reads;
};

// Lets the test framework print a failing case by its name.
void PrintTo (const StreamCase& c, std::ostream* os)
{
	*os << c.name;
}

class FaultyStreams : public ::testing::TestWithParam<StreamCase>
{
};

TEST_P (FaultyStreams, DeliverWhatTheyPromise)
{
	const StreamCase& c = GetParam ();
	IPtr<FaultyStream> stream = owned (new FaultyStream (countingBytes (24)));
	c.configure (*stream);
	int64_t expectedPosition = 0;
	for (size_t r = 0; r < c.reads.size (); ++r)
	{
		char buffer[8];
		// 0x7F is none of the counting bytes 0..23, so any byte a read writes beyond its reported
		// count is caught below.
		std::memset (buffer, 0x7F, sizeof (buffer));
		// Starts at -1 so a read that never sets the count fails the count check.
		int32 got = -1;
		const tresult result = stream->read (buffer, 8, &got);
		EXPECT_EQ (result, c.reads[r].first) << "read " << r;
		EXPECT_EQ (got, c.reads[r].second) << "read " << r;
		for (int32 i = 0; i < got; ++i)
			EXPECT_EQ (buffer[i], static_cast<char> (expectedPosition + i)) << "read " << r << " byte " << i;
		// std::max keeps a negative count from starting the check before the buffer.
		for (int32 i = std::max (got, 0); i < 8; ++i)
			EXPECT_EQ (buffer[i], 0x7F) << "read " << r << " wrote beyond what it reported";
		// Advances by what was delivered, so the next read must continue from there: with
		// ShortReads (3), the second read must return bytes 3, 4, 5.
		expectedPosition += std::max (got, 0);
	}
}

// FailAfterTen: the first read ends at byte 8, and the second, which would cross byte 10, fails
// with nothing; the partial variant hands over bytes 8 and 9 first. Intact reports success with 0
// bytes at the end, and EndOfDataFails turns exactly that read into kResultFalse.
INSTANTIATE_TEST_SUITE_P (
    Faults, FaultyStreams,
    ::testing::Values (
        StreamCase {"Intact", [] (FaultyStream&) {},
                    {{kResultTrue, 8}, {kResultTrue, 8}, {kResultTrue, 8}, {kResultTrue, 0}}},
        StreamCase {"FailAfterTen", [] (FaultyStream& s) { s.failReadsFrom (10); },
                    {{kResultTrue, 8}, {kResultFalse, 0}, {kResultFalse, 0}}},
        StreamCase {"FailAfterTenPartially", [] (FaultyStream& s) { s.failReadsFrom (10, true); },
                    {{kResultTrue, 8}, {kResultFalse, 2}, {kResultFalse, 0}}},
        StreamCase {"FailAtTheStart", [] (FaultyStream& s) { s.failReadsFrom (0); }, {{kResultFalse, 0}}},
        StreamCase {"ShortReads", [] (FaultyStream& s) { s.setShortReads (3); },
                    {{kResultTrue, 3}, {kResultTrue, 3}, {kResultTrue, 3}}},
        StreamCase {"EndOfDataFails", [] (FaultyStream& s) { s.setEndOfDataFails (true); },
                    {{kResultTrue, 8}, {kResultTrue, 8}, {kResultTrue, 8}, {kResultFalse, 0}}}),
    [] (const ::testing::TestParamInfo<StreamCase>& info) { return std::string (info.param.name); });

TEST (FaultyStream, SeeksWritesAndTheirFaults)
{
	IPtr<FaultyStream> stream = owned (new FaultyStream ());
	char data[16];
	std::iota (data, data + 16, 100);
	int32 written = 0;
	EXPECT_EQ (stream->write (data, 16, &written), kResultTrue);
	EXPECT_EQ (written, 16);
	int64 at = -1;
	EXPECT_EQ (stream->seek (4, IBStream::kIBSeekSet, &at), kResultTrue);
	EXPECT_EQ (at, 4);
	// From the end of 16 bytes, -2 lands at 14.
	EXPECT_EQ (stream->seek (-2, IBStream::kIBSeekEnd, &at), kResultTrue);
	EXPECT_EQ (at, 14);
	// A seek before the start is refused, and tell shows the position left at 14.
	EXPECT_NE (stream->seek (-100, IBStream::kIBSeekCur, &at), kResultTrue);
	EXPECT_EQ (stream->tell (&at), kResultTrue);
	EXPECT_EQ (at, 14);

	stream->failWritesFrom (20);
	// The write goes from 14 to 18, short of the fault at 20; the next would cross it, so it
	// writes nothing and the content stays 18 bytes.
	EXPECT_EQ (stream->write (data, 4, &written), kResultTrue); // ends at 18
	EXPECT_EQ (stream->write (data, 4, &written), kResultFalse);
	EXPECT_EQ (written, 0);
	EXPECT_EQ (stream->content ().size (), 18u);

	stream->setSeekFails (true);
	EXPECT_NE (stream->seek (0, IBStream::kIBSeekSet, nullptr), kResultTrue);
	stream->setTellFails (true);
	EXPECT_NE (stream->tell (&at), kResultTrue);
}

// The SDK's MemoryStream, which the host uses for states, reports success at the end of its data:
// a plug-in reading a truncated state learns it only from the byte count.
TEST (MemoryStream, ReadAtTheEndSucceedsWithNoBytes)
{
	IPtr<MemoryStream> stream = owned (new MemoryStream ());
	char data[4] = {1, 2, 3, 4};
	stream->write (data, 4, nullptr);
	stream->seek (0, IBStream::kIBSeekSet, nullptr);
	char buffer[8];
	int32 got = -1;
	EXPECT_EQ (stream->read (buffer, 8, &got), kResultTrue);
	EXPECT_EQ (got, 4);
	EXPECT_EQ (stream->read (buffer, 8, &got), kResultTrue);
	EXPECT_EQ (got, 0);
}

//------------------------------------------------------------------------------------------------
TEST (ParameterChanges, QueuesKeepOrderAndRefuseWhatDoesNotFit)
{
	// As the checks below show, at most 2 queues and 3 points per queue.
	ParameterChanges changes (2, 3);
	EXPECT_TRUE (changes.add (7, 0.1, 0));
	EXPECT_TRUE (changes.add (9, 0.2, 5));
	EXPECT_TRUE (changes.add (7, 0.3, 10));
	EXPECT_FALSE (changes.add (11, 0.4)) << "a third queue";
	// Offsets in a queue may not decrease; an equal offset (10 after 10) is still taken.
	EXPECT_FALSE (changes.add (7, 0.5, 2)) << "an offset that goes backwards";
	EXPECT_TRUE (changes.add (7, 0.6, 10));
	EXPECT_FALSE (changes.add (7, 0.7, 20)) << "a fourth point";

	ASSERT_EQ (changes.getParameterCount (), 2);
	IParamValueQueue* first = changes.getParameterData (0);
	ASSERT_NE (first, nullptr);
	EXPECT_EQ (first->getParameterId (), 7u);
	ASSERT_EQ (first->getPointCount (), 3);
	int32 offset = -1;
	ParamValue value = -1;
	// Index 2 is the third point of id 7, the one added with offset 10 and value 0.6.
	ASSERT_EQ (first->getPoint (2, offset, value), kResultTrue);
	EXPECT_EQ (offset, 10);
	EXPECT_EQ (value, 0.6);
	EXPECT_NE (first->getPoint (3, offset, value), kResultTrue);
	EXPECT_NE (first->getPoint (-1, offset, value), kResultTrue);
	EXPECT_EQ (changes.getParameterData (2), nullptr);
	EXPECT_EQ (changes.getParameterData (-1), nullptr);

	ParamValue last = 0;
	// Queue 9 has a single point, so its last value is 0.2.
	EXPECT_TRUE (changes.lastValue (9, last));
	EXPECT_EQ (last, 0.2);

	// Clearing frees the queues: a new id gets a queue again, holding just its one point.
	changes.clear ();
	EXPECT_EQ (changes.getParameterCount (), 0);
	EXPECT_TRUE (changes.add (11, 0.9));
	EXPECT_EQ (changes.getParameterData (0)->getPointCount (), 1);
}

//------------------------------------------------------------------------------------------------
TEST (ProcessBlock, InPlaceSharesBuffersAndGuardsCatchOverruns)
{
	BlockLayout layout;
	layout.sampleSize = kSample64;
	layout.inputChannels = {2};
	layout.outputChannels = {3};
	layout.capacity = 32;
	// In place, each input channel shares the output buffer of the same index; output channel 2
	// has no input partner and gets a buffer of its own.
	layout.inPlace = true;
	ProcessBlock block (layout);
	EXPECT_EQ (block.input<double> (0), block.output<double> (0));
	EXPECT_EQ (block.input<double> (1), block.output<double> (1));
	EXPECT_NE (block.output<double> (2), nullptr);
	EXPECT_NE (block.output<double> (2), block.input<double> (0));
	// Buffers are typed by sample size: asking for float buffers of a 64-bit block gives null.
	EXPECT_EQ (block.input<float> (0), nullptr) << "the wrong sample type";
	EXPECT_EQ (block.input<double> (2), nullptr);

	ProcessData& data = block.prepare (16);
	EXPECT_EQ (data.numSamples, 16);
	EXPECT_EQ (data.numInputs, 1);
	EXPECT_EQ (data.numOutputs, 1);
	EXPECT_EQ (data.outputs[0].numChannels, 3);
	EXPECT_EQ (data.symbolicSampleSize, kSample64);
	EXPECT_EQ (data.inputs[0].channelBuffers64[1], block.input<double> (1));

	// Damage is undone by the next prepare.
	data.inputs[0].channelBuffers64[1] = nullptr;
	// The process data is rebuilt on every prepare, so the damage below must be gone after the
	// next call.
	data.numInputs = 0;
	block.prepare (8);
	EXPECT_EQ (data.numInputs, 1);
	EXPECT_EQ (data.inputs[0].channelBuffers64[1], block.input<double> (1));

	EXPECT_TRUE (block.guardsIntact ());
	// Index 32 is one past the capacity of 32 samples and lands in the guard zone behind the
	// buffer.
	block.output<double> (2)[32] = 0.0; // one past the capacity
	EXPECT_FALSE (block.guardsIntact ());
}

TEST (ProcessBlock, BuildsBusesOfAnyShape)
{
	BlockLayout layout;
	layout.sampleSize = kSample32;
	layout.inputChannels = {1, 6};
	layout.outputChannels = {};
	layout.capacity = 8;
	ProcessBlock block (layout);
	ProcessData& data = block.prepare (8);
	EXPECT_EQ (data.numInputs, 2);
	EXPECT_EQ (data.inputs[1].numChannels, 6);
	EXPECT_EQ (data.numOutputs, 0);
	// With no output buses, the output array pointer is null, not an empty array.
	EXPECT_EQ (data.outputs, nullptr);
	// Flags 0x3F mark all six channels of bus 1; they take effect at the next prepare, and bus 0
	// keeps no flags.
	block.setInputSilenceFlags (0x3F, 1);
	block.prepare (8);
	EXPECT_EQ (data.inputs[1].silenceFlags, 0x3Fu);
	EXPECT_EQ (data.inputs[0].silenceFlags, 0u);
}

//------------------------------------------------------------------------------------------------
TEST (Text, RoundTripsThroughUtf16)
{
	// Covers empty text, ASCII, and UTF-8 sequences of two, three and four bytes; the four-byte
	// one needs a surrogate pair in UTF-16.
	for (const std::string s : {"", "Control End", "+12", "Gr\xC3\xB6\xC3\x9F" "e", "\xE6\x97\xA5\xE6\x9C\xAC",
	                            "\xF0\x9F\x8E\xB5 note"})
	{
		String128 wide {};
		toString128 (s, wide);
		EXPECT_EQ (fromString128 (wide), s);
	}
	// A byte that starts no valid UTF-8 sequence becomes U+FFFD, and the text after it is kept.
	EXPECT_EQ (toUtf16 ("\xFF" "a"), std::u16string (u"\uFFFD" u"a"));
	String128 wide {};
	// A String128 holds 128 UTF-16 units including the terminator, so 300 characters come back as
	// 127.
	toString128 (std::string (300, 'x'), wide);
	EXPECT_EQ (fromString128 (wide), std::string (127, 'x'));
}

TEST (Module, FindsTheBinaryOfABundleAndReportsLoadFailures)
{
	// A path that is not a bundle is returned unchanged as its own binary.
	EXPECT_EQ (Module::binaryPathOf ("/no/such/file.so"), "/no/such/file.so");
	std::string error;
	// A failed load returns null and leaves an error that names the path.
	EXPECT_EQ (Module::load ("/no/such/Bundle.vst3", &error), nullptr);
	EXPECT_NE (error.find ("/no/such/Bundle.vst3"), std::string::npos) << error;
}

//------------------------------------------------------------------------------------------------
TEST (Signals, SineAndDemoVoiceAreWhatTheySay)
{
	// At 1 kHz and 48 kHz a period is 48 samples: sample 12 is the positive peak, sample 24 the
	// zero crossing.
	const std::vector<double> sine = makeSine (48000, 48000.0, 1000.0, 0.5);
	EXPECT_DOUBLE_EQ (sine[12], 0.5); // a quarter period of 1 kHz at 48 kHz
	EXPECT_NEAR (sine[24], 0.0, 1e-12);

	for (const double rate : {44100.0, 192000.0})
	{
		// Half a second at each rate, to check the voice at a low and a high rate.
		const auto n = static_cast<int64_t> (rate / 2);
		const std::vector<double> voice = makeDemoVoice (n, rate, 0.5);
		ASSERT_EQ (voice.size (), static_cast<size_t> (n));
		double peak = 0, energy = 0;
		for (const double x : voice)
		{
			ASSERT_TRUE (std::isfinite (x));
			peak = std::max (peak, std::fabs (x));
			energy += x * x;
		}
		// The peak equals the requested amplitude exactly, not just approximately.
		EXPECT_DOUBLE_EQ (peak, 0.5);
		EXPECT_GT (std::sqrt (energy / static_cast<double> (n)), 0.05) << "a voice, not a click";
		EXPECT_EQ (voice.front (), 0.0) << "soft attack";
		EXPECT_EQ (makeDemoVoice (n, rate, 0.5), voice) << "deterministic";
	}
	// Noise depends only on its seed: the same seed repeats it, and another seed changes it.
	EXPECT_EQ (makeNoise (64, 0.5, 3), makeNoise (64, 0.5, 3));
	EXPECT_NE (makeNoise (64, 0.5, 3), makeNoise (64, 0.5, 4));
}

} // namespace
} // namespace Tamso::Test
