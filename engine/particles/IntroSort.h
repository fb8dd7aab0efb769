#pragma once
// The particle modules' in-place introspective sort: quicksort with a
// median-of-three (ninther above 65 elements) pivot while its budget lasts,
// heap sort once the budget is spent, insertion sort for ranges of at most
// 31 elements. The three-way form, given an equality, gathers the elements
// equal to the pivot beside it and leaves them out of further sorting, so
// many equal keys do not degrade the partitions. Not stable.
#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace particle_sort
{
template <class T, class Less> void InsertionSort(T* first, T* last, Less less)
{
    for (T* i = first + 1; i < last; ++i)
    {
        T value = std::move(*i);
        T* j = i;
        for (; j > first && less(value, *(j - 1)); --j)
            *j = std::move(*(j - 1));
        *j = std::move(value);
    }
}

template <class T, class Less> void SiftDown(T* a, ptrdiff_t root, ptrdiff_t n, Less less)
{
    for (;;)
    {
        ptrdiff_t child = 2 * root + 1;
        if (child >= n)
            return;
        if (child + 1 < n && less(a[child], a[child + 1]))
            ++child;
        if (!less(a[root], a[child]))
            return;
        std::swap(a[root], a[child]);
        root = child;
    }
}

template <class T, class Less> void HeapSort(T* first, T* last, Less less)
{
    const ptrdiff_t n = last - first;
    for (ptrdiff_t i = n / 2 - 1; i >= 0; --i)
        SiftDown(first, i, n, less);
    for (ptrdiff_t end = n - 1; end > 0; --end)
    {
        std::swap(first[0], first[end]);
        SiftDown(first, 0, end, less);
    }
}

template <class T, class Less> T* MedianOf3(T* a, T* b, T* c, Less less)
{
    if (less(*a, *b))
        return less(*b, *c) ? b : (less(*a, *c) ? c : a);
    return less(*a, *c) ? a : (less(*b, *c) ? c : b);
}

struct NoEqual
{
};

template <class T, class Less, class Equal> void Sort(T* first, T* last, ptrdiff_t budget, Less less, Equal equal)
{
    constexpr bool kThreeWay = !std::is_same_v<Equal, NoEqual>;
    for (;;)
    {
        const ptrdiff_t n = last - first;
        if (n <= 31)
        {
            if (n > 1)
                InsertionSort(first, last, less);
            return;
        }
        if (budget < 1)
        {
            HeapSort(first, last, less);
            return;
        }
        // Pivot to the last slot.
        T* mid = first + (n - 1) / 2;
        T* back = last - 1;
        T* pivot;
        if (n - 1 > 64)
        {
            const ptrdiff_t s = (n - 1) / 8;
            pivot = MedianOf3(MedianOf3(first, first + s, first + 2 * s, less), MedianOf3(mid - s, mid, mid + s, less),
                              MedianOf3(back - 2 * s, back - s, back, less), less);
        }
        else
            pivot = MedianOf3(first, mid, back, less);
        std::swap(*pivot, *back);
        const T& p = *back;
        T* lowEnd;    // end of the part below the pivot
        T* highBegin; // begin of the part above it
        if constexpr (kThreeWay)
        {
            // Equal elements gather at both ends while scanning ([0, a) and
            // (d, n - 1], the pivot at n - 1 among them), then move beside
            // the pivot's place: [a, b) is below it, (c, d] above.
            T* A = first;
            ptrdiff_t a = 0, b = 0, c = n - 2, d = n - 2;
            for (;;)
            {
                while (b <= c && !less(p, A[b]))
                {
                    if (equal(A[b], p))
                        std::swap(A[a++], A[b]);
                    ++b;
                }
                while (c >= b && !less(A[c], p))
                {
                    if (equal(A[c], p))
                        std::swap(A[c], A[d--]);
                    --c;
                }
                if (b > c)
                    break;
                std::swap(A[b++], A[c--]);
            }
            const ptrdiff_t leftEqual = a, below = b - a, above = d - c, rightEqual = n - 1 - d;
            for (ptrdiff_t k = 0, m = std::min(leftEqual, below); k < m; ++k)
                std::swap(A[k], A[b - m + k]);
            for (ptrdiff_t k = 0, m = std::min(rightEqual, above); k < m; ++k)
                std::swap(A[b + k], A[n - m + k]);
            lowEnd = first + below;
            highBegin = last - above;
        }
        else
        {
            T* store = first;
            for (T* i = first; i < back; ++i)
                if (less(*i, p))
                    std::swap(*i, *store++);
            std::swap(*store, *back);
            lowEnd = store;
            highBegin = store + 1;
        }
        budget = budget / 2 + budget / 4;
        // The smaller part recursively with its own count as budget; the larger part goes on here.
        if (lowEnd - first < last - highBegin)
        {
            Sort(first, lowEnd, lowEnd - first, less, equal);
            first = highBegin;
        }
        else
        {
            Sort(highBegin, last, last - highBegin, less, equal);
            last = lowEnd;
        }
        if (budget < 1 && last - first > 31)
        {
            HeapSort(first, last, less);
            return;
        }
    }
}

// Two-way form.
template <class T, class Less> void Sort(T* first, T* last, ptrdiff_t budget, Less less)
{
    Sort(first, last, budget, less, NoEqual());
}
} // namespace particle_sort
