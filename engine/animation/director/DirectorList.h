#pragma once
// The intrusive circular list that holds graphs in the registry and playables
// and outputs in their graph. An element knows its list only through its links,
// so moving it between lists costs nothing and removal needs no search.

struct DirectorListNode
{
    DirectorListNode* prev = this;
    DirectorListNode* next = this;

    DirectorListNode() = default;
    DirectorListNode(const DirectorListNode&) = delete;
    DirectorListNode& operator=(const DirectorListNode&) = delete;
    ~DirectorListNode() { Unlink(); }

    bool IsLinked() const { return next != this; }
    void Unlink()
    {
        prev->next = next;
        next->prev = prev;
        prev = next = this;
    }
    // Links node before this one; on a list head that is the tail.
    void InsertBefore(DirectorListNode* node)
    {
        node->Unlink();
        node->next = this;
        node->prev = prev;
        prev->next = node;
        prev = node;
    }
    bool IsEmptyHead() const { return next == this; }
};

// Iterates the elements of a list head as T (T derives from DirectorListNode).
template <typename T> struct DirectorListRange
{
    DirectorListNode* head;
    struct iterator
    {
        DirectorListNode* n;
        T* operator*() const { return static_cast<T*>(n); }
        iterator& operator++()
        {
            n = n->next;
            return *this;
        }
        bool operator!=(const iterator& o) const { return n != o.n; }
    };
    iterator begin() const { return {head->next}; }
    iterator end() const { return {head}; }
};
