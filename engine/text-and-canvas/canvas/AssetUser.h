#pragma once
// Users of something an owner made and handed out (a canvas's geometry, say):
// each user threads an intrusive link into the owner's list, and the owner
// notifies every linked user when what it handed out goes away. A user ends
// its own link when it dies first.
#include <cstddef>

namespace UI
{
class AssetUser;

struct AssetUserLink
{
    AssetUserLink* next = nullptr;
    // The previous link's `next` (or the list head's): what to rewrite on unlink.
    AssetUserLink** previous = nullptr;
    AssetUser* owner = nullptr;
};

class AssetUser
{
public:
    AssetUser() { m_Link.owner = this; }
    virtual ~AssetUser() { Unlink(); }
    AssetUser(const AssetUser&) = delete;
    AssetUser& operator=(const AssetUser&) = delete;

    // What the owner handed out is gone (event 0): drop what is held of it.
    virtual void OnAssetUserNotify(int event) = 0;
    virtual AssetUser* GetAssetUser() { return this; }

    bool IsLinked() const { return m_Link.previous != nullptr; }
    // Leaves whatever list it is in; the next link takes the previous pointer.
    void Unlink()
    {
        if (!m_Link.previous)
            return;
        *m_Link.previous = m_Link.next;
        if (m_Link.next)
            m_Link.next->previous = m_Link.previous;
        m_Link.next = nullptr;
        m_Link.previous = nullptr;
    }
    const AssetUserLink& GetLink() const { return m_Link; }

private:
    friend class AssetUserList;
    AssetUserLink m_Link;
};

class AssetUserList
{
public:
    AssetUserList() = default;
    ~AssetUserList() { UnlinkAll(); }
    AssetUserList(const AssetUserList&) = delete;
    AssetUserList& operator=(const AssetUserList&) = delete;

    bool Contains(const AssetUser& user) const
    {
        for (const AssetUserLink* at = m_Head; at; at = at->next)
            if (at->owner == &user)
                return true;
        return false;
    }
    // Links the user at the front unless it is in this list already; a user
    // in another list leaves that one first.
    void PushFront(AssetUser& user)
    {
        if (Contains(user))
            return;
        user.Unlink();
        AssetUserLink& link = user.m_Link;
        link.next = m_Head;
        link.previous = &m_Head;
        if (m_Head)
            m_Head->previous = &link.next;
        m_Head = &link;
    }
    size_t size() const
    {
        size_t n = 0;
        for (const AssetUserLink* at = m_Head; at; at = at->next)
            ++n;
        return n;
    }
    bool empty() const { return m_Head == nullptr; }
    const AssetUserLink* front() const { return m_Head; }
    // Unlinks every user, front first, and notifies each once it is out (a
    // user may end itself or link elsewhere from its notification).
    void NotifyAll(int event)
    {
        while (m_Head)
        {
            AssetUser* user = m_Head->owner;
            user->Unlink();
            user->OnAssetUserNotify(event);
        }
    }
    void UnlinkAll()
    {
        while (m_Head)
            m_Head->owner->Unlink();
    }

private:
    AssetUserLink* m_Head = nullptr;
};

// The notification an owner sends through its list: every linked user is
// notified with the event and unlinked.
inline void NotifyAssetUsers(AssetUserList& list, int event)
{
    list.NotifyAll(event);
}
} // namespace UI
