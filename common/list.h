// TList: the small doubly linked list behind the file table, the installed-items log
// and the wizard's page list. Nodes hold a byte copy of their element; no exceptions.
#pragma once

#include <cstring>
#include <new>

template <typename T>
class TList {
public:
    struct Node {
        T value;
        Node* prev;
        Node* next;
    };

    TList() { Init(); }
    ~TList() { Clear(); }
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;

    void Init() { head = tail = nullptr; }

    // Appends a copy of *element (all zero bytes for null). Null when out of memory.
    Node* Append(const T* element) {
        void* memory = ::operator new(sizeof(Node), std::nothrow);
        if (!memory) return nullptr;
        std::memset(memory, 0, sizeof(Node));
        Node* node = static_cast<Node*>(memory);
        if (element) std::memcpy(static_cast<void*>(&node->value), element, sizeof(T));
        node->prev = tail;
        if (tail) tail->next = node;
        if (!head) head = node;
        tail = node;
        return node;
    }

    Node* First() const { return head; }
    Node* Next(const Node* node) const { return node ? node->next : head; }
    Node* Prev(const Node* node) const { return node ? node->prev : nullptr; }

    // Moves every node of *from to the end of this list, keeping their order; *from ends empty.
    void TakeAllFrom(TList* from) {
        if (!from->head) return;
        if (tail) {
            tail->next = from->head;
            from->head->prev = tail;
        } else {
            head = from->head;
        }
        tail = from->tail;
        from->Init();
    }

    int Count() const {
        int count = 0;
        for (Node* node = head; node; node = node->next) ++count;
        return count;
    }

    void Clear() {
        Node* node = head;
        while (node) {
            Node* next = node->next;
            ::operator delete(node);
            node = next;
        }
        head = tail = nullptr;
    }

    Node* head;
    Node* tail;
};
