// tamso-artwork: draws the editor's pictures.
//
//   tamso-artwork OUTPUT-DIRECTORY [--preview FILE]
//
// Writes every picture at 100 % ("panel.png") and at 200 % ("panel@2x.png") into the directory
// (which must exist), and with --preview a contact sheet of the editor as the code draws it.
// Exit status 0 on success, 1 when drawing or writing fails, 2 for a wrong command line.

#include "Artwork.h"
#include "Preview.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <exception>
#include <string>

namespace artwork {

std::string fileName (const layout::BitmapSpec& spec, int32_t scale)
{
	std::string name = spec.name;
	if (scale != 1)
		name.insert (name.rfind (".png"), "@" + std::to_string (scale) + "x");
	return name;
}

std::unique_ptr<Canvas> render (const Picture& picture, int32_t scale)
{
	auto canvas = std::make_unique<Canvas> (picture.spec.width, picture.spec.height, scale);
	picture.draw (*canvas);
	if (cairo_status (canvas->cr ()) != CAIRO_STATUS_SUCCESS)
		throw std::runtime_error (std::string ("drawing ") + picture.spec.name + " failed: "
		                          + cairo_status_to_string (cairo_status (canvas->cr ())));
	return canvas;
}

} // namespace artwork

namespace {

// Every file the editor loads must have a picture here.
static_assert (std::size (artwork::kPictures) == std::size (Steinberg::Vst::EditorLayout::kBitmaps));

int usage ()
{
	std::fprintf (stderr, "usage: tamso-artwork OUTPUT-DIRECTORY [--preview FILE]\n");
	return 2;
}

/** Lets the font machinery give back what it holds, so that a leak checker sees only our own. */
void releaseFonts ()
{
	pango_cairo_font_map_set_default (nullptr);
	FcFini ();
}

} // namespace

int main (int argc, char** argv)
{
	std::string output, preview;
	for (int i = 1; i < argc; ++i)
	{
		const std::string arg = argv[i];
		if (arg == "--preview")
		{
			if (++i >= argc)
				return usage ();
			preview = argv[i];
		}
		else if (arg == "--help" || arg == "-h")
		{
			usage ();
			return 0;
		}
		else if (!arg.empty () && arg[0] == '-')
			return usage ();
		else if (output.empty ())
			output = arg;
		else
			return usage ();
	}
	if (output.empty ())
		return usage ();

	int status = 0;
	try
	{
		for (const auto& picture : artwork::kPictures)
			for (int32_t scale : {1, 2})
				artwork::render (picture, scale)->writePng (output + "/" + artwork::fileName (picture.spec, scale),
				                                            picture.format);
		if (!preview.empty ())
			artwork::writePreview (preview);
	}
	catch (const std::exception& e)
	{
		// No font clean-up here: pango may still be setting fontconfig up on its own thread, and
		// tearing fontconfig down under it aborts.
		std::fprintf (stderr, "tamso-artwork: %s\n", e.what ());
		return 1;
	}
	releaseFonts ();
	return status;
}
