// Reads arbitrary bytes as a stored sprite and as a stored sprite atlas, then
// uses what loaded: the sprite's geometry, bounds, texture queries, a
// nine-slice plan over its border, and the atlas's lookup; both are written
// and read again.
// fuzz-libs: sprites
// fuzz-seeds
// fuzz-covers: engine/sprites engine/transfer engine/objects/persistence
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/jobs/JobSystem.h"
#include "engine/sprites/NineSlice.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteAtlas.h"
#include "fuzz/SeedCorpus.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    int n = 0;
    for (float w : {16.0f, 48.0f})
    {
        auto sprite = MakeObject<Sprite>();
        sprite->Initialize(nullptr, Rectf(0, 0, w, w / 2), Vector2f(0.5f, 0.25f), 0, 0, Vector4f(4, 4, 4, 4), false, 32,
                           -1, nullptr, nullptr);
        sprite->AddAtlasTag("icons");
        std::vector<uint8_t> bytes = WriteObject(*sprite);
        // The first byte picks the reader: even a sprite, odd an atlas.
        WriteSeed(dir, n++, std::string(1, '\0') + std::string(bytes.begin(), bytes.end()));
    }
    auto atlas = MakeObject<SpriteAtlas>();
    atlas->SetTag("icons");
    for (int i = 0; i < 3; ++i)
    {
        GuidAndLocalID key;
        key.second = i;
        PackedSpriteData d;
        d.textureRect = Rectf(float(16 * i), 0, 16, 16);
        atlas->AddPackedSprite(key, d);
    }
    std::vector<uint8_t> bytes = WriteObject(*atlas);
    WriteSeed(dir, n++, std::string(1, '\1') + std::string(bytes.begin(), bytes.end()));
    std::exit(0);
}

struct SeedWriter
{
    SeedWriter() { WriteSeedsIfAsked(); }
} s_SeedWriter;

void UseSprite(Sprite& sprite)
{
    const SharedMeshData& mesh = *sprite.GetRenderData().GetMeshData();
    uint32_t vertexCount = mesh.vertexData.GetVertexCount();
    // A loaded mesh never names a vertex it does not have.
    for (const SubMesh& sm : mesh.subMeshes)
        for (uint32_t i = 0; i < sm.indexCount; ++i)
            if (mesh.GetIndices()[sm.firstByte / 2 + i] >= vertexCount)
                std::abort();
    sprite.GetBounds(Vector2f(0, 0), true, false);
    sprite.GetPadding();
    sprite.GetOuterUV();
    sprite.GetInnerUV();
    sprite.PrepareRenderData(false);
    // A nine-slice plan that the limits allow is filled in place of the job.
    if (sprite.GetPixelsToUnits() > 0)
    {
        SpriteRenderData rd;
        JobTicket fence;
        ScheduleNineSliceGeneration(fence, rd.AcquireWritableMeshData(), Vector2f(3, 2), kSpriteDrawModeTiled, true,
                                    sprite, 0.5f);
        WaitForJobTicket(fence);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    if ((data[0] & 1) == 0)
    {
        auto sprite = MakeObject<Sprite>();
        ReadObject(*sprite, bytes);
        UseSprite(*sprite);
        auto copy = MakeObject<Sprite>();
        ReadObject(*copy, WriteObject(*sprite));
    }
    else
    {
        auto atlas = MakeObject<SpriteAtlas>();
        ReadObject(*atlas, bytes);
        auto sprite = MakeObject<Sprite>();
        atlas->GetRenderData(*sprite);
        auto copy = MakeObject<SpriteAtlas>();
        ReadObject(*copy, WriteObject(*atlas));
    }
    return 0;
}
