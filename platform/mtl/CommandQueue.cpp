#include "platform/mtl/CommandQueue.h"

#include "platform/core/AssertionHandler.h"
#include "platform/mtl/Drawable.h"

#include <mutex>

namespace plat::mtl
{
namespace
{
std::mutex g_HookMutex;
CommandExecutor g_Executor;
PresentHandler g_Present;
} // namespace

void SetCommandExecutor(CommandExecutor executor)
{
    std::lock_guard<std::mutex> lock(g_HookMutex);
    g_Executor = std::move(executor);
}

void SetPresentHandler(PresentHandler handler)
{
    std::lock_guard<std::mutex> lock(g_HookMutex);
    g_Present = std::move(handler);
}

std::shared_ptr<CommandBuffer> CommandQueue::commandBuffer()
{
    return std::make_shared<CommandBuffer>(shared_from_this());
}

void CommandBuffer::requireRecording(const char* what) const
{
    if (m_Status != CommandBufferStatus::NotEnqueued)
        AssertFail(std::string(what) + " on a command buffer that was already committed", __FILE__, __LINE__);
}

void CommandBuffer::presentDrawable(std::shared_ptr<Drawable> drawable)
{
    requireRecording("presentDrawable");
    if (drawable)
        m_Commands.push_back({Command::Kind::PresentDrawable, std::move(drawable)});
}

void CommandBuffer::addCompletedHandler(std::function<void(CommandBuffer&)> handler)
{
    requireRecording("addCompletedHandler");
    if (handler)
        m_Completed.push_back(std::move(handler));
}

void CommandBuffer::commit()
{
    requireRecording("commit");
    m_Status = CommandBufferStatus::Committed;
    ++m_Queue->m_Committed;
    CommandExecutor executor;
    PresentHandler present;
    {
        std::lock_guard<std::mutex> lock(g_HookMutex);
        executor = g_Executor;
        present = g_Present;
    }
    if (executor)
        executor(*this);
    m_Status = CommandBufferStatus::Completed;
    for (const Command& c : m_Commands)
        if (c.kind == Command::Kind::PresentDrawable && !c.drawable->isPresented())
        {
            c.drawable->markPresented();
            if (present)
                present(*c.drawable);
        }
    for (auto& h : m_Completed)
        h(*this);
}
} // namespace plat::mtl
