/*
 * Keeps the particles' rows in parallel arrays that one row index addresses, together with an
 * optional trail ring and light byte per row. Every change of size goes through ResizeRows, which
 * brings all present arrays to the same length, while Reserve only grows the memory behind them.
 * New particles go in between BeginAppend and EndAppend: the first opens rows at a multiple of 4,
 * the caller fills them, and the second moves rows into the gap left below them. Kill and
 * EndAppend both move particles with CopyRow, so a row index doesn't identify a particle for long.
 * Calls that grow an array can move it, so row pointers must be fetched again afterwards.
 */
#include "engine/particles/ParticleStorage.h"

#include <algorithm>

namespace
{
// Growth by pushing runs 4, 8, 16 and so on up to this many points. ResizeTrails doesn't apply the
// limit itself.
constexpr uint32_t kMaxTrailCapacity = 4096;

// Maps a stream to the group bit that switches it on. 0 stands for the mandatory streams, so a new
// optional stream needs a case here or it would count as present without ever being enabled.
uint32_t GroupOf(int s)
{
    switch (s)
    {
    case kParticleRotationX:
    case kParticleRotationY:
        return kParticleGroupRotation3D;
    case kParticleSizeY:
    case kParticleSizeZ:
        return kParticleGroupSize3D;
    case kParticleAngularVelocityX:
    case kParticleAngularVelocityY:
    case kParticleAngularVelocityZ:
        return kParticleGroupAngularVelocity;
    case kParticleCurrentSizeX:
    case kParticleCurrentSizeY:
    case kParticleCurrentSizeZ:
        return kParticleGroupCurrentSize;
    case kParticleAxisOfRotationX:
    case kParticleAxisOfRotationY:
    case kParticleAxisOfRotationZ:
        return kParticleGroupAxisOfRotation;
    case kParticleInheritedVelocityX:
    case kParticleInheritedVelocityY:
    case kParticleInheritedVelocityZ:
        return kParticleGroupInheritedVelocity;
    case kParticleCustomData0X:
    case kParticleCustomData0Y:
    case kParticleCustomData0Z:
    case kParticleCustomData0W:
        return kParticleGroupCustomData0;
    case kParticleCustomData1X:
    case kParticleCustomData1Y:
    case kParticleCustomData1Z:
    case kParticleCustomData1W:
        return kParticleGroupCustomData1;
    case kParticleNoiseSumX:
    case kParticleNoiseSumY:
    case kParticleNoiseSumZ:
        return kParticleGroupNoiseSum;
    case kParticleNoiseSampleX:
    case kParticleNoiseSampleY:
    case kParticleNoiseSampleZ:
        return kParticleGroupNoiseSample;
    case kParticleSubEmitterAccumulator0:
    case kParticleSubEmitterAccumulator1:
        return kParticleGroupSubEmitterAccumulator;
    case kParticleTriggerInside:
        return kParticleGroupTriggerInside;
    default:
        return 0;
    }
}
} // namespace

// The caller must pass a row whose inverse start lifetime has been written: rows fresh from
// ResizeRows hold 0 there, and both lifetimes divide by it.
ParticleRecord ParticleStorage::ReadParticle(size_t i) const
{
    ParticleRecord r;
    r.position = {Get(kParticlePositionX)[i], Get(kParticlePositionY)[i], Get(kParticlePositionZ)[i]};
    r.velocity = {Get(kParticleVelocityX)[i], Get(kParticleVelocityY)[i], Get(kParticleVelocityZ)[i]};
    r.animatedVelocity = {Get(kParticleAnimatedVelocityX)[i], Get(kParticleAnimatedVelocityY)[i],
                          Get(kParticleAnimatedVelocityZ)[i]};
    r.color = Colors()[i];
    r.randomSeed = Seeds()[i];
    const float inv = Get(kParticleInvStartLifetime)[i];
    // With an age of 25 percent and an inverse lifetime of 0.5, this gives 0.75 / 0.5 = 1.5
    // seconds left out of 2.
    r.remainingLifetime = (1.0f - Get(kParticleAgePercent)[i] / 100.0f) / inv;
    r.startLifetime = 1.0f / inv;
    return r;
}

