// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/core/record_memory.h>
#include <morva/core/thread.h>
#include <morva/scene/node_type.h>

namespace morva {

class Renderer;

// Root of every object of the engine's world: identity, kind chain,
// reference count, parent/children hierarchy and the lifecycle walks.
//
// Lifecycle walks take a second Node* naming the node whose children are
// visited (null: the receiver's own); the receiver's hook always runs on
// the receiver. State setters read it the other way round: null changes
// the receiver only, non-null also reaches the subtree below that node.
// Nodes are allocated from record memory (record_memory.h).
class MORVA_API Node : public RecordMemory {
public:
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    virtual int init(Renderer* renderer, Node* node);
    virtual int cleanup(Renderer* renderer, Node* node);
    virtual int update(float elapsed_time, Node* node);
    virtual int build(Node* node);
    virtual void render(Renderer* renderer, Node* node);
    virtual int _init(Renderer* renderer);
    virtual int _cleanup(Renderer* renderer);
    virtual int _update(float elapsed_time);
    virtual int _build();
    virtual void _render(Renderer* renderer);
    virtual int kill(Renderer* renderer, Node* node);
    virtual int _kill(Renderer* renderer);
    virtual int get_renderer_id();
    virtual void set_renderer_id(int id);
    virtual void set_render_state(bool state, Node* node);

    // Identity and kind.
    int get_id() const;
    int getid() const;
    void set_name(const char* name);
    const char* get_name() const;
    void set_type(NODE_TYPE type);
    NODE_TYPE get_type() const;
    bool is_type_of(NODE_TYPE type) const;

    // References. The last release destroys the node.
    void add_ref();
    void remove_ref();
    int get_ref() const;
    int release(Renderer* renderer, Node* node);
    int _release(Renderer* renderer);

    // Hierarchy.
    void set_parent(Node* parent);
    Node* get_parent() const;
    void add_child(Node* child);
    int remove_child(Node* child);
    void clear_children_list();
    unsigned long get_num_children() const;
    Node* get_child(unsigned long index) const;
    Node* find_child(const char* name, Node* node) const;
    Node* find_child(int id, Node* node) const;

    // Owning thread.
    Thread* get_thread();
    Thread* get_thread_ptr();
    void update_thread();
    bool check_thread() const;

    // Host tags.
    void set_user_data_ptr(void* ptr);
    void* get_user_data_ptr() const;
    void set_layer(int layer);
    int get_layer() const;
    bool get_render_state() const;

    struct NodeData;

private:
    NodeData* m_data;
};

} // namespace morva
