/*
 * Provides the common helpers for the plug-in tests: a bundle module loaded once per process and
 * released by a registered test environment, builders for layouts and set-ups, a converter between
 * state bytes and per-id doubles, a zero-crossing frequency estimate, and an environment-variable
 * guard. PluginTest::SetUp fails any test whose module did not load, so newInstance and
 * startedInstance can dereference the shared module; both record their own failures and return
 * null.
 */
#include "PluginTestSupport.h"

#include "plugin/ParamIds.h"

#include <cstdlib>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Tamso::Test {

namespace {

std::unique_ptr<Host::Module> loadedModule;
std::string loadError;
// Set before the load is tried, so a failed load is never retried and every later call returns the
// same null and error.
bool loadTried = false;

class ModuleEnvironment : public ::testing::Environment
{
public:
	// Unloads while the test framework still runs, not in an exit-time destructor.
	void TearDown () override { loadedModule.reset (); }
};

// Registered during static initialisation, before any test runs; the test framework takes
// ownership of the environment.
[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment (new ModuleEnvironment);

} // namespace

std::string bundlePath ()
{
	return TAMSO_BUNDLE_PATH;
}

Host::Module* sharedModule ()
{
	if (!loadTried)
	{
		loadTried = true;
		loadedModule = Host::Module::load (bundlePath (), &loadError);
	}
	return loadedModule.get ();
}

const std::string& sharedModuleError ()
{
	return loadError;
}

Host::BlockLayout blockLayout (int32 sampleSize, int32 channels, int32 capacity, bool inPlace)
{
	Host::BlockLayout layout;
	layout.sampleSize = sampleSize;
	layout.inputChannels = {channels};
	layout.outputChannels = {channels};
	layout.capacity = capacity;
	layout.inPlace = inPlace;
	return layout;
}

Host::ProcessingSetup processingSetup (double rate, int32 sampleSize, int32 channels, int32 maxBlockSize)
{
	Host::ProcessingSetup setup;
	setup.sampleRate = rate;
	setup.sampleSize = sampleSize;
	setup.maxBlockSize = maxBlockSize;
	setup.input = channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
	setup.output = setup.input;
	return setup;
}

std::vector<double> stateValues (const std::vector<char>& bytes)
{
	// Any other length, including an empty state, gives an empty vector, which tests can tell
	// apart from a real result.
	if (bytes.size () != kStateBytes)
		return {};
	std::vector<double> values (kNumParams, 0.0);
	for (ParamID id = kFirstStateId; id <= kLastStateId; ++id)
		std::memcpy (&values[id], bytes.data () + 8 * id, 8);
	return values;
}

std::vector<char> makeState (const std::vector<double>& values)
{
	std::vector<char> bytes (kStateBytes, 0);
	// The loop stops at the first id past values.size(), so the reserved bytes and every later id
	// stay zero.
	for (ParamID id = kFirstStateId; id <= kLastStateId && id < values.size (); ++id)
		std::memcpy (bytes.data () + 8 * id, &values[id], 8);
	return bytes;
}

std::vector<double> processorValues (Host::PluginInstance& plugin)
{
	std::vector<char> bytes;
	if (plugin.getState (bytes) != kResultOk)
		return {};
	return stateValues (bytes);
}

std::vector<double> defaultValues ()
{
	std::vector<double> values (kNumParams, 0.0);
	for (ParamID id = kFirstStateId; id <= kLastStateId; ++id)
		values[id] = ParamDefTable[id].defaultValue;
	return values;
}

double toneFrequency (const std::vector<double>& x, size_t from, size_t to, double rate)
{
	double first = -1, last = -1;
	int crossings = 0;
	for (size_t i = from + 1; i < to; ++i)
	{
		if (x[i - 1] < 0 && x[i] >= 0)
		{
			// The crossing is found by linear interpolation between the two samples: x[i-1] = -0.2
			// and x[i] = 0.6 place it 0.2/0.8 = 0.25 past i-1.
			const double t = double (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
			if (first < 0)
				first = t;
			last = t;
			++crossings;
		}
	}
	if (crossings < 2)
		return 0;
	// The crossings, minus one, are the full periods spanning last - first samples: 5 crossings
	// 400 samples apart at 48000 Hz give 4·48000/400 = 480 Hz.
	return (crossings - 1) * rate / (last - first);
}

ScopedEnvironment::ScopedEnvironment (const char* name, const char* value) : variable (name)
{
	const char* old = std::getenv (name);
	hadPrevious = old != nullptr;
	if (old)
		previous = old;
	if (value)
		::setenv (name, value, 1);
	else
		::unsetenv (name);
}

ScopedEnvironment::~ScopedEnvironment ()
{
	if (hadPrevious)
		::setenv (variable.c_str (), previous.c_str (), 1);
	else
		::unsetenv (variable.c_str ());
}

void PluginTest::SetUp ()
{
	// A fatal failure in SetUp skips the test body, so module() never dereferences a null module.
	ASSERT_NE (sharedModule (), nullptr) << sharedModuleError ();
}

std::unique_ptr<Host::PluginInstance> PluginTest::newInstance (const Host::InstanceOptions& options)
{
	std::string error;
	auto instance = Host::PluginInstance::create (module (), &error, options);
	if (!instance)
		ADD_FAILURE () << "cannot create the plug-in: " << error;
	return instance;
}

std::unique_ptr<Host::PluginInstance> PluginTest::startedInstance (const Host::ProcessingSetup& setup)
{
	auto instance = newInstance ();
	if (!instance)
		return nullptr;
	const tresult result = instance->start (setup);
	if (result != kResultOk)
	{
		ADD_FAILURE () << "cannot start the plug-in at " << setup.sampleRate << " Hz: " << Host::resultName (result);
		return nullptr;
	}
	return instance;
}

} // namespace Tamso::Test
