// SPDX-License-Identifier: MIT
#include <morva/scene/node.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace morva;

namespace {

// Records every hook and its own destruction in a shared journal.
class Probe : public Node {
public:
    // The journal is borrowed, not copied; it must outlive the probe, because the destructor still
    // writes to it. Setting the name here makes every entry read "kind:name", e.g. "init:a1".
    Probe(std::vector<std::string>* journal, const char* name) : m_journal(journal) { set_name(name); }
    // Tests detect destruction through this entry instead of touching a pointer that may already
    // be freed.
    ~Probe() override { note("dtor"); }

    // Every hook returns note's 1, so each one reports success and the walks carry on normally.
    int _init(Renderer*) override { return note("init"); }
    int _cleanup(Renderer*) override { return note("cleanup"); }
    // The callback runs before the entry is written. A test can therefore change the tree in the
    // middle of a walk, and the walk's later visits show up in the journal.
    int _update(float) override
    {
        if (on_update) {
            on_update();
        }
        return note("update");
    }
    int _build() override { return note("build"); }
    void _render(Renderer*) override { note("render"); }

    // Empty by default; only the shrinking-walk test sets it.
    std::function<void()> on_update;

private:
    // Appends "what:name" and returns 1, so the int hooks can return its result directly.
    int note(const char* what)
    {
        m_journal->push_back(std::string(what) + ":" + get_name());
        return 1;
    }
    std::vector<std::string>* m_journal;
};

// Searches for the exact line "dtor:<name>". Two probes with the same name would make this
// ambiguous, so the tree's names are kept distinct.
bool destroyed(const std::vector<std::string>& journal, const std::string& name)
{
    for (const std::string& line : journal) {
        if (line == "dtor:" + name) {
            return true;
        }
    }
    return false;
}

// root { a { a1, a2 }, b }
class NodeTree : public ::testing::Test {
protected:
    // Children start with no reference and get one from add_child. The root starts at zero, so one
    // release in TearDown destroys the whole tree.
    void SetUp() override
    {
        root = new Probe(&journal, "root");
        a = new Probe(&journal, "a");
        b = new Probe(&journal, "b");
        a1 = new Probe(&journal, "a1");
        a2 = new Probe(&journal, "a2");
        root->add_child(a);
        root->add_child(b);
        a->add_child(a1);
        a->add_child(a2);
    }
    // A test that already released the root sets it to null, so this skips a second release.
    void TearDown() override
    {
        if (root) {
            root->release(nullptr, nullptr);
        }
    }
    // Keeps the order events happened in and strips the prefix. For example, a journal
    // {"init:root", "dtor:a1", "init:a"} gives hooks("init") == {"root", "a"}.
    std::vector<std::string> hooks(const char* kind) const
    {
        std::vector<std::string> out;
        const std::string prefix = std::string(kind) + ":";
        for (const std::string& line : journal) {
            if (line.compare(0, prefix.size(), prefix) == 0) {
                out.push_back(line.substr(prefix.size()));
            }
        }
        return out;
    }

    // Declared before the probes and alive until the fixture is destroyed, which is after
    // TearDown. The destructors of the released probes therefore still write into a live vector.
    std::vector<std::string> journal;
    Probe* root = nullptr;
    Probe* a = nullptr;
    Probe* b = nullptr;
    Probe* a1 = nullptr;
    Probe* a2 = nullptr;
};

using Names = std::vector<std::string>;

} // namespace

TEST(Node, FreshNodeDefaults)
{
    Node* node = new Node;
    EXPECT_EQ(node->get_type(), NODE_TYPE_NODE);
    EXPECT_EQ(std::string(node->get_name()), "node_" + std::to_string(node->get_id()));
    EXPECT_EQ(node->getid(), node->get_id());
    EXPECT_EQ(node->get_ref(), 0);
    EXPECT_TRUE(node->get_render_state());
    EXPECT_EQ(node->get_parent(), nullptr);
    EXPECT_EQ(node->get_num_children(), 0u);
    EXPECT_EQ(node->get_child(0), nullptr);
    EXPECT_TRUE(node->check_thread());
    EXPECT_EQ(node->get_renderer_id(), 0);
    // A null name keeps the generated "node_<id>" name rather than clearing it.
    node->set_name(nullptr);
    EXPECT_EQ(std::string(node->get_name()), "node_" + std::to_string(node->get_id()));
    Node other;
    EXPECT_NE(other.get_id(), node->get_id());
    // With no reference held, release destroys the node and returns 0, so the node must not be
    // touched after this.
    EXPECT_EQ(node->release(nullptr, nullptr), 0);
}

