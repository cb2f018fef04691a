/*
 * Implements the module's class factory. registerClass appends a copy of each PClassInfo2 with its
 * create function and context; the host reads the records by index through three getClassInfo
 * variants and creates instances by class id. The factory starts with one reference, deletes
 * itself when release reaches 0, and its destructor clears gPluginFactory if it points at it.
 */
#include "pluginfactory.h"

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ustring.h"

#include <cstring>
#include <new>

namespace Steinberg {

CPluginFactory* gPluginFactory = nullptr;

namespace {

// Hosts pass ids as plain 16-byte arrays at any address: compare bytes, not machine words.
bool sameId (const char* a, const char* b)
{
	return std::memcmp (a, b, sizeof (TUID)) == 0;
}

} // namespace

CPluginFactory::CPluginFactory (const PFactoryInfo& info) : factoryInfo (info)
{
}

CPluginFactory::~CPluginFactory ()
{
	if (gPluginFactory == this)
		gPluginFactory = nullptr;
}

bool CPluginFactory::registerClass (const PClassInfo2* info, CreateFunction createFunc, void* context)
{
	if (!info || !createFunc)
		return false;
	// Duplicate ids are not rejected; createInstance uses the first entry that matches.
	classes.push_back ({*info, createFunc, context});
	return true;
}

bool CPluginFactory::isClassRegistered (const FUID& cid) const
{
	for (const auto& entry : classes)
		if (sameId (entry.info.cid, cid.toTUID ()))
			return true;
	return false;
}

tresult PLUGIN_API CPluginFactory::queryInterface (const TUID _iid, void** obj)
{
	if (!obj)
		return kInvalidArgument;
	if (!_iid)
		return kInvalidArgument;
	// One pointer answers for all three factory versions and FUnknown; the caller gets a new
	// reference.
	if (sameId (_iid, IPluginFactory::iid) || sameId (_iid, IPluginFactory2::iid) || sameId (_iid, IPluginFactory3::iid)
	    || sameId (_iid, FUnknown::iid))
	{
		addRef ();
		*obj = static_cast<IPluginFactory3*> (this);
		return kResultOk;
	}
	*obj = nullptr;
	return kNoInterface;
}

uint32 PLUGIN_API CPluginFactory::addRef ()
{
	return static_cast<uint32> (FUnknownPrivate::atomicAdd (refCount, 1));
}

uint32 PLUGIN_API CPluginFactory::release ()
{
	// The count after the decrement: at 0 no reference is left and the factory frees itself.
	int32 left = FUnknownPrivate::atomicAdd (refCount, -1);
	if (left == 0)
	{
		delete this;
		return 0;
	}
	return static_cast<uint32> (left);
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo (PFactoryInfo* info)
{
	if (!info)
		return kInvalidArgument;
	std::memcpy (info, &factoryInfo, sizeof (PFactoryInfo));
	return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses ()
{
	return static_cast<int32> (classes.size ());
}

tresult PLUGIN_API CPluginFactory::getClassInfo (int32 index, PClassInfo* info)
{
	if (!info)
		return kInvalidArgument;
	// Rejects negative indices and those at or past the number of registered classes.
	if (index < 0 || index >= countClasses ())
		return kInvalidArgument;
	const PClassInfo2& source = classes[static_cast<size_t> (index)].info;
	// Zeroing first leaves every byte defined; category and name are copied at the destination's
	// full array sizes.
	std::memset (static_cast<void*> (info), 0, sizeof (PClassInfo));
	std::memcpy (info->cid, source.cid, sizeof (TUID));
	info->cardinality = source.cardinality;
	std::memcpy (info->category, source.category, sizeof (info->category));
	std::memcpy (info->name, source.name, sizeof (info->name));
	return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2 (int32 index, PClassInfo2* info)
{
	if (!info)
		return kInvalidArgument;
	if (index < 0 || index >= countClasses ())
		return kInvalidArgument;
	std::memcpy (info, &classes[static_cast<size_t> (index)].info, sizeof (PClassInfo2));
	return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode (int32 index, PClassInfoW* info)
{
	if (!info)
		return kInvalidArgument;
	if (index < 0 || index >= countClasses ())
		return kInvalidArgument;
	info->fromAscii (classes[static_cast<size_t> (index)].info);
	return kResultOk;
}

tresult PLUGIN_API CPluginFactory::createInstance (FIDString cid, FIDString _iid, void** obj)
{
	// obj is checked and cleared before anything else, so every later failure leaves it null.
	if (!obj)
		return kInvalidArgument;
	*obj = nullptr;
	if (!cid || !_iid)
		return kInvalidArgument;
	for (const auto& entry : classes)
	{
		if (!sameId (entry.info.cid, cid))
			continue;
		// Nothing may throw into the host: a failed allocation is reported as a result code.
		FUnknown* instance = nullptr;
		try
		{
			instance = entry.createFunc (entry.context);
		}
		catch (const std::bad_alloc&)
		{
			return kOutOfMemory;
		}
		catch (...)
		{
			return kInternalError;
		}
		if (!instance)
			return kOutOfMemory;
		// queryInterface adds its own reference; releasing the creation reference then leaves the
		// caller's one on success and frees an instance the query refused, given a create function
		// that returns one reference.
		tresult result = instance->queryInterface (_iid, obj);
		instance->release ();
		if (result != kResultOk)
			*obj = nullptr;
		return result;
	}
	// No registered class has this id.
	return kNoInterface;
}

tresult PLUGIN_API CPluginFactory::setHostContext (FUnknown* context)
{
	// The host context is ignored.
	return kNotImplemented;
}

} // namespace Steinberg
