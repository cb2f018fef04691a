/*
 * Loads a VST 3 module's shared library, resolves its exported entry points, enters it and takes
 * its factory along with any version 2 and 3 factory interfaces. Because load creates the Module
 * first, each later failure returns null and the unique_ptr's destructor undoes only what was
 * done. The entered flag lets ModuleExit run only after a successful ModuleEntry. classes and
 * findClass ask the factory afresh on every call.
 */
#include "Module.h"

#include "Text.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

using namespace Steinberg;

namespace Tamso::Host {

namespace {

std::string fixedString (const char8* text, size_t size)
{
	// strnlen stops at size, so a field that fills its whole array with no terminating zero is
	// still cut at the array's end.
	return std::string (text, strnlen (text, size));
}

bool isDirectory (const std::string& path)
{
	struct stat st {};
	return stat (path.c_str (), &st) == 0 && S_ISDIR (st.st_mode);
}

void setError (std::string* error, std::string text)
{
	if (error)
		*error = std::move (text);
}

} // namespace

std::string ClassRecord::category () const
{
	return fixedString (info.category, sizeof (info.category));
}

std::string ClassRecord::name () const
{
	return fixedString (info.name, sizeof (info.name));
}

std::string tuidToString (const TUID id)
{
	std::string out;
	char digits[3];
	for (int i = 0; i < 16; ++i)
	{
		// The cast through unsigned char keeps a byte such as 0xAB, stored as a negative char,
		// from printing as FFFFFFAB; digits holds two digits and the terminator.
		std::snprintf (digits, sizeof (digits), "%02X", static_cast<unsigned> (static_cast<unsigned char> (id[i])));
		out += digits;
	}
	return out;
}

std::string Module::binaryPathOf (const std::string& bundlePath)
{
	std::string bundle = bundlePath;
	// Trailing slashes are dropped, so "X/Foo.vst3/" becomes "X/Foo.vst3", whose stem is
	// "Foo.vst3" and then "Foo"; a lone "/" is kept.
	while (bundle.size () > 1 && bundle.back () == '/')
		bundle.pop_back ();
	// A path that is not a directory, such as a .so file, comes back exactly as given, trailing
	// slashes included.
	if (!isDirectory (bundle))
		return bundlePath;
	const auto slash = bundle.rfind ('/');
	std::string stem = slash == std::string::npos ? bundle : bundle.substr (slash + 1);
	const std::string suffix = ".vst3";
	// Only a name longer than the suffix loses it, so a folder named just ".vst3" keeps that name
	// as its stem.
	if (stem.size () > suffix.size () && stem.compare (stem.size () - suffix.size (), suffix.size (), suffix) == 0)
		stem.erase (stem.size () - suffix.size ());
	return bundle + "/Contents/x86_64-linux/" + stem + ".so";
}

std::unique_ptr<Module> Module::load (const std::string& bundlePath, std::string* error)
{
	std::unique_ptr<Module> module (new Module ());
	module->path = binaryPathOf (bundlePath);

	// RTLD_LOCAL like hosts do: the module's symbols stay out of the global namespace, while its
	// own references to malloc and operator new still resolve to the executable's definitions.
	module->library = dlopen (module->path.c_str (), RTLD_NOW | RTLD_LOCAL);
	if (!module->library)
	{
		const char* why = dlerror ();
		setError (error, "cannot load " + module->path + ": " + (why ? why : "unknown error"));
		return nullptr;
	}
	module->moduleEntry = reinterpret_cast<ModuleEntryFunc> (dlsym (module->library, "ModuleEntry"));
	module->moduleExit = reinterpret_cast<ModuleExitFunc> (dlsym (module->library, "ModuleExit"));
	module->getPluginFactory = reinterpret_cast<GetFactoryFunc> (dlsym (module->library, "GetPluginFactory"));
	if (!module->moduleEntry || !module->moduleExit)
	{
		setError (error, module->path + " does not export ModuleEntry and ModuleExit");
		return nullptr;
	}
	if (!module->getPluginFactory)
	{
		setError (error, module->path + " does not export GetPluginFactory");
		return nullptr;
	}
	if (!module->moduleEntry (module->library))
	{
		setError (error, "ModuleEntry of " + module->path + " returned false");
		return nullptr;
	}
	// Set only once ModuleEntry has succeeded: from here on the destructor balances it with
	// ModuleExit.
	module->entered = true;

	module->factory1 = module->getPluginFactory ();
	if (!module->factory1)
	{
		setError (error, "GetPluginFactory of " + module->path + " returned null");
		return nullptr;
	}
	void* obj = nullptr;
	if (module->factory1->queryInterface (IPluginFactory2::iid, &obj) == kResultOk && obj)
		module->factoryV2 = static_cast<IPluginFactory2*> (obj);
	obj = nullptr;
	if (module->factory1->queryInterface (IPluginFactory3::iid, &obj) == kResultOk && obj)
		module->factoryV3 = static_cast<IPluginFactory3*> (obj);
	return module;
}

Module::~Module ()
{
	// Each factory interface holds its own reference. All are released before ModuleExit, and the
	// library is closed last because their code lives in it.
	if (factoryV3)
		factoryV3->release ();
	if (factoryV2)
		factoryV2->release ();
	if (factory1)
		factory1->release ();
	if (entered && moduleExit)
		moduleExit ();
	if (library)
		dlclose (library);
}

std::vector<ClassRecord> Module::classes () const
{
	std::vector<ClassRecord> out;
	if (!factory1)
		return out;
	const int32 count = factory1->countClasses ();
	for (int32 i = 0; i < count; ++i)
	{
		ClassRecord record;
		record.index = i;
		// A class whose info cannot be read is left out, so record.index keeps the factory's index
		// and may differ from the record's position in the returned vector.
		if (factory1->getClassInfo (i, &record.info) != kResultOk)
			continue;
		if (factoryV2)
		{
			PClassInfo2 info2;
			if (factoryV2->getClassInfo2 (i, &info2) == kResultOk)
				record.info2 = info2;
		}
		if (factoryV3)
		{
			PClassInfoW infoW;
			if (factoryV3->getClassInfoUnicode (i, &infoW) == kResultOk)
				record.infoW = infoW;
		}
		out.push_back (record);
	}
	return out;
}

std::optional<ClassRecord> Module::findClass (const std::string& category) const
{
	for (const ClassRecord& record : classes ())
		if (record.category () == category)
			return record;
	return std::nullopt;
}

} // namespace Tamso::Host
