/*
 * Supplies the UI code with reusable objects, an indexed list and value tweens, each as a template
 * whose class record is built from a definition shared by name. ListPool is a static front over
 * one ObjectPool per element type, and its clearing step on release is what keeps pooled lists
 * empty. IndexedSet keeps a list and a dictionary in step, so a change to one has to be matched in
 * the other. TweenRunner.Init has to come before StartTween, which wraps the value record in a
 * TweenCoroutine and hands it to the container to be stepped through MoveNext.
 */
#pragma once
// Generic helpers the UI library builds on: ObjectPool (a stack of reusable
// objects), ListPool (one shared pool of empty lists per element type),
// IndexedSet (a list with constant-time membership and swap removal) and
// TweenRunner (one value tween at a time as a coroutine of a behaviour).

#include <algorithm>
#include <cstdint>

#include "System/Collections/Generic/Dictionary.h"
#include "System/Collections/Generic/List.h"
#include "System/Collections/Generic/StackQueue.h"
#include "System/Collections/IEnumerator.h"
#include "System/Exception.h"
#include "core/app/Debug.h"
#include "core/app/Time.h"
#include "core/events/Events.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"

namespace OrvexEngine::UI
{
zaltro::Class* PoolsGenericDefinition(const char* name, int arity);

// T is a managed class created without arguments.
template <class T> class ObjectPool final : public System::Object
{
public:
    using ZaltroSelf = ObjectPool;
    static zaltro::Class* StaticClass();
    using Action = Events::ActionCallback<Ref<T>>;

    // Holds just the objects waiting for reuse; the pool keeps no reference to those handed out.
    Ref<System::Collections::Generic::Stack<Ref<T>>> m_Stack;
    // Either callback may be null, in which case that step is skipped.
    Ref<Action> m_ActionOnGet;
    Ref<Action> m_ActionOnRelease;
    // Counts objects created by Get and never goes down, so it is a running total and not the size
    // of the stack.
    int32_t countAll;

    void ctor(Ref<Action> actionOnGet, Ref<Action> actionOnRelease)
    {
        m_Stack = zaltro::New<System::Collections::Generic::Stack<Ref<T>>>();
        m_ActionOnGet = actionOnGet;
        m_ActionOnRelease = actionOnRelease;
        countAll = 0;
    }
    int32_t get_countAll() const { return countAll; }
    int32_t get_countInactive() const { return m_Stack->get_Count(); }
    // With 3 objects created and 2 of them back on the stack this gives 1. The sum holds only if
    // what is released came from Get, since Release does not touch countAll.
    int32_t get_countActive() const { return countAll - get_countInactive(); }
    // Reuses the object released last, or creates one when the stack is empty, so the pool has no
    // upper limit. The get callback runs on new and reused objects alike.
    Ref<T> Get()
    {
        Ref<T> element;
        if (m_Stack->get_Count() == 0)
        {
            element = zaltro::New<T>();
            ++countAll;
        }
        else
            element = m_Stack->Pop();
        if (m_ActionOnGet.get())
            m_ActionOnGet->Invoke(element);
        return element;
    }
    // Only a release of the object released last is noticed, and it is
    // reported, not refused.
    void Release(Ref<T> element)
    {
        // The count is tested first so that Peek is not asked of an empty stack.
        if (m_Stack->get_Count() > 0 && m_Stack->Peek().get() == element.get())
            Debug::LogError(
                System::String::FromUtf8("Internal error. Trying to destroy object that is already released to pool."));
        // The callback runs before the push, so an object is already reset by the time a later Get
        // can pop it.
        if (m_ActionOnRelease.get())
            m_ActionOnRelease->Invoke(element);
        m_Stack->Push(element);
    }
};

// Lists come out empty because they are cleared on the way in. A caller must drop its reference
// after Release, since the next Get for the same T may hand the same list to someone else.
template <class T> class ListPool final : public System::Object
{
public:
    using ZaltroSelf = ListPool;
    static zaltro::Class* StaticClass();
    using ListType = System::Collections::Generic::List<T>;

    static Ref<ListType> Get() { return Pool()->Get(); }
    static void Release(Ref<ListType> list) { Pool()->Release(list); }

private:
    static void Clear(Ref<ListType> list) { list->Clear(); }
    static Ref<ObjectPool<ListType>>& Pool()
    {
        // A static local of a template member, so each T has its own pool, built at the first Get
        // or Release. There is no get callback, and Clear is bound as the release callback.
        static Ref<ObjectPool<ListType>> pool = zaltro::New<ObjectPool<ListType>>(
            nullptr, zaltro::BindStatic<typename ObjectPool<ListType>::Action, &Clear>());
        return pool;
    }
};

// Invariant: for each index i, m_Dictionary maps m_List[i] to i. Items therefore serve as keys and
// must be unique, and their order may change with removals.
template <class T> class IndexedSet final : public System::Object
{
public:
    using ZaltroSelf = IndexedSet;
    static zaltro::Class* StaticClass();

    Ref<System::Collections::Generic::List<T>> m_List;
    Ref<System::Collections::Generic::Dictionary<T, int32_t>> m_Dictionary;

    void ctor()
    {
        m_List = zaltro::New<System::Collections::Generic::List<T>>();
        m_Dictionary = zaltro::New<System::Collections::Generic::Dictionary<T, int32_t>>();
    }
    // The item must not be in the set yet; AddUnique is the entry for items that may be. The index
    // is read after the append, so it is the count less one.
    void Add(T item)
    {
        m_List->Add(item);
        m_Dictionary->Add(item, m_List->get_Count() - 1);
    }
    bool AddUnique(T item)
    {
        if (m_Dictionary->ContainsKey(item))
            return false;
        Add(item);
        return true;
    }
    bool Remove(T item)
    {
        int32_t position = -1;
        if (!m_Dictionary->TryGetValue(item, position))
            return false;
        RemoveAt(position);
        return true;
    }
    // Fills the gap with the last item instead of shifting the tail. Removing position 1 from [A,
    // B, C, D] moves D there and records D at 1, leaving [A, D, C]. The cost does not grow with
    // the length, but the order is lost.
    void RemoveAt(int32_t position)
    {
        T element = m_List->get_Item(position);
        m_Dictionary->Remove(element);
        const int32_t last = m_List->get_Count() - 1;
        // The last item needs no move. Taking the other branch for it would write its key back
        // into the dictionary just after it was removed.
        if (position == last)
            m_List->RemoveAt(position);
        else
        {
            // The last item is read and copied into the gap before the tail slot is dropped, and
            // only its index changes in the dictionary.
            T moved = m_List->get_Item(last);
            m_List->set_Item(position, moved);
            m_Dictionary->set_Item(moved, position);
            m_List->RemoveAt(last);
        }
    }
    bool Contains(T item) { return m_Dictionary->ContainsKey(item); }
    int32_t IndexOf(T item)
    {
        int32_t position = -1;
        m_Dictionary->TryGetValue(item, position);
        return position;
    }
    T get_Item(int32_t position) { return m_List->get_Item(position); }
    void set_Item(int32_t position, T item)
    {
        T old = m_List->get_Item(position);
        // The old key goes before the new one is added, so writing an item back over itself works.
        // The new item must not sit at another position.
        m_Dictionary->Remove(old);
        m_List->set_Item(position, item);
        m_Dictionary->Add(item, position);
    }
    int32_t get_Count() { return m_List->get_Count(); }
    bool get_IsReadOnly() { return false; }
    void Clear()
    {
        m_List->Clear();
        m_Dictionary->Clear();
    }
    void Insert(int32_t, T)
    {
        zaltro::Throw<System::NotSupportedException>(
            u"Random Insertion is semantically invalid, since this structure does not guarantee ordering.");
    }
    Ref<System::Collections::IEnumerator> GetEnumerator() { zaltro::Throw<System::NotImplementedException>(u""); }
    // The index stays put after a match, because Remove has just moved the former last item into
    // slot i and it is still untested. Dropping even numbers from [1, 2, 3, 4] removes 2, giving
    // [1, 4, 3], then tests 4 at the same slot and ends with [1, 3].
    template <class Predicate> void RemoveAll(Predicate match)
    {
        int32_t i = 0;
        while (i < m_List->get_Count())
        {
            T item = m_List->get_Item(i);
            if (match(item))
                Remove(item);
            else
                ++i;
        }
    }
    // Sorts the list's backing array in place and then rewrites every index in the dictionary. The
    // comparison returns a negative number when a goes before b, and it must be consistent, as
    // std::stable_sort requires. Items that compare equal keep their present order.
    template <class Comparison> void Sort(Comparison compare)
    {
        // A list that never held anything has no backing array yet.
        if (m_List->get_Count() < 2)
            return;
        T* items = m_List->_items->Data();
        // The end is taken from the count and not from the array's length, since a list's array
        // may have spare slots behind the items.
        std::stable_sort(items, items + m_List->get_Count(), [&](const T& a, const T& b) { return compare(a, b) < 0; });
        // The keys are unchanged by sorting, so set_Item merely overwrites the old positions.
        // Until this loop ends, lookups would give stale indexes.
        for (int32_t i = 0; i < m_List->get_Count(); ++i)
            m_Dictionary->set_Item(m_List->get_Item(i), i);
    }
};

// The tween coroutine over a value record V that offers HasValidTarget(),
// duration, ignoreTimeScale and ApplyProgress(fraction).
template <class V>
class TweenCoroutine final : public System::Object, public System::Collections::IEnumerator, public System::IDisposable
{
public:
    using ZaltroSelf = TweenCoroutine;
    static zaltro::Class* StaticClass();

