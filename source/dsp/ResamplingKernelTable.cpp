#include "dsp/ResamplingKernelTable.h"

#include "dsp/AlignedArray.h"
#include "dsp/RealFft.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <vector>

namespace Tamso {

namespace {

// The linear-phase kernels are one continuous prototype g(x), x in internal-rate samples, sampled
// at the four rates: tap[c + m] = g(m / F) / F around the centre c = 16 F - 1. Because m / F and
// 2m / 2F are the same double and dividing by a power of two is exact, the taps of the 2F kernel at
// c' +- 2m are exactly half those of the F kernel at c +- m.
//
// g is a windowed sinc (cut-off kCutoff, a Kaiser window over +-16 samples) plus a few small
// correction terms. The corrections pin the
// centre value, the F = 2 taps next to the centre and at the outer end, and the DC gain of every
// kernel (so that the four sampled kernels, whose Riemann sums of g differ by aliasing, all have the
// same DC gain). The correction terms are either windowed cosines at passband frequencies (they
// shape only the passband, by a few thousandths of a dB), windowed cosines at 4, 8 and 16 times the
// internal Nyquist frequency (these alias onto DC in exactly one sampled kernel each, and land far
// in the stop band of the others), or a smooth bump around |x| = 15.5 (spectrally near -100 dB).
constexpr double kHalfSpan = 16.0;
constexpr double kCutoff = 0.968;
constexpr double kKaiserBeta = 8.5;

// Pinned values: g(0), and g at 0.5, 1 and 15.5 (twice the F = 2 taps there).
constexpr double kCentreValue = 0.9678924952755227;
constexpr double kValueAtHalf = 2.0 * 0.31664181301252964;
constexpr double kValueAtOne = 2.0 * 0.0157145030640835;
constexpr double kValueAtEdge = 2.0 * 3.6015191640648148e-06;
constexpr double kEdgeX = 15.5;

// Every kernel's centre tap is g(0) / F plus a floor of 10^(-90/20): the floor lifts the zero-phase
// response above zero everywhere (the prototype's stop band stays above -kFloor), so the minimum-
// phase derivation takes the logarithm of a response without zeros.
constexpr double kFloor = 3.1622776601683795e-05;
constexpr double kDcGain = 0.9976733739549246;

// The minimum-phase derivation takes the logarithm of the magnitude plus 10^(-100/20), which keeps
// it finite where the stop band touches zero; it also places the peaks at 4, 9, 19 and 38.
constexpr double kMagnitudeFloor = 1e-5;

constexpr int32_t kFactors[4] = {2, 4, 8, 16};
// Points of the transform used for the minimum-phase derivation: at least 128 times the longest
// kernel, so that the cepstrum's time aliasing stays far below the stop band.
constexpr int32_t kCepstrumPoints = 65536;

double sinc (double y)
{
	if (y == 0.0)
		return 1.0;
	const double a = M_PI * y;
	return std::sin (a) / a;
}

double kaiser (double x)
{
	const double r = x / kHalfSpan;
	if (std::fabs (r) > 1.0)
		return 0.0;
	static const double norm = std::cyl_bessel_i (0.0, kKaiserBeta);
	return std::cyl_bessel_i (0.0, kKaiserBeta * std::sqrt (std::max (0.0, 1.0 - r * r))) / norm;
}

constexpr int32_t kBasisCount = 8;

// Basis of the prototype: 0 the windowed sinc, 1..3 passband cosines (0, 0.25, 0.85: the last
// one holds the passband's shoulder below +0.006 dB), 4 the edge bump,
// 5..7 cosines at 4, 8 and 16 times the internal Nyquist frequency.
double basis (int32_t i, double x)
{
	const double ax = std::fabs (x);
	switch (i)
	{
		case 0: return kCutoff * sinc (kCutoff * x) * kaiser (x);
		case 1: return kaiser (x);
		case 2: return kaiser (x) * std::cos (M_PI * 0.25 * x);
		case 3: return kaiser (x) * std::cos (M_PI * 0.85 * x);
		case 4:
		{
			const double d = ax - kEdgeX;
			if (std::fabs (d) >= 0.5)
				return 0.0;
			const double c = std::cos (M_PI * d);
			return c * c;
		}
		case 5: return kaiser (x) * std::cos (M_PI * 4.0 * x);
		case 6: return kaiser (x) * std::cos (M_PI * 8.0 * x);
		default: return kaiser (x) * std::cos (M_PI * 16.0 * x);
	}
}

struct Prototype
{
	std::array<double, kBasisCount> weights {};

