// tamso-render as a newcomer meets it with files of their own: each case writes a tiny input file
// (or generates its signal), runs the tool and checks the exit status, the message and that a
// failed run writes no output. A run that has not ended after a minute is killed and fails.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

enum class Input
{
	None,      // the case generates its signal
	Whole,     // 4800 frames of a stereo 16-bit WAV at 48 kHz
	Truncated, // the same file cut to 1000 frames and half of the next, its header unchanged
	Streamed,  // the same file with the lengths that streaming writers leave open (0xFFFFFFFF)
	Rate22050, // 2205 frames of a mono 16-bit WAV at 22050 Hz (espeak-ng's default rate)
	Pipe,      // the whole file, written into a named pipe as another process would
};

constexpr sf_count_t kWholeFrames = 4800;
constexpr sf_count_t kTruncatedFrames = 1000;

struct Case
{
	const char* name;
	Input input;
	std::vector<std::string> options; // besides --input and --output
	int exitStatus;
	std::vector<std::string> messages; // each must appear in stdout or stderr
	std::vector<std::string> absent = {};
};

std::ostream& operator<< (std::ostream& out, const Case& c)
{
	return out << c.name;
}

const char* const kRates = "44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000, 705600 and 768000 Hz";

const Case kCases[] = {
    {"whole_file", Input::Whole, {}, 0, {"wrote ", ": 4800 frames, 2 channel(s)"}, {"ends early"}},
    {"streamed_file_is_not_truncated", Input::Streamed, {}, 0, {": 4800 frames, 2 channel(s)"}, {"ends early"}},
    {"file_through_a_named_pipe", Input::Pipe, {}, 0, {": 4800 frames, 2 channel(s)"}, {"ends early"}},
    {"truncated_file",
     Input::Truncated,
     {},
     1,
     {"in.wav ends early: it holds 1000 of the 4800 frames its header announces; give --allow-truncated to render what it holds"}},
    {"truncated_file_allowed",
     Input::Truncated,
     {"--allow-truncated"},
     0,
     {"ends early: it holds 1000 of the 4800 frames its header announces; rendering those", ": 1000 frames, 2 channel(s)"}},
    {"truncated_file_allowed_quietly", Input::Truncated, {"--allow-truncated", "--quiet"}, 0, {}, {"ends early"}},

    {"set_above_range", Input::None, {"--set", "Control=150"}, 1, {"\"150\" is outside the range of \"Control\": 0 to 100"}},
    {"set_below_range", Input::None, {"--set", "Control=-5"}, 1, {"\"-5\" is outside the range of \"Control\": 0 to 100"}},
    {"set_just_above_range", Input::None, {"--set", "Mix=100.5"}, 1, {"\"100.5\" is outside the range of \"Mix\": 0 to 100"}},
    {"set_range_ends", Input::None, {"--set", "Mix=100", "--set", "Control=0"}, 0, {"Mix = 100.00", "Control = 0.00"}},

    {"sine_at_half_the_rate",
     Input::None,
     {"--frequency", "24000"},
     2,
     {"--frequency needs a frequency below half the rate (24000 Hz at 48000 Hz)"}},
    {"sine_above_half_the_rate", Input::None, {"--frequency", "30000"}, 2, {"below half the rate"}},
    {"sine_below_half_a_higher_rate", Input::None, {"--frequency", "30000", "--rate", "96000"}, 0, {"wrote "}},

    {"file_at_unsupported_rate",
     Input::Rate22050,
     {},
     1,
     {"mono at 22050 Hz", std::string ("it runs at ") + kRates, "sox in.wav -r 48000 out.wav"},
     {"kResult"}},
    {"generated_at_unsupported_rate",
     Input::None,
     {"--rate", "32000"},
     1,
     {"the plug-in refused to process stereo at 32000 Hz", std::string ("it runs at ") + kRates, "choose one of these with --rate"},
     {"kResult", "sox"}},

    {"list_values_in_any_case",
     Input::None,
     {"--set", "type=harmonizer", "--set", "HARMONY SCALE=natural minor +3RD", "--set", "bypass=on"},
     0,
     {"Type = Harmonizer", "Harmony Scale = Natural Minor +3rd", "Bypass = On"}},
    {"list_value_unknown_in_any_case", Input::None, {"--set", "Type=harmoniser"}, 1, {"not a value of \"Type\""}},
};

struct Result
{
	int status = -1;
	std::string output; // stdout and stderr
};

std::string readFile (const fs::path& path)
{
	std::ifstream in (path, std::ios::binary);
	return {std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char> ()};
}

constexpr auto kRunLimit = std::chrono::seconds (60);

/** Runs tamso-render with the arguments; stdout and stderr go to one file in dir. A run still going
    after kRunLimit is killed, and its status is -1. */
