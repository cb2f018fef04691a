// Reference counting of views: a container adopts the reference its creator holds, removeView with
// forget releases it, closing the frame releases everything, and a view may leave the tree while it
// handles one of its own events.

#include "ViewKitTestSupport.h"

#include "viewkit/lib/controls/coptionmenu.h"

namespace vktest {
namespace {

using RefCount = FrameTest;

TEST_F (RefCount, ContainerAdoptsTheCreatorsReference)
{
	bool gone = false;
	auto* view = new ProbeView (CRect (0, 0, 10, 10), "v", log);
	view->destroyed = &gone;
	ASSERT_EQ (view->getNbReference (), 1);
	add (view);
	EXPECT_EQ (view->getNbReference (), 1);
	EXPECT_TRUE (view->isAttached ());
	EXPECT_FALSE (frame->addView (view)) << "a view lives in one place only";

	EXPECT_TRUE (frame->removeView (view, true));
	EXPECT_TRUE (gone);
}

TEST_F (RefCount, RemoveWithoutForgetHandsTheReferenceBack)
{
	bool gone = false;
	auto* view = add (new ProbeView (CRect (0, 0, 10, 10), "v", log));
	view->destroyed = &gone;
	EXPECT_TRUE (frame->removeView (view, false));
	EXPECT_FALSE (gone);
	EXPECT_FALSE (view->isAttached ());
	EXPECT_EQ (view->getNbReference (), 1);
	// It can go elsewhere, and the caller still owns it there.
	auto* container = add (new CViewContainer (CRect (0, 0, 100, 100)));
	EXPECT_TRUE (container->addView (view));
	EXPECT_TRUE (container->removeView (view, false));
	view->forget ();
	EXPECT_TRUE (gone);
}

TEST_F (RefCount, ClosingTheFrameReleasesTheTreeButNotOtherHolders)
{
	bool directGone = false, nestedGone = false, keptGone = false;
	auto* direct = add (new ProbeView (CRect (0, 0, 10, 10), "direct", log));
	direct->destroyed = &directGone;
	auto* container = add (new CViewContainer (CRect (0, 0, 100, 100)));
	auto* nested = new ProbeView (CRect (0, 0, 10, 10), "nested", log);
	nested->destroyed = &nestedGone;
	container->addView (nested);
	auto* kept = add (new ProbeView (CRect (20, 20, 30, 30), "kept", log));
	kept->destroyed = &keptGone;
	kept->remember ();

	closeFrame ();
	EXPECT_TRUE (directGone);
	EXPECT_TRUE (nestedGone);
	EXPECT_FALSE (keptGone);
	EXPECT_EQ (kept->getNbReference (), 1);
	EXPECT_FALSE (kept->isAttached ());
	kept->forget ();
	EXPECT_TRUE (keptGone);
}

enum class Event
{
	Down,
	Moved,
	Up,
	Wheel,
	Key,
};

class RemovesItself : public FrameTest, public ::testing::WithParamInterface<Event>
{
};

TEST_P (RemovesItself, DuringItsOwnEvent)
{
	// A view in a nested container that removes (and so releases) itself while it handles an
	// event: nothing touches it afterwards (AddressSanitizer would tell), and later events find
	// nothing.
	bool gone = false;
	auto* container = add (new CViewContainer (CRect (100, 100, 300, 300)));
	auto* view = new ProbeView (CRect (0, 0, 100, 100), "self", log);
	view->destroyed = &gone;
	container->addView (view);
	auto removeSelf = [container] (ProbeView* v) { container->removeView (v, true); };
	const Event event = GetParam ();
	switch (event)
	{
		case Event::Down: view->onDown = removeSelf; break;
		case Event::Moved: view->onMoved = removeSelf; break;
		case Event::Up: view->onUp = removeSelf; break;
		case Event::Wheel: view->onWheelDo = removeSelf; break;
		case Event::Key: view->onKey = removeSelf; break;
	}

	if (event == Event::Wheel)
		screen ().wheel (px (150, 150), 1.f);
	else if (event == Event::Key)
	{
		frame->setFocusView (view);
		key (VKEY_UP);
		EXPECT_EQ (frame->getFocusView (), nullptr);
	}
	else
	{
		press (150, 150);
		drag (160, 160);
		drag (170, 170);
		release (170, 170);
	}
	EXPECT_TRUE (gone);
	EXPECT_EQ (container->getNbViews (), 0);
	EXPECT_EQ (container->getMouseDownView (), nullptr);
	frame->idle ();
}

std::string eventName (const ::testing::TestParamInfo<Event>& info)
{
	static const char* const names[] = {"Down", "Moved", "Up", "Wheel", "Key"};
	return names[static_cast<int> (info.param)];
}

INSTANTIATE_TEST_SUITE_P (Events, RemovesItself,
                          ::testing::Values (Event::Down, Event::Moved, Event::Up, Event::Wheel, Event::Key), eventName);

TEST_F (RefCount, MenusHeldByValueOutliveTheirItems)
{
	// A view that holds its menus as members (never on the heap) and hangs submenus into the main
	// menu: the items keep the submenus alive while they exist and release them again, so no
	// menu is ever deleted through its reference count. The main menu goes first (members are
	// destroyed in reverse order), so its items let go of the submenus while these still exist.
	struct MenuOwner
	{
		COptionMenu sub1;
		COptionMenu sub2;
		COptionMenu main;
	};
	auto* owner = new MenuOwner;
	owner->sub1.addEntry ("a");
	owner->sub2.addEntry ("b");
	owner->main.addEntry (&owner->sub1, "first");
	owner->main.addEntry (&owner->sub2, "second");
	owner->main.addEntry ("plain");
	EXPECT_EQ (owner->sub1.getNbReference (), 2);
	EXPECT_EQ (owner->main.getSubMenu (0), &owner->sub1);

	// Popped up and chosen from in a frame, then the frame goes first.
	ASSERT_TRUE (owner->main.popup (frame, CPoint (10, 10)));
	key (VKEY_DOWN);
	key (VKEY_DOWN);
	key (VKEY_DOWN);
	key (VKEY_RETURN);
	int32_t index = -1;
	EXPECT_EQ (owner->main.getLastItemMenu (index), &owner->main);
	EXPECT_EQ (index, 2);
	closeFrame ();
	EXPECT_EQ (owner->main.getNbReference (), 1);
	delete owner;
}

} // namespace
} // namespace vktest
