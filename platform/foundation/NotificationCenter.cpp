/*
 * Keeps one list of registrations and calls the matching ones in the order they were added, on the
 * posting thread. The mutex guards the list but is not held while a handler runs, so a handler may
 * add, remove or post itself. For that, post() works from a copy and checks each entry again just
 * before calling it.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace plat::ns
{
NotificationCenter& NotificationCenter::Default()
{
    static NotificationCenter center;
    return center;
}

uint64_t NotificationCenter::addObserver(const void* owner, const std::string& name, const void* object,
                                         Handler handler)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Ids are not reused, so post() can tell a removed registration from a newer one by the same
    // owner.
    uint64_t id = m_NextId++;
    m_Entries.push_back(Entry{id, owner, name, object, std::move(handler)});
    return id;
}

void NotificationCenter::removeObserver(const void* owner)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Entries.erase(
        std::remove_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.owner == owner; }),
        m_Entries.end());
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
                                   [&](const Entry& e) { return e.owner == owner && e.name == name; }),
                    m_Entries.end());
}

void NotificationCenter::post(const std::string& name, const void* object, std::map<std::string, std::any> userInfo)
{
    Notification n{name, object, std::move(userInfo)};
    // Copies stay valid when a handler changes m_Entries. An observer added during this post is
    // not in the copy and first hears the next one.
    std::vector<Entry> targets;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const Entry& e : m_Entries)
            if ((e.name.empty() || e.name == name) && (!e.object || e.object == object))
                targets.push_back(e);
    }
    for (const Entry& e : targets)
    {
        // An observer removed by an earlier handler of this post is not called:
        // its owner may already be gone.
        bool alive;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            alive = std::any_of(m_Entries.begin(), m_Entries.end(), [&](const Entry& x) { return x.id == e.id; });
        }
        // Called after the lock is released: std::mutex is not recursive, so a handler calling
        // back into the centre would otherwise block.
        if (alive && e.handler)
            e.handler(n);
    }
}

size_t NotificationCenter::observerCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Entries.size();
}
} // namespace plat::ns
