// Finds the plans of the real transforms' complex cores (SplitRealFft.h) by measuring, and prints them
// as source/dsp/SplitRealFftWisdom.cpp. The module carries that wisdom, so every machine runs the same
// plans (and gives the same output) whatever it would measure itself.
//
// Usage: fft_wisdom [--patient] > source/dsp/SplitRealFftWisdom.cpp
//   Run it pinned to one quiet core (taskset -c N). The sizes: every power of two that the module
//   transforms, 64 to 32768 complex points (real transforms of 128 to 65536), both precisions.

#include <fftw3.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Must match the flags SplitRealFft plans with.
constexpr unsigned kForwardFlags = FFTW_PRESERVE_INPUT;
constexpr unsigned kInverseFlags = FFTW_DESTROY_INPUT;

template <typename Plan, typename Cpx, typename PlanFn, typename Alloc, typename Free, typename Destroy>
void planAll (unsigned rigour, PlanFn plan, Alloc allocate, Free release, Destroy destroy)
{
	for (int m = 64; m <= 32768; m *= 2)
	{
		Cpx* in = allocate (static_cast<size_t> (m));
		Cpx* out = allocate (static_cast<size_t> (m));
		destroy (plan (m, in, out, FFTW_FORWARD, kForwardFlags | rigour));
		destroy (plan (m, in, out, FFTW_BACKWARD, kInverseFlags | rigour));
		release (in);
		release (out);
		std::fprintf (stderr, "planned %d points\n", m);
	}
}

/** The wisdom as a C++ string literal, one line of it per source line. */
std::string literal (const char* wisdom)
{
	std::string out = "\"";
	for (const char* p = wisdom; *p; ++p)
	{
		if (*p == '\n')
			out += "\\n\"\n\t\"";
		else if (*p == '"' || *p == '\\')
			out += std::string ("\\") + *p;
		else
			out += *p;
	}
	return out + "\"";
}

} // namespace

int main (int argc, char** argv)
{
	const unsigned rigour = argc > 1 && std::strcmp (argv[1], "--patient") == 0 ? FFTW_PATIENT : FFTW_MEASURE;
	planAll<fftw_plan, fftw_complex> (rigour, fftw_plan_dft_1d, fftw_alloc_complex, fftw_free, fftw_destroy_plan);
	planAll<fftwf_plan, fftwf_complex> (rigour, fftwf_plan_dft_1d, fftwf_alloc_complex, fftwf_free, fftwf_destroy_plan);
	char* doubles = fftw_export_wisdom_to_string ();
	char* floats = fftwf_export_wisdom_to_string ();
	std::printf ("// The plans of the real transforms' complex cores (see SplitRealFft.h), in FFTW's wisdom format:\n"
	             "// written by bench/fft_wisdom (%s).\n\n"
	             "#include \"dsp/SplitRealFft.h\"\n\nnamespace Tamso {\n\nnamespace {\n\n"
	             "const char* const kDoubleWisdom =\n\t%s;\n\nconst char* const kFloatWisdom =\n\t%s;\n\n"
	             "} // namespace\n\n"
	             "const char* splitRealFftWisdom (bool singlePrecision)\n{\n\treturn singlePrecision ? kFloatWisdom : kDoubleWisdom;\n}\n\n"
	             "} // namespace Tamso\n",
	             rigour == FFTW_PATIENT ? "patient" : "measured", literal (doubles).c_str (), literal (floats).c_str ());
	std::free (doubles);
	std::free (floats);
	return 0;
}
