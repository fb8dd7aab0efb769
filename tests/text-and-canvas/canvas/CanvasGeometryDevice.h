#pragma once
// A device for canvas tests that keeps what reaches its buffers, so a test
// reads the geometry a canvas build wrote through the device's geometry jobs.
// Made the process's device for the holder's lifetime (unless one exists).
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/memory/MemoryManager.h"

namespace canvastest
{
class GeometryDevice : public GfxDevice
{
public:
    std::map<const GfxBuffer*, std::vector<uint8_t>> contents;
    int32_t scheduledJobs = 0;
    int32_t endedJobs = 0;
    int32_t createdVertexBuffers = 0;
    struct Draw
    {
        GfxBuffer* indexBuffer;
        VertexStreamSource stream;
        DrawBuffersRange range;
        VertexDeclaration* declaration;
    };
    std::vector<Draw> draws;

    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override
    {
        for (int i = 0; i < rangeCount; ++i)
            draws.push_back({indexBuffer, streamCount ? streams[0] : VertexStreamSource(), ranges[i], declaration});
    }

    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags) override
    {
        if (desc.target == kGfxBufferTargetVertex)
            ++createdVertexBuffers;
        return GfxDevice::CreateBuffer(desc, initialData, flags);
    }

    // A device that gets to its geometry jobs late, as a device thread that has
    // not read them yet: they start only when one of them is ended or the
    // frame ends them.
    bool startLate = false;
    std::vector<std::pair<JobFunc, GeometryJobDesc>> late;

    void ScheduleGeometryJobs(JobFunc job, const GeometryJobDesc* descs, int count) override
    {
        scheduledJobs += count;
        if (startLate)
        {
            for (int i = 0; i < count; ++i)
                late.emplace_back(job, descs[i]);
            return;
        }
        GfxDevice::ScheduleGeometryJobs(job, descs, count);
    }
    void EndGeometryJob(uint32_t handle) override
    {
        StartLateJobs();
        if (GetGeometryJobHandles().IsLive(handle))
            ++endedJobs;
        GfxDevice::EndGeometryJob(handle);
    }
    void FinishGeometryJobsForFrame() override
    {
        StartLateJobs();
        GfxDevice::FinishGeometryJobsForFrame();
    }
    void StartLateJobs()
    {
        for (const auto& [job, desc] : late)
            GfxDevice::ScheduleGeometryJobs(job, &desc, 1);
        late.clear();
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        contents.erase(buffer);
        GfxDevice::DeleteBuffer(buffer);
    }
    // The bytes the buffer holds (empty when nothing was written to it).
    const std::vector<uint8_t>& Bytes(const GfxBuffer* buffer) { return contents[buffer]; }

protected:
    void UpdateBufferRange(GfxBuffer* buffer, uint32_t offset, uint32_t size, const void* data) override
    {
        std::vector<uint8_t>& bytes = contents[buffer];
        if (bytes.size() < size_t(offset) + size)
            bytes.resize(size_t(offset) + size);
        std::memcpy(bytes.data() + offset, data, size);
    }
};

class GeometryDeviceHolder
{
public:
    GeometryDeviceHolder()
    {
        if (IsGfxDeviceCreated())
            return;
        m_SavedHooks = GetGfxDeviceShellHooks();
        GfxDeviceShellHooks hooks = m_SavedHooks;
        hooks.selectedRenderingAPI = &SelectedApi;
        SetGfxDeviceShellHooks(hooks);
        SetGfxDeviceFactory(&Make);
        m_Owned = CreateGfxDevice() != nullptr;
    }
    ~GeometryDeviceHolder()
    {
        if (!m_Owned)
            return;
        DestroyGfxDevice();
        SetGfxDeviceFactory(nullptr);
        SetGfxDeviceShellHooks(m_SavedHooks);
    }
    GeometryDeviceHolder(const GeometryDeviceHolder&) = delete;
    GeometryDeviceHolder& operator=(const GeometryDeviceHolder&) = delete;
    // Null when another device was there first.
    GeometryDevice* Get() const { return m_Owned ? static_cast<GeometryDevice*>(GetGfxDevicePtr()) : nullptr; }

private:
    static GfxDevice* Make() { return NewWithLabel(GeometryDevice, kMemGfxDevice); }
    static int SelectedApi() { return 3; }
    GfxDeviceShellHooks m_SavedHooks;
    bool m_Owned = false;
};
} // namespace canvastest
