#pragma once
// Command queues and command buffers. A buffer records what it is asked to
// do; commit() hands the recording to the installed executor (none yet:
// nothing is drawn, the buffer only keeps its record), then completes:
// presented drawables go back to their layers, the present handler hears of
// each, and completion handlers run, all on the committing thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat::mtl
{
class Device;
class Drawable;
class CommandBuffer;

class CommandQueue : public std::enable_shared_from_this<CommandQueue>
{
public:
    explicit CommandQueue(std::shared_ptr<Device> device) : m_Device(std::move(device)) {}
    const std::shared_ptr<Device>& device() const { return m_Device; }
    const std::string& label() const { return m_Label; }
    void setLabel(std::string l) { m_Label = std::move(l); }
    std::shared_ptr<CommandBuffer> commandBuffer();
    int64_t committedCount() const { return m_Committed; }

private:
    friend class CommandBuffer;
    std::shared_ptr<Device> m_Device;
    std::string m_Label;
    int64_t m_Committed = 0;
};

enum class CommandBufferStatus
{
    NotEnqueued,
    Committed,
    Completed,
};

class CommandBuffer
{
public:
    struct Command
    {
        enum class Kind
        {
            PresentDrawable,
        };
        Kind kind;
        std::shared_ptr<Drawable> drawable;
    };

    explicit CommandBuffer(std::shared_ptr<CommandQueue> queue) : m_Queue(std::move(queue)) {}
    const std::shared_ptr<CommandQueue>& commandQueue() const { return m_Queue; }
    CommandBufferStatus status() const { return m_Status; }
    const std::vector<Command>& commands() const { return m_Commands; }

    // Recording after commit is a programming error (an assertion failure).
    void presentDrawable(std::shared_ptr<Drawable> drawable);
    void addCompletedHandler(std::function<void(CommandBuffer&)> handler);
    void commit();

private:
    void requireRecording(const char* what) const;
    std::shared_ptr<CommandQueue> m_Queue;
    CommandBufferStatus m_Status = CommandBufferStatus::NotEnqueued;
    std::vector<Command> m_Commands;
    std::vector<std::function<void(CommandBuffer&)>> m_Completed;
};

// Runs a committed buffer's commands (the software renderer installs one);
// without one, commands are only recorded.
using CommandExecutor = std::function<void(const CommandBuffer&)>;
void SetCommandExecutor(CommandExecutor executor);
// Told of every drawable presented, as the host counts presents.
using PresentHandler = std::function<void(const Drawable&)>;
void SetPresentHandler(PresentHandler handler);
} // namespace plat::mtl