// Each set_type adds a kind to a chain. get_type reports the last kind, while is_type_of matches
// any kind in the chain.
TEST(Node, TypeChainKeepsEveryKind)
{
    Node node;
    node.set_type(NODE_TYPE_OBJECT);
    node.set_type(NODE_TYPE_MESH);
    node.set_type(NODE_TYPE_MESH_BOX);
    EXPECT_EQ(node.get_type(), NODE_TYPE_MESH_BOX);
    EXPECT_TRUE(node.is_type_of(NODE_TYPE_NODE));
    EXPECT_TRUE(node.is_type_of(NODE_TYPE_MESH));
    EXPECT_FALSE(node.is_type_of(NODE_TYPE_RESOURCE));
    // Pins these two enumerator values, so reordering the enum fails here.
    EXPECT_EQ(static_cast<int>(NODE_TYPE_GRAPH2D), 33);
    EXPECT_EQ(static_cast<int>(NODE_TYPE_CURVE), 34);
}

TEST(NodeLifetime, ReleaseOfUnadoptedNodeDestroysIt)
{
    std::vector<std::string> journal;
    Probe* node = new Probe(&journal, "n");
    // Cleanup runs before the destructor, even for a node that was never initialised.
    EXPECT_EQ(node->release(nullptr, nullptr), 0);
    EXPECT_EQ(journal, (Names{"cleanup:n", "dtor:n"}));
}

// remove_child returns what is left of the child: 1 while it survives, 0 once its last reference
// went and it was destroyed, and -1 when it is not found, as later tests show.
TEST(NodeLifetime, AdoptedByTwoParentsSurvivesRemovalFromOne)
{
    std::vector<std::string> journal;
    Probe* first = new Probe(&journal, "first");
    Probe* second = new Probe(&journal, "second");
    Probe* child = new Probe(&journal, "child");
    first->add_child(child);
    second->add_child(child);
    EXPECT_EQ(child->get_ref(), 2);
    // The parent link follows the most recent add_child, although both parents list the child.
    EXPECT_EQ(child->get_parent(), second);

    EXPECT_EQ(first->remove_child(child), 1);
    EXPECT_FALSE(destroyed(journal, "child"));
    EXPECT_EQ(child->get_parent(), second) << "a parent that never was the link keeps it";
    EXPECT_EQ(first->get_num_children(), 0u);

    // The last holder lets go: the child goes with it.
    EXPECT_EQ(second->remove_child(child), 0);
    EXPECT_TRUE(destroyed(journal, "child"));
    // Neither parent still lists the child, so their releases only destroy the parents themselves.
    first->release(nullptr, nullptr);
    second->release(nullptr, nullptr);
}

TEST(NodeLifetime, ParentThatLetsGoClearsTheChildsLink)
{
    std::vector<std::string> journal;
    Probe* keeper = new Probe(&journal, "keeper");
    Probe* parent = new Probe(&journal, "parent");
    Probe* child = new Probe(&journal, "child");
    keeper->add_child(child);
    parent->add_child(child);
    ASSERT_EQ(child->get_parent(), parent);

    // Here the remover is the linked parent, so the link is cleared even though keeper's reference
    // keeps the child alive.
    EXPECT_EQ(parent->remove_child(child), 1);
    EXPECT_EQ(child->get_parent(), nullptr);
    parent->release(nullptr, nullptr);
    keeper->release(nullptr, nullptr);
    EXPECT_TRUE(destroyed(journal, "child"));
}

TEST(NodeLifetime, ChildListedTwiceKeepsItsLinkUntilTheLastEntryGoes)
{
    Node* parent = new Node;
    Node* child = new Node;
    parent->add_child(child);
    parent->add_child(child);
    EXPECT_EQ(child->get_ref(), 2);
    // The first removal drops one entry and one reference. The link stays because the parent still
    // lists the child once.
    EXPECT_EQ(parent->remove_child(child), 1);
    EXPECT_EQ(child->get_parent(), parent);
    EXPECT_EQ(parent->remove_child(child), 0);
    parent->release(nullptr, nullptr);
}

