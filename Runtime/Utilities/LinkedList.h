#pragma once
// Intrusive doubly linked list: the nodes live inside the objects they link, so linking and
// unlinking never allocate. A node is in at most one list at a time.
#include <cstddef>

template <class T>
class List;

// A link embedded in an object; its data points back at the object that holds it.
template <class T>
class ListNode_
{
public:
    explicit ListNode_(T* data = nullptr) : m_Prev(nullptr), m_Next(nullptr), m_Data(data) {}
    // An object that dies while linked must not leave its neighbours pointing at freed memory.
    ~ListNode_() { RemoveFromList(); }

    ListNode_(const ListNode_&) = delete;
    ListNode_& operator=(const ListNode_&) = delete;

    bool IsInList() const { return m_Prev != nullptr; }
    void RemoveFromList()
    {
        if (!IsInList())
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = nullptr;
        m_Next = nullptr;
    }

    ListNode_* GetPrev() const { return m_Prev; }
    ListNode_* GetNext() const { return m_Next; }
    T* GetData() const { return m_Data; }
    void SetData(T* data) { m_Data = data; }

    T& operator*() const { return *m_Data; }
    T* operator->() const { return m_Data; }

private:
    // Links this (unlinked) node immediately before position.
    void InsertBefore(ListNode_* position)
    {
        m_Prev = position->m_Prev;
        m_Next = position;
        m_Prev->m_Next = this;
        position->m_Prev = this;
    }

    ListNode_* m_Prev;
    ListNode_* m_Next;
    T* m_Data;

    friend class List<T>;
};

// A circular list with its own sentinel node: the sentinel's previous and next are the last and
// first nodes, and point at the sentinel itself when the list is empty.
template <class T>
class List
{
public:
    typedef ListNode_<T> Node;

    class iterator
    {
    public:
        explicit iterator(Node* node = nullptr) : m_Node(node) {}
        Node& operator*() const { return *m_Node; }
        Node* operator->() const { return m_Node; }
        iterator& operator++() { m_Node = m_Node->GetNext(); return *this; }
        iterator operator++(int) { iterator old(*this); ++*this; return old; }
        iterator& operator--() { m_Node = m_Node->GetPrev(); return *this; }
        bool operator==(const iterator& other) const { return m_Node == other.m_Node; }
        bool operator!=(const iterator& other) const { return m_Node != other.m_Node; }
        Node* GetNode() const { return m_Node; }

    private:
        Node* m_Node;
    };

    List() { m_Root.m_Prev = &m_Root; m_Root.m_Next = &m_Root; }
    // Former members must not point at a sentinel that no longer exists.
    ~List() { clear(); }

    List(const List&) = delete;
    List& operator=(const List&) = delete;

    iterator begin() { return iterator(m_Root.m_Next); }
    iterator end() { return iterator(&m_Root); }
    bool empty() const { return m_Root.m_Next == &m_Root; }
    Node& front() { return *m_Root.m_Next; }
    Node& back() { return *m_Root.m_Prev; }

    // Walks the list; meant for tests and rare queries, not per-frame code.
    size_t size_slow() const
    {
        size_t count = 0;
        for (const Node* n = m_Root.m_Next; n != &m_Root; n = n->m_Next)
            ++count;
        return count;
    }

    void push_back(Node& node) { insert(end(), node); }

    // Moves node from wherever it is to just before position (the list's end() appends).
    void insert(iterator position, Node& node)
    {
        Node* before = position.GetNode();
        if (before == &node)
            return;
        node.RemoveFromList();
        node.InsertBefore(before);
    }

    void RemoveNode(Node& node) { node.RemoveFromList(); }

    void clear()
    {
        Node* n = m_Root.m_Next;
        while (n != &m_Root)
        {
            Node* next = n->m_Next;
            n->m_Prev = nullptr;
            n->m_Next = nullptr;
            n = next;
        }
        m_Root.m_Prev = &m_Root;
        m_Root.m_Next = &m_Root;
    }

    // The sentinel, for callers that insert relative to the list itself.
    Node& root() { return m_Root; }

private:
    Node m_Root;
};
