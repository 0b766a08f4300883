/*
 * Checks how components own, find and free one another, by giving them a shared log and comparing
 * its lines. A Probe joins the owner passed to its constructor, if any; freeing the owner frees
 * what it owns, and removing a component tells the others through Notification. Tests clear the
 * log after setting up where only later events matter. Because destructors write to the log, it
 * has to be declared before the owners so that it dies last.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/component.h"

namespace vxl::ui {
namespace {

// A component that writes what happens to it into a shared log.
class Probe : public TComponent {
public:
    Probe(TComponent* owner, std::string tag, std::vector<std::string>* log)
        : TComponent(owner), tag_(std::move(tag)), log_(log)
    {
    }
    ~Probe() override { log_->push_back("destroy " + tag_); }

    TComponent* watched = nullptr;
    void AfterConstruction() override { log_->push_back("constructed " + tag_); }
    // The level in the line shows that Probe's own fields are still intact when this runs, ahead
    // of the destructor.
    void BeforeDestruction() override { log_->push_back("before destroy " + tag_ + " level " + std::to_string(level_)); }
    int Level() const { return level_; }
    void SetLevel(int v) { level_ = v; }

protected:
    void Notification(TComponent* c, TOperation op) override
    {
        TComponent::Notification(c, op);
        // Only the address is compared, since the component named here is on its way out. Clearing
        // the link keeps watched from dangling.
        if (op == TOperation::opRemove && c == watched) {
            watched = nullptr;
            log_->push_back(tag_ + " lost its link");
        }
    }
    void Loaded() override
    {
        TComponent::Loaded();
        log_->push_back("loaded " + tag_);
    }
    void PublishProperties(TPropList& list) const override
    {
        // The base class list goes in first, so Name stays available beside Level.
        TComponent::PublishProperties(list);
        list.push_back(OrdProperty<Probe, int>("Level", TTypeKind::tkInteger, &Probe::Level, &Probe::SetLevel));
    }

private:
    // A label for the log, separate from the component's Name, which stays empty until SetName.
    std::string tag_;
    std::vector<std::string>* log_;
    int level_ = 7;
};

TEST(Components, OwnerListsInCreationOrderAndFreesNewestFirst)
{
    std::vector<std::string> log;
    auto* owner = new Probe(nullptr, "owner", &log);
    auto* a = new Probe(owner, "a", &log);
    auto* b = new Probe(owner, "b", &log);
    ASSERT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(owner->Components(0), a);
    EXPECT_EQ(owner->Components(1), b);
    EXPECT_EQ(b->ComponentIndex(), 1);
    EXPECT_EQ(b->Owner(), owner);
    EXPECT_THROW(owner->Components(2), rtl::EListError);
    log.clear();
    TComponent::Free(owner);
    // A derived destructor body runs before its base part, so the owner logs its own end before
    // TComponent frees the children, b ahead of a.
    const std::vector<std::string> expected{"before destroy owner level 7", "destroy owner",
                                            "before destroy b level 7", "destroy b",
                                            "before destroy a level 7", "destroy a"};
    EXPECT_EQ(log, expected);
}

TEST(Components, FreeingAnOwnedComponentTakesItOffItsOwnersList)
{
    std::vector<std::string> log;
    TOwned<Probe> owner(new Probe(nullptr, "owner", &log));
    auto* a = new Probe(owner.get(), "a", &log);
    new Probe(owner.get(), "b", &log);
    TComponent::Free(a);
    ASSERT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(owner->FindComponent("a"), nullptr);
}

TEST(Components, NamesAreUniquePerOwnerIgnoringCase)
{
    std::vector<std::string> log;
    TOwned<Probe> owner(new Probe(nullptr, "owner", &log));
    auto* a = new Probe(owner.get(), "a", &log);
    auto* b = new Probe(owner.get(), "b", &log);
    a->SetName("lblTitle");
    EXPECT_EQ(owner->FindComponent("LBLTITLE"), a);
    EXPECT_THROW(b->SetName("LblTitle"), EComponentError);
    // A refused name leaves the old one, here empty, in place.
    EXPECT_EQ(b->Name(), "");
    a->SetName("LBLTitle");  // renaming itself with another case is allowed
    EXPECT_THROW(b->SetName("2nd"), EComponentError);
    EXPECT_THROW(b->SetName("has space"), EComponentError);
    b->SetName("_second2");
    EXPECT_EQ(owner->FindComponent("_SECOND2"), b);
    // Empty names never clash.
    new Probe(owner.get(), "c", &log);
    new Probe(owner.get(), "d", &log);
    EXPECT_EQ(owner->FindComponent(""), nullptr);
    // A component under another owner may carry the same name.
    TOwned<Probe> other(new Probe(nullptr, "other", &log));
    auto* e = new Probe(other.get(), "e", &log);
    e->SetName("lblTitle");
    // The name differs from LBLTitle only in case, so the owner refuses e, and e must stay with
    // the owner it had.
    EXPECT_THROW(owner->InsertComponent(e), EComponentError);
    EXPECT_EQ(e->Owner(), other.get());
}

TEST(Components, RemovalReachesSiblingsAndFreeNotificationClients)
{
    std::vector<std::string> log;
    TOwned<Probe> form(new Probe(nullptr, "form", &log));
    auto* controller = new Probe(form.get(), "controller", &log);
    auto* framed = new Probe(form.get(), "framed", &log);
    framed->watched = controller;
    // A component on another owner learns of the removal only through a free
    // notification.
    TOwned<Probe> elsewhere(new Probe(nullptr, "elsewhere", &log));
    auto* remote = new Probe(elsewhere.get(), "remote", &log);
    remote->watched = controller;
    remote->FreeNotification(controller);

    // framed hears of this as a sibling under the same owner; remote has another owner and hears
    // only because it asked. Both drop their pointer.
    TComponent::Free(controller);
    EXPECT_EQ(framed->watched, nullptr);
    EXPECT_EQ(remote->watched, nullptr);

    // The link works both ways: the client going first leaves nothing behind.
    auto* ctl2 = new Probe(form.get(), "ctl2", &log);
    auto* client = new Probe(nullptr, "client", &log);
    client->FreeNotification(ctl2);
    TComponent::Free(client);
    TComponent::Free(ctl2);  // must not reach the freed client
}

TEST(Components, LoadingEndsWithLoadedInCreationOrder)
{
    std::vector<std::string> log;
    TOwned<Probe> owner(new Probe(nullptr, "owner", &log));
    owner->BeginLoading();
    new Probe(owner.get(), "a", &log);
    auto* b = new Probe(owner.get(), "b", &log);
    // Loading was begun on the owner alone, yet a component added meanwhile counts as loading too.
    EXPECT_TRUE(b->IsLoading());
    log.clear();
    owner->EndLoading();
    // Owned components finish before their owner, so the owner's Loaded can count on loaded
    // children.
    const std::vector<std::string> expected{"loaded a", "loaded b", "loaded owner"};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(b->IsLoading());
}

TEST(Components, ConstructRunsAfterConstruction)
{
    std::vector<std::string> log;
    TOwned<Probe> owner = MakeOwned<Probe>(nullptr, "owner", &log);
    Probe* child = Construct<Probe>(owner.get(), "child", &log);
    // A virtual call from the TComponent constructor could not reach Probe's override, so these
    // helpers make it once the object is complete.
    EXPECT_EQ(log, (std::vector<std::string>{"constructed owner", "constructed child"}));
    EXPECT_EQ(child->Owner(), owner.get());
}

TEST(Components, PublishedPropertiesByName)
{
    std::vector<std::string> log;
    TOwned<Probe> p(new Probe(nullptr, "p", &log));
    EXPECT_TRUE(IsPublishedProp(*p, "level"));
    EXPECT_FALSE(IsPublishedProp(*p, "Colour"));
    EXPECT_EQ(GetOrdProp(*p, "Level"), 7);
    SetOrdProp(*p, "LEVEL", 12);
    EXPECT_EQ(p->Level(), 12);
    SetStrProp(*p, "Name", "probe1");
    EXPECT_EQ(p->Name(), "probe1");
    // An unknown name and a property of the wrong kind raise the same exception type.
    EXPECT_THROW(SetOrdProp(*p, "Colour", 1), EPropertyError);
    EXPECT_THROW(SetStrProp(*p, "Level", "x"), EPropertyError);
}

}  // namespace
}  // namespace vxl::ui
