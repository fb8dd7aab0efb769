// Awaiting the streamed upload on the main thread: a texture whose pixels lie
// in a resource file but that never had its upload queued (a copy, or one
// awakened without the loading step) reports it against itself; one with its
// pixels in the object awaits nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log/LogReport.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/Texture3D.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
struct Reported
{
    std::string message;
    int32_t instanceID;
};

void Record(void* self, const LogEntry& entry, LogType, bool)
{
    static_cast<std::vector<Reported>*>(self)->push_back({entry.message, entry.instanceID});
}

constexpr const char* kNoData = "No texture data available. Please mark the texture readable or don't instantiate it.";

TEST(StreamedUpload, AnUploadNeverQueuedIsReportedAgainstTheTexture)
{
    ObjectPtr<Texture2D> flat = MakeObject<Texture2D>();
    ObjectPtr<Texture2D> flatInObject = MakeObject<Texture2D>();
    ObjectPtr<Texture3D> volume = MakeObject<Texture3D>();
    ObjectPtr<Texture3D> volumeInObject = MakeObject<Texture3D>();
    flat->SetStreamData(16, 64, "archive:/stream/flat.resource");
    volume->SetStreamData(8, 512, "archive:/stream/volume.resource");
    struct Case
    {
        const char* what;
        Texture* texture;
        AwakeFromLoadMode mode;
        bool reported;
    } cases[] = {
        {"a streamed 2D texture", flat.get(), kAwakeCreatedFromCode, true},
        {"a 2D texture with its pixels in the object", flatInObject.get(), kAwakeCreatedFromCode, false},
        {"a streamed volume loaded from a file", volume.get(), kAwakeAfterFileLoad, true},
        {"a volume with its pixels in the object", volumeInObject.get(), kAwakeAfterFileLoad, false},
    };
    for (const Case& c : cases)
    {
        std::vector<Reported> reports;
        RegisterLogEntryCallback(&Record, &reports);
        c.texture->AwakeAfterLoad(c.mode);
        UnregisterLogEntryCallback(&Record, &reports);
        int matching = 0;
        for (const Reported& r : reports)
            matching += r.message == kNoData && r.instanceID == c.texture->GetInstanceID();
        EXPECT_EQ(matching, c.reported ? 1 : 0) << c.what;
        // A streamed texture's id leads back to it from then on.
        EXPECT_EQ(Texture::FindTextureByID(c.texture->GetTextureID()), c.reported ? c.texture : nullptr) << c.what;
        EXPECT_EQ(c.texture->AwaitAsyncUpload(), c.reported) << c.what;
    }
}
} // namespace
