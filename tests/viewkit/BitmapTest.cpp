// Bitmaps from the resource folder: only plain PNG names are looked up, a missing or broken file is
// an empty bitmap that draws nothing, and a twice-as-large "@2x" picture is drawn when zoomed.

#include "ViewKitTestSupport.h"

#include <filesystem>
#include <fstream>

namespace vktest {
namespace {

namespace fs = std::filesystem;

// Fills every pixel of a w × h ARGB32 surface with c at full alpha and saves it as a PNG, so any
// pixel sampled from the picture later reads exactly c.
void writeSolidPng (const fs::path& path, int w, int h, const CColor& c)
{
	cairo_surface_t* s = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, w, h);
	cairo_t* cr = cairo_create (s);
	cairo_set_source_rgba (cr, c.normRed (), c.normGreen (), c.normBlue (), 1);
	cairo_paint (cr);
	cairo_destroy (cr);
	ASSERT_EQ (cairo_surface_write_to_png (s, path.c_str ()), CAIRO_STATUS_SUCCESS);
	cairo_surface_destroy (s);
}

void writeBytes (const fs::path& path, const std::string& bytes)
{
	std::ofstream out (path, std::ios::binary);
	out << bytes;
}

// Returns the whole file as raw bytes; a file that cannot be opened yields an empty string.
std::string readBytes (const fs::path& path)
{
	std::ifstream in (path, std::ios::binary);
	return std::string (std::istreambuf_iterator<char> (in), {});
}

class BitmapTest : public FrameTest
{
protected:
	static constexpr CColor kRed {220, 20, 20, 255};
	static constexpr CColor kGreen {20, 200, 20, 255};

	void SetUp () override
	{
		FrameTest::SetUp ();
		// Each test gets its own tree named after the test, and remove_all clears what an earlier
		// run left there before the pictures are written.
		root = fs::path (outputDir ()) / ("bitmaps-" + std::string (::testing::UnitTest::GetInstance ()->current_test_info ()->name ()));
		fs::remove_all (root);
		folder = root / "Resources";
		fs::create_directories (folder / "sub");
		writeSolidPng (folder / "solid.png", 10, 10, kRed);
		writeSolidPng (folder / "solid@2x.png", 20, 20, kGreen);
		writeSolidPng (folder / "single.png", 10, 10, kRed);
		writeSolidPng (folder / "odd.png", 10, 10, kRed);
		writeSolidPng (folder / "odd@2x.png", 21, 20, kGreen); // not twice the size: not used
		writeSolidPng (folder / "sub" / "inner.png", 10, 10, kRed);
		// Written beside the resource folder rather than in it, so a name that climbs out with
		// ".." has a real file to find.
		writeSolidPng (root / "outside.png", 10, 10, kRed);
		const std::string png = readBytes (folder / "solid.png");
		// The first half of a valid PNG: the signature is intact but the image data stops partway.
		writeBytes (folder / "truncated.png", png.substr (0, png.size () / 2));
		writeBytes (folder / "empty.png", "");
		writeBytes (folder / "garbage.png", std::string (300, '\x5a'));
		// A copy of the valid PNG with one byte flipped and its stored checksum left as it was, so
		// the chunk fails its CRC check.
		std::string wrongCrc = png;
		wrongCrc[20] ^= 0x55; // inside the header chunk
		writeBytes (folder / "badcrc.png", wrongCrc);
		// Set only once every file exists, and cleared again in TearDown.
		CBitmap::setResourceFolder (folder.string ());
	}

	void TearDown () override
	{
		FrameTest::TearDown ();
		CBitmap::setResourceFolder ("");
		fs::remove_all (root);
	}

