// The module's entry points and class factory as a host reads them.

#include "PluginTestSupport.h"
#include "Text.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

using namespace Steinberg;
using namespace Steinberg::Vst;
using Tamso::Host::ClassRecord;
using Tamso::Host::Module;

namespace Tamso::Test {
namespace {

// Reads a fixed-size character field of a factory record up to its first NUL or its full size,
// whichever comes first, so a field filled to the brim without a terminator is still read within
// bounds; e.g. a 64-byte field holding "abc" and then NULs gives "abc".
std::string text (const char8* field, size_t size)
{
	return std::string (field, strnlen (field, size));
}

// Adds nothing to PluginTest; the factory tests group under this suite name and reach the shared
// loaded module through module().
class Factory : public PluginTest
{
};

TEST_F (Factory, DescribesTheVendorInUnicode)
{
	PFactoryInfo info;
	ASSERT_EQ (module ().factory ()->getFactoryInfo (&info), kResultOk);
	EXPECT_EQ (text (info.vendor, sizeof (info.vendor)), "Brindle Moth");
	EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);
	EXPECT_FALSE (text (info.url, sizeof (info.url)).empty ());
	// rfind from position 0 can only match at the front, so this checks that the email begins with
	// "mailto:"; a match returns 0 and anything else returns npos.
	EXPECT_EQ (text (info.email, sizeof (info.email)).rfind ("mailto:", 0), 0u);
	// A null info pointer must be refused with kInvalidArgument rather than written through.
	EXPECT_EQ (module ().factory ()->getFactoryInfo (nullptr), kInvalidArgument);
}

TEST_F (Factory, OffersAllThreeGenerationsOfClassInfo)
{
	EXPECT_NE (module ().factory2 (), nullptr);
	EXPECT_NE (module ().factory3 (), nullptr);
	// Two classes: the processor component at index 0 and its edit controller at index 1, as the
	// parameter table below expects.
	EXPECT_EQ (module ().factory ()->countClasses (), 2);
}

// One row of the parameterised table: the index into module().classes() and the category, name,
// class flags and sub-categories that every generation of class info must report for that class.
struct ExpectedClass
{
	int32 index;
	const char* category;
	const char* name;
	uint32 classFlags;
	const char* subCategories;
};

// Lets the test framework print a parameter by its name in failure messages and test listings.
void PrintTo (const ExpectedClass& c, std::ostream* os)
{
	*os << c.name;
}

class FactoryClasses : public Factory, public ::testing::WithParamInterface<ExpectedClass>
{
};

TEST_P (FactoryClasses, RecordMatchesInEveryGeneration)
{
	const ExpectedClass& expected = GetParam ();
	const std::vector<ClassRecord> classes = module ().classes ();
	// Guards the indexing below, so a module reporting too few classes fails here instead of
	// reading past the vector.
	ASSERT_GT (classes.size (), static_cast<size_t> (expected.index));
	const ClassRecord& record = classes[static_cast<size_t> (expected.index)];

	EXPECT_EQ (record.category (), expected.category);
	EXPECT_EQ (record.name (), expected.name);
	EXPECT_EQ (record.info.cardinality, PClassInfo::kManyInstances);

	ASSERT_TRUE (record.info2.has_value ());
	const PClassInfo2& info2 = *record.info2;
	// Each later generation must carry the same 16-byte class id as the first-generation record,
	// compared byte by byte.
	EXPECT_EQ (std::memcmp (info2.cid, record.info.cid, sizeof (TUID)), 0);
	EXPECT_EQ (text (info2.category, sizeof (info2.category)), expected.category);
	EXPECT_EQ (text (info2.name, sizeof (info2.name)), expected.name);
	EXPECT_EQ (info2.cardinality, PClassInfo::kManyInstances);
	EXPECT_EQ (info2.classFlags, expected.classFlags);
	EXPECT_EQ (text (info2.subCategories, sizeof (info2.subCategories)), expected.subCategories);
	// The per-class vendor is expected empty, leaving the factory info as the only place the
	// vendor is given.
	EXPECT_EQ (text (info2.vendor, sizeof (info2.vendor)), "");
	EXPECT_EQ (text (info2.version, sizeof (info2.version)), "1.0.2.11");
	EXPECT_EQ (text (info2.sdkVersion, sizeof (info2.sdkVersion)), "VST 3.8.0");

	ASSERT_TRUE (record.infoW.has_value ());
	const PClassInfoW& infoW = *record.infoW;
	EXPECT_EQ (std::memcmp (infoW.cid, record.info.cid, sizeof (TUID)), 0);
	EXPECT_EQ (text (infoW.category, sizeof (infoW.category)), expected.category);
	// The unicode record holds UTF-16 text, so it is converted to UTF-8 before it is compared with
	// the table; the sizes passed are the field lengths in characters.
	EXPECT_EQ (Host::toUtf8 (infoW.name, PClassInfo::kNameSize), expected.name);
	EXPECT_EQ (infoW.cardinality, PClassInfo::kManyInstances);
	EXPECT_EQ (infoW.classFlags, expected.classFlags);
	EXPECT_EQ (text (infoW.subCategories, sizeof (infoW.subCategories)), expected.subCategories);
	EXPECT_EQ (Host::toUtf8 (infoW.vendor, PClassInfo2::kVendorSize), "");
	EXPECT_EQ (Host::toUtf8 (infoW.version, PClassInfo2::kVersionSize), "1.0.2.11");
	EXPECT_EQ (Host::toUtf8 (infoW.sdkVersion, PClassInfo2::kVersionSize), "VST 3.8.0");
}

// One test per row, named after the class name, so a failure shows which record differs.
INSTANTIATE_TEST_SUITE_P (
    Records, FactoryClasses,
    ::testing::Values (ExpectedClass {0, kVstAudioEffectClass, "Tamso", ComponentFlags::kDistributable, "Fx|Pitch Shift"},
                       ExpectedClass {1, kVstComponentControllerClass, "RavovUzirazared", 0, ""}),
    [] (const ::testing::TestParamInfo<ExpectedClass>& info) { return std::string (info.param.name); });

TEST_F (Factory, ProcessorNamesTheControllerClass)
{
	const std::vector<ClassRecord> classes = module ().classes ();
	ASSERT_EQ (classes.size (), 2u);
	// The two ids must differ, or a host could not tell the processor class from the controller
	// class.
	EXPECT_NE (std::memcmp (classes[0].cid (), classes[1].cid (), sizeof (TUID)), 0);

	auto component = module ().create<IComponent> (classes[0].cid ());
	ASSERT_TRUE (component);
	alignas (8) TUID controllerCid {};
	// The processor must name the controller class listed second, which is how a host finds the
	// controller it has to create.
	ASSERT_EQ (component->getControllerClassId (controllerCid), kResultTrue);
	EXPECT_EQ (std::memcmp (controllerCid, classes[1].cid (), sizeof (TUID)), 0)
	    << Host::tuidToString (controllerCid) << " vs " << Host::tuidToString (classes[1].cid ());
}

TEST_F (Factory, RefusesBadRequestsWithoutThrowing)
{
	IPluginFactory* factory = module ().factory ();
	PClassInfo info;
	// Indices -1 and 2 lie outside the two classes, and a null out-pointer leaves nowhere to
	// write; each must come back as an error code, not a crash or an exception.
	EXPECT_NE (factory->getClassInfo (-1, &info), kResultOk);
	EXPECT_NE (factory->getClassInfo (2, &info), kResultOk);
	EXPECT_NE (factory->getClassInfo (0, nullptr), kResultOk);
	PClassInfo2 info2;
	EXPECT_NE (module ().factory2 ()->getClassInfo2 (2, &info2), kResultOk);
	PClassInfoW infoW;
	EXPECT_NE (module ().factory3 ()->getClassInfoUnicode (2, &infoW), kResultOk);

	alignas (8) const TUID unknown = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
	// A non-null sentinel, so the next check proves that the factory cleared the out-pointer on
	// failure rather than leaving it untouched.
	void* obj = reinterpret_cast<void*> (0x1);
	EXPECT_NE (factory->createInstance (unknown, IComponent::iid, &obj), kResultOk);
	EXPECT_EQ (obj, nullptr);

	// The processor class does not pretend to be an edit controller, nor the reverse.
	const std::vector<ClassRecord> classes = module ().classes ();
	ASSERT_EQ (classes.size (), 2u);
	obj = reinterpret_cast<void*> (0x1);
	// Asking a class for an interface it does not implement must fail and must also null the
	// out-pointer.
	EXPECT_NE (factory->createInstance (classes[0].cid (), IEditController::iid, &obj), kResultOk);
	EXPECT_EQ (obj, nullptr);
	obj = reinterpret_cast<void*> (0x1);
	EXPECT_NE (factory->createInstance (classes[1].cid (), IAudioProcessor::iid, &obj), kResultOk);
	EXPECT_EQ (obj, nullptr);
	// A null out-pointer is refused even when the class and the interface are both valid.
	EXPECT_NE (factory->createInstance (classes[0].cid (), IComponent::iid, nullptr), kResultOk);
}

// Hosts keep class ids in plain 16-byte arrays at any address (a TUID is an array of bytes);
// reading one as 64-bit words is undefined behaviour, which UndefinedBehaviorSanitizer reports.
TEST_F (Factory, ClassIdsAtAnyAddressAreAccepted)
{
	const std::vector<ClassRecord> classes = module ().classes ();
	ASSERT_EQ (classes.size (), 2u);
	// 24 bytes aligned to 8, so offsets 1, 3 and 4 put the 16-byte id at addresses that are not
	// 8-aligned while still fitting: 4 + 16 = 20 ≤ 24.
	alignas (8) char buffer[16 + 8];
	for (const size_t offset : {1u, 3u, 4u})
	{
		char* cid = buffer + offset;
		std::memcpy (cid, classes[0].cid (), sizeof (TUID));
		void* obj = nullptr;
		ASSERT_EQ (module ().factory ()->createInstance (cid, IComponent::iid, &obj), kResultOk) << "offset " << offset;
		ASSERT_NE (obj, nullptr);
		// Each component is released at once, so no instance outlives its loop pass.
		static_cast<IComponent*> (obj)->release ();
	}
}

TEST_F (Factory, AClassIdMatchesOnlyInAllSixteenBytes)
{
	// A class id that differs from a registered one in any single byte names no class.
	const std::vector<ClassRecord> classes = module ().classes ();
	ASSERT_EQ (classes.size (), 2u);
	// Paired with the classes by index, so each class is asked for an interface it does implement
	// and only the altered id can cause a refusal.
	const FIDString iids[2] = {IComponent::iid, IEditController::iid};
	for (size_t c = 0; c < classes.size (); ++c)
		for (size_t byte = 0; byte < sizeof (TUID); ++byte)
		{
			alignas (8) TUID cid;
			std::memcpy (cid, classes[c].cid (), sizeof (TUID));
			// XOR with 0x20 flips one bit, so the id differs from the registered one in exactly
			// this byte; e.g. 0x41 becomes 0x61.
			cid[byte] = static_cast<char> (cid[byte] ^ 0x20);
			void* obj = reinterpret_cast<void*> (0x1);
			EXPECT_NE (module ().factory ()->createInstance (cid, iids[c], &obj), kResultOk) << "class " << c << ", byte " << byte;
			EXPECT_EQ (obj, nullptr);
			// Releases any instance created despite the altered id, so one failure does not leak
			// an object into later passes.
			if (obj && obj != reinterpret_cast<void*> (0x1))
				static_cast<FUnknown*> (obj)->release ();
		}
}

TEST_F (Factory, EveryCallReturnsTheSameFactory)
{
	// Both calls go through the module's entry point and must yield one factory object, the same
	// one module() holds.
	IPluginFactory* first = module ().getPluginFactory ();
	IPluginFactory* second = module ().getPluginFactory ();
	ASSERT_NE (first, nullptr);
	EXPECT_EQ (first, second);
	EXPECT_EQ (first, module ().factory ());
	// Each call handed out a reference; after giving them back the factory still serves.
	first->release ();
	second->release ();
	EXPECT_EQ (module ().factory ()->countClasses (), 2);
}

// A private copy of the module, so that driving its entry counter to zero cannot disturb the
// module the other tests share. It lives in a new folder beside the built bundle: a temporary
// folder may be mounted noexec (the copy would not load), and a name made from the process id
// may be left over from another run or user.
class PrivateModule : public PluginTest
{
protected:
	void SetUp () override
	{
		PluginTest::SetUp ();
		namespace fs = std::filesystem;
		// mkdtemp replaces the trailing XXXXXX with a unique suffix and creates the folder, which
		// is why the pattern is passed as writable data.
		std::string pattern = (fs::path (bundlePath ()).parent_path () / "private-module-XXXXXX").string ();
		ASSERT_NE (::mkdtemp (pattern.data ()), nullptr) << pattern << ": " << std::strerror (errno);
		dir = pattern;
		// Rebuilds the bundle's folder layout so that Module::load finds the binary inside the
		// copied bundle.
		const fs::path binaryDir = dir / "Tamso.vst3" / "Contents" / "x86_64-linux";
		fs::create_directories (binaryDir);
		fs::copy_file (module ().binaryPath (), binaryDir / "Tamso.so", fs::copy_options::overwrite_existing);
		std::string error;
		copy = Module::load ((dir / "Tamso.vst3").string (), &error);
		ASSERT_TRUE (copy) << error;
		// Distinct handles show the loader opened the copy as a library of its own instead of
		// returning the shared one again.
		ASSERT_NE (copy->handle (), module ().handle ()) << "the copy must be a module of its own";
	}

