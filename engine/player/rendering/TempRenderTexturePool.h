#pragma once
// The pool of temporary render textures: each pooled texture remembers the
// pool frame of its last use; a release pass counts the pool frame up and
// destroys the textures unused for too long. The textures are opaque here:
// the texture module that creates them passes the routine that destroys one.
#include <cstddef>
#include <cstdint>
#include <vector>

class TempRenderTexturePool
{
public:
    typedef void (*DestroyFunction)(void* texture);

    explicit TempRenderTexturePool(DestroyFunction destroy = nullptr) : m_Destroy(destroy) {}
    ~TempRenderTexturePool() { ReleaseAll(); }
    TempRenderTexturePool(const TempRenderTexturePool&) = delete;
    TempRenderTexturePool& operator=(const TempRenderTexturePool&) = delete;

    // Puts a texture back, marked as used in the current pool frame.
    void Add(void* texture);
    // Marks a pooled texture as used now; false when it is not pooled.
    bool Touch(void* texture);
    // Counts the pool frame up, then destroys every texture whose last use
    // lies more than maxAge frames back or ahead of the counter (wrapped).
    void ReleaseUnused(uint32_t maxAge);
    void ReleaseAll();

    uint32_t GetFrame() const { return m_Frame; }
    void SetFrame(uint32_t frame) { m_Frame = frame; }
    size_t GetCount() const { return m_Entries.size(); }

private:
    struct Entry
    {
        void* texture;
        uint32_t lastUsed;
    };
    DestroyFunction m_Destroy;
    std::vector<Entry> m_Entries;
    uint32_t m_Frame = 0;
};

void CreateTempRenderTexturePool();
void DestroyTempRenderTexturePool();
// Null before CreateTempRenderTexturePool.
TempRenderTexturePool* GetTempRenderTexturePool();