TEST(NodeLifetime, DestroyedParentLeavesNoDanglingLinkInLivingChildren)
{
    std::vector<std::string> journal;
    Probe* keeper = new Probe(&journal, "keeper");
    Probe* parent = new Probe(&journal, "parent");
    Probe* child = new Probe(&journal, "child");
    Probe* grandchild = new Probe(&journal, "grandchild");
    keeper->add_child(child);
    parent->add_child(child);
    child->add_child(grandchild);
    grandchild->add_ref(); // a host holds the grandchild too

    // Releasing the parent drops its reference on child (2 to 1) and clears child's link. The
    // journal and counts below show the surviving child also emptied its own child list, taking
    // grandchild from 2 references to 1.
    EXPECT_EQ(parent->release(nullptr, nullptr), 0);
    EXPECT_TRUE(destroyed(journal, "parent"));
    EXPECT_FALSE(destroyed(journal, "child"));
    EXPECT_EQ(child->get_ref(), 1);
    EXPECT_EQ(child->get_parent(), nullptr);
    // The surviving child released its own children on the way.
    EXPECT_EQ(child->get_num_children(), 0u);
    EXPECT_EQ(grandchild->get_ref(), 1);
    EXPECT_EQ(grandchild->get_parent(), nullptr);

    grandchild->release(nullptr, nullptr);
    keeper->release(nullptr, nullptr);
    EXPECT_TRUE(destroyed(journal, "child"));
    EXPECT_TRUE(destroyed(journal, "grandchild"));
}

TEST(NodeLifetime, KilledNodeUnlinksChildrenItStillLists)
{
    // Releasing another node's children destroys the receiver while its own
    // children are still listed; they must not point at it afterwards.
    Node* receiver = new Node;
    Node* elsewhere = new Node;
    Node* child = new Node;
    receiver->add_child(child);
    child->add_ref();
    // kill returns 1 here, and elsewhere survives it, as its release at the end shows.
    EXPECT_EQ(receiver->kill(nullptr, elsewhere), 1);
    EXPECT_EQ(child->get_parent(), nullptr);
    // The link is gone, but the count stays at 2: the test's add_ref plus the receiver's entry.
    // The test removes one reference by hand and releases the last.
    EXPECT_EQ(child->get_ref(), 2);
    child->remove_ref();
    EXPECT_EQ(child->release(nullptr, nullptr), 0);
    EXPECT_EQ(elsewhere->release(nullptr, nullptr), 0);
}

TEST_F(NodeTree, RemoveChildSearchesGrandchildren)
{
    // The extra reference keeps a1 alive through the removal, so its link and its release result
    // can still be checked.
    a1->add_ref();
    EXPECT_EQ(root->remove_child(a1), 1);
    EXPECT_EQ(a->get_num_children(), 1u);
    EXPECT_EQ(a1->get_parent(), nullptr);
    EXPECT_EQ(a1->release(nullptr, nullptr), 0);

    Node unrelated;
    // A node found nowhere in the subtree, or a null pointer, gives -1.
    EXPECT_EQ(root->remove_child(&unrelated), -1);
    EXPECT_EQ(root->remove_child(nullptr), -1);
}

TEST_F(NodeTree, ReleaseDestroysTheWholeTreeChildrenFirst)
{
    root->release(nullptr, nullptr);
    root = nullptr;
    // Post-order: a node's children go before it and siblings go left to right. Within each node,
    // cleanup came before destruction.
    EXPECT_EQ(hooks("dtor"), (Names{"a1", "a2", "a", "b", "root"}));
    EXPECT_EQ(hooks("cleanup"), (Names{"a1", "a2", "a", "b", "root"}));
}

TEST_F(NodeTree, TraversalOrders)
{
    // Init, update, build and render all visit pre-order (parent first, then children left to
    // right). Cleanup alone is post-order.
    root->init(nullptr, nullptr);
    EXPECT_EQ(hooks("init"), (Names{"root", "a", "a1", "a2", "b"}));
    root->update(0.5f, nullptr);
    EXPECT_EQ(hooks("update"), (Names{"root", "a", "a1", "a2", "b"}));
    root->build(nullptr);
    EXPECT_EQ(hooks("build"), (Names{"root", "a", "a1", "a2", "b"}));
    root->render(nullptr, nullptr);
    EXPECT_EQ(hooks("render"), (Names{"root", "a", "a1", "a2", "b"}));
    root->cleanup(nullptr, nullptr);
    EXPECT_EQ(hooks("cleanup"), (Names{"a1", "a2", "a", "b", "root"}));
}

TEST_F(NodeTree, TraversalNodeArgumentNamesTheChildrenWalked)
{
    // With a node argument, root runs its own hook and then walks only that node's children.
    // Neither a itself nor b is visited.
    root->init(nullptr, a);
    EXPECT_EQ(hooks("init"), (Names{"root", "a1", "a2"}));
    root->cleanup(nullptr, a);
    EXPECT_EQ(hooks("cleanup"), (Names{"a1", "a2", "root"}));
}