Result runRender (const fs::path& dir, const std::vector<std::string>& arguments)
{
	std::vector<std::string> words {TAMSO_RENDER_TOOL, "--bundle", TAMSO_BUNDLE_PATH};
	words.insert (words.end (), arguments.begin (), arguments.end ());
	std::vector<char*> argv;
	for (std::string& w : words)
		argv.push_back (w.data ());
	argv.push_back (nullptr);

	const fs::path log = dir / "output.txt";
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init (&actions);
	posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, log.c_str (), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);
	pid_t pid = 0;
	Result result;
	const int spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data (), environ);
	posix_spawn_file_actions_destroy (&actions);
	if (spawned != 0)
		return result;
	int status = 0;
	const auto end = std::chrono::steady_clock::now () + kRunLimit;
	pid_t ended = 0;
	while ((ended = waitpid (pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now () < end)
		std::this_thread::sleep_for (std::chrono::milliseconds (10));
	if (ended == 0)
	{
		kill (pid, SIGKILL);
		waitpid (pid, &status, 0);
		result.output = readFile (log) + "\n(killed: still running after " + std::to_string (kRunLimit.count ()) + " s)";
		return result;
	}
	if (ended == pid && WIFEXITED (status))
		result.status = WEXITSTATUS (status);
	result.output = readFile (log);
	return result;
}

/** A WAV file of a 440 Hz sine. */
void writeWav (const fs::path& path, int rate, int channels, sf_count_t frames)
{
	SF_INFO info {};
	info.samplerate = rate;
	info.channels = channels;
	info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
	SNDFILE* file = sf_open (path.c_str (), SFM_WRITE, &info);
	ASSERT_NE (file, nullptr) << sf_strerror (nullptr);
	std::vector<double> samples (static_cast<size_t> (frames * channels));
	for (size_t i = 0; i < samples.size (); ++i)
		samples[i] = 0.5 * std::sin (2.0 * M_PI * 440.0 * static_cast<double> (i / static_cast<size_t> (channels)) / rate);
	EXPECT_EQ (sf_writef_double (file, samples.data (), frames), frames);
	sf_close (file);
}

/** Writes 0xFFFFFFFF as the RIFF and data chunk sizes. */
void openLengths (const fs::path& path)
{
	std::string bytes = readFile (path);
	const size_t data = bytes.find ("data");
	ASSERT_EQ (bytes.compare (0, 4, "RIFF"), 0);
	ASSERT_NE (data, std::string::npos);
	for (size_t at : {size_t (4), data + 4})
		bytes.replace (at, 4, "\xFF\xFF\xFF\xFF");
	std::ofstream (path, std::ios::binary | std::ios::trunc) << bytes;
}

/** Writes the bytes into the named pipe once a reader has opened it; gives up when no reader has
    come within kRunLimit. */
void feedPipe (const fs::path& pipe, const std::string& bytes)
{
	const auto end = std::chrono::steady_clock::now () + kRunLimit;
	int fd = -1;
	while ((fd = open (pipe.c_str (), O_WRONLY | O_NONBLOCK)) < 0 && errno == ENXIO && std::chrono::steady_clock::now () < end)
		std::this_thread::sleep_for (std::chrono::milliseconds (10));
	if (fd < 0)
		return;
	fcntl (fd, F_SETFL, fcntl (fd, F_GETFL) & ~O_NONBLOCK);
	for (size_t written = 0; written < bytes.size ();)
	{
		const ssize_t n = write (fd, bytes.data () + written, bytes.size () - written);
		if (n <= 0)
			break;
		written += static_cast<size_t> (n);
	}
	close (fd);
}

class RenderCommandLine : public ::testing::TestWithParam<Case>
{
protected:
	void SetUp () override
	{
		std::string pattern = (fs::temp_directory_path () / "tamso-render-test-XXXXXX").string ();
		ASSERT_NE (mkdtemp (pattern.data ()), nullptr);
		dir = pattern;
	}
	void TearDown () override
	{
		std::error_code ignored;
		fs::remove_all (dir, ignored);
	}

	fs::path dir;
};

TEST_P (RenderCommandLine, ExitStatusMessageAndOutput)
{
	const Case& c = GetParam ();
	const fs::path input = dir / "in.wav";
	const fs::path output = dir / "out.wav";
	std::vector<std::string> arguments;
	std::thread writer;
	switch (c.input)
	{
	case Input::None:
		arguments = {"--generate", "sine", "--seconds", "0.1"};
		break;
	case Input::Whole:
	case Input::Truncated:
	case Input::Streamed:
		writeWav (input, 48000, 2, kWholeFrames);
		if (c.input == Input::Truncated)
			fs::resize_file (input, fs::file_size (input) - 4 * (kWholeFrames - kTruncatedFrames) + 2);
		if (c.input == Input::Streamed)
			openLengths (input);
		arguments = {"--input", input.string ()};
		break;
	case Input::Rate22050:
		writeWav (input, 22050, 1, 2205);
		arguments = {"--input", input.string ()};
		break;
	case Input::Pipe:
	{
		const fs::path whole = dir / "whole.wav";
		writeWav (whole, 48000, 2, kWholeFrames);
		ASSERT_EQ (mkfifo (input.c_str (), 0600), 0);
		writer = std::thread (feedPipe, input, readFile (whole));
		arguments = {"--input", input.string ()};
		break;
	}
	}
	arguments.insert (arguments.end (), c.options.begin (), c.options.end ());
	arguments.insert (arguments.end (), {"--output", output.string ()});

	const Result result = runRender (dir, arguments);
	if (writer.joinable ())
		writer.join ();
	EXPECT_EQ (result.status, c.exitStatus) << result.output;
	for (const std::string& m : c.messages)
		EXPECT_NE (result.output.find (m), std::string::npos) << "no \"" << m << "\" in:\n" << result.output;
	for (const std::string& m : c.absent)
		EXPECT_EQ (result.output.find (m), std::string::npos) << "\"" << m << "\" in:\n" << result.output;
	EXPECT_EQ (fs::exists (output), c.exitStatus == 0);
}

INSTANTIATE_TEST_SUITE_P (Cases, RenderCommandLine, ::testing::ValuesIn (kCases),
                          [] (const ::testing::TestParamInfo<Case>& info) { return std::string (info.param.name); });

} // namespace