	fs::path root, folder;
};

TEST_F (BitmapTest, PlainNamesLoad)
{
	CBitmap bitmap (CResourceDescription ("solid.png"));
	EXPECT_TRUE (bitmap.isLoaded ());
	EXPECT_EQ (bitmap.getWidth (), 10);
	EXPECT_EQ (bitmap.getHeight (), 10);
	EXPECT_NE (bitmap.getSurface2x (), nullptr);
	CBitmap single (CResourceDescription ("single.png"));
	EXPECT_TRUE (single.isLoaded ());
	EXPECT_EQ (single.getSurface2x (), nullptr);
	CBitmap odd (CResourceDescription ("odd.png"));
	EXPECT_EQ (odd.getSurface2x (), nullptr) << "an @2x picture of the wrong size is ignored";
}

TEST_F (BitmapTest, MissingOrBrokenFilesGiveAnEmptyBitmap)
{
	for (const char* name : {"missing.png", "truncated.png", "empty.png", "garbage.png", "badcrc.png"})
	{
		SCOPED_TRACE (name);
		auto* bitmap = new CBitmap (CResourceDescription (name));
		EXPECT_FALSE (bitmap->isLoaded ());
		EXPECT_EQ (bitmap->getWidth (), 0);
		EXPECT_EQ (bitmap->getHeight (), 0);
		// Views that hold it draw nothing and do not fail.
		auto* holder = add (new CViewContainer (CRect (0, 0, 100, 100)));
		// forget is called only after the holder has been given the bitmap, so it is still alive
		// when handed over.
		holder->setBackground (bitmap);
		bitmap->forget ();
		// Forces a full draw with the empty background; removing the holder afterwards keeps each
		// name's iteration independent of the others.
		frame->invalidateAll ();
		frame->idle ();
		frame->removeView (holder);
	}
}

TEST_F (BitmapTest, NamesThatAreNotPlainFileNamesAreRefused)
{
	// Each name breaks the plain-name rule differently: relative or absolute paths, wrong-case or
	// missing extension, a bare extension, whitespace, a control character, a format specifier or
	// an overlong name.
	const char* names[] = {"../outside.png", "sub/inner.png", "./solid.png", "/etc/hostname", "solid.png/..", "..png",
	                       "solid.PNG", "solid", ".png", "", "so lid.png", "solid.png\n", "%s.png",
	                       "a...........................................................long.png"};
	for (const char* name : names)
	{
		SCOPED_TRACE (name);
		EXPECT_FALSE (CBitmap::isValidResourceName (name));
		CBitmap bitmap {CResourceDescription (name)};
		EXPECT_FALSE (bitmap.isLoaded ());
		EXPECT_EQ (bitmap.getWidth (), 0);
	}
	// A null description has to be refused like the bad names.
	CBitmap none (CResourceDescription (nullptr));
	EXPECT_FALSE (none.isLoaded ());
	// With no resource folder at all nothing loads either.
	CBitmap::setResourceFolder ("");
	CBitmap bitmap (CResourceDescription ("solid.png"));
	EXPECT_FALSE (bitmap.isLoaded ());
}

TEST_F (BitmapTest, TheTwiceAsLargePictureIsDrawnWhenZoomed)
{
	struct Row
	{
		const char* name;
		double zoom;
		CColor expected;
	};
	// Zoom 1.5 also expects green, so the @2x picture is drawn above 100 % and not only at 200 %;
	// single.png and odd.png, having no usable @2x picture, stay red.
	const Row rows[] = {{"solid.png", 1.0, kRed},    {"solid.png", 2.0, kGreen}, {"solid.png", 1.5, kGreen},
	                    {"single.png", 2.0, kRed},   {"odd.png", 2.0, kRed}};
	for (const Row& row : rows)
	{
		SCOPED_TRACE (::testing::Message () << row.name << " at " << row.zoom);
		frame->setZoom (row.zoom);
		auto* bitmap = new CBitmap (CResourceDescription (row.name));
		auto* holder = add (new CViewContainer (CRect (20, 20, 30, 30)));
		holder->setBackground (bitmap);
		bitmap->forget ();
		frame->idle ();
		// Centre of the 20..30 rectangle in screen pixels, e.g. 25 × 1.5 = 37 at zoom 1.5.
		const int mid = static_cast<int> (25 * row.zoom);
		EXPECT_TRUE (near (rgbAt (screen (), mid, mid), row.expected)) << rgbAt (screen (), mid, mid).r;
		// The picture covers exactly its rectangle times the zoom, with full colour up to its
		// edges (no faded border from smoothing).
		const int first = static_cast<int> (std::ceil (20 * row.zoom)), last = static_cast<int> (30 * row.zoom) - 1;
		for (int p : {first, last})
		{
			EXPECT_TRUE (near (rgbAt (screen (), p, mid), row.expected, 12)) << "edge pixel " << p;
			EXPECT_TRUE (near (rgbAt (screen (), mid, p), row.expected, 12)) << "edge pixel " << p;
		}
		// Both picture colours have a red channel of at least 20, so a red of 0 shows the picture
		// did not spill past its edge.
		EXPECT_EQ (rgbAt (screen (), first - 1, mid).r, 0) << "nothing outside";
		EXPECT_EQ (rgbAt (screen (), last + 1, mid).r, 0) << "nothing outside";
		frame->removeView (holder);
	}
}

TEST_F (BitmapTest, SubFramesAreDrawnFromTheirOffset)
{
	// Two states stacked in one picture: the offset picks the lower one.
	cairo_surface_t* s = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, 8, 16);
	cairo_t* cr = cairo_create (s);
	cairo_set_source_rgb (cr, 1, 0, 0);
	cairo_rectangle (cr, 0, 0, 8, 8);
	cairo_fill (cr);
	cairo_set_source_rgb (cr, 0, 0, 1);
	cairo_rectangle (cr, 0, 8, 8, 8);
	cairo_fill (cr);
	cairo_destroy (cr);
	auto* bitmap = new CBitmap (s);
	// The test releases its own surface reference right after constructing the bitmap, which is
	// then drawn without it.
	cairo_surface_destroy (s);

	struct Drawer : CView
	{
		Drawer (CBitmap* b) : CView (CRect (40, 40, 48, 48)), bitmap (b) {}
		// The offset (0, 8) draws source rows 8..15, the blue state, into the 8 × 8 view.
		void draw (CDrawContext* context) override { bitmap->draw (context, size, CPoint (0, 8)); }
		CBitmap* bitmap;
	};
	add (new Drawer (bitmap));
	for (double zoom : {1.0, 2.0, 1.5})
	{
		SCOPED_TRACE (zoom);
		frame->setZoom (zoom);
		frame->idle ();
		// At zoom 1.5 the rows checked are 60 and 71, the view's outermost rows, where smoothing
		// would pull in red from the upper state.
		const int first = static_cast<int> (std::ceil (40 * zoom)), last = static_cast<int> (48 * zoom) - 1;
		for (int y : {first, last})
		{
			const Rgb c = rgbAt (screen (), first, y);
			EXPECT_LT (c.r, 20) << "no red bleeds in from the other state, row " << y;
			EXPECT_GT (c.b, 230) << "row " << y;
		}
	}
	// The Drawer holds only a raw pointer, so views are removed before the bitmap is released.
	frame->removeAll ();
	bitmap->forget ();
}

} // namespace
} // namespace vktest
