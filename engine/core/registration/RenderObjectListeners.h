#pragma once
// The behaviours that draw from their OnRenderObject after each camera's
// scene: an intrusive list, each listener carrying its own links, walked by
// the camera code once per rendered camera. The list lives here, below both
// the camera code that walks it and the script behaviours that join it.

class IRenderObjectListener
{
public:
    // Runs the listener's OnRenderObject (its own rules say when).
    virtual void CallOnRenderObject() = 0;

protected:
    ~IRenderObjectListener() = default;
};

struct RenderObjectListenerNode
{
    RenderObjectListenerNode* previous = nullptr;
    RenderObjectListenerNode* next = nullptr;
    IRenderObjectListener* owner = nullptr;

    bool IsInList() const { return next != nullptr; }
    void RemoveFromList();
};

class RenderObjectListenerList
{
public:
    RenderObjectListenerList();
    ~RenderObjectListenerList() { Clear(); }
    RenderObjectListenerList(const RenderObjectListenerList&) = delete;
    RenderObjectListenerList& operator=(const RenderObjectListenerList&) = delete;

    bool IsEmpty() const { return m_Head.next == &m_Head; }
    // Links the node at the end, leaving any list it was in first.
    void PushBack(RenderObjectListenerNode& node);
    // Calls every listener once, in list order. Each is moved back to the
    // end of the list before its call, so a listener that leaves the list
    // (or removes another) during a call is simply not visited again, and
    // one that joins during the walk waits for the next camera.
    void InvokeAll();
    // Unlinks every listener.
    void Clear();

private:
    RenderObjectListenerNode m_Head;
};

// The one list of the process.
RenderObjectListenerList& GetRenderObjectListeners();
