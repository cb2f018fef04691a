#pragma once
// CPluginFactory: the module's class factory (IPluginFactory3) holding registered classes with
// their PClassInfo2 records and create functions. The project's own version of the factory that
// Debian's SDK subset lacks.

#include "pluginterfaces/base/ipluginbase.h"

#include <vector>

namespace Steinberg {

/** Creates an instance; the context is the one given at registration. Must not throw. */
using CreateFunction = FUnknown* (*) (void* context);

class CPluginFactory : public IPluginFactory3
{
public:
	explicit CPluginFactory (const PFactoryInfo& info);
	virtual ~CPluginFactory ();

	/** Registers a class; returns false when the record is null. Call before the host enumerates. */
	bool registerClass (const PClassInfo2* info, CreateFunction createFunc, void* context = nullptr);
	bool isClassRegistered (const FUID& cid) const;

	//--- FUnknown
	tresult PLUGIN_API queryInterface (const TUID _iid, void** obj) SMTG_OVERRIDE;
	uint32 PLUGIN_API addRef () SMTG_OVERRIDE;
	uint32 PLUGIN_API release () SMTG_OVERRIDE;

	//--- IPluginFactory
	tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) SMTG_OVERRIDE;
	int32 PLUGIN_API countClasses () SMTG_OVERRIDE;
	tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) SMTG_OVERRIDE;
	tresult PLUGIN_API createInstance (FIDString cid, FIDString _iid, void** obj) SMTG_OVERRIDE;

	//--- IPluginFactory2
	tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) SMTG_OVERRIDE;

	//--- IPluginFactory3
	tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) SMTG_OVERRIDE;
	tresult PLUGIN_API setHostContext (FUnknown* context) SMTG_OVERRIDE;

protected:
	struct ClassEntry
	{
		PClassInfo2 info;
		CreateFunction createFunc;
		void* context;
	};

	PFactoryInfo factoryInfo;
	std::vector<ClassEntry> classes;
	int32 refCount = 1; // the creator's reference, handed to the host
};

/** The module's single factory while it exists (cleared when it is destroyed). */
extern CPluginFactory* gPluginFactory;

} // namespace Steinberg