	void TearDown () override
	{
		// The copy is unloaded before its folder is removed.
		copy.reset ();
		std::error_code ignored;
		std::filesystem::remove_all (dir, ignored);
	}

	std::filesystem::path dir;
	std::unique_ptr<Module> copy;
};

TEST_F (PrivateModule, NestedEntriesAreCounted)
{
	// load entered once.
	EXPECT_TRUE (copy->moduleEntry (copy->handle ()));
	// This exit balances the extra entry and reports success, leaving the copy entered once by
	// load, so the factory still serves.
	EXPECT_TRUE (copy->moduleExit ());
	EXPECT_EQ (copy->factory ()->countClasses (), 2);
}

TEST_F (PrivateModule, UnbalancedExitDoesNotStopTheNextEntry)
{
	// Load left the copy entered once, so this first exit is the balancing one.
	EXPECT_TRUE (copy->moduleExit ()) << "the last balanced exit";
	EXPECT_FALSE (copy->moduleExit ()) << "an exit without an entry";
	EXPECT_TRUE (copy->moduleEntry (copy->handle ()));
	// Had the unbalanced exit driven the counter below zero, this exit would not be the last
	// balanced one.
	EXPECT_TRUE (copy->moduleExit ());
	EXPECT_FALSE (copy->moduleExit ());
	// Leave the module entered once, as the host's unload expects.
	EXPECT_TRUE (copy->moduleEntry (copy->handle ()));
	// After re-entry the factory must still list both classes; the reference the entry point
	// handed out is given back afterwards.
	IPluginFactory* factory = copy->getPluginFactory ();
	ASSERT_NE (factory, nullptr);
	EXPECT_EQ (factory->countClasses (), 2);
	factory->release ();
}

TEST_F (PrivateModule, InstancesOfTwoLoadedCopiesAreIndependent)
{
	std::string error;
	// One instance comes from the private copy and one from the shared module; starting them with
	// different setups checks that each starts without interference from the other.
	auto mine = Host::PluginInstance::create (*copy, &error);
	ASSERT_TRUE (mine) << error;
	auto shared = Host::PluginInstance::create (module (), &error);
	ASSERT_TRUE (shared) << error;
	EXPECT_EQ (mine->start (processingSetup (48000, kSample32, 2, 256)), kResultOk);
	EXPECT_EQ (shared->start (processingSetup (44100, kSample64, 1, 128)), kResultOk);
}

} // namespace
} // namespace Tamso::Test
