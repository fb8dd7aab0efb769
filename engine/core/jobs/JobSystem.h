#pragma once
// The engine's job system: one global WorkerJobQueue ("Orvex Job System",
// workers "Worker Thread") and the submit/wait functions over it.
//
// A job runs once its dependency (if any) has completed. Waiting for a ticket
// runs queued jobs on the waiting thread meanwhile, so a job system with zero
// workers still makes progress: work runs when somebody waits for it (or calls
// ExecuteOneJobIfAny). Before InitializeJobSystem (and after
// ShutdownJobSystem) submitted work runs at once on the calling thread.
#include "engine/core/jobs/JobTypes.h"

class WorkerJobQueue;
class JobTicketList;

// workerCount -1: processor count - 1, at least 1 and at most 128. An explicit
// count (0 allowed, at most 128) is used as given. Also creates the
// BackgroundWorker.
void InitializeJobSystem(int workerCount = -1);
// Stops the job workers (pending jobs are run first) and lets the background
// worker finish its tasks.
void StopJobWorkers();
// Destroys the background worker and the job queue.
void ShutdownJobSystem();
WorkerJobQueue* GetJobQueue();
int DefaultJobWorkerCount();

int JobQueueWorkerCount();

// A hint about the work to come; it changes nothing about what runs or in
// which order, only how idle workers wait: the calling thread is about to
// wait outside the job system (in a graphics driver, say), whose own threads
// want the processors, so idle workers stop polling and sleep until work
// comes.
void ExpectNoJobsForAWhile();
// Runs one pending job of the global queue on the calling thread.
bool ExecuteOneJobIfAny();

// Checked inline: waiting for many tickets in a row then costs a load each.
inline bool IsJobTicketComplete(const JobTicket& ticket)
{
    return ticket.group == nullptr || jobs::CurrentTag(ticket.group) != ticket.tag;
}
// The waiting part of WaitForJobTicketKeep.
void WaitForIncompleteJobTicket(const JobTicket& ticket);
inline void WaitForJobTicketKeep(const JobTicket& ticket)
{
    if (!IsJobTicketComplete(ticket))
        WaitForIncompleteJobTicket(ticket);
}
// Waits until the ticket's work is done (helping meanwhile), then empties it.
inline void WaitForJobTicket(JobTicket& ticket)
{
    WaitForJobTicketKeep(ticket);
    ticket.Reset();
}

// SubmitJob runs after the global dependency unless kJobFlagNoGlobalDependency
// is given. Set it to an empty ticket to clear it.
void SetGlobalJobDependency(const JobTicket& ticket);
JobTicket GetGlobalJobDependency();

// Waits for work still on the ticket, then schedules one job and stores its ticket.
void SubmitJob(JobTicket& ticket, JobFunc func, void* userData, int flags = 0);
void SubmitJobAfter(JobTicket& ticket, JobFunc func, void* userData, const JobTicket& dependency, int flags = 0);
// One job per entry, after the dependency; the list must stay valid until the
// ticket has been waited for.
void SubmitJobList(JobTicket& ticket, const JobListEntry* entries, int count, const JobTicket& dependency,
                   int flags = 0);
void SubmitJobListNoDependency(JobTicket& ticket, const JobListEntry* entries, int count, int flags = 0);
// Waits for and resets a previous ticket, then schedules func(userData, i) for
// i in 0..count-1 followed by the completion (when given).
void SubmitParallelJob(JobTicket& ticket, ParallelJobFunc func, void* userData, int count,
                       JobCompletionFunc completion = nullptr, int flags = 0);
void SubmitParallelJobAfter(JobTicket& ticket, ParallelJobFunc func, void* userData, int count,
                            const JobTicket& dependency, JobCompletionFunc completion = nullptr, int flags = 0);
// Like SubmitParallelJobAfter, appending the ticket to the list.
void SubmitParallelJobIntoList(JobTicketList& list, ParallelJobFunc func, void* userData, int count,
                               const JobTicket& dependency, JobCompletionFunc completion = nullptr);