ParticleStorage::ParticleStorage()
{
    for (auto& row : m_Float)
        row = dynamic_array<float, 16>(kMemParticles);
    m_Color = dynamic_array<uint32_t, 16>(kMemParticles);
    m_Seed = dynamic_array<uint32_t, 16>(kMemParticles);
    m_TrailPoints = dynamic_array<float, 16>(kMemParticles);
    m_TrailHead = dynamic_array<uint32_t>(kMemParticles);
    m_TrailTail = dynamic_array<uint32_t>(kMemParticles);
    m_TrailCount = dynamic_array<uint32_t>(kMemParticles);
    m_LightBits = dynamic_array<uint8_t>(kMemParticles);
}

// Tests the allocated groups, not the used ones, so a group marked unused still gets resized and
// copied and its rows stay in step.
bool ParticleStorage::StreamPresent(int s) const
{
    const uint32_t g = GroupOf(s);
    return g == 0 || (m_Present & g) != 0;
}

// Expects rows as a multiple of 4 and leaves m_Count to the caller. Each array kept per particle
// must be resized here, or its length would fall out of step with m_Rows.
void ParticleStorage::ResizeRows(size_t rows)
{
    for (int s = 0; s < kParticleFloatStreamCount; ++s)
        if (StreamPresent(s))
            m_Float[s].resize_initialized(rows, 0.0f);
    m_Color.resize_initialized(rows, 0u);
    m_Seed.resize_initialized(rows, 0u);
    if (m_TrailCapacity)
    {
        const size_t before = m_TrailHead.size();
        // Four floats per point: 8 rows with rings of 4 points take 128 floats. A ring starts at
        // row * capacity * 4, which doesn't depend on the row count, so existing rings stay in
        // place.
        m_TrailPoints.resize_initialized(rows * m_TrailCapacity * 4, 0.0f);
        m_TrailHead.resize_initialized(rows, m_TrailCapacity - 1);
        m_TrailTail.resize_initialized(rows, 0u);
        m_TrailCount.resize_initialized(rows, 0u);
        if (rows > before)
            ClearTrailRows(before, rows);
    }
    if (m_HasLightBits)
        m_LightBits.resize_initialized(rows, uint8_t(0));
    m_Rows = rows;
}

// Resets the ring indices only; the point floats keep their old values, and the count of 0 marks
// them as no longer part of the ring. A range that runs past the last row is cut short.
void ParticleStorage::ClearTrailRows(size_t from, size_t to)
{
    for (size_t i = from; i < to && i < m_TrailHead.size(); ++i)
    {
        m_TrailHead[i] = m_TrailCapacity - 1;
        m_TrailTail[i] = 0;
        m_TrailCount[i] = 0;
    }
}

void ParticleStorage::EnableTrails()
{
    if (m_TrailCapacity)
        return;
    // Must be set before ResizeRows, which skips the ring arrays while the capacity is 0.
    m_TrailCapacity = 4;
    ResizeRows(m_Rows);
    ClearTrails();
}

void ParticleStorage::ClearTrails()
{
    ClearTrailRows(0, m_TrailHead.size());
}

// Rings can grow or shrink here but not be switched off, since a capacity of 0 is ignored. All
// rings share one capacity, so changing it moves the start of every ring but the first; the points
// are therefore rebuilt in a new array.
void ParticleStorage::ResizeTrails(uint32_t capacity)
{
    if (capacity == 0 || capacity == m_TrailCapacity)
        return;
    if (!m_TrailCapacity)
    {
        m_TrailCapacity = capacity;
        ResizeRows(m_Rows);
        return;
    }
    dynamic_array<float, 16> points(kMemParticles);
    points.resize_initialized(m_Rows * size_t(capacity) * 4, 0.0f);
    for (size_t i = 0; i < m_TrailHead.size(); ++i)
    {
        // Shrinking from 8 to 4 with 6 points stored gives n = 4 and skip = 2, so points 2 to 5
        // survive.
        const uint32_t n = std::min(m_TrailCount[i], capacity);
        // A shrink keeps the newest points.
        const uint32_t skip = m_TrailCount[i] - n;
        for (uint32_t k = 0; k < n; ++k)
        {
            // TrailPoint still reads the old array with the old capacity and this row's old tail.
            // That is why the tail changes only after this loop, and the array and capacity only
            // after all rows are done.
            const float* from = TrailPoint(i, skip + k);
            std::copy(from, from + 4, &points[(i * capacity + k) * 4]);
        }
        m_TrailTail[i] = 0;
        m_TrailCount[i] = n;
        // The newest point sits at n - 1; adding capacity before the modulo keeps an empty ring
        // from wrapping below 0. For a capacity of 4, n = 3 gives 2 and n = 0 gives 3, the empty
        // state.
        m_TrailHead[i] = (n + capacity - 1) % capacity;
    }
    m_TrailPoints = std::move(points);
    m_TrailCapacity = capacity;
}

