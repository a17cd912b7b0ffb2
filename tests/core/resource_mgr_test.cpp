// SPDX-License-Identifier: MIT
#include <morva/core/plugin.h>
#include <morva/core/resource_mgr.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace morva;

namespace {

// A resource whose GPU-side data claims to come from a chosen renderer,
// the way programs and textures report theirs.
class OwnedResource : public Resource {
public:
    // Stores the shared list that records destroyed names, and the renderer id that
    // get_renderer_id reports; the tests use owner 0 for a resource that no renderer created.
    OwnedResource(std::vector<std::string>* gone, const char* name, int owner) : m_gone(gone), m_owner(owner)
    {
        set_name(name);
    }
    // Appending the name on destruction lets the tests read from `gone` which resources were
    // actually deleted and in what order, as opposed to only taken off the list.
    ~OwnedResource() override { m_gone->push_back(get_name()); }
    int get_renderer_id() override { return m_owner; }

private:
    std::vector<std::string>* m_gone;
    int m_owner;
};

// Drives the ownership rule with the plug-in ids of two stand-in renderers.
class TestMgr : public ResourceMgr {
public:
    // Passes a null renderer together with the plug-in's id, so the ownership decision rests only
    // on that id and no live renderer is needed.
    int release_all_for(const Plugin& renderer) { return _release_all_resources(nullptr, renderer.getid()); }
    int release_for(const Plugin& renderer, Resource* r)
    {
        return _release_resource(nullptr, renderer.getid(), r);
    }
    int remove_for(const Plugin& renderer, Resource* r)
    {
        return _remove_resource(nullptr, renderer.getid(), r);
    }
};

class ResourceMgrTest : public ::testing::Test {
protected:
    OwnedResource* make(const char* name, int owner) { return new OwnedResource(&gone, name, owner); }
    // Names in the manager's index order, so a test can check both which resources are still
    // listed and that they keep the order they were added in.
    std::vector<std::string> listed() const
    {
        std::vector<std::string> names;
        for (unsigned long i = 0; i < mgr.get_num_resources(); ++i) {
            names.push_back(mgr.get_resource_by_index(i)->get_name());
        }
        return names;
    }
    // Stop with no renderer destroys whatever a test left listed, whoever owns it (see
    // StopWithoutRendererDestroysEverything).
    void TearDown() override { mgr.stop(nullptr); }

    std::vector<std::string> gone;
    TestMgr mgr;
    // Two default-constructed plug-ins; the ownership tests rely on getid() giving each a
    // different id.
    Plugin renderer_a;
    Plugin renderer_b;
};

using Names = std::vector<std::string>;

} // namespace

TEST(Resource, CarriesResourceKind)
{
    Resource* r = new Resource;
    EXPECT_EQ(r->get_type(), NODE_TYPE_RESOURCE);
    EXPECT_TRUE(r->is_type_of(NODE_TYPE_NODE));
    // Release returns the references left, so 0 means this call dropped the only reference and
    // deleted the resource.
    EXPECT_EQ(r->release(nullptr, nullptr), 0);
}

TEST_F(ResourceMgrTest, AddingTwiceListsOnceAndCountsOnce)
{
    OwnedResource* r = make("r", 0);
    EXPECT_EQ(mgr.add_resource(r), 1);
    // Adding the same pointer again still reports 1 but neither lists it twice nor takes a second
    // reference.
    EXPECT_EQ(mgr.add_resource(r), 1);
    EXPECT_EQ(mgr.get_num_resources(), 1u);
    EXPECT_EQ(r->get_ref(), 1);
    EXPECT_EQ(mgr.add_resource(nullptr), 0);
}

TEST_F(ResourceMgrTest, StopWithoutRendererDestroysEverything)
{
    mgr.add_resource(make("x", 0));
    mgr.add_resource(make("y", renderer_a.getid()));
    mgr.add_resource(make("z", renderer_b.getid()));
    // Every resource goes, whatever its owner, deleted in the order it was listed.
    EXPECT_EQ(mgr.stop(nullptr), 1);
    EXPECT_EQ(mgr.get_num_resources(), 0u);
    EXPECT_EQ(gone, (Names{"x", "y", "z"}));
}

TEST_F(ResourceMgrTest, RendererReleasesOnlyWhatItOrNobodyCreated)
{
    mgr.add_resource(make("b1", renderer_b.getid()));
    mgr.add_resource(make("a1", renderer_a.getid()));
    mgr.add_resource(make("none", 0));
    mgr.add_resource(make("b2", renderer_b.getid()));
    // Renderer A deletes its own resource and the ownerless one (id 0); B's two stay listed in
    // their original order.
    EXPECT_EQ(mgr.release_all_for(renderer_a), 1);
    EXPECT_EQ(gone, (Names{"a1", "none"}));
    EXPECT_EQ(listed(), (Names{"b1", "b2"}));

    EXPECT_EQ(mgr.release_all_for(renderer_b), 1);
    EXPECT_EQ(gone, (Names{"a1", "none", "b1", "b2"}));
    EXPECT_EQ(mgr.get_num_resources(), 0u);
}

