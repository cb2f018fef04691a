// Realtime factors of the Zavoz Odurez and its peers, side by side: audio seconds per second of
// process CPU time, 10 s of a harmonic tone with vibrato at 48 kHz in blocks of 512, on one pinned
// core. Each run of every engine and shift takes its turn in every round (interleaved), so that a
// change of the machine's speed meets all of them alike; the table gives the median over the
// rounds, and the spread (slowest and fastest round).
//
// Usage: shifter_speed [--rounds N] [--seconds S] [--cpu C]
//   rounds (default 5, at least 3), seconds of audio per run (default 10), the core to pin the
//   process to (default: the one it starts on).

#include "ShifterEngines.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ShifterBench;

double processCpuSeconds ()
{
	timespec t {};
	clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
	return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

bool pinTo (int cpu)
{
	cpu_set_t set;
	CPU_ZERO (&set);
	CPU_SET (cpu, &set);
	return sched_setaffinity (0, sizeof (set), &set) == 0;
}

/** Audio seconds per CPU second for one run of x through the engine at the shift. */
double realtimeFactor (Engine& engine, double semitones, const std::vector<float>& x, std::vector<float>& y)
{
	engine.start (semitones, 0);
	const double t0 = processCpuSeconds ();
	for (size_t i = 0; i + kBlock <= x.size (); i += kBlock)
		engine.process (x.data () + i, y.data () + i, kBlock);
	const double cpu = processCpuSeconds () - t0;
	return static_cast<double> (x.size ()) / kRate / cpu;
}

struct Row
{
	Engine* engine;
	double semitones;
	std::vector<double> factors;
};

double median (std::vector<double> v)
{
	std::sort (v.begin (), v.end ());
	const size_t n = v.size ();
	return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

} // namespace

int main (int argc, char** argv)
{
	int rounds = 5;
	double seconds = 10;
	int cpu = sched_getcpu ();
	for (int i = 1; i + 1 < argc; i += 2)
	{
		if (std::strcmp (argv[i], "--rounds") == 0)
			rounds = std::max (3, std::atoi (argv[i + 1]));
		else if (std::strcmp (argv[i], "--seconds") == 0)
			seconds = std::max (1.0, std::atof (argv[i + 1]));
		else if (std::strcmp (argv[i], "--cpu") == 0)
			cpu = std::atoi (argv[i + 1]);
	}
	if (!pinTo (cpu))
		std::fprintf (stderr, "could not pin to core %d; the figures may move with the scheduler\n", cpu);

	std::vector<std::unique_ptr<Engine>> engines;
	for (int32_t mode : {0, 1, 2})
	{
		engines.push_back (std::make_unique<TamsoEngine<float>> (mode));
		engines.push_back (std::make_unique<TamsoEngine<double>> (mode));
	}
	for (auto& peer : peerEngines (false))
		engines.push_back (std::move (peer));
#if !TAMSO_HAVE_STRETCH
	std::fprintf (stderr, "Signalsmith Stretch is not built in: it is looked for in ../shared/peers beside the checkout\n");
#endif

	const std::vector<float> x = harmonicSignal (seconds);
	std::vector<float> y (x.size ());
	const double shifts[] = {7, -12};
	std::vector<Row> rows;
	for (auto& e : engines)
		for (double s : shifts)
			rows.push_back ({e.get (), s, {}});
	for (int round = 0; round < rounds; ++round)
	{
		for (Row& row : rows)
			row.factors.push_back (realtimeFactor (*row.engine, row.semitones, x, y));
		std::fprintf (stderr, "round %d of %d\n", round + 1, rounds);
	}

	std::printf ("Realtime factors (audio seconds per CPU second), 48 kHz, blocks of 512, %.0f s of a harmonic tone, "
	             "core %d, median of %d interleaved rounds (slowest .. fastest)\n\n",
	             seconds, cpu, rounds);
	std::printf ("| engine | +7 semitones | -12 semitones |\n|---|---|---|\n");
	for (size_t i = 0; i < rows.size (); i += 2)
	{
		std::printf ("| %s |", rows[i].engine->name ().c_str ());
		for (size_t j = i; j < i + 2; ++j)
		{
			const auto& f = rows[j].factors;
			std::printf (" %.1f (%.1f .. %.1f) |", median (f), *std::min_element (f.begin (), f.end ()),
			             *std::max_element (f.begin (), f.end ()));
		}
		std::printf ("\n");
	}
	return 0;
}