// The first push switches trails on for all particles. A push that grows the rings replaces the
// shared point array, so pointers from TrailPoint or TrailNewest don't outlive it.
void ParticleStorage::PushTrailPoint(size_t i, float x, float y, float z, float time)
{
    if (!m_TrailCapacity)
        EnableTrails();
    if (i >= m_TrailHead.size())
        return;
    if (m_TrailCount[i] >= m_TrailCapacity)
    {
        // Stored lifetimes can keep points for years: past the largest ring
        // the oldest point makes room instead.
        if (m_TrailCapacity * 2 > kMaxTrailCapacity)
            DropOldestTrailPoint(i);
        else
            ResizeTrails(m_TrailCapacity * 2);
    }
    // An empty ring has its head at capacity - 1, so its first point lands in slot 0. In a full
    // ring of 4 with head 3 and tail 0, dropping the oldest moves the tail to 1 and this reuses
    // slot 0.
    const uint32_t head = (m_TrailHead[i] + 1) % m_TrailCapacity;
    float* p = &m_TrailPoints[(i * m_TrailCapacity + head) * 4];
    p[0] = x;
    p[1] = y;
    p[2] = z;
    p[3] = time;
    m_TrailHead[i] = head;
    m_TrailCount[i] += 1;
}

// Moves the tail without touching the head, which keeps head = tail + count - 1 (modulo the
// capacity) true even when the last point goes.
void ParticleStorage::DropOldestTrailPoint(size_t i)
{
    if (!m_TrailCapacity || i >= m_TrailHead.size() || m_TrailCount[i] == 0)
        return;
    m_TrailTail[i] = (m_TrailTail[i] + 1) % m_TrailCapacity;
    m_TrailCount[i] -= 1;
}

// Walks the live particles only, so rings left behind in padding rows add nothing. Rings of 3, 0
// and 1 points give 10 + 0 + 6 = 16.
size_t ParticleStorage::TrailVertexCount() const
{
    size_t n = 0;
    if (m_TrailCapacity)
        for (size_t i = 0; i < m_Count; ++i)
            if (m_TrailCount[i])
                n += 2 * size_t(m_TrailCount[i]) + 4;
    return n;
}

void ParticleStorage::EnableLightBits()
{
    if (m_HasLightBits)
        return;
    m_HasLightBits = true;
    // Reserve passes over the light bytes while they are off, so they catch up with the current
    // capacity here.
    m_LightBits.reserve(m_Capacity);
    m_LightBits.resize_initialized(m_Rows, uint8_t(0));
}

// Never shrinks, and changes neither the count nor the rows. Only present arrays grow; a group
// enabled later reserves for itself.
void ParticleStorage::Reserve(size_t capacity)
{
    capacity = RoundUpTo4(capacity);
    if (capacity <= m_Capacity)
        return;
    for (int s = 0; s < kParticleFloatStreamCount; ++s)
        if (StreamPresent(s))
            m_Float[s].reserve(capacity);
    m_Color.reserve(capacity);
    m_Seed.reserve(capacity);
    if (m_TrailCapacity)
    {
        m_TrailPoints.reserve(capacity * m_TrailCapacity * 4);
        m_TrailHead.reserve(capacity);
        m_TrailTail.reserve(capacity);
        m_TrailCount.reserve(capacity);
    }
    if (m_HasLightBits)
        m_LightBits.reserve(capacity);
    m_Capacity = capacity;
}

void ParticleStorage::Resize(size_t count)
{
    const size_t rows = RoundUpTo4(count);
    // At least doubles, so steady growth reallocates rarely: at a capacity of 32, a count of 33
    // needs 36 rows and reserves 64.
    if (rows > m_Capacity)
        Reserve(std::max(rows, m_Capacity * 2));
    ResizeRows(rows);
    m_Count = count;
}

