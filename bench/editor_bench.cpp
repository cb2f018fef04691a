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

struct Plugin
{
	Plugin ()
	{
		if (module ())
			instance = PluginInstance::create (*module ());
		if (instance)
			instance->start (ProcessingSetup {});
	}
	std::unique_ptr<PluginInstance> instance;
};

void openEditor (benchmark::State& state)
{
	Plugin p;
	if (!p.instance)
	{
		state.SkipWithError ("the bundle cannot be loaded");
		return;
	}
	p.instance->controller ()->setParamNormalized (45, state.range (0) / 4.0);
	for (auto _ : state)
	{
		// Open and show the first picture, as a host's first expose would.
		EditorSession editor (p.instance->controller ());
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
	Plugin p;
	if (!p.instance)
	{
		state.SkipWithError ("the bundle cannot be loaded");
		return;
	}
	p.instance->controller ()->setParamNormalized (45, state.range (0) / 4.0);
	EditorSession editor (p.instance->controller ());
	if (!editor.ok ())
	{
		state.SkipWithError (editor.error ().c_str ());
		return;
	}
	for (auto _ : state)
		editor.editorProbe ()->redraw (1);
	state.counters["zoom"] = editor.zoom ();
}

void idleNothingDirty (benchmark::State& state)
{
	Plugin p;
	if (!p.instance)
	{
		state.SkipWithError ("the bundle cannot be loaded");
		return;
	}
	EditorSession editor (p.instance->controller ());
	if (!editor.ok ())
	{
		state.SkipWithError (editor.error ().c_str ());
		return;
	}
	editor.editorProbe ()->redraw (0);
	for (auto _ : state)
		editor.editorProbe ()->redraw (0);
}

void untouchedTenSeconds (benchmark::State& state)
{
	Plugin p;
	if (!p.instance)
	{
		state.SkipWithError ("the bundle cannot be loaded");
		return;
	}
	EditorSession editor (p.instance->controller ());
	if (!editor.ok ())
	{
		state.SkipWithError (editor.error ().c_str ());
		return;
	}
	editor.advance (200); // the first drawing
	double redraws = 0;
	for (auto _ : state)
	{
		const int before = editor.frameState ().redrawCount;
		editor.advance (10000);
		redraws += editor.frameState ().redrawCount - before;
	}
	state.counters["redraws_per_10s"] = benchmark::Counter (redraws, benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK (openEditor)->Arg (0)->Arg (4)->Unit (benchmark::kMillisecond);
BENCHMARK (fullRedraw)->Arg (0)->Arg (4)->Unit (benchmark::kMillisecond);
BENCHMARK (idleNothingDirty)->Unit (benchmark::kMicrosecond);
BENCHMARK (untouchedTenSeconds)->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN ();
