// SPDX-License-Identifier: MIT
#include <morva/scene/node.h>

#include <morva/core/global_id.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace morva {

// Holds all of the node's state behind the m_data pointer. The node owns this data and deletes it
// in its destructor.
struct Node::NodeData : RecordMemory {
    // What a draw reads comes first, in one cache line.
    bool render_state = true;
    // A back link that does not own the parent. add_child sets it. remove_child, release and _kill
    // clear it on children whose link names the departing node.
    Node* parent = nullptr;
    // Holds children by reference: add_child takes one reference per entry, and release gives one
    // back per entry.
    std::vector<Node*> children;
    int id = 0;
    std::string name;
    // Starts at 0, so a node that was never added as a child or given add_ref is destroyed by its
    // first release (0 - 1 = -1, which is ≤ 0).
    int ref_count = 0;
    Thread thread;
    // The kind chain has one entry per constructor level, with the base kind first. get_type reads
    // the last entry, and is_type_of scans every entry.
    std::vector<NODE_TYPE> types;
    int layer = 0;
    int renderer_id = 0;
    void* user_data = nullptr;
};

namespace {

// Hooks run during a walk may shrink the list being walked; reading by
// index with a bound check keeps the walk inside it.
Node* child_at(const std::vector<Node*>& children, size_t index)
{
    return index < children.size() ? children[index] : nullptr;
}

bool lists(const std::vector<Node*>& children, const Node* node)
{
    for (const Node* child : children) {
        if (child == node) {
            return true;
        }
    }
    return false;
}

} // namespace

Node::Node() : m_data(new NodeData)
{
    m_data->id = GenId();
    char name[32];
    // Derives the default name from the id: for example, id 7 gives "node_7". The 32-byte buffer
    // holds any int.
    std::snprintf(name, sizeof(name), "node_%d", m_data->id);
    m_data->name = name;
    m_data->types.push_back(NODE_TYPE_NODE);
}

Node::~Node() { delete m_data; }

int Node::init(Renderer* renderer, Node* node)
{
    // Runs the node's own hook before its children (pre-order). The count is read once, so
    // children added by a hook are not visited in this pass, and child_at stops reads beyond a
    // list that shrank.
    _init(renderer);
    const std::vector<Node*>& children = (node ? node : this)->m_data->children;
    const size_t count = children.size();
    for (size_t i = 0; i < count; ++i) {
        if (Node* child = child_at(children, i)) {
            child->init(renderer, nullptr);
        }
    }
    return 1;
}

int Node::cleanup(Renderer* renderer, Node* node)
{
    const std::vector<Node*>& children = (node ? node : this)->m_data->children;
    const size_t count = children.size();
    for (size_t i = 0; i < count; ++i) {
        if (Node* child = child_at(children, i)) {
            child->cleanup(renderer, nullptr);
        }
    }
    // Runs the node's own hook after every child (post-order), and its result becomes the return
    // value.
    return _cleanup(renderer);
}

int Node::update(float elapsed_time, Node* node)
{
    _update(elapsed_time);
    const std::vector<Node*>& children = (node ? node : this)->m_data->children;
    const size_t count = children.size();
    for (size_t i = 0; i < count; ++i) {
        if (Node* child = child_at(children, i)) {
            child->update(elapsed_time, nullptr);
        }
    }
    return 1;
}

int Node::build(Node* node)
{
    _build();
    const std::vector<Node*>& children = (node ? node : this)->m_data->children;
    const size_t count = children.size();
    for (size_t i = 0; i < count; ++i) {
        if (Node* child = child_at(children, i)) {
            child->build(nullptr);
        }
    }
    return 1;
}

void Node::render(Renderer* renderer, Node* node)
{
    // A node whose render state is off skips its own hook and its whole subtree, whatever the
    // children's own states are.
    if (!m_data->render_state) {
        return;
    }
    _render(renderer);
    const std::vector<Node*>& children = (node ? node : this)->m_data->children;
    const size_t count = children.size();
    for (size_t i = 0; i < count; ++i) {
        if (Node* child = child_at(children, i)) {
            child->render(renderer, nullptr);
        }
    }
}

int Node::_init(Renderer*) { return 1; }

int Node::_cleanup(Renderer*) { return 1; }

int Node::_update(float) { return 1; }

int Node::_build() { return 1; }

void Node::_render(Renderer*) {}

int Node::kill(Renderer* renderer, Node* node)
{
    // Goes through release, so the node is destroyed only if this drops its last reference.
    // Otherwise it survives with its children list emptied and those children released.
    release(renderer, node);
    return 1;
}

int Node::_kill(Renderer* renderer)
{
    // Only this node's own cleanup hook runs here, not its children's. After delete this, callers
    // must not touch the node again.
    _cleanup(renderer);
    m_data->parent = nullptr;
    // Children still listed here outlive this node when someone else holds
    // them; they must not keep pointing at freed memory.
    for (Node* child : m_data->children) {
        if (child && child->m_data->parent == this) {
            child->m_data->parent = nullptr;
        }
    }
    delete this;
    return 1;
}

int Node::get_renderer_id() { return m_data->renderer_id; }

void Node::set_renderer_id(int id) { m_data->renderer_id = id; }

void Node::set_render_state(bool state, Node* node)
{
    m_data->render_state = state;
    // With a null node, only this node changes. Otherwise the state is pushed down that node's
    // subtree, with each child passing itself.
    if (!node) {
        return;
    }
    const std::vector<Node*>& children = node->m_data->children;
    const size_t count = children.size();
    for (size_t i = 0; i < count; ++i) {
        if (Node* child = child_at(children, i)) {
            child->set_render_state(state, child);
        }
    }
}