	double operator() (double x) const
	{
		double sum = 0.0;
		for (int32_t i = 0; i < kBasisCount; ++i)
			sum += weights[static_cast<size_t> (i)] * basis (i, x);
		return sum;
	}
};

// Solves the eight linear conditions on the basis weights.
Prototype designPrototype ()
{
	using Row = std::array<long double, kBasisCount + 1>;
	std::array<Row, kBasisCount> rows {};
	auto pointRow = [] (double x, double value) {
		Row r {};
		for (int32_t i = 0; i < kBasisCount; ++i)
			r[static_cast<size_t> (i)] = basis (i, x);
		r[kBasisCount] = value;
		return r;
	};
	rows[0] = pointRow (0.0, kCentreValue);
	rows[1] = pointRow (0.5, kValueAtHalf);
	rows[2] = pointRow (1.0, kValueAtOne);
	rows[3] = pointRow (kEdgeX, kValueAtEdge);
	for (int32_t f = 0; f < 4; ++f)
	{
		// Off-centre taps of the F kernel sum to the DC gain less the centre tap.
		const int32_t F = kFactors[f];
		Row r {};
		for (int32_t i = 0; i < kBasisCount; ++i)
		{
			long double sum = 0;
			for (int32_t m = 1; m < 16 * F; ++m)
				sum += basis (i, static_cast<double> (m) / F);
			r[static_cast<size_t> (i)] = 2.0L * sum / F;
		}
		r[kBasisCount] = static_cast<long double> (kDcGain) - kFloor - static_cast<long double> (kCentreValue) / F;
		rows[static_cast<size_t> (4 + f)] = r;
	}
	// Gaussian elimination with partial pivoting.
	for (int32_t col = 0; col < kBasisCount; ++col)
	{
		int32_t pivot = col;
		for (int32_t r = col + 1; r < kBasisCount; ++r)
			if (std::fabs (rows[static_cast<size_t> (r)][static_cast<size_t> (col)])
			    > std::fabs (rows[static_cast<size_t> (pivot)][static_cast<size_t> (col)]))
				pivot = r;
		std::swap (rows[static_cast<size_t> (col)], rows[static_cast<size_t> (pivot)]);
		const Row& p = rows[static_cast<size_t> (col)];
		for (int32_t r = col + 1; r < kBasisCount; ++r)
		{
			Row& row = rows[static_cast<size_t> (r)];
			const long double k = row[static_cast<size_t> (col)] / p[static_cast<size_t> (col)];
			for (int32_t c = col; c <= kBasisCount; ++c)
				row[static_cast<size_t> (c)] -= k * p[static_cast<size_t> (c)];
		}
	}
	Prototype g;
	for (int32_t r = kBasisCount - 1; r >= 0; --r)
	{
		const Row& row = rows[static_cast<size_t> (r)];
		long double v = row[kBasisCount];
		for (int32_t c = r + 1; c < kBasisCount; ++c)
			v -= row[static_cast<size_t> (c)] * g.weights[static_cast<size_t> (c)];
		g.weights[static_cast<size_t> (r)] = static_cast<double> (v / row[static_cast<size_t> (r)]);
	}
	return g;
}

std::vector<double> linearPhaseTaps (const Prototype& g, int32_t F)
{
	const int32_t n = 32 * F;
	const int32_t centre = n / 2 - 1;
	std::vector<double> taps (static_cast<size_t> (n), 0.0);
	taps[static_cast<size_t> (centre)] = kCentreValue / F + kFloor;
	for (int32_t m = 1; m <= centre; ++m)
	{
		const double v = g (static_cast<double> (m) / F) / F;
		taps[static_cast<size_t> (centre + m)] = v;
		taps[static_cast<size_t> (centre - m)] = v;
	}
	taps[static_cast<size_t> (n - 1)] = 0.0; // the N-th tap is zero by construction
	return taps;
}

// Minimum-phase kernel with the magnitude of the linear-phase one (real cepstrum folded onto
// positive quefrencies), cut to N - 1 taps.
std::vector<double> minimumPhaseTaps (const std::vector<double>& linear)
{
	using Complex = std::complex<double>;
	const int32_t points = kCepstrumPoints;
	const size_t np = static_cast<size_t> (points);
	RealFft fft;
	fft.setup (points);
	AlignedArray<double> x (np);
	AlignedArray<Complex> spectrum (np);
	std::copy (linear.begin (), linear.end (), x.data ());
	fft.forward (x.data (), spectrum.data ());
	for (int32_t k = 0; k <= points / 2; ++k)
		spectrum[static_cast<size_t> (k)] = Complex (std::log (std::abs (spectrum[static_cast<size_t> (k)]) + kMagnitudeFloor), 0.0);
	fft.inverse (spectrum.data (), x.data ()); // real cepstrum times `points`
	const double scale = 1.0 / points;
	x[0] *= scale;
	for (int32_t i = 1; i < points / 2; ++i)
		x[static_cast<size_t> (i)] *= 2.0 * scale;
	x[np / 2] *= scale;
	for (size_t i = np / 2 + 1; i < np; ++i)
		x[i] = 0.0;
	fft.forward (x.data (), spectrum.data ());
	for (size_t k = 0; k <= np / 2; ++k)
		spectrum[k] = std::exp (spectrum[k]);
	// The folded cepstrum is not even, so its transform has a non-zero imaginary part at Nyquist;
	// the response there is far in the stop band and the inverse takes it as real.
	spectrum[np / 2] = Complex (spectrum[np / 2].real (), 0.0);
	fft.inverse (spectrum.data (), x.data ());
	std::vector<double> taps (linear.size (), 0.0);
	for (size_t i = 0; i + 1 < taps.size (); ++i)
		taps[i] = x[i] * scale;
	return taps;
}

std::vector<double> packedSpectrum (const std::vector<double>& taps)
{
	using Complex = std::complex<double>;
	const int32_t n = static_cast<int32_t> (taps.size ());
	const int32_t points = 2 * n;
	RealFft fft;
	fft.setup (points);
	AlignedArray<double> x (static_cast<size_t> (points));
	AlignedArray<Complex> y (static_cast<size_t> (points));
	std::copy (taps.begin (), taps.end (), x.data ());
	fft.forward (x.data (), y.data ());
	std::vector<double> packed (static_cast<size_t> (points));
	packed[0] = y[0].real ();
	packed[1] = y[static_cast<size_t> (n)].real ();
	for (int32_t k = 1; k < n; ++k)
	{
		packed[static_cast<size_t> (2 * k)] = y[static_cast<size_t> (k)].real ();
		packed[static_cast<size_t> (2 * k + 1)] = y[static_cast<size_t> (k)].imag ();
	}
	return packed;
}

struct Storage
{
	std::vector<double> taps[8];
	std::vector<float> floatTaps[8];
	std::vector<double> spectra[8];
	ResamplingKernelTable entries[8];