TEST_F(NodeTree, RenderSkipsSubtreeOfHiddenNode)
{
    // Hiding a leaves a1's own flag set; render simply does not descend below a hidden node.
    a->set_render_state(false, nullptr);
    EXPECT_TRUE(a1->get_render_state());
    root->render(nullptr, nullptr);
    EXPECT_EQ(hooks("render"), (Names{"root", "b"}));

    journal.clear();
    root->set_render_state(false, nullptr);
    root->render(nullptr, nullptr);
    EXPECT_TRUE(hooks("render").empty());
}

TEST_F(NodeTree, RenderStatePropagatesOnlyWithNodeArgument)
{
    a->set_render_state(false, nullptr);
    EXPECT_FALSE(a->get_render_state());
    EXPECT_TRUE(a1->get_render_state());
    EXPECT_TRUE(root->get_render_state());

    // Passing the node itself as the argument spreads the state through its whole subtree. Passing
    // nullptr, as above, changes only the receiver.
    root->set_render_state(false, root);
    for (Node* n : {static_cast<Node*>(root), static_cast<Node*>(a), static_cast<Node*>(b),
                    static_cast<Node*>(a1), static_cast<Node*>(a2)}) {
        EXPECT_FALSE(n->get_render_state()) << n->get_name();
    }
    a->set_render_state(true, a);
    EXPECT_TRUE(a1->get_render_state());
    EXPECT_TRUE(a2->get_render_state());
    EXPECT_FALSE(b->get_render_state());
}

TEST_F(NodeTree, FindChildByNameAndId)
{
    // With nullptr only direct children are searched. Passing the node makes the search cover the
    // whole subtree, by name or by id alike.
    EXPECT_EQ(root->find_child("a", nullptr), a);
    EXPECT_EQ(root->find_child("a2", nullptr), nullptr) << "shallow search ignores grandchildren";
    EXPECT_EQ(root->find_child("a2", root), a2);
    EXPECT_EQ(root->find_child("missing", root), nullptr);
    EXPECT_EQ(root->find_child(static_cast<const char*>(nullptr), root), nullptr);
    EXPECT_EQ(root->find_child(a1->get_id(), nullptr), nullptr);
    EXPECT_EQ(root->find_child(a1->get_id(), root), a1);
    EXPECT_EQ(root->find_child(b->get_id(), nullptr), b);

    // Depth first: a's subtree is searched before b.
    b->set_name("a2");
    // A direct child with a matching name wins over a deeper match in an earlier sibling's
    // subtree.
    EXPECT_EQ(root->find_child("a2", root), b) << "direct children come first";
    b->set_name("b");
    Probe* deep = new Probe(&journal, "x");
    Probe* shallow = new Probe(&journal, "x");
    a1->add_child(deep);
    b->add_child(shallow);
    // Below the direct children, the search goes child by child. deep, three levels down under a,
    // is found before shallow, two levels down under b.
    EXPECT_EQ(root->find_child("x", root), deep);
}

TEST_F(NodeTree, WalkSurvivesHookThatShrinksTheList)
{
    // a's hook drops its sibling b while root's walk is at a: the walk must
    // stop at the shortened end instead of visiting the destroyed b.
    a->on_update = [this] { root->remove_child(b); };
    // At a's hook, remove_child drops b's only reference, destroying it. The walk then continues
    // into a1 and a2 and stops at the shortened list.
    root->update(0.0f, nullptr);
    EXPECT_TRUE(destroyed(journal, "b"));
    EXPECT_EQ(hooks("update"), (Names{"root", "a", "a1", "a2"}));
    EXPECT_EQ(root->get_num_children(), 1u);
}

TEST_F(NodeTree, GetChildBounds)
{
    EXPECT_EQ(root->get_child(0), a);
    EXPECT_EQ(root->get_child(1), b);
    // An index past the end gives nullptr rather than failing.
    EXPECT_EQ(root->get_child(2), nullptr);
}

TEST(Node, HostTagsAndThread)
{
    Node node;
    int tag = 0;
    node.set_user_data_ptr(&tag);
    node.set_layer(7);
    node.set_renderer_id(12);
    EXPECT_EQ(node.get_user_data_ptr(), &tag);
    EXPECT_EQ(node.get_layer(), 7);
    EXPECT_EQ(node.get_renderer_id(), 12);
    // Both thread accessors refer to the same recorded thread, and update_thread re-records it,
    // after which check_thread holds.
    EXPECT_EQ(node.get_thread(), node.get_thread_ptr());
    node.update_thread();
    EXPECT_TRUE(node.check_thread());
}
