#pragma once
// Collects jobs and hands them to the global queue in batches, so workers are
// woken once per batch instead of once per job. Jobs whose dependency is still
// running are attached at once; only ready jobs wait for the kick.
#include "engine/core/jobs/JobTypes.h"

class JobBatchSubmitter
{
public:
    // flags as for SubmitJob; batchSize jobs trigger a kick (at least 1, at most 1024).
    JobBatchSubmitter(int flags, int batchSize);
    // Kicks what is left.
    ~JobBatchSubmitter();
    JobBatchSubmitter(const JobBatchSubmitter&) = delete;
    JobBatchSubmitter& operator=(const JobBatchSubmitter&) = delete;

    // Waits for work still on the ticket, then adds one job after the dependency.
    void AddJob(JobTicket& ticket, JobFunc func, void* userData, const JobTicket& dependency = JobTicket());
    void AddParallelJob(JobTicket& ticket, ParallelJobFunc func, void* userData, int count,
                        JobCompletionFunc completion = nullptr, const JobTicket& dependency = JobTicket());
    // Hands every collected ready job to the queue.
    void Kick();
    int GetPendingCount() const { return m_Count; }

private:
    // A ticket being reused: kicks the batch if its work may be in it, waits, empties it.
    void WaitForOldWork(JobTicket& ticket);
    void Add(JobTicket& ticket, JobGroup* group, const JobTicket& dependency);

    int m_Flags;
    int m_BatchSize;
    int m_Count;
    JobGroup** m_Ready;
};
