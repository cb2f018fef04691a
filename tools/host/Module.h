#pragma once
// Module: one VST 3 module loaded the way a Linux host loads it. The bundle's binary
// (NAME.vst3/Contents/x86_64-linux/NAME.so) is opened with dlopen, entered with
// ModuleEntry(handle) and asked for its factory; the destructor releases the factory, calls
// ModuleExit and closes the library, in that order.
//
// Threads: the host's main thread only.

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/base/smartpointer.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tamso::Host {

using ModuleEntryFunc = bool (*) (void*);
using ModuleExitFunc = bool (*) ();
using GetFactoryFunc = Steinberg::IPluginFactory* (PLUGIN_API*) ();

/** What the factory says about one class, from each generation of class info it offers. */
struct ClassRecord
{
	// Class ids are handed on as they are stored here, 8-byte aligned like the SDK's FUID
	// objects (the SDK's id comparison reads them as two 64-bit words).
	alignas (8) Steinberg::PClassInfo info {};
	int32_t index = -1;
	std::optional<Steinberg::PClassInfo2> info2;
	std::optional<Steinberg::PClassInfoW> infoW;

	std::string category () const;
	std::string name () const;
	/** The class id in the factory's byte order. */
	const Steinberg::TUID& cid () const { return info.cid; }
};

class Module
{
public:
	/** The binary inside a bundle: "X/Foo.vst3" -> "X/Foo.vst3/Contents/x86_64-linux/Foo.so". A path
	    that already names a file other than a bundle folder is returned unchanged. */
	static std::string binaryPathOf (const std::string& bundlePath);

	/** Loads, enters the module and takes its factory. Null, with *error set, on any failure. */
	static std::unique_ptr<Module> load (const std::string& bundlePath, std::string* error = nullptr);

	~Module ();
	Module (const Module&) = delete;
	Module& operator= (const Module&) = delete;

	const std::string& binaryPath () const { return path; }
	void* handle () const { return library; }

	// The module's own entry points, for tests that drive them directly. The module was entered
	// once by load and is left once by the destructor: calls made here must be balanced.
	ModuleEntryFunc moduleEntry = nullptr;
	ModuleExitFunc moduleExit = nullptr;
	GetFactoryFunc getPluginFactory = nullptr;

	/** The factory taken at load (one reference held until destruction). */
	Steinberg::IPluginFactory* factory () const { return factory1; }
	/** Newer factory interfaces, or null when the factory does not offer them. */
	Steinberg::IPluginFactory2* factory2 () const { return factoryV2; }
	Steinberg::IPluginFactory3* factory3 () const { return factoryV3; }

	/** Every class the factory lists, in index order. */
	std::vector<ClassRecord> classes () const;
	/** The first class of a category ("Audio Module Class", ...), if any. */
	std::optional<ClassRecord> findClass (const std::string& category) const;

	/** factory->createInstance for an interface type. Null when the factory refuses. */
	template <typename I>
	Steinberg::IPtr<I> create (const Steinberg::TUID cid, Steinberg::tresult* result = nullptr) const
	{
		void* obj = nullptr;
		const Steinberg::tresult r = factory1 ? factory1->createInstance (cid, I::iid, &obj) : Steinberg::kNotInitialized;
		if (result)
			*result = r;
		if (r != Steinberg::kResultOk || !obj)
			return nullptr;
		return Steinberg::owned (static_cast<I*> (obj));
	}

private:
	Module () = default;

	std::string path;
	void* library = nullptr;
	bool entered = false;
	Steinberg::IPluginFactory* factory1 = nullptr;
	Steinberg::IPluginFactory2* factoryV2 = nullptr;
	Steinberg::IPluginFactory3* factoryV3 = nullptr;
};

/** A TUID as 32 hexadecimal digits (for messages). */
std::string tuidToString (const Steinberg::TUID id);

} // namespace Tamso::Host
