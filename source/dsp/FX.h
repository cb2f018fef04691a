#pragma once
// CFX: the effect hooks of the DSP host. Every operation is empty; a further effect would
// derive from CFX and override them. The chain calls processAtUpsampledRate between resampling
// stages A and B (hook 1) and keeps hook 1's settle bookkeeping in `hooks`.
// Threads: constructed with the DSP host; the virtual operations run on the audio thread.

#include <cstdint>
#include <vector>

namespace Tamso {

struct HookState
{
	bool settled = true;  // the hook has seen silence for its tail
	int32_t tail = 0;     // silent samples after which the hook settles
	int32_t count = 0;    // silent samples counted so far
};

template <typename T>
class CFX
{
public:
	/** rates: the owning host's host, up-sampled and internal rate fields (valid for its life). */
	CFX (const int32_t* hostRate, const int32_t* upsampledRate, const int32_t* internalRate,
	     std::vector<double> fxData)
	: hostRate (hostRate), upsampledRate (upsampledRate), internalRate (internalRate), fxData (std::move (fxData))
	{
	}
	virtual ~CFX () = default;

	virtual void reserved0 () {}
	virtual void reserved1 () {}
	virtual bool reserved2 () { return true; }
	virtual void reserved3 () {}
	virtual void reserved4 () {}
	virtual void reserved5 () {}
	/** Hook 0, at the host rate after the shifters (not called by the chain). */
	virtual void processAtHostRate (T* block, int32_t count) {}
	/** Hook 1, at the up-sampled rate between stages A and B. */
	virtual void processAtUpsampledRate (T* block, int32_t count) {}
	/** Hook 2, at the internal rate after stage B (not called by the chain). */
	virtual void processAtInternalRate (T* block, int32_t count) {}
	/** Called when hook `index` has settled, before reset(index). */
	virtual void flush (int32_t index) {}
	/** Clears hook `index` (0..2). */
	virtual void reset (int32_t index) {}

	const int32_t* hostRate;
	const int32_t* upsampledRate;
	const int32_t* internalRate;
	std::vector<double> fxData;
	HookState hooks[3];
};

} // namespace Tamso
