// The editor's pictures: the generator writes every file the editor loads, at 100 % and at
// 200 % ("@2x"), each with its exact size in pixels and the pixel format the editor expects, and
// the build puts the same set into the bundle's resources.

#include "editor/EditorLayout.h"

#include <gtest/gtest.h>
#include <png.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace l = Steinberg::Vst::EditorLayout;

// Describes one picture the editor loads: its file name at 100 %, its size in pixels at that
// scale, and whether a decoded file must carry the colour and alpha format flags.
struct Expected
{
	const char* name;
	int width; // pixels at 100 %
	int height;
	bool colour;
	bool alpha;
};

// Grey pictures are stored grey; the ones laid over others carry alpha.
const Expected kExpected[] = {
    {"panel.png", 520, 310, false, false},        {"about.png", 520, 310, false, false},
    {"invalid.png", 520, 310, true, true},        {"buttonInv.png", 29, 30, true, true},
    {"knob_S.png", 45, 45, true, true},           {"knob_handle_Bk.png", 10, 10, false, true},
    {"slider_h_S.png", 55, 17, false, true},      {"slider_h_handle.png", 7, 17, false, true},
};

std::string twiceName (const std::string& name)
{
	return name.substr (0, name.size () - 4) + "@2x.png";
}

/** Decodes the whole file; fills width, height and format, or fails the test. */
void readPng (const fs::path& path, png_uint_32& width, png_uint_32& height, png_uint_32& format)
{
	png_image image {};
	image.version = PNG_IMAGE_VERSION;
	// If the header cannot be read, ASSERT returns only from this helper and leaves the caller's
	// zeros in place. The caller's size checks then fail too and report the path.
	ASSERT_TRUE (png_image_begin_read_from_file (&image, path.c_str ())) << path << ": " << image.message;
	width = image.width;
	height = image.height;
	format = image.format;
	// Decoding every pixel, not just the header, makes a truncated or corrupt file fail here.
	std::vector<png_byte> pixels (PNG_IMAGE_SIZE (image));
	ASSERT_TRUE (png_image_finish_read (&image, nullptr, pixels.data (), 0, nullptr)) << path << ": " << image.message;
}

void expectPictures (const fs::path& dir)
{
	for (const auto& e : kExpected)
		for (int scale : {1, 2})
		{
			const fs::path path = dir / (scale == 1 ? std::string (e.name) : twiceName (e.name));
			SCOPED_TRACE (path.string ());
			ASSERT_TRUE (fs::exists (path));
			png_uint_32 width = 0, height = 0, format = 0;
			readPng (path, width, height, format);
			EXPECT_EQ (width, png_uint_32 (e.width * scale));
			EXPECT_EQ (height, png_uint_32 (e.height * scale));
			EXPECT_EQ ((format & PNG_FORMAT_FLAG_COLOR) != 0, e.colour);
			EXPECT_EQ ((format & PNG_FORMAT_FLAG_ALPHA) != 0, e.alpha);
		}
}

int run (const std::string& arguments)
{
	// The tool path is wrapped in single quotes, but the arguments are passed exactly as given, so
	// callers must quote paths themselves. Exiting by a signal maps to -1, which no test accepts
	// as a result.
	const int status = std::system ((std::string ("'") + TAMSO_ARTWORK_TOOL + "' " + arguments + " 2>/dev/null").c_str ());
	return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

class ArtworkTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		std::string pattern = (fs::path (::testing::TempDir ()) / "tamso-artwork-XXXXXX").string ();
		// mkdtemp replaces the trailing XXXXXX in the string and creates the directory, so each
		// test starts in a fresh, empty directory of its own.
		ASSERT_NE (mkdtemp (pattern.data ()), nullptr);
		dir = pattern;
	}
	void TearDown () override
	{
		std::error_code ignored;
		// The error_code overload keeps TearDown from throwing if the removal fails.
		fs::remove_all (dir, ignored);
	}
	fs::path dir;
};

TEST_F (ArtworkTest, LayoutTableNamesTheExpectedPictures)
{
	// The counts are compared first so the loop cannot index past either table. Entries are then
	// compared by position, so both tables must list the pictures in the same order.
	ASSERT_EQ (std::size (l::kBitmaps), std::size (kExpected));
	for (size_t i = 0; i < std::size (kExpected); ++i)
	{
		EXPECT_STREQ (l::kBitmaps[i].name, kExpected[i].name);
		EXPECT_EQ (l::kBitmaps[i].width, kExpected[i].width);
		EXPECT_EQ (l::kBitmaps[i].height, kExpected[i].height);
	}
}

TEST_F (ArtworkTest, GeneratorWritesEveryPictureAtBothScales)
{
	ASSERT_EQ (run ("'" + dir.string () + "'"), 0);
	expectPictures (dir);
	size_t files = 0;
	for ([[maybe_unused]] const auto& entry : fs::directory_iterator (dir))
		++files;
	// Exactly two files per picture are allowed, so anything else the generator writes makes the
	// test fail.
	EXPECT_EQ (files, 2 * std::size (kExpected));
}

TEST_F (ArtworkTest, BundleHoldsThePictures)
{
	// Reads the built bundle's resources directly, without running the generator.
	expectPictures (fs::path (TAMSO_BUNDLE_PATH) / "Contents" / "Resources");
}

TEST_F (ArtworkTest, GeneratorFailsCleanlyOnABadCommandLine)
{
	// The test expects exit code 2 for a missing or unknown argument and 1 for an output directory
	// that does not exist.
	EXPECT_EQ (run (""), 2);
	EXPECT_EQ (run ("--frobnicate"), 2);
	EXPECT_EQ (run ("'" + (dir / "missing").string () + "'"), 1);
}

} // namespace
