// Sections: 1. the packed-sprite table  2. the atlas  3. the manager
#include "engine/sprites/SpriteAtlas.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "engine/core/hash/SpookyHash.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/core/text/FormatString.h"
#include "engine/sprites/Sprite.h"
#include "engine/transfer/AllTransfers.h"
#include <xxhash.h>

// ---- 1. the packed-sprite table

uint32_t PackedSpriteTable::Hash(const GuidAndLocalID& key)
{
    // The key is packed into a flat 24-byte buffer, 16 for the guid and 8 for the local id, so
    // that struct padding can't make equal keys hash differently.
    uint8_t bytes[24];
    memcpy(bytes, key.first.data, 16);
    memcpy(bytes + 16, &key.second, 8);
    // Hash128 reads these as seeds before writing the result into them, so they must start from
    // fixed values for a key to hash the same each time.
    uint64_t h1 = 0, h2 = 0;
    SpookyHash::Hash128(bytes, sizeof(bytes), &h1, &h2);
    return uint32_t(h1) ^ uint32_t(h1 >> 32) ^ uint32_t(h2) ^ uint32_t(h2 >> 32);
}

static bool SameKey(const GuidAndLocalID& a, const GuidAndLocalID& b)
{
    // Compares the same 24 bytes' worth of key that Hash uses; the two must change together, or
    // equal keys could land on different probe paths.
    return memcmp(a.first.data, b.first.data, 16) == 0 && a.second == b.second;
}

const PackedSpriteData* PackedSpriteTable::Find(const GuidAndLocalID& key) const
{
    // Also covers a table without slots, where size minus one would wrap and the first read would
    // be out of range.
    if (m_Count == 0)
        return nullptr;
    // The slot count is 16 doubled some number of times, so this mask takes the place of a modulo.
    const size_t mask = m_Slots.size() - 1;
    size_t at = Hash(key) & mask;
    for (size_t step = 1; step <= m_Slots.size(); ++step)
    {
        const Slot& slot = m_Slots[at];
        // A free slot ends the search because Insert would have used it for this key. Removing a
        // single entry by just clearing its slot would break that for keys placed further along.
        if (!slot.used)
            return nullptr;
        if (SameKey(slot.key, key))
            return &slot.data;
        // Steps grow by one, giving offsets 0, 1, 3, 6, 10 and so on; with a power-of-two size
        // this reaches every slot within one round.
        at = (at + step) & mask;
    }
    return nullptr;
}

void PackedSpriteTable::Grow()
{
    // Each entry is placed again because its position depends on the mask. Pointers returned
    // earlier by Find no longer hold after this.
    dynamic_array<Slot> old(std::move(m_Slots));
    m_Slots = dynamic_array<Slot>(old.get_memory_label());
    m_Slots.resize_initialized(old.empty() ? 16 : old.size() * 2);
    // Insert counts the entries again as they return. The new table is twice the size, so those
    // calls don't grow it a second time.
    m_Count = 0;
    for (const Slot& slot : old)
        if (slot.used)
            Insert(slot.key, slot.data);
}

void PackedSpriteTable::Insert(const GuidAndLocalID& key, const PackedSpriteData& data)
{
    // Keeps at least half the slots free, which is what lets the loop below run without a bound.
    // With 16 slots the eighth entry fits (16 > 16 is false) and the ninth grows the table to 32.
    if ((m_Count + 1) * 2 > m_Slots.size())
        Grow();
    const size_t mask = m_Slots.size() - 1;
    size_t at = Hash(key) & mask;
    for (size_t step = 1;; ++step)
    {
        Slot& slot = m_Slots[at];
        // An existing key has its data replaced and the count stays; only a fresh slot raises it.
        if (!slot.used || SameKey(slot.key, key))
        {
            if (!slot.used)
                ++m_Count;
            slot.used = true;
            slot.key = key;
            slot.data = data;
            return;
        }
        at = (at + step) & mask;
    }
}

// ---- 2. the atlas

ORVEX_DEFINE_OBJECT_CLASS(SpriteAtlas, "SpriteAtlas", "", SpriteAtlas::kClassID, false, false)

