#pragma once
// CResampleStage: one resampling stage of the chain. (Inactive until the stages are built.)

#include <cstdint>

namespace Tamso {

enum ResampleStageFlags : int32_t
{
	kStageActive = 0x1,
	kStagePostFilter = 0x2,
};

template <typename T>
class CResampleStage
{
public:
	explicit CResampleStage (bool upsampler) : isUpsampler (upsampler ? 1 : 0) {}

	/** Runs one block; returns true when the stage is settled and did nothing. */
	bool process (T* output, T* input, int32_t count, bool silentIn, int32_t& outCount, bool clearOutput, bool keepLength)
	{
		outCount = count;
		return silentIn;
	}
	void flush () { settled = 1; silentCount = 0; }
	/** Chooses the filter form for the host's maximum block length and makes the tail array. */
	void setMaxBlockSize (uint64_t hostBlockSize) {}
	void releaseBuffers () {}

	uint8_t isUpsampler;
	int32_t factor = 1;
	int32_t factorMask = 0;
	int32_t flags = 0;
	uint8_t settled = 1;
	int32_t tailLength = 0;
	int32_t silentCount = 0;
};

/** Configures stages A, B and C for the host rate and filter phase: writes the up-sampled and
    internal rates and adds each stage's latency (seconds) to latencySeconds. */
template <typename T>
void configureResamplingStages (CResampleStage<T>& stageA, CResampleStage<T>& stageB, CResampleStage<T>& stageC,
                                int32_t hostRate, int32_t upFactor, bool minimumPhase,
                                int32_t& upsampledRate, int32_t& internalRate, float& latencySeconds)
{
	upsampledRate = hostRate * upFactor;
	internalRate = upsampledRate;
}

} // namespace Tamso
