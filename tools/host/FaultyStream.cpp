/*
 * An in-memory IBStream whose reads, writes, seeks and tells can be made to fail, for testing how
 * a plug-in copes with a broken state stream. Reads and writes share one cursor over the byte
 * vector, and reads, writes and seeks are counted.
 */
#include "FaultyStream.h"

#include "Ids.h"

#include <algorithm>
#include <cstring>

using namespace Steinberg;

namespace Tamso::Host {

FaultyStream::FaultyStream (std::vector<char> content) : bytes (std::move (content))
{
}

void FaultyStream::failReadsFrom (int64_t position, bool partial)
{
	// A negative position is clamped to 0, so every read asking for bytes then fails.
	readLimit = std::max<int64_t> (0, position);
	partialOnFailure = partial;
}

void FaultyStream::setShortReads (int32_t maxBytes)
{
	shortReadBytes = std::max<int32_t> (0, maxBytes);
}

void FaultyStream::failWritesFrom (int64_t position)
{
	writeLimit = std::max<int64_t> (0, position);
}

tresult PLUGIN_API FaultyStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
	++reads;
	if (numBytesRead)
		*numBytesRead = 0;
	if (numBytes < 0 || (numBytes > 0 && !buffer))
		return kInvalidArgument;

	const auto size = static_cast<int64_t> (bytes.size ());
	int64_t wanted = numBytes;
	if (shortReadBytes > 0)
		wanted = std::min<int64_t> (wanted, shortReadBytes);

	bool fail = false;
	if (cursor + wanted > readLimit)
	{
		fail = true;
		// Example: readLimit 10, cursor 8, 4 bytes wanted: the read fails, giving 2 bytes when
		// partial and none otherwise.
		wanted = partialOnFailure ? std::max<int64_t> (0, readLimit - cursor) : 0;
	}
	const int64_t available = std::max<int64_t> (0, size - cursor);
	const int64_t delivered = std::min (wanted, available);
	// At the end of the data a read asking for bytes fails only when endFails is set; otherwise it
	// succeeds with 0 bytes.
	if (endFails && numBytes > 0 && available == 0)
		fail = true;
	if (delivered > 0)
	{
		std::memcpy (buffer, bytes.data () + cursor, static_cast<size_t> (delivered));
		cursor += delivered;
	}
	if (numBytesRead)
		*numBytesRead = static_cast<int32> (delivered);
	return fail ? kResultFalse : kResultTrue;
}

tresult PLUGIN_API FaultyStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
	++writes;
	if (numBytesWritten)
		*numBytesWritten = 0;
	if (numBytes < 0 || (numBytes > 0 && !buffer))
		return kInvalidArgument;
	if (cursor + numBytes > writeLimit)
		return kResultFalse;
	const auto end = static_cast<size_t> (cursor + numBytes);
	// Writing past the end grows the vector; a gap left by seeking beyond the end is zero-filled
	// by resize.
	if (bytes.size () < end)
	{
		// Nothing may throw into the plug-in.
		try
		{
			bytes.resize (end);
		}
		catch (...)
		{
			return kOutOfMemory;
		}
	}
	if (numBytes > 0)
		std::memcpy (bytes.data () + cursor, buffer, static_cast<size_t> (numBytes));
	cursor += numBytes;
	if (numBytesWritten)
		*numBytesWritten = numBytes;
	return kResultTrue;
}

tresult PLUGIN_API FaultyStream::seek (int64 pos, int32 mode, int64* result)
{
	++seeks;
	if (seekFails)
		return kResultFalse;
	int64_t target;
	switch (mode)
	{
		case kIBSeekSet: target = pos; break;
		case kIBSeekCur: target = cursor + pos; break;
		case kIBSeekEnd: target = static_cast<int64_t> (bytes.size ()) + pos; break;
		default: return kInvalidArgument;
	}
	// Seeking beyond the end is allowed up to kMaxPosition; reads there deliver nothing.
	if (target < 0 || target > kMaxPosition)
		return kResultFalse;
	cursor = target;
	if (result)
		*result = cursor;
	return kResultTrue;
}

tresult PLUGIN_API FaultyStream::tell (int64* pos)
{
	if (tellFails)
		return kResultFalse;
	if (!pos)
		return kInvalidArgument;
	*pos = cursor;
	return kResultTrue;
}

tresult PLUGIN_API FaultyStream::queryInterface (const TUID _iid, void** obj)
{
	if (!obj)
		return kInvalidArgument;
	// The stream interface and FUnknown give the same pointer, with a reference added.
	if (sameId (_iid, IBStream::iid) || sameId (_iid, FUnknown::iid))
	{
		*obj = static_cast<IBStream*> (this);
		addRef ();
		return kResultOk;
	}
	*obj = nullptr;
	return kNoInterface;
}

uint32 PLUGIN_API FaultyStream::addRef ()
{
	return ++refCount;
}

uint32 PLUGIN_API FaultyStream::release ()
{
	const uint32 left = --refCount;
	if (left == 0)
		delete this;
	return left;
}

} // namespace Tamso::Host