SpriteAtlas::SpriteAtlas(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Tag(kMemSpriteAtlas), m_RenderData(kMemSpriteAtlas)
{
}

const PackedSpriteData* SpriteAtlas::GetRenderData(const Sprite& sprite) const
{
    // The lookup goes by the sprite's render data key, not its instance id; null means the sprite
    // isn't packed here.
    return m_RenderData.Find(sprite.GetRenderDataKey());
}

// Stored as the tag and the packed entries as a list of (key, data) pairs in
// table order; a read rebuilds the table.
template <class TransferFunction> void SpriteAtlas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Tag, "m_Tag", kAlignAfter);
    dynamic_array<GuidAndLocalID> keys(kMemTempAlloc);
    dynamic_array<PackedSpriteData> values(kMemTempAlloc);
    // Anything but a read first flattens the table into two lists, where index i of one belongs to
    // index i of the other.
    if constexpr (!TransferFunction::kIsReading)
        for (const PackedSpriteTable::Slot& slot : m_RenderData.GetSlots())
            if (slot.used)
            {
                keys.push_back(slot.key);
                values.push_back(slot.data);
            }
    transfer.Transfer(keys, "m_RenderDataKeys", kAlignAfter);
    transfer.Transfer(values, "m_RenderDataValues", kAlignAfter);
    if constexpr (TransferFunction::kIsReading)
    {
        m_RenderData.Clear();
        // Keys without a value (or the reverse) are dropped: the lists must pair up.
        size_t n = std::min(keys.size(), values.size());
        // If a key occurs twice in the stored list, the later value wins, because Insert
        // overwrites.
        for (size_t i = 0; i < n; ++i)
            m_RenderData.Insert(keys[i], values[i]);
    }
    else if constexpr (TransferFunction::kKindID == kTransferKindReferenceRemap)
    {
        // Remapping writes the visited references back into the table.
        m_RenderData.Clear();
        for (size_t i = 0; i < keys.size(); ++i)
            m_RenderData.Insert(keys[i], values[i]);
    }
}
ORVEX_IMPLEMENT_TRANSFERS(SpriteAtlas)

// ---- 3. the manager

