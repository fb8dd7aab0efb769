#pragma once
// Internal calls: native functions registered by full managed name, resolved
// by managed code on first use.
//
//   bool Behaviour::get_enabled()
//   {
//       return ZALTRO_ICALL("OrvexEngine.Behaviour::get_enabled()", bool (*)(Behaviour*))(this);
//   }
//
// Each call site caches its function in one slot; an unresolved name raises
// System.MissingMethodException with the full name every time, and the next
// call looks it up again.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <string_view>

namespace zaltro
{
// Inserts or replaces. Names are "Namespace.Class::Method" without parameters.
void AddInternalCall(std::string_view name, void* function);
// The exact name, else the text before the first "("; null when neither is registered.
void* ResolveInternalCall(std::string_view fullName);

[[noreturn]] void ThrowMissingMethod(std::string_view fullName);

template <size_t N> struct FixedName
{
    char text[N];
    constexpr FixedName(const char (&s)[N]) { std::copy_n(s, N, text); }
    constexpr std::string_view View() const { return {text, N - 1}; }
};

template <FixedName Name, class Fn> struct ICall
{
    static inline std::atomic<void*> slot{nullptr};

    static Fn Get()
    {
        // Racing first calls may both resolve; they store the same address.
        void* f = slot.load(std::memory_order_relaxed);
        if (!f)
        {
            f = ResolveInternalCall(Name.View());
            if (!f)
                ThrowMissingMethod(Name.View());
            slot.store(f, std::memory_order_relaxed);
        }
        return reinterpret_cast<Fn>(f);
    }
};
} // namespace zaltro

#define ZALTRO_ICALL(name, FnPtrType) (::zaltro::ICall<::zaltro::FixedName(name), FnPtrType>::Get())