TEST_F(ResourceMgrTest, ReleaseResourceRespectsOwnership)
{
    OwnedResource* theirs = make("theirs", renderer_b.getid());
    OwnedResource* mine = make("mine", renderer_a.getid());
    mgr.add_resource(theirs);
    mgr.add_resource(mine);
    // With this extra reference, releasing mine only takes it off the list; it is deleted on the
    // next release.
    mine->add_ref(); // held elsewhere too

    // A renderer may not release another renderer's resource: the call returns 0 and changes
    // neither the list nor the count.
    EXPECT_EQ(mgr.release_for(renderer_a, theirs), 0);
    EXPECT_TRUE(mgr.has_resource(theirs));
    EXPECT_EQ(theirs->get_ref(), 1);

    EXPECT_EQ(mgr.release_for(renderer_a, mine), 1) << "the reference left";
    EXPECT_FALSE(mgr.has_resource(mine));
    EXPECT_TRUE(gone.empty());
    EXPECT_EQ(mgr.release_for(renderer_a, mine), 0) << "unlisted: still releases one reference";
    EXPECT_EQ(gone, (Names{"mine"}));
    EXPECT_EQ(mgr.release_for(renderer_a, nullptr), 0);
}

TEST_F(ResourceMgrTest, PublicReleasesWithoutRendererIgnoreOwnership)
{
    OwnedResource* theirs = make("theirs", renderer_b.getid());
    mgr.add_resource(theirs);
    // A null renderer skips the ownership check, so B's resource loses its only reference and is
    // deleted.
    EXPECT_EQ(mgr.release_resource(nullptr, theirs, nullptr), 0);
    EXPECT_EQ(gone, (Names{"theirs"}));
    EXPECT_EQ(mgr.get_num_resources(), 0u);
    EXPECT_EQ(mgr.release_resource(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(mgr.remove_resource(nullptr, nullptr), 0);
}

TEST_F(ResourceMgrTest, RemoveResourceUnlistsButKeepsProtectedReference)
{
    OwnedResource* theirs = make("theirs", renderer_b.getid());
    OwnedResource* free_one = make("free", 0);
    mgr.add_resource(theirs);
    mgr.add_resource(free_one);

    // Remove takes a resource off the list even when another renderer owns it, but leaves it its
    // reference; the ownerless one is both taken off the list and deleted.
    EXPECT_EQ(mgr.remove_for(renderer_a, theirs), 1);
    EXPECT_FALSE(mgr.has_resource(theirs));
    EXPECT_EQ(theirs->get_ref(), 1);
    EXPECT_EQ(mgr.remove_for(renderer_a, free_one), 1);
    EXPECT_EQ(gone, (Names{"free"}));
    // The manager no longer holds theirs, so the test drops its last reference itself.
    theirs->release(nullptr, nullptr);
}

TEST_F(ResourceMgrTest, LookUps)
{
    OwnedResource* first = make("x", 0);
    OwnedResource* second = make("x", 0);
    OwnedResource* other = make("y", 0);
    mgr.add_resource(first);
    mgr.add_resource(second);
    mgr.add_resource(other);

    // Name lookup is case-sensitive and returns the first of two resources that share a name.
    EXPECT_EQ(mgr.get_resource("x"), first);
    EXPECT_EQ(mgr.get_resource("y"), other);
    EXPECT_EQ(mgr.get_resource("X"), nullptr);
    EXPECT_EQ(mgr.get_resource(static_cast<const char*>(nullptr)), nullptr);
    // Id lookup still tells apart the two resources named "x".
    EXPECT_EQ(mgr.get_resource(second->get_id()), second);
    EXPECT_EQ(mgr.get_resource(-5), nullptr);
    EXPECT_TRUE(mgr.has_resource(other->get_id()));
    EXPECT_FALSE(mgr.has_resource(-5));
    EXPECT_EQ(mgr.get_resource_by_index(2), other);
    // Index 3 equals the count, so like any larger index it gives null.
    EXPECT_EQ(mgr.get_resource_by_index(3), nullptr);
    EXPECT_EQ(mgr.get_resource_by_index(1000), nullptr);
    // Start reports 1 even on a manager that already lists resources; TearDown's stop then deletes
    // all three.
    EXPECT_EQ(mgr.start(nullptr), 1);
}
