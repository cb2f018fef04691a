#pragma once
// Shared ground of the tests that drive the built bundle through the project's host: the module
// is loaded once per test executable (a global environment unloads it at the end), and each
// test makes its own plug-in instances.

#include "AllocationCounter.h"
#include "Module.h"
#include "PluginInstance.h"
#include "ProcessBlock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Tamso::Test {

/** Where the build put the bundle. */
std::string bundlePath ();

/** The module shared by all tests (loaded on first use); null when it cannot be loaded. */
Host::Module* sharedModule ();
/** Why sharedModule failed ("" when it did not). */
const std::string& sharedModuleError ();

/** Mono or stereo buffers of one bus per side, matching a bus arrangement. */
Host::BlockLayout blockLayout (Steinberg::int32 sampleSize, Steinberg::int32 channels, Steinberg::int32 capacity,
                               bool inPlace = false);

/** A processing set-up with the same arrangement on both sides. */
Host::ProcessingSetup processingSetup (double rate, Steinberg::int32 sampleSize, Steinberg::int32 channels,
                                       Steinberg::int32 maxBlockSize);

//--- the processor's state stream: 8 reserved bytes, then the plain values of ids 1..49 as
// little-endian doubles.
constexpr size_t kStateBytes = 400;
constexpr Steinberg::Vst::ParamID kFirstStateId = 1;
constexpr Steinberg::Vst::ParamID kLastStateId = 49;

/** Plain values by id (index 0 unused) from a state; empty unless it has exactly 400 bytes. */
std::vector<double> stateValues (const std::vector<char>& bytes);
/** A state with these values (index = id, index 0 ignored; missing ids are 0). */
std::vector<char> makeState (const std::vector<double>& values);
/** The processor's current plain values by id, through getState (empty when that fails). */
std::vector<double> processorValues (Host::PluginInstance& plugin);
/** Each id's plain default as the processor starts (language English). */
std::vector<double> defaultValues ();

/** Frequency of a steady tone in x[from, to) from its upward zero crossings (interpolated);
    0 when fewer than two cross. */
double toneFrequency (const std::vector<double>& x, size_t from, size_t to, double rate);

/** Sets an environment variable for its lifetime (or removes it for a null value). */
class ScopedEnvironment
{
public:
	ScopedEnvironment (const char* name, const char* value);
	~ScopedEnvironment ();
	ScopedEnvironment (const ScopedEnvironment&) = delete;
	ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

private:
	std::string variable;
	std::string previous;
	bool hadPrevious;
};

class PluginTest : public ::testing::Test
{
protected:
	void SetUp () override;

	Host::Module& module () { return *sharedModule (); }

	/** A new instance; null (with a recorded failure) when creation fails. */
	std::unique_ptr<Host::PluginInstance> newInstance (const Host::InstanceOptions& options = {});
	/** A new instance that has been started with setup; null (with a recorded failure) when any
	    step fails. */
	std::unique_ptr<Host::PluginInstance> startedInstance (const Host::ProcessingSetup& setup);
};

} // namespace Tamso::Test
