// tamso-editorshot: renders the plug-in's editor to a PNG the way a host would show it, through
// a test build of the bundle (the editor opens off-screen). For looking at the editor and for
// the pictures of the README.
//
//   tamso-editorshot --bundle build-tests/Tamso.vst3 --output editor.png [--zoom 0..4]
//       [--language en|ja] [--rate HZ] [--mono] [--menu X,Y [--hover TITLE]...] [--about]
//       [--tooltip X,Y]

#include "EditorSession.h"
#include "Module.h"
#include "PluginInstance.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Tamso::Host;

namespace {

bool parsePoint (const char* text, double& x, double& y)
{
	return text && std::sscanf (text, "%lf,%lf", &x, &y) == 2;
}

int usage ()
{
	std::fprintf (stderr,
	              "usage: tamso-editorshot --bundle PATH --output FILE.png [--zoom 0..4] [--language en|ja]\n"
	              "       [--rate HZ] [--mono] [--menu X,Y [--hover TITLE]...] [--about] [--tooltip X,Y]\n");
	return 2;
}

} // namespace

int main (int argc, char** argv)
{
	std::string bundle, output;
	int zoom = 0;
	bool japanese = false, mono = false, about = false, menu = false, tooltip = false;
	double rate = 48000, menuX = 0, menuY = 0, tipX = 0, tipY = 0;
	std::vector<std::string> hovers;
	for (int i = 1; i < argc; ++i)
	{
		const std::string a = argv[i];
		const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
		// Options that take a value match only when another argument follows. Otherwise the option
		// falls through to usage.
		if (a == "--bundle" && next) bundle = argv[++i];
		else if (a == "--output" && next) output = argv[++i];
		else if (a == "--zoom" && next) zoom = std::atoi (argv[++i]);
		else if (a == "--language" && next) japanese = std::string (argv[++i]) == "ja";
		else if (a == "--rate" && next) rate = std::atof (argv[++i]);
		else if (a == "--mono") mono = true;
		else if (a == "--about") about = true;
		else if (a == "--menu" && parsePoint (next, menuX, menuY)) { menu = true; ++i; }
		else if (a == "--hover" && next) hovers.push_back (argv[++i]);
		else if (a == "--tooltip" && parsePoint (next, tipX, tipY)) { tooltip = true; ++i; }
		else return usage ();
	}
	// Zoom is limited to 0..4 because it is later divided by 4 into a normalised 0..1 value.
	if (bundle.empty () || output.empty () || zoom < 0 || zoom > 4)
		return usage ();

	std::string error;
	auto module = Module::load (bundle, &error);
	if (!module)
	{
		std::fprintf (stderr, "tamso-editorshot: %s\n", error.c_str ());
		return 1;
	}
	auto plugin = PluginInstance::create (*module, &error);
	if (!plugin || !plugin->controller ())
	{
		std::fprintf (stderr, "tamso-editorshot: %s\n", error.c_str ());
		return 1;
	}
	ProcessingSetup setup;
	setup.sampleRate = rate;
	if (mono)
		setup.input = setup.output = Steinberg::Vst::SpeakerArr::kMono;
	plugin->start (setup);
	auto* controller = plugin->controller ();
	// The zoom level is sent normalised. For example, zoom 2 sets 0.5.
	controller->setParamNormalized (45, zoom / 4.0);
	controller->setParamNormalized (43, japanese ? 1.0 : 0.0);
	{
		EditorSession editor (controller);
		if (!editor.ok ())
		{
			std::fprintf (stderr, "tamso-editorshot: %s\n", editor.error ().c_str ());
			return 1;
		}
		if (menu)
		{
			editor.click (menuX, menuY, 8);
			int level = 0;
			// Each --hover title is looked up in the next open popup level, in order. A title that
			// is not found moves nothing, but the level still advances. The loop stops once there
			// are more titles than open levels.
			for (const std::string& title : hovers)
			{
				const auto levels = editor.popupLevels ();
				if (level >= static_cast<int> (levels.size ()))
					break;
				const auto& l = levels[static_cast<size_t> (level)];
				for (int k = 0; k < l.count; ++k)
					if (title == l.titles[k])
						editor.mouseMove ((l.itemRects[k][0] + l.itemRects[k][2]) / 2, (l.itemRects[k][1] + l.itemRects[k][3]) / 2);
				++level;
			}
		}
		if (about)
		{
			editor.click (10, 300, 8);
			editor.choose (0, japanese ? "このプラグインについて" : "About");
		}
		if (tooltip)
		{
			editor.mouseMove (tipX, tipY);
			// The long advance gives the hovered control time to show its tooltip. The
			// advance(100) after it runs for every shot.
			editor.advance (1100);
		}
		editor.advance (100);
		if (!editor.writePng (output))
		{
			std::fprintf (stderr, "tamso-editorshot: cannot write %s\n", output.c_str ());
			return 1;
		}
	}
	return 0;
}
