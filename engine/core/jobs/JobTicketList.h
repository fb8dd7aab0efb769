#pragma once
// A short-lived list of tickets (allocated under "TempJobAlloc") that one job
// can wait for as a whole.
#include <cstdint>

#include "engine/core/jobs/JobTypes.h"

class JobTicketList
{
public:
    // Room for `capacity` tickets.
    static JobTicketList* Create(int capacity);
    static void Destroy(JobTicketList* list);

    // Appends a ticket; a full list reports and waits for the ticket instead.
    void Add(const JobTicket& ticket);
    int GetCount() const { return m_Count; }
    int GetCapacity() const { return m_Capacity; }
    const JobTicket& operator[](int i) const { return m_Tickets[i]; }

    // Schedules one job that runs once every ticket of the list has completed
    // and frees the list; returns that job's ticket. The list must not be used
    // afterwards.
    JobTicket SubmitWaitAll();

private:
    int m_Count;
    int m_Capacity;
    JobTicket* m_Tickets;
};