// Takes one group bit per call: the switch matches single groups, so a combined mask would be
// marked present without its rows being sized. Enabling a group again after SetUnused returns
// early and keeps the values its rows hold, without refilling them.
void ParticleStorage::Enable(uint32_t group)
{
    m_InUse |= group;
    if (m_Present & group)
        return;
    m_Present |= group;
    auto fill = [&](int s, float v)
    {
        m_Float[s].reserve(m_Capacity);
        m_Float[s].resize_initialized(m_Rows, v);
    };
    switch (group)
    {
    case kParticleGroupRotation3D:
        fill(kParticleRotationX, 0.0f);
        fill(kParticleRotationY, 0.0f);
        break;
    case kParticleGroupSize3D:
        // Y and z start as copies of x, so particles that are already alive keep their uniform
        // size when the axes become separate.
        fill(kParticleSizeY, 0.0f);
        fill(kParticleSizeZ, 0.0f);
        std::copy(m_Float[kParticleSizeX].begin(), m_Float[kParticleSizeX].end(), m_Float[kParticleSizeY].begin());
        std::copy(m_Float[kParticleSizeX].begin(), m_Float[kParticleSizeX].end(), m_Float[kParticleSizeZ].begin());
        break;
    case kParticleGroupAngularVelocity:
        fill(kParticleAngularVelocityX, 0.0f);
        fill(kParticleAngularVelocityY, 0.0f);
        fill(kParticleAngularVelocityZ, 0.0f);
        break;
    case kParticleGroupCurrentSize:
        fill(kParticleCurrentSizeX, 0.0f);
        fill(kParticleCurrentSizeY, 0.0f);
        fill(kParticleCurrentSizeZ, 0.0f);
        // Starts from the start size. Without separate axes x serves for all three, so a size of 2
        // becomes (2, 2, 2).
        for (size_t i = 0; i < m_Rows; ++i)
        {
            const float x = m_Float[kParticleSizeX][i];
            m_Float[kParticleCurrentSizeX][i] = x;
            m_Float[kParticleCurrentSizeY][i] = Has(kParticleGroupSize3D) ? m_Float[kParticleSizeY][i] : x;
            m_Float[kParticleCurrentSizeZ][i] = Has(kParticleGroupSize3D) ? m_Float[kParticleSizeZ][i] : x;
        }
        break;
    case kParticleGroupAxisOfRotation:
        fill(kParticleAxisOfRotationX, 0.0f);
        fill(kParticleAxisOfRotationY, 1.0f);
        fill(kParticleAxisOfRotationZ, 0.0f);
        break;
    case kParticleGroupInheritedVelocity:
        fill(kParticleInheritedVelocityX, 0.0f);
        fill(kParticleInheritedVelocityY, 0.0f);
        fill(kParticleInheritedVelocityZ, 0.0f);
        break;
    case kParticleGroupCustomData0:
    case kParticleGroupCustomData1:
    {
        // Counts up from the first component, which relies on the four streams being neighbours in
        // the enum. The noise groups below rely on the same for their three.
        const int first = group == kParticleGroupCustomData0 ? kParticleCustomData0X : kParticleCustomData1X;
        for (int k = 0; k < 4; ++k)
            fill(first + k, 0.0f);
        break;
    }
    case kParticleGroupSubEmitterAccumulator:
        fill(kParticleSubEmitterAccumulator0, 0.0f);
        fill(kParticleSubEmitterAccumulator1, 0.0f);
        break;
    case kParticleGroupTriggerInside:
        fill(kParticleTriggerInside, 0.0f);
        break;
    case kParticleGroupNoiseSum:
    case kParticleGroupNoiseSample:
    {
        const int first = group == kParticleGroupNoiseSum ? kParticleNoiseSumX : kParticleNoiseSampleX;
        for (int k = 0; k < 3; ++k)
            fill(first + k, 0.0f);
        break;
    }
    default:
        break;
    }
}

