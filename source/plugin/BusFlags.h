#pragma once
// The processor's two words that the controller and the editor read: the bus flags and the
// status word.

#include "pluginterfaces/base/ftypes.h"

namespace Steinberg {
namespace Vst {

/** Processor::status bits */
enum StatusBits : int32
{
	kSampleRateValid = 0x1, // the host's rate is supported; blocks are processed only while set
};

/** BusFlags bits */
enum BusFlagBits : int32
{
	kInputStereo = 0x1,
	kOutputStereo = 0x2,
};

} // namespace Vst
} // namespace Steinberg