int Node::get_id() const { return m_data->id; }

// Returns the same id as get_id.
int Node::getid() const { return m_data->id; }

void Node::set_name(const char* name)
{
    if (!name) {
        return;
    }
    m_data->name = name;
}

const char* Node::get_name() const { return m_data->name.c_str(); }

// Appends to the kind chain rather than replacing it.
void Node::set_type(NODE_TYPE type) { m_data->types.push_back(type); }

// The constructor seeds the chain, so back() always has an element.
NODE_TYPE Node::get_type() const { return m_data->types.back(); }

bool Node::is_type_of(NODE_TYPE type) const
{
    for (NODE_TYPE t : m_data->types) {
        if (t == type) {
            return true;
        }
    }
    return false;
}

void Node::add_ref() { ++m_data->ref_count; }

void Node::remove_ref() { --m_data->ref_count; }

int Node::get_ref() const { return m_data->ref_count; }

int Node::release(Renderer* renderer, Node* node)
{
    Node* owner = node ? node : this;
    // The children of the owner (node, or this when null) are released, but the reference dropped
    // at the end is always this node's own. For example, a child added to one parent has 1
    // reference, so the parent's release takes it to 0 and destroys it.
    std::vector<Node*>& children = owner->m_data->children;
    const size_t count = children.size();
    for (size_t i = 0; i < count; ++i) {
        Node* child = child_at(children, i);
        if (!child) {
            continue;
        }
        // Only a child whose link names the owner loses that link. A child listed under a
        // different parent keeps its link.
        if (child->m_data->parent == owner) {
            child->m_data->parent = nullptr;
        }
        child->release(renderer, nullptr);
    }
    // The list is emptied even if this node survives the release, so a node with references left
    // afterwards has no children.
    children.clear();
    return _release(renderer);
}

int Node::_release(Renderer* renderer)
{
    // Returns the references left, or 0 once the node has been destroyed. For example, a count of
    // 2 returns 1.
    --m_data->ref_count;
    if (m_data->ref_count <= 0) {
        _kill(renderer);
        return 0;
    }
    return m_data->ref_count;
}

void Node::set_parent(Node* parent) { m_data->parent = parent; }

Node* Node::get_parent() const { return m_data->parent; }

void Node::add_child(Node* child)
{
    if (!child) {
        return;
    }
    // The same child can be added twice. Each add takes one more reference and appends one more
    // entry.
    child->add_ref();
    m_data->children.push_back(child);
    child->m_data->parent = this;
}

int Node::remove_child(Node* child)
{
    if (!child) {
        return -1;
    }
    std::vector<Node*>& children = m_data->children;
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i] != child) {
            continue;
        }
        // Only the first matching entry is removed, and only one reference is given back.
        children.erase(children.begin() + static_cast<long>(i));
        // Release may destroy the child, so its parent link is settled first.
        if (child->m_data->parent == this && !lists(children, child)) {
            child->m_data->parent = nullptr;
        }
        // Returns the child's remaining references, or 0 if it was destroyed. Null, or a child
        // found nowhere in the subtree, gives -1.
        return child->release(nullptr, nullptr);
    }
    const size_t count = children.size();
    // The child is not a direct child, so each child's subtree is searched depth-first. The first
    // removal found ends the search.
    for (size_t i = 0; i < count; ++i) {
        Node* node = child_at(children, i);
        if (!node) {
            continue;
        }
        const int left = node->remove_child(child);
        if (left >= 0) {
            return left;
        }
    }
    return -1;
}

// Drops the entries only: it gives back no references and clears no parent links.
void Node::clear_children_list() { m_data->children.clear(); }

unsigned long Node::get_num_children() const { return m_data->children.size(); }

// An index past the end gives null.
Node* Node::get_child(unsigned long index) const { return child_at(m_data->children, index); }

namespace {

// Direct children of `self` first; then, when `node` is given, a
// depth-first search through node's subtree.
template <typename Match> Node* find_in_tree(const Node* self, Node* node, const Match& match)
{
    for (unsigned long i = 0; i < self->get_num_children(); ++i) {
        Node* child = self->get_child(i);
        if (child && match(child))
            return child;
    }
    if (!node)
        return nullptr;
    for (unsigned long i = 0; i < node->get_num_children(); ++i) {
        Node* child = node->get_child(i);
        if (!child)
            continue;
        // The recursion passes the child as both self and node, so every level checks its direct
        // children before descending.
        if (Node* found = find_in_tree(child, child, match))
            return found;
    }
    return nullptr;
}

} // namespace

Node* Node::find_child(const char* name, Node* node) const
{
    if (!name)
        return nullptr;
    return find_in_tree(this, node,
                        [name](Node* child) { return std::strcmp(child->get_name(), name) == 0; });
}

Node* Node::find_child(int id, Node* node) const
{
    return find_in_tree(this, node, [id](Node* child) { return child->get_id() == id; });
}

Thread* Node::get_thread() { return &m_data->thread; }

// Returns the same pointer as get_thread.
Thread* Node::get_thread_ptr() { return &m_data->thread; }

void Node::update_thread() { m_data->thread.update(); }

bool Node::check_thread() const
{
    // update_thread refreshes the stored Thread. The comparison is against a Thread constructed at
    // the moment of the call.
    Thread current;
    return current == m_data->thread;
}

void Node::set_user_data_ptr(void* ptr) { m_data->user_data = ptr; }

void* Node::get_user_data_ptr() const { return m_data->user_data; }

void Node::set_layer(int layer) { m_data->layer = layer; }

int Node::get_layer() const { return m_data->layer; }

bool Node::get_render_state() const { return m_data->render_state; }

} // namespace morva