	Storage ()
	{
		const Prototype g = designPrototype ();
		for (int32_t f = 0; f < 4; ++f)
		{
			const int32_t F = kFactors[f];
			for (int32_t phase = 0; phase < 2; ++phase)
			{
				const size_t i = static_cast<size_t> (2 * f + phase);
				const bool minimum = phase == 1;
				taps[i] = linearPhaseTaps (g, F);
				if (minimum)
					taps[i] = minimumPhaseTaps (taps[i]);
				floatTaps[i].assign (taps[i].begin (), taps[i].end ());
				spectra[i] = packedSpectrum (taps[i]);
				ResamplingKernelTable& e = entries[i];
				e.factor = F;
				e.minimumPhase = minimum;
				e.tapCount = 32 * F;
				e.latency = static_cast<int32_t> (std::max_element (taps[i].begin (), taps[i].end (),
				                                                    [] (double a, double b) { return std::fabs (a) < std::fabs (b); })
				                                  - taps[i].begin ());
				e.taps = taps[i].data ();
				e.floatTaps = floatTaps[i].data ();
				e.spectrum = spectra[i].data ();
			}
		}
		// The convolvers' transform sizes, planned here so that set-up on any thread only looks
		// them up.
		for (int32_t points : {128, 256, 512, 1024})
			RealFft::prepare (points);
	}
};

const Storage& storage ()
{
	static const Storage instance;
	return instance;
}

// Builds the tables while the module loads rather than on first use.
[[maybe_unused]] const Storage& loadedWithModule = storage ();

} // namespace

int32_t ResamplingKernelTable::factorIndex (int32_t factor)
{
	switch (factor)
	{
		case 2: return 0;
		case 4: return 1;
		case 8: return 2;
		case 16: return 3;
		default: return -1;
	}
}

const ResamplingKernelTable& ResamplingKernelTable::get (int32_t factor, bool minimumPhase)
{
	const int32_t f = factorIndex (factor);
	if (f < 0)
		std::abort ();
	return storage ().entries[2 * f + (minimumPhase ? 1 : 0)];
}

} // namespace Tamso