// With 5 particles, a limit of 12 and 10 requested, 7 fit: the new rows are 8 to 14, the count
// reads 15 and rows 5 to 7 are the gap. The caller must note the old count beforehand and call
// EndAppend even when added is 0, because the count has by then been raised to the first new row.
size_t ParticleStorage::BeginAppend(size_t requested, size_t maxParticles, size_t& added)
{
    const size_t c = m_Count;
    const size_t room = maxParticles > c ? maxParticles - c : 0;
    added = std::min(requested, room);
    const size_t first = RoundUpTo4(c);
    const size_t rows = RoundUpTo4(first + added);
    // Rounds the request up to a multiple of 32 rows, so 16 rows reserve at least 32.
    if (rows > m_Capacity)
        Reserve(std::max((rows + 31) & ~size_t(31), m_Capacity * 2));
    ResizeRows(rows);
    // Rows past the count may still hold a killed particle's ring.
    if (m_TrailCapacity)
        ClearTrailRows(first, first + added);
    // The new rows count as particles until EndAppend closes the gap.
    m_Count = first + added;
    return first;
}

// Fills the gap from the end of the new rows, so as few rows as possible move. With an old count
// of 5, a first new row of 8 and 7 added, rows 12 to 14 move to 5 to 7 and the count ends at 12.
// With only 2 added, rows 8 and 9 move to 5 and 6. The caller may pass fewer than BeginAppend
// granted if some have died since.
void ParticleStorage::EndAppend(size_t firstNewRow, size_t oldCount, size_t added)
{
    const size_t gap = firstNewRow - oldCount;
    if (gap > 0 && added > 0)
    {
        if (gap < added)
            for (size_t k = 0; k < gap; ++k)
                CopyRow(firstNewRow + added - gap + k, oldCount + k);
        else
            for (size_t k = 0; k < added; ++k)
                CopyRow(firstNewRow + k, oldCount + k);
    }
    Resize(oldCount + added);
}

// Must cover every array kept per particle; one left out would leave its value behind with the
// wrong particle. The ring is copied slot for slot, so its head and tail stay valid in the new
// row.
void ParticleStorage::CopyRow(size_t from, size_t to)
{
    for (int s = 0; s < kParticleFloatStreamCount; ++s)
        if (StreamPresent(s))
            m_Float[s][to] = m_Float[s][from];
    m_Color[to] = m_Color[from];
    m_Seed[to] = m_Seed[from];
    if (m_TrailCapacity)
    {
        std::copy(&m_TrailPoints[from * m_TrailCapacity * 4], &m_TrailPoints[(from + 1) * m_TrailCapacity * 4],
                  &m_TrailPoints[to * m_TrailCapacity * 4]);
        m_TrailHead[to] = m_TrailHead[from];
        m_TrailTail[to] = m_TrailTail[from];
        m_TrailCount[to] = m_TrailCount[from];
    }
    if (m_HasLightBits)
        m_LightBits[to] = m_LightBits[from];
}

// A loop that kills must look at the same row again, since it now holds the former last particle.
// Only the count drops: m_Rows stays as it is until the next resize, and a row past the count is
// ignored.
void ParticleStorage::Kill(size_t row)
{
    if (row >= m_Count)
        return;
    const size_t last = m_Count - 1;
    if (row != last)
        CopyRow(last, row);
    m_Count = last;
}

void ParticleStorage::PadToMultipleOf4()
{
    if (m_Count == 0)
        return;
    const size_t last = m_Count - 1;
    // All of these are mandatory streams, so they can be written without asking whether they are
    // present.
    static const ParticleFloatStream kMoving[] = {kParticlePositionX,
                                                  kParticlePositionY,
                                                  kParticlePositionZ,
                                                  kParticleVelocityX,
                                                  kParticleVelocityY,
                                                  kParticleVelocityZ,
                                                  kParticleAnimatedVelocityX,
                                                  kParticleAnimatedVelocityY,
                                                  kParticleAnimatedVelocityZ,
                                                  kParticleRotationZ,
                                                  kParticleSizeX,
                                                  kParticleAgePercent};
    // With 5 particles in 8 rows, rows 5 to 7 copy row 4. After kills more than three rows can lie
    // past the count, and all of them are filled.
    for (size_t r = m_Count; r < m_Rows; ++r)
        for (ParticleFloatStream s : kMoving)
            m_Float[s][r] = m_Float[s][last];
}
