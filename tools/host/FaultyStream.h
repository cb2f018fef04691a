#pragma once
// FaultyStream: an IBStream over a byte vector that fails or short-changes on request, for
// testing how a plug-in reads and writes damaged or unusual state streams. Without any fault
// set it behaves like the SDK's MemoryStream, including its end of data: a read there succeeds
// and delivers fewer bytes (possibly none).

#include "pluginterfaces/base/ibstream.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Tamso::Host {

class FaultyStream : public Steinberg::IBStream
{
public:
	explicit FaultyStream (std::vector<char> content = {});
	virtual ~FaultyStream () = default;

	/** Reads that would go past byte `position` fail with kResultFalse. With partial, the failing
	    read still delivers the bytes before `position` (and reports them in numBytesRead). */
	void failReadsFrom (int64_t position, bool partial = false);
	/** Every read delivers at most maxBytes, reporting success and the short count. */
	void setShortReads (int32_t maxBytes);
	/** A read at the end of the data fails instead of delivering nothing. */
	void setEndOfDataFails (bool state) { endFails = state; }
	/** Writes that would go past byte `position` fail and write nothing. */
	void failWritesFrom (int64_t position);
	void setSeekFails (bool state) { seekFails = state; }
	void setTellFails (bool state) { tellFails = state; }

	const std::vector<char>& content () const { return bytes; }
	int64_t position () const { return cursor; }
	int readCalls () const { return reads; }
	int writeCalls () const { return writes; }
	int seekCalls () const { return seeks; }

	//--- IBStream
	Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) SMTG_OVERRIDE;

	//--- FUnknown
	Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID _iid, void** obj) SMTG_OVERRIDE;
	Steinberg::uint32 PLUGIN_API addRef () SMTG_OVERRIDE;
	Steinberg::uint32 PLUGIN_API release () SMTG_OVERRIDE;

private:
	static constexpr int64_t kNever = INT64_MAX;
	// Far beyond any state, small enough that position arithmetic cannot overflow.
	static constexpr int64_t kMaxPosition = int64_t (1) << 40;

	std::vector<char> bytes;
	int64_t cursor = 0;
	int64_t readLimit = kNever;
	bool partialOnFailure = false;
	int32_t shortReadBytes = 0;
	bool endFails = false;
	int64_t writeLimit = kNever;
	bool seekFails = false;
	bool tellFails = false;
	int reads = 0;
	int writes = 0;
	int seeks = 0;
	std::atomic<Steinberg::uint32> refCount {1};
};

} // namespace Tamso::Host