    V tweenInfo;
    float elapsedTime;
    float percentage;
    Ref<System::Object> current;
    bool disposing;
    // 0 means not started, 1 means waiting after a yielded step, and -1 means running, finished or
    // disposed.
    int32_t state;

    // Advances the tween by one frame's time per call and returns true while more steps may
    // follow. With a duration of 0.5 and frames of 0.2, the calls apply 0.4, 0.8 and a clamped
    // 1.0, and the fourth applies 1.0 again and returns false.
    bool MoveNext() override
    {
        const int32_t was = state;
        // Set before any work, so if ApplyProgress throws, the coroutine counts as finished and
        // later calls return false.
        state = -1;
        if (was == 0)
        {
            // The target is asked for at the first step only; without one the tween ends and
            // applies nothing.
            if (!tweenInfo.HasValidTarget())
                return false;
            elapsedTime = 0.0f;
        }
        else if (was != 1)
            return false;
        // A duration of zero or less fails this test at once, which skips the division below and
        // goes straight to the end value.
        if (elapsedTime < tweenInfo.duration)
        {
            elapsedTime += tweenInfo.ignoreTimeScale ? Time::get_unscaledDeltaTime() : Time::get_deltaTime();
            percentage = std::clamp(elapsedTime / tweenInfo.duration, 0.0f, 1.0f);
            tweenInfo.ApplyProgress(percentage);
            current = nullptr;
            // If Dispose was called during ApplyProgress, the state stays at -1 and the next call
            // ends the coroutine.
            if (!disposing)
                state = 1;
            return true;
        }
        tweenInfo.ApplyProgress(1.0f);
        state = -1;
        return false;
    }
    Ref<System::Object> get_Current() override { return current; }
    void Reset() override { zaltro::Throw<System::NotSupportedException>(u""); }
    void Dispose() override
    {
        disposing = true;
        state = -1;
    }
};

// Remembers the tween it started last so that a new one replaces it. The reference is not cleared
// when a tween runs to its end, so m_Tween being set does not mean that one is still running.
template <class V> class TweenRunner final : public System::Object
{
public:
    using ZaltroSelf = TweenRunner;
    static zaltro::Class* StaticClass();

    Ref<NovaBehaviour> m_CoroutineContainer;
    Ref<System::Collections::IEnumerator> m_Tween;

    void Init(Ref<NovaBehaviour> container) { m_CoroutineContainer = container; }
    // Only prepares the coroutine: state 0 makes its first MoveNext check the target and reset the
    // elapsed time. Nothing is applied until the container steps it.
    static Ref<TweenCoroutine<V>> Start(V tweenInfo)
    {
        Ref<TweenCoroutine<V>> coroutine = zaltro::New<TweenCoroutine<V>>();
        coroutine->tweenInfo = tweenInfo;
        coroutine->state = 0;
        return coroutine;
    }
    void StartTween(V info)
    {
        if (m_CoroutineContainer == nullptr)
        {
            Debug::LogWarning(System::String::FromUtf8("Coroutine container not configured... did you forget to call "
                                                       "Init?"));
            return;
        }
        // Comes before the activity test, so that an earlier tween is stopped on that path too and
        // cannot overwrite the end value applied there.
        StopTween();
        if (!m_CoroutineContainer->get_gameObject()->get_activeInHierarchy())
        {
            // With the container's object inactive no coroutine is started; the value jumps to its
            // end at once.
            info.ApplyProgress(1.0f);
            return;
        }
        Ref<TweenCoroutine<V>> coroutine = Start(info);
        m_Tween = Ref<System::Collections::IEnumerator>(coroutine.get());
        m_CoroutineContainer->StartCoroutine(m_Tween);
    }
    void StopTween()
    {
        // Returns before the container is used, so calling this with no tween started is harmless
        // even ahead of Init.
        if (m_Tween.get() == nullptr)
            return;
        m_CoroutineContainer->StopCoroutine(m_Tween);
        m_Tween = nullptr;
    }
};

// Records of the generic instances -------------------------------------------

template <class T> zaltro::Class* ObjectPool<T>::StaticClass()
{
    // The static local gives each T one record, while the definition behind it is shared by all of
    // them.
    static zaltro::Class* const k = zaltro::MakeGenericInstance<ObjectPool>(
        PoolsGenericDefinition("ObjectPool", 1), {zaltro::TypeOf<Ref<T>>()},
        [](zaltro::Class* record)
        {
            zaltro::ClassBuilder<ObjectPool> c(record);
            c.Field("m_Stack", &ObjectPool::m_Stack).Private();
            c.Field("m_ActionOnGet", &ObjectPool::m_ActionOnGet).Private();
            c.Field("m_ActionOnRelease", &ObjectPool::m_ActionOnRelease).Private();
            // Recorded under a name that differs from the member's, so a lookup by name has to use
            // this one.
            c.Field("<countAll>k__BackingField", &ObjectPool::countAll).Private();
        });
    return k;
}

template <class T> zaltro::Class* ListPool<T>::StaticClass()
{
    // The callback is empty because ListPool has no instance fields; its pool is a static local.
    static zaltro::Class* const k = zaltro::MakeGenericInstance<ListPool>(PoolsGenericDefinition("ListPool", 1),
                                                                          {zaltro::TypeOf<T>()}, [](zaltro::Class*) {});
    return k;
}

template <class T> zaltro::Class* IndexedSet<T>::StaticClass()
{
    static zaltro::Class* const k =
        zaltro::MakeGenericInstance<IndexedSet>(PoolsGenericDefinition("IndexedSet", 1), {zaltro::TypeOf<T>()},
                                                [](zaltro::Class* record)
                                                {
                                                    zaltro::ClassBuilder<IndexedSet> c(record);
                                                    c.Field("m_List", &IndexedSet::m_List).Private();
                                                    c.Field("m_Dictionary", &IndexedSet::m_Dictionary).Private();
                                                });
    return k;
}

template <class V> zaltro::Class* TweenCoroutine<V>::StaticClass()
{
    static zaltro::Class* const k =
        zaltro::MakeGenericInstance<TweenCoroutine>(PoolsGenericDefinition("TweenCoroutine", 1), {zaltro::TypeOf<V>()},
                                                    [](zaltro::Class* record)
                                                    {
                                                        zaltro::ClassBuilder<TweenCoroutine> c(record);
                                                        // The template keyword is needed because the type of
                                                        // c depends on V.
                                                        c.template Implements<System::Collections::IEnumerator>();
                                                        c.template Implements<System::IDisposable>();
                                                        c.Field("tweenInfo", &TweenCoroutine::tweenInfo);
                                                        c.Field("elapsedTime", &TweenCoroutine::elapsedTime);
                                                        c.Field("percentage", &TweenCoroutine::percentage);
                                                        // This field and the next two are also recorded
                                                        // under names other than their members'; $PC is
                                                        // state.
                                                        c.Field("$current", &TweenCoroutine::current).Private();
                                                        c.Field("$disposing", &TweenCoroutine::disposing).Private();
                                                        c.Field("$PC", &TweenCoroutine::state).Private();
                                                    });
    return k;
}

template <class V> zaltro::Class* TweenRunner<V>::StaticClass()
{
    static zaltro::Class* const k = zaltro::MakeGenericInstance<TweenRunner>(
        PoolsGenericDefinition("TweenRunner", 1), {zaltro::TypeOf<V>()},
        [](zaltro::Class* record)
        {
            zaltro::ClassBuilder<TweenRunner> c(record);
            c.Field("m_CoroutineContainer", &TweenRunner::m_CoroutineContainer).Private();
            c.Field("m_Tween", &TweenRunner::m_Tween).Private();
        });
    return k;
}
} // namespace OrvexEngine::UI
