// The editor's cost as a host sees it, through a test build of the bundle (the editor opens
// off-screen): opening it, a full redraw at 100 % and 200 %, an idle tick with nothing dirty,
// and how many redraws ten untouched seconds cause (none is the goal).

#include "EditorSession.h"
#include "Module.h"
#include "PluginInstance.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace Tamso::Host;

namespace {

Module* module ()
{
	static std::unique_ptr<Module> m = Module::load (TAMSO_BUNDLE_PATH);
	return m.get ();
}

/** A started instance of the bundle; null (the benchmark skipped) when it cannot be made. */
std::unique_ptr<PluginInstance> startedPlugin (benchmark::State& state, int zoomItem = 0)
{
	std::unique_ptr<PluginInstance> instance;
	if (module ())
		instance = PluginInstance::create (*module ());
	if (!instance || instance->start (ProcessingSetup {}) != Steinberg::kResultOk)
	{
		state.SkipWithError ("the bundle cannot be loaded");
		return nullptr;
	}
	instance->controller ()->setParamNormalized (45, zoomItem / 4.0);
	return instance;
}

/** Runs body with an editor open off-screen, or skips the benchmark. */
template <typename Body>
void withEditor (benchmark::State& state, int zoomItem, Body&& body)
{
	auto plugin = startedPlugin (state, zoomItem);
	if (!plugin)
		return;
	EditorSession editor (plugin->controller ());
	if (!editor.ok ())
	{
		state.SkipWithError (editor.error ().c_str ());
		return;
	}
	body (editor);
}

void openEditor (benchmark::State& state)
{
	auto plugin = startedPlugin (state, static_cast<int> (state.range (0)));
	if (!plugin)
		return;
	for (auto _ : state)
	{
		// Open and show the first picture, as a host's first expose would.
		EditorSession editor (plugin->controller ());
		if (!editor.ok ())
		{
			state.SkipWithError (editor.error ().c_str ());
			break;
		}
		editor.editorProbe ()->redraw (0);
	}
}

void fullRedraw (benchmark::State& state)
{
	withEditor (state, static_cast<int> (state.range (0)), [&] (EditorSession& editor) {
		for (auto _ : state)
			editor.editorProbe ()->redraw (1);
		state.counters["zoom"] = editor.zoom ();
	});
}

void idleNothingDirty (benchmark::State& state)
{
	withEditor (state, 0, [&] (EditorSession& editor) {
		editor.editorProbe ()->redraw (0);
		for (auto _ : state)
			editor.editorProbe ()->redraw (0);
	});
}

void untouchedTenSeconds (benchmark::State& state)
{
	withEditor (state, 0, [&] (EditorSession& editor) {
		editor.advance (200); // the first drawing
		double redraws = 0;
		for (auto _ : state)
		{
			const int before = editor.frameState ().redrawCount;
			editor.advance (10000);
			redraws += editor.frameState ().redrawCount - before;
		}
		state.counters["redraws_per_10s"] = benchmark::Counter (redraws, benchmark::Counter::kAvgIterations);
	});
}

} // namespace

BENCHMARK (openEditor)->Arg (0)->Arg (4)->Unit (benchmark::kMillisecond);
BENCHMARK (fullRedraw)->Arg (0)->Arg (4)->Unit (benchmark::kMillisecond);
BENCHMARK (idleNothingDirty)->Unit (benchmark::kMicrosecond);
BENCHMARK (untouchedTenSeconds)->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN ();
