#pragma once
// Reporting of failed kit calls and the main-thread rule of the sound layer.
#include "platform/audiokit/AudioKit.h"

#include <cstdint>

// Logs "%s(%d) : Error executing %s (%s)" for a failed kit call and answers
// whether the call succeeded. file is the source path from Modules/ on
// without extension, callText the call as written at the call site.
bool ReportKitResult(AudioKit::Result result, const char* file, int line, const char* callText, int32_t instanceID = 0);

#define AUDIO_KIT_CHECK(file, call) ReportKitResult((call), (file), __LINE__, #call)

// Reports "Function %s may only be called from main thread!" and stops the
// process when called from another thread.
void CheckAudioMainThread(const char* signature);

// Test hook: a failed main-thread check calls this instead of stopping.
void SetAudioMainThreadFailureHandler(void (*handler)(const char* signature));

// Small intrusive circular list used by the sound layer and the manager.
template <class T> struct AudioListNode
{
    AudioListNode* prev = this;
    AudioListNode* next = this;
    T* owner = nullptr;

    AudioListNode() = default;
    explicit AudioListNode(T* o) : owner(o) {}
    AudioListNode(const AudioListNode&) = delete;
    AudioListNode& operator=(const AudioListNode&) = delete;
    ~AudioListNode() { Unlink(); }

    bool IsInList() const { return next != this; }
    void Unlink()
    {
        prev->next = next;
        next->prev = prev;
        prev = next = this;
    }
};

template <class T> struct AudioList
{
    AudioListNode<T> root;

    bool empty() const { return root.next == &root; }
    void push_back(AudioListNode<T>& n)
    {
        n.Unlink();
        n.prev = root.prev;
        n.next = &root;
        root.prev->next = &n;
        root.prev = &n;
    }
    void push_front(AudioListNode<T>& n)
    {
        n.Unlink();
        n.next = root.next;
        n.prev = &root;
        root.next->prev = &n;
        root.next = &n;
    }
    AudioListNode<T>* first() { return empty() ? nullptr : root.next; }
    AudioListNode<T>* end() { return &root; }
    size_t size() const
    {
        size_t n = 0;
        for (const AudioListNode<T>* p = root.next; p != &root; p = p->next)
            ++n;
        return n;
    }
    // Unlinks every node (the owners stay alive).
    void clear()
    {
        while (!empty())
            root.next->Unlink();
    }
};