namespace
{
constexpr uint32_t kTagHashSeed = 0x8F37154B;
SpriteAtlasManager* s_Manager = nullptr;

Object* Resolve(InstanceID id)
{
    // Id 0 means no object and is answered without a lookup. Callers must expect null for other
    // ids too, since the lists hold ids and not references.
    return id == 0 ? nullptr : PPtrToObject(id);
}

void SortUnique(dynamic_array<InstanceID>& ids)
{
    // std::unique removes only neighbouring duplicates, so the sort has to come first. It also
    // leaves the lowest id in front, which FindAtlasForSprite relies on.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

// Asks the scripts' atlasRequested event for the tag's atlas.
bool RequestAtlasFromScripts(const CoreString& tag, CoreString& exceptionMessage)
{
    // Resolved once with the core module's class handles.
    ScriptingMethodPtr method = GetCoreModuleClassHandles().spriteAtlasManager_RequestAtlas;
    // Without the script method the tag counts as not listened to, which makes SendAtlasRequests
    // warn and stop.
    if (!method)
        return false;
    ManagedCall call(method);
    // Turned off because the exception is logged below with text that names the callback;
    // otherwise it could be reported twice.
    call.SetLogExceptions(false);
    call.AddString(tag.c_str());
    ScriptingExceptionPtr exception = nullptr;
    bool heard = call.InvokeBool(&exception);
    if (exception)
    {
        LogScriptingException(exception, 0,
                              "Sprite Atlas : Exception triggering SpriteAtlasManager.atlasRequested callback. ", true);
        // The caller only tests whether this is empty; the text itself is never shown.
        exceptionMessage = "exception";
        return false;
    }
    return heard;
}

void UpdateSpriteAtlasManager()
{
    // The frame step may run when no manager exists, and it must not create one.
    if (s_Manager)
        s_Manager->Update();
}

void CreateSpriteAtlasManager()
{
    if (!s_Manager)
        s_Manager = NewWithLabel(SpriteAtlasManager, kMemSpriteAtlas);
}
void DestroySpriteAtlasManager()
{
    if (s_Manager)
        DeleteWithLabel(s_Manager, kMemSpriteAtlas);
    // Cleared after the delete, not before: the destructor compares s_Manager with itself to
    // decide whether to remove the frame step.
    s_Manager = nullptr;
}
void CreateSpriteAtlasManagerCallback(void*)
{
    CreateSpriteAtlasManager();
}
void DestroySpriteAtlasManagerCallback(void*)
{
    DestroySpriteAtlasManager();
}
RegisterRuntimeInitializeAndCleanup s_ManagerRegistration(CreateSpriteAtlasManagerCallback,
                                                          DestroySpriteAtlasManagerCallback, 0, nullptr);
} // namespace

uint32_t SpriteAtlasManager::TagHash::operator()(const CoreString& tag) const
{
    // Hashes the characters, so copies of a tag held under different memory labels find the same
    // entry.
    return XXH32(tag.c_str(), tag.size(), kTagHashSeed);
}

SpriteAtlasManager::SpriteAtlasManager()
    : m_AtlasesByTag(CoreString("", kMemSpriteAtlas), CoreString("~", kMemSpriteAtlas), kMemSpriteAtlas),
      m_WaitingSprites(CoreString("", kMemSpriteAtlas), CoreString("~", kMemSpriteAtlas), kMemSpriteAtlas),
      m_RequestedTags(kMemSpriteAtlas), m_Request(&RequestAtlasFromScripts)
{
    // Creating the manager is what hooks Update into the frame.
    gFrameSteps.spriteAtlasUpdate = &UpdateSpriteAtlasManager;
}

SpriteAtlasManager::~SpriteAtlasManager()
{
    // A manager that isn't the shared one leaves the hook alone, so destroying it doesn't stop
    // updates for the shared manager.
    if (gFrameSteps.spriteAtlasUpdate == &UpdateSpriteAtlasManager && s_Manager == this)
        gFrameSteps.spriteAtlasUpdate = nullptr;
}

SpriteAtlasManager& GetSpriteAtlasManager()
{
    // Created on first use, so sprites that wake before the start-up callback can already look for
    // atlases.
    CreateSpriteAtlasManager();
    return *s_Manager;
}

const dynamic_array<InstanceID>* SpriteAtlasManager::GetAtlasesForTag(const char* tag) const
{
    // The list may still hold ids of atlases that are gone, until the next prune. The pointer
    // leads into the map, so it shouldn't be kept across a Register or an Update.
    auto it = m_AtlasesByTag.Find(CoreString(tag, kMemTempAlloc));
    return it == m_AtlasesByTag.end() ? nullptr : &it->second;
}

bool SpriteAtlasManager::IsTagWaiting(const char* tag) const
{
    return m_WaitingSprites.Contains(CoreString(tag, kMemTempAlloc));
}

SpriteAtlas* SpriteAtlasManager::FindAtlasForSprite(InstanceID spriteID)
{
    Sprite* sprite = dynamic_object_cast<Sprite>(Resolve(spriteID));
    if (!sprite)
        return nullptr;
    dynamic_array<InstanceID> found(kMemTempAlloc);
    // Gathers live atlases over all of the sprite's tags. Dead ids are only flagged here and
    // removed in the next Update, which leaves the list being walked unchanged.
    for (const CoreString& tag : sprite->GetAtlasTags())
    {
        auto it = m_AtlasesByTag.Find(tag);
        if (it == m_AtlasesByTag.end())
            continue;
        for (InstanceID id : it->second)
        {
            if (dynamic_object_cast<SpriteAtlas>(Resolve(id)))
                found.push_back(id);
            else
                m_PruneNeeded = true;
        }
    }
    // A tag listed twice on the sprite would bring in the same atlas twice and set off the warning
    // below; sorting also makes the choice independent of tag order.
    SortUnique(found);
    if (found.empty())
    {
        // Nothing loaded matches, so the sprite is queued under its tags and the caller goes on
        // without an atlas for now.
        RequestLateBinding(spriteID);
        return nullptr;
    }
    SpriteAtlas* first = static_cast<SpriteAtlas*>(Resolve(found[0]));
    if (found.size() > 1)
    {
        CoreString tags(kMemTempAlloc);
        for (InstanceID id : found)
        {
            tags += static_cast<SpriteAtlas*>(Resolve(id))->GetTag();
            tags += ",";
        }
        CoreString message = FormatIndexed("Sprite {0} matches more than one atlases ({1}). Default to first atlas.",
                                           sprite->GetName(), tags.c_str(), nullptr);
        WarningString(message.c_str());
    }
    return first;
}

void SpriteAtlasManager::RequestLateBinding(InstanceID spriteID)
{
    Sprite* sprite = dynamic_object_cast<Sprite>(Resolve(spriteID));
    if (!sprite)
        return;
    // The sprite waits under each of its tags. If atlases for two of them register later, each one
    // calls SetAtlas and the last binding stays.
    for (const CoreString& tag : sprite->GetAtlasTags())
    {
        auto it = m_WaitingSprites.Find(tag);
        if (it != m_WaitingSprites.end())
        {
            // A tag with a waiting list was already queued for a request, so only the sprite is
            // added and no new request is raised.
            it->second.push_back(spriteID);
            continue;
        }
        dynamic_array<InstanceID> waiting(kMemDynamicArray);
        waiting.push_back(spriteID);
        m_WaitingSprites.Insert(CoreString(tag, kMemSpriteAtlas), waiting);
        auto at = std::lower_bound(m_RequestedTags.begin(), m_RequestedTags.end(), tag);
        if (at == m_RequestedTags.end() || tag < *at)
            m_RequestedTags.push_back(CoreString(tag, kMemSpriteAtlas));
        m_RequestsPending = true;
    }
}

void SpriteAtlasManager::Register(InstanceID atlasID)
{
    SpriteAtlas* atlas = dynamic_object_cast<SpriteAtlas>(Resolve(atlasID));
    if (!atlas)
        return;
    const CoreString& tag = atlas->GetTag();
    auto it = m_AtlasesByTag.Find(tag);
    if (it != m_AtlasesByTag.end())
    {
        it->second.push_back(atlasID);
        // Registering the same atlas again leaves a single id in the list.
        SortUnique(it->second);
    }
    else
    {
        dynamic_array<InstanceID> list(kMemSpriteAtlas);
        list.push_back(atlasID);
        m_AtlasesByTag.Insert(CoreString(tag, kMemSpriteAtlas), list);
    }
    auto waiting = m_WaitingSprites.Find(tag);
    if (waiting == m_WaitingSprites.end())
        return;
    // Binding tells the sprite's users, which may ask for more atlases: work on a copy.
    dynamic_array<InstanceID> sprites(waiting->second, kMemTempAlloc);
    // Erased before binding, so that a sprite queued under this tag by a user's callback starts a
    // new list and isn't wiped afterwards.
    m_WaitingSprites.Erase(CoreString(tag, kMemTempAlloc));
    // Sprites destroyed while waiting resolve to null and are skipped; nothing takes them off the
    // waiting lists earlier.
    for (InstanceID id : sprites)
        if (Sprite* sprite = dynamic_object_cast<Sprite>(Resolve(id)))
            sprite->SetAtlas(atlasID);
}

void SpriteAtlasManager::PruneDeadAtlases()
{
    // Emptied tags are noted first and erased after the loop, because erasing from the map while
    // walking it could invalidate the iteration.
    dynamic_array<CoreString> emptied(kMemTempAlloc);
    for (auto& entry : m_AtlasesByTag)
    {
        dynamic_array<InstanceID>& list = entry.second;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](InstanceID id) { return !dynamic_object_cast<SpriteAtlas>(Resolve(id)); }),
                   list.end());
        if (list.empty())
            emptied.push_back(entry.first);
    }
    for (const CoreString& tag : emptied)
        m_AtlasesByTag.Erase(tag);
}

void SpriteAtlasManager::Update()
{
    // Pruning runs before the requests, so script callbacks see lists without the dead ids that
    // were flagged since the last update.
    if (m_PruneNeeded)
    {
        PruneDeadAtlases();
        m_PruneNeeded = false;
    }
    if (m_RequestsPending)
        SendAtlasRequests();
}

void SpriteAtlasManager::SendAtlasRequests()
{
    if (m_RequestedTags.empty())
        return;
    // Sorting puts equal tags side by side for unique, so each is asked for once per pass: "b",
    // "a", "b" is sent as "a", "b".
    std::stable_sort(m_RequestedTags.begin(), m_RequestedTags.end());
    m_RequestedTags.erase(std::unique(m_RequestedTags.begin(), m_RequestedTags.end()), m_RequestedTags.end());
    if (m_RequestedTags.empty())
    {
        m_RequestsPending = false;
        return;
    }
    for (const CoreString& tag : m_RequestedTags)
    {
        CoreString exception(kMemTempAlloc);
        bool heard = m_Request(tag, exception);
        if (!exception.empty())
        {
            // Stops the pass but keeps the whole list, including tags already asked for. With the
            // flag down nothing is sent each frame; the list goes out again once
            // RequestLateBinding meets a tag that has no waiting list.
            m_RequestsPending = false;
            return;
        }
        // No listener for one tag ends the pass as well, which limits the warning to one per pass.
        if (!heard)
        {
            CoreString message = FormatIndexed(
                "SpriteAtlasManager.atlasRequested wasn't listened to while {0} requested.", tag.c_str(), nullptr);
            WarningString(message.c_str());
            m_RequestsPending = false;
            return;
        }
    }
    // Reached only when every tag was heard. That doesn't mean the atlases have arrived: the
    // sprites stay in m_WaitingSprites until Register is called for their tag.
    while (!m_RequestedTags.empty())
        m_RequestedTags.pop_back();
    m_RequestsPending = false;
}
