// The binary object serializer.
//
// Sections: record and type codes; class naming; the writer; the reader.

#include "System/Runtime/Serialization/BinaryObjectSerializer.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "System/Collections/Generic/List.h"
#include "zaltro/exception.h"
#include "zaltro/metadata.h"
#include "zaltro/register.h"

namespace System::Runtime::Serialization
{
namespace
{
using zaltro::Class;
using zaltro::ClassKind;
using zaltro::ElementType;
using zaltro::Field;

// ---- record and type codes ------------------------------------------------------
enum Record : uint8_t
{
    kHeader = 0,
    kClassWithId = 1,
    kSystemClassWithMembersAndTypes = 4,
    kClassWithMembersAndTypes = 5,
    kObjectString = 6,
    kBinaryArray = 7,
    kMemberReference = 9,
    kObjectNull = 10,
    kMessageEnd = 11,
    kLibrary = 12,
    kObjectNullMultiple256 = 13,
    kObjectNullMultiple = 14,
    kArraySinglePrimitive = 15,
    kArraySingleString = 17,
};
enum BinaryType : uint8_t
{
    kPrimitive = 0,
    kString = 1,
    kObject = 2,
    kSystemClass = 3,
    kClass = 4,
    kObjectArray = 5,
    kStringArray = 6,
    kPrimitiveArray = 7,
};
enum Primitive : uint8_t
{
    kBoolean = 1,
    kByte = 2,
    kChar = 3,
    kDouble = 6,
    kInt16 = 7,
    kInt32 = 8,
    kInt64 = 9,
    kSByte = 10,
    kSingle = 11,
    kTimeSpan = 12,
    kDateTime = 13,
    kUInt16 = 14,
    kUInt32 = 15,
    kUInt64 = 16,
};

constexpr int kMaxDepth = 64;
constexpr int64_t kMaxArrayLength = 1 << 24;

[[noreturn]] void Fail(const std::string& why)
{
    zaltro::Throw<SerializationException>(zaltro::Utf8ToUtf16(why));
}

// The primitive code of a value class, 0 when it is not carried as a number.
uint8_t PrimitiveOf(Class* k)
{
    k = zaltro::EnsureClass(k);
    if (k->kind == ClassKind::Enum)
        k = zaltro::EnsureClass(k->elementClass);
    if (k->kind != ClassKind::ValueType)
        return 0;
    switch (k->byval.kind)
    {
    case ElementType::Boolean:
        return kBoolean;
    case ElementType::Char:
        return kChar;
    case ElementType::I1:
        return kSByte;
    case ElementType::U1:
        return kByte;
    case ElementType::I2:
        return kInt16;
    case ElementType::U2:
        return kUInt16;
    case ElementType::I4:
        return kInt32;
    case ElementType::U4:
        return kUInt32;
    case ElementType::I8:
        return kInt64;
    case ElementType::U8:
        return kUInt64;
    case ElementType::R4:
        return kSingle;
    case ElementType::R8:
        return kDouble;
    default:
        return 0;
    }
}
size_t PrimitiveSize(uint8_t p)
{
    switch (p)
    {
    case kBoolean:
    case kByte:
    case kSByte:
        return 1;
    case kChar:
    case kInt16:
    case kUInt16:
        return 2;
    case kInt32:
    case kUInt32:
    case kSingle:
        return 4;
    case kDouble:
    case kInt64:
    case kUInt64:
    case kTimeSpan:
    case kDateTime:
        return 8;
    default:
        return 0;
    }
}
Class* PrimitiveClass(uint8_t p)
{
    switch (p)
    {
    case kBoolean:
        return zaltro::ClassOf<bool>();
    case kByte:
        return zaltro::ClassOf<uint8_t>();
    case kSByte:
        return zaltro::ClassOf<int8_t>();
    case kChar:
        return zaltro::ClassOf<char16_t>();
    case kInt16:
        return zaltro::ClassOf<int16_t>();
    case kUInt16:
        return zaltro::ClassOf<uint16_t>();
    case kInt32:
        return zaltro::ClassOf<int32_t>();
    case kUInt32:
        return zaltro::ClassOf<uint32_t>();
    case kSingle:
        return zaltro::ClassOf<float>();
    case kDouble:
        return zaltro::ClassOf<double>();
    case kInt64:
        return zaltro::ClassOf<int64_t>();
    case kUInt64:
        return zaltro::ClassOf<uint64_t>();
    default:
        return nullptr;
    }
}

bool IsSerializable(const Class* k)
{
    if (k->kind == ClassKind::Enum)
        return true;
    if (k->flags & zaltro::TypeAttr::Serializable)
        return true;
    return k->genericDefinition && (k->genericDefinition->flags & zaltro::TypeAttr::Serializable);
}

// The fields that travel, bases first, in declaration order.
std::vector<Field*> SerializedFields(Class* k)
{
    std::vector<Class*> chain;
    for (Class* c = zaltro::EnsureClass(k); c; c = c->parent ? zaltro::EnsureClass(c->parent) : nullptr)
        chain.insert(chain.begin(), c);
    std::vector<Field*> out;
    for (Class* c : chain)
        for (Field* f : c->fields)
            if (!(f->flags &
                  (zaltro::FieldAttr::Static | zaltro::FieldAttr::NotSerialized | zaltro::FieldAttr::Literal)))
                out.push_back(f);
    return out;
}

// ---- class naming ---------------------------------------------------------------
// Full names with generic arguments, "List`1[[System.String]]": the reader maps
// them back through the registry.
std::string SerialName(Class* k)
{
    k = zaltro::EnsureClass(k);
    if (k->kind == ClassKind::Array)
        return SerialName(k->elementClass) + "[]";
    if (!k->genericDefinition)
        return k->FullName();
    std::string s = k->genericDefinition->FullName() + "[";
    for (size_t i = 0; i < k->typeArguments.size(); ++i)
        s += (i ? ",[" : "[") + SerialName(k->typeArguments[i]->klass) + "]";
    return s + "]";
}

Class* ClassBySerialName(const std::string& name)
{
    static std::mutex lock;
    static std::unordered_map<std::string, Class*> cache;
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(name);
    if (it != cache.end())
        return it->second;
    // Generic instances and arrays appear as they are first used: rescan.
    for (Class* k : zaltro::AllClasses())
        if (k->kind != ClassKind::GenericDefinition && k->kind != ClassKind::GenericParameter)
            cache.emplace(SerialName(k), k);
    it = cache.find(name);
    return it == cache.end() ? nullptr : it->second;
}

bool IsCorlib(Class* k)
{
    return zaltro::EnsureClass(k)->image == zaltro::Corlib();
}

// Objects held for the collector while a graph is written or read (it scans
// neither the C++ heap nor these classes), in managed arrays of a fixed size
// listed by a managed list: a graph of many objects never copies one long
// list as it grows.
class KeptObjects
{
public:
    void Add(System::Object* obj)
    {
        if (used_ == kChunk)
        {
            System::Array* chunk = zaltro::NewArray(ChunkClass(), kChunk);
            chunks_->Add(Ref<Object>(chunk));
            chunk_ = static_cast<System::Object**>(chunk->ElementsRaw());
            used_ = 0;
        }
        chunk_[used_++] = obj;
    }

private:
    static constexpr int32_t kChunk = 4096;
    static Class* ChunkClass()
    {
        static Class* const k = zaltro::ArrayClassOf(Object::StaticClass(), 1);
        return k;
    }
    Ref<Collections::Generic::List<Ref<Object>>> chunks_ = zaltro::New<Collections::Generic::List<Ref<Object>>>();
    System::Object** chunk_ = nullptr;
    int32_t used_ = kChunk;
};

// ---- writer ---------------------------------------------------------------------
// Object -> id for the writer. Objects never move and start at least 16
// bytes apart, so an object is known by its 16-byte granule. The ids of the
// 64 granules of one kilobyte of memory sit side by side in one block of ids,
// and an open-addressing table finds the block of a kilobyte. A graph is
// mostly written in about the order its objects were allocated (the reader
// allocates in stream order, and the game builds rows cell by cell), so
// consecutive objects fall in the same block or a near one: the look-ups walk
// memory instead of jumping about a table larger than the caches, and the
// last block found answers most of them without a table probe. Id 0 marks a
// granule without an object.
class ObjectIds
{
public:
    // Room in the table for `pieces` kilobytes of objects (the count of the
    // graph written last, as a rule) before any look-up, rather than a
    // series of growths that each place every entry again.
    void Presize(size_t pieces)
    {
        size_t size = 1024;
        while (size < (pieces + 1) * 2 && size < kMostPresizedPlaces)
            size *= 2;
        places_.assign(size, Place{0, nullptr});
        mask_ = size - 1;
    }
    size_t Pieces() const { return count_; }

    // The id of `obj`, or, when it has none, `id` given to it (and `added` set).
    int32_t FindOrInsert(System::Object* obj, int32_t id, bool& added)
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(obj);
        const uintptr_t piece = address >> kPieceShift;
        Line* line = piece == lastPiece_ ? lastLine_ : LineOf(piece);
        int32_t& slot = (*line)[(address >> kGranuleShift) & (kGranules - 1)];
        if (slot)
        {
            added = false;
            return slot;
        }
        slot = id;
        added = true;
        return id;
    }

    // Asks for the table place of `obj`'s piece ahead of its look-up, for
    // objects far from the last one.
    void Prefetch(System::Object* obj) const
    {
        const uintptr_t piece = reinterpret_cast<uintptr_t>(obj) >> kPieceShift;
        if (piece != lastPiece_ && !places_.empty())
            __builtin_prefetch(&places_[Hash(piece) & mask_]);
    }

private:
    static constexpr unsigned kGranuleShift = 4;
    static constexpr unsigned kGranules = 64;
    static constexpr unsigned kPieceShift = 10; // 64 granules of 16 bytes
    using Line = int32_t[kGranules];
    // Lines are handed out from blocks that never move once made.
    static constexpr size_t kLinesPerBlock = 256;

    struct Place
    {
        uintptr_t piece; // 0: empty (no object lives in the first kilobyte)
        Line* line;
    };

    static size_t Hash(uintptr_t piece)
    {
        uint64_t v = piece;
        v ^= v >> 33;
        v *= 0xff51afd7ed558ccdULL;
        v ^= v >> 33;
        return static_cast<size_t>(v);
    }

    // Out of line: most look-ups stay in the last piece's line.
    __attribute__((noinline)) Line* LineOf(uintptr_t piece)
    {
        if ((count_ + 1) * 2 > places_.size())
            Grow();
        size_t i = Hash(piece) & mask_;
        for (; places_[i].piece; i = (i + 1) & mask_)
            if (places_[i].piece == piece)
                return Remember(piece, places_[i].line);
        Line* line = NewLine();
        places_[i] = {piece, line};
        ++count_;
        return Remember(piece, line);
    }
    Line* Remember(uintptr_t piece, Line* line)
    {
        lastPiece_ = piece;
        lastLine_ = line;
        return line;
    }
    Line* NewLine()
    {
        if (usedInBlock_ == kLinesPerBlock)
        {
            // Not cleared here: each line is cleared as it is handed out,
            // just before its first use, rather than a whole block ahead of
            // the lines' use and out of the caches by then.
            blocks_.push_back(std::unique_ptr<Line[]>(new Line[kLinesPerBlock]));
            usedInBlock_ = 0;
        }
        Line* line = &blocks_.back()[usedInBlock_++];
        std::memset(line, 0, sizeof(Line));
        return line;
    }
    void Grow()
    {
        std::vector<Place> old = std::move(places_);
        size_t size = old.empty() ? 1024 : old.size() * 2;
        places_.assign(size, Place{0, nullptr});
        mask_ = size - 1;
        for (const Place& p : old)
            if (p.piece)
            {
                size_t i = Hash(p.piece) & mask_;
                while (places_[i].piece)
                    i = (i + 1) & mask_;
                places_[i] = p;
            }
    }

    static constexpr size_t kMostPresizedPlaces = size_t(1) << 20;
    std::vector<Place> places_;
    size_t mask_ = 0;
    size_t count_ = 0;
    std::vector<std::unique_ptr<Line[]>> blocks_;
    size_t usedInBlock_ = kLinesPerBlock;
    uintptr_t lastPiece_ = 0;
    Line* lastLine_ = nullptr;
};

class Writer
{
public:
    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() { std::free(buffer_); }

    // The stream written by Run: the first Size() bytes at Data().
    const uint8_t* Data() const { return buffer_; }
    size_t Size() const { return used_; }

    void Run(System::Object* root)
    {
        // A program writes the same few graphs again and again (a save slot,
        // a cache), each about as long as the last one written: room for a
        // little more than that is taken at once, rather than grown through
        // a series of doublings that each move what was written so far.
        const size_t last = g_lastSize.load(std::memory_order_relaxed);
        if (last > 0)
            Grow(std::min(last + last / 8, kMostPresized));
        ids_.Presize(g_lastPieces.load(std::memory_order_relaxed));
        U8(kHeader);
        I32(1);
        I32(-1);
        I32(1);
        I32(0);
        if (!root)
            Fail("The root of a serialized graph cannot be null.");
        bool fresh = false;
        IdOf(root, fresh);
        while (!pending_.empty())
        {
            const Pending next = pending_.front();
            pending_.pop_front();
            WriteObject(next.obj, next.id);
        }
        U8(kMessageEnd);
        g_lastSize.store(used_, std::memory_order_relaxed);
        g_lastPieces.store(ids_.Pieces(), std::memory_order_relaxed);
    }

    // The objects waiting to be written, held so that the collector sees them while the writer runs.
    KeptObjects keep;

private:
    ObjectIds ids_;
    // Each class's travelling fields and how each is written, worked out
    // once per class rather than once per object, and the id of the class's
    // first record once one is written (0 before).
    struct FieldPlan
    {
        int32_t offset;
        uint8_t size; // a number's bytes; 0 for anything else
        bool value;   // a value stored in place
        Class* klass; // the field's class
    };
    struct ClassPlan
    {
        std::vector<Field*> fields;
        std::vector<FieldPlan> plan;
        int32_t classId = 0;
    };
    // Node-based: a plan stays where it is while others are added.
    std::unordered_map<Class*, ClassPlan> plans_;
    // Objects of one class mostly come in runs (the rows of a table).
    Class* lastPlanned_ = nullptr;
    ClassPlan* lastPlan_ = nullptr;
    // Reused for each string's UTF-8 form.
    std::vector<char> utf8_;
    std::map<zaltro::Image*, int32_t> libraries_;
    struct Pending
    {
        System::Object* obj;
        int32_t id;
    };
    std::deque<Pending> pending_;
    int32_t nextId_ = 1;

    // The bytes written so far are the first `used_` of `buffer_`, which grows
    // by doubling: most writes are a few bytes, and a vector's insert costs
    // far more than the copy. Grown with realloc, which neither clears the new
    // part nor, for a large buffer, copies the old one (the pages are remapped).
    uint8_t* buffer_ = nullptr;
    size_t capacity_ = 0;
    size_t used_ = 0;
    // Compared with every reference written; the class getter is not inlined.
    Class* const textClass_ = String::StaticClass();

    uint8_t* Reserve(size_t n)
    {
        if (capacity_ - used_ < n)
            Grow(n);
        uint8_t* at = buffer_ + used_;
        used_ += n;
        return at;
    }
    // The length of the stream written last, by any writer, and how many
    // kilobytes of memory its objects lay in.
    static inline std::atomic<size_t> g_lastSize{0};
    static inline std::atomic<size_t> g_lastPieces{0};
    // Beyond this the room is grown as the stream needs it.
    static constexpr size_t kMostPresized = size_t(16) << 20;
    __attribute__((noinline)) void Grow(size_t n)
    {
        size_t capacity = std::max(capacity_ * 2, std::max<size_t>(used_ + n, 64 * 1024));
        void* grown = std::realloc(buffer_, capacity);
        if (!grown)
            throw std::bad_alloc();
        buffer_ = static_cast<uint8_t*>(grown);
        capacity_ = capacity;
    }
    void U8(uint8_t v) { *Reserve(1) = v; }
    void Raw(const void* p, size_t n)
    {
        if (n)
            std::memcpy(Reserve(n), p, n);
    }

    void I32(int32_t v) { Raw(&v, 4); }
    void Text(const std::string& s)
    {
        uint32_t n = static_cast<uint32_t>(s.size());
        do
        {
            uint8_t b = n & 0x7F;
            n >>= 7;
            U8(static_cast<uint8_t>(b | (n ? 0x80 : 0)));
        } while (n);
        Raw(s.data(), s.size());
    }
    // A managed string as length-prefixed UTF-8, encoded without a temporary string.
    void Text(const String* s)
    {
        std::u16string_view units = s->View();
        // Most texts are short numbers and names: one pass narrows the units
        // behind a one-byte prefix and notes whether any was not ASCII, in
        // which case the bytes are taken back and the text encoded below.
        if (units.size() < kShortText)
        {
            const size_t n = units.size();
            uint8_t* at = Reserve(n + 1);
            at[0] = static_cast<uint8_t>(n);
            if (NarrowShort(units.data(), n, at + 1))
                return;
            used_ -= n + 1;
        }
        // Most texts are ASCII: their UTF-8 length is known before encoding,
        // so the prefix goes first and the units are narrowed in place.
        if (IsAscii(units))
        {
            uint32_t length = static_cast<uint32_t>(units.size());
            do
            {
                uint8_t b = length & 0x7F;
                length >>= 7;
                U8(static_cast<uint8_t>(b | (length ? 0x80 : 0)));
            } while (length);
            Narrow(units, Reserve(units.size()));
            return;
        }
        // No unit takes more than three bytes (a surrogate pair, two units, takes four).
        if (utf8_.size() < units.size() * 3)
            utf8_.resize(units.size() * 3);
        size_t n = zaltro::Utf16ToUtf8(units.data(), units.size(), utf8_.data());
        uint32_t length = static_cast<uint32_t>(n);
        do
        {
            uint8_t b = length & 0x7F;
            length >>= 7;
            U8(static_cast<uint8_t>(b | (length ? 0x80 : 0)));
        } while (length);
        Raw(utf8_.data(), n);
    }
    // Below this many units an ASCII text's length prefix is one byte.
    static constexpr size_t kShortText = 0x80;
    static bool IsAscii(std::u16string_view units)
    {
        size_t i = 0;
        const char16_t* u = units.data();
        const size_t n = units.size();
#if defined(__SSE2__)
        const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
        __m128i any = _mm_setzero_si128();
        for (; i + 8 <= n; i += 8)
            any = _mm_or_si128(any, _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i)), high));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF)
            return false;
#endif
        char16_t rest = 0;
        for (; i < n; ++i)
            rest |= u[i];
        return rest < 0x80;
    }
    // ASCII units to their bytes.
    static void Narrow(std::u16string_view units, uint8_t* to)
    {
        size_t i = 0;
        const char16_t* u = units.data();
        const size_t n = units.size();
#if defined(__SSE2__)
        for (; i + 16 <= n; i += 16)
        {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i + 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(a, b));
        }
#endif
        for (; i < n; ++i)
            to[i] = static_cast<uint8_t>(u[i]);
    }
    ClassPlan& PlanOf(Class* k)
    {
        if (k == lastPlanned_)
            return *lastPlan_;
        auto it = plans_.find(k);
        if (it == plans_.end())
        {
            ClassPlan made;
            made.fields = SerializedFields(k);
            for (Field* f : made.fields)
            {
                Class* fk = zaltro::EnsureClass(f->type->klass);
                const uint8_t p = PrimitiveOf(fk);
                made.plan.push_back(
                    {f->offset, static_cast<uint8_t>(p ? PrimitiveSize(p) : 0), !p && fk->IsValueType(), fk});
            }
            it = plans_.emplace(k, std::move(made)).first;
        }
        lastPlanned_ = k;
        lastPlan_ = &it->second;
        return it->second;
    }
    const std::vector<Field*>& FieldsOf(Class* k)
    {
        return PlanOf(k).fields;
    }

    // Objects and strings get ids the first time they are referenced (then
    // `fresh` is set), and a new object other than a text is queued. Called
    // for every reference written, so it is kept small enough to inline: the
    // queueing of a new object, which needs far more registers, is apart.
    __attribute__((always_inline)) int32_t IdOf(System::Object* obj, bool& fresh)
    {
        fresh = false;
        const int32_t id = ids_.FindOrInsert(obj, nextId_, fresh);
        if (!fresh)
            return id;
        ++nextId_;
        // A text is written at once, while the caller's own variables still hold it.
        if (obj->klass != textClass_)
            Enqueue(obj, id);
        return id;
    }
    // An object waiting in the queue is held for the collector, which does
    // not scan the queue.
    __attribute__((noinline)) void Enqueue(System::Object* obj, int32_t id)
    {
        keep.Add(obj);
        pending_.push_back({obj, id});
    }

    int32_t LibraryOf(Class* k)
    {
        zaltro::Image* image = k->image ? k->image : (k->genericDefinition ? k->genericDefinition->image : nullptr);
        auto it = libraries_.find(image);
        if (it != libraries_.end())
            return it->second;
        int32_t id = nextId_++;
        libraries_[image] = id;
        U8(kLibrary);
        I32(id);
        Text(image ? image->assemblyName : std::string("Unknown"));
        return id;
    }

    // A reference where a member or element stands: null, a string (inline the
    // first time), or a reference to an object written later.
    // Called for every element and member, so each outcome reserves its
    // bytes once: a reference is one record code and an id, a short ASCII
    // text at its first reference its record, id, length and bytes.
    __attribute__((always_inline)) void WriteReference(System::Object* obj)
    {
        if (!obj)
        {
            U8(kObjectNull);
            return;
        }
        bool fresh = false;
        const int32_t id = IdOf(obj, fresh);
        if (fresh && obj->klass == textClass_)
        {
            WriteNewText(static_cast<const String*>(obj), id);
            return;
        }
        uint8_t* at = Reserve(5);
        at[0] = kMemberReference;
        std::memcpy(at + 1, &id, 4);
    }
    __attribute__((always_inline)) void WriteNewText(const String* s, int32_t id)
    {
        const std::u16string_view units = s->View();
        const size_t n = units.size();
        if (n < kShortText)
        {
            uint8_t* at = Reserve(n + 6);
            at[0] = kObjectString;
            std::memcpy(at + 1, &id, 4);
            at[5] = static_cast<uint8_t>(n);
            if (NarrowShort(units.data(), n, at + 6))
                return;
            used_ -= n + 6;
        }
        WriteOtherText(s, id);
    }
    // Narrows `n` units (fewer than 128) to their bytes at `to`; false, with
    // the bytes left undefined, when a unit is not ASCII. Every load and
    // store stays within the units and the `n` bytes: the leftover units of
    // a step are taken as one more step ending at the last unit, and a text
    // of one to three units as its first, middle and last (most texts of a
    // save are numbers of a few digits, for which a loop mispredicted).
    __attribute__((always_inline)) static bool NarrowShort(const char16_t* u, size_t n, uint8_t* to)
    {
#if defined(__SSE2__)
        if (n >= 4)
        {
            const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
            __m128i any = _mm_setzero_si128();
            if (n >= 8)
            {
                auto step = [&](size_t at)
                {
                    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + at));
                    any = _mm_or_si128(any, v);
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + at), _mm_packus_epi16(v, v));
                };
                size_t i = 0;
                for (; i + 8 <= n; i += 8)
                    step(i);
                if (i < n)
                    step(n - 8);
            }
            else
            {
                auto step = [&](size_t at)
                {
                    __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + at));
                    any = _mm_or_si128(any, v);
                    const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(v, v));
                    std::memcpy(to + at, &bytes, 4);
                };
                step(0);
                step(n - 4);
            }
            return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(any, high), _mm_setzero_si128())) == 0xFFFF;
        }
        if (n == 0)
            return true;
        const char16_t a = u[0], b = u[n / 2], c = u[n - 1];
        to[0] = static_cast<uint8_t>(a);
        to[n / 2] = static_cast<uint8_t>(b);
        to[n - 1] = static_cast<uint8_t>(c);
        return (a | b | c) < 0x80;
#else
        char16_t any = 0;
        for (size_t i = 0; i < n; ++i)
        {
            any |= u[i];
            to[i] = static_cast<uint8_t>(u[i]);
        }
        return any < 0x80;
#endif
    }
    // A long text, or one with a unit outside ASCII.
    __attribute__((noinline)) void WriteOtherText(const String* s, int32_t id)
    {
        uint8_t* at = Reserve(5);
        at[0] = kObjectString;
        std::memcpy(at + 1, &id, 4);
        Text(s);
    }

    void MemberType(Class* k, std::vector<uint8_t>& kinds, std::vector<std::pair<uint8_t, std::string>>& extra)
    {
        k = zaltro::EnsureClass(k);
        if (uint8_t p = PrimitiveOf(k))
        {
            kinds.push_back(kPrimitive);
            extra.push_back({p, {}});
        }
        else if (k == String::StaticClass())
            kinds.push_back(kString);
        else if (k == Object::StaticClass())
            kinds.push_back(kObject);
        else if (k->kind == ClassKind::Array)
        {
            Class* e = zaltro::EnsureClass(k->elementClass);
            if (uint8_t p = PrimitiveOf(e))
            {
                kinds.push_back(kPrimitiveArray);
                extra.push_back({p, {}});
            }
            else
                kinds.push_back(e == String::StaticClass() ? kStringArray : kObjectArray);
        }
        else if (IsCorlib(k))
        {
            kinds.push_back(kSystemClass);
            extra.push_back({0, SerialName(k)});
        }
        else
        {
            kinds.push_back(kClass);
            extra.push_back({1, SerialName(k)});
        }
    }

    void WriteObject(System::Object* obj, int32_t id)
    {
        Class* k = zaltro::EnsureClass(obj->klass);
        if (k->kind == ClassKind::Array)
            return WriteArray(static_cast<System::Array*>(obj), id);
        if (uint8_t p = PrimitiveOf(k))
        {
            // A boxed number or enumeration: one member holding the value.
            U8(kSystemClassWithMembersAndTypes);
            I32(id);
            Text(SerialName(k));
            I32(1);
            Text("m_value");
            U8(kPrimitive);
            U8(p);
            Raw(reinterpret_cast<uint8_t*>(obj) + 16, PrimitiveSize(p));
            return;
        }
        WriteClassRecord(k, id, reinterpret_cast<uint8_t*>(obj), 0);
    }

    // `base` is the boxed-object address the field offsets count from.
    void WriteClassRecord(Class* k, int32_t id, uint8_t* base, int depth)
    {
        if (depth > kMaxDepth)
            Fail("Value types nest too deeply.");
        if (!IsSerializable(k))
            Fail("Type '" + k->FullName() + "' in Assembly '" + (k->image ? k->image->assemblyName : "") +
                 "' is not marked as serializable.");
        ClassPlan& plan = PlanOf(k);
        const std::vector<Field*>& fields = plan.fields;
        if (plan.classId != 0)
        {
            uint8_t* at = Reserve(9);
            at[0] = kClassWithId;
            std::memcpy(at + 1, &id, 4);
            std::memcpy(at + 5, &plan.classId, 4);
        }
        else
        {
            bool system = IsCorlib(k);
            int32_t library = system ? 0 : LibraryOf(k);
            std::vector<uint8_t> kinds;
            std::vector<std::pair<uint8_t, std::string>> extra;
            // Libraries are declared before the record that names them.
            std::vector<int32_t> extraLibraries;
            for (Field* f : fields)
            {
                if (f->type->byRef || zaltro::EnsureClass(f->type->klass)->kind == ClassKind::Interface)
                    Fail("Member '" + f->name + "' of '" + k->FullName() + "' cannot be serialized.");
                MemberType(f->type->klass, kinds, extra);
                if (kinds.back() == kClass)
                    extraLibraries.push_back(LibraryOf(f->type->klass));
            }
            U8(system ? kSystemClassWithMembersAndTypes : kClassWithMembersAndTypes);
            I32(id);
            Text(SerialName(k));
            I32(static_cast<int32_t>(fields.size()));
            for (Field* f : fields)
                Text(f->name);
            for (uint8_t kind : kinds)
                U8(kind);
            size_t e = 0, lib = 0;
            for (uint8_t kind : kinds)
            {
                switch (kind)
                {
                case kPrimitive:
                case kPrimitiveArray:
                    U8(extra[e++].first);
                    break;
                case kSystemClass:
                    Text(extra[e++].second);
                    break;
                case kClass:
                    Text(extra[e++].second);
                    I32(extraLibraries[lib++]);
                    break;
                default:
                    break;
                }
            }
            if (!system)
                I32(library);
            plan.classId = id;
        }
        for (const FieldPlan& f : plan.plan)
        {
            Class* fk = f.klass;
            uint8_t* at = base + f.offset;
            if (f.size)
                Raw(at, f.size);
            else if (f.value)
            {
                // Inline value: only numbers inside, so no references escape.
                for (Field* inner : FieldsOf(fk))
                    if (!PrimitiveOf(inner->type->klass) && !zaltro::EnsureClass(inner->type->klass)->IsValueType())
                        Fail("Value type '" + fk->FullName() + "' holds references and cannot be serialized.");
                WriteClassRecord(fk, nextId_++, at - 16, depth + 1);
            }
            else
                WriteReference(*reinterpret_cast<System::Object**>(at));
        }
    }

    void WriteArray(System::Array* a, int32_t id)
    {
        Class* e = zaltro::EnsureClass(a->klass->elementClass);
        int32_t n = a->get_Length();
        if (uint8_t p = PrimitiveOf(e))
        {
            U8(kArraySinglePrimitive);
            I32(id);
            I32(n);
            U8(p);
            Raw(a->ElementsRaw(), PrimitiveSize(p) * static_cast<size_t>(n));
            return;
        }
        if (e->IsValueType())
            Fail("Arrays of value type '" + e->FullName() + "' cannot be serialized.");
        if (e == String::StaticClass())
        {
            U8(kArraySingleString);
            I32(id);
            I32(n);
        }
        else
        {
            int32_t library = 0;
            bool system = IsCorlib(e) || e == Object::StaticClass();
            if (!system)
                library = LibraryOf(e);
            U8(kBinaryArray);
            I32(id);
            U8(0); // single
            I32(1);
            I32(n);
            if (e == Object::StaticClass())
                U8(kObject);
            else if (system)
            {
                U8(kSystemClass);
                Text(SerialName(e));
            }
            else
            {
                U8(kClass);
                Text(SerialName(e));
                I32(library);
            }
        }
        auto** items = static_cast<System::Object**>(a->ElementsRaw());
        constexpr int32_t kAhead = 8;
        for (int32_t i = 0; i < n;)
        {
            // The table place and the object of an element a few ahead are
            // fetched while this one is written.
            if (i + kAhead < n && items[i + kAhead])
            {
                ids_.Prefetch(items[i + kAhead]);
                __builtin_prefetch(items[i + kAhead]);
            }
            if (!items[i])
            {
                int32_t run = 1;
                while (i + run < n && !items[i + run] && run < 255)
                    ++run;
                if (run == 1)
                    U8(kObjectNull);
                else
                {
                    U8(kObjectNullMultiple256);
                    U8(static_cast<uint8_t>(run));
                }
                i += run;
                continue;
            }
            WriteReference(items[i++]);
        }
    }
};

// ---- reader ---------------------------------------------------------------------
struct MemberInfo
{
    std::string name;
    uint8_t kind;
    uint8_t primitive;
    Class* klass; // SystemClass/Class members: the named class
    // The class's field the member fills and its type, looked up by name once
    // per class record (not per object); null when the class lacks it.
    bool resolved = false;
    Field* field = nullptr;
    Class* fieldClass = nullptr;
    uint8_t fieldPrimitive = 0; // the field's primitive code, 0 when it holds no number
};
struct ClassInfo
{
    Class* klass;
    std::vector<MemberInfo> members;
};
// A reference to resolve once every record is read.
struct Fixup
{
    System::Object* owner; // kept alive by the reader's kept objects
    int32_t offset;        // byte offset within the owner
    int32_t target;        // object id
    Class* expected;
};

class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size), denseLimit_(size + 1024)
    {
        // Every record that takes an id (a library, a text, an array, an
        // object, a value stored in place) is at least six bytes, and writers
        // number them from 1, so a written stream's ids stay below a sixth of
        // its size: the flat table is given that room at once and is never
        // copied as it grows. Only the part used is cleared; other ids still
        // grow it as before.
        dense_.reserve(std::min(size / 6 + 2, denseLimit_ + 1));
        // Forward references, each at least a five-byte record, are about as
        // many as the last stream read had (the same few files are read
        // again and again): room for those is taken at once rather than
        // through a series of growths that each copy the list.
        const size_t last = g_lastFixups.load(std::memory_order_relaxed);
        fixups_.reserve(std::min(last + last / 8, size / 5 + 1));
    }

    Ref<Object> Run()
    {
        if (U8() != kHeader)
            Fail("The input stream is not a valid binary format.");
        int32_t rootId = I32();
        I32();
        if (I32() != 1 || I32() != 0)
            Fail("The input stream has an unsupported version.");
        for (;;)
        {
            uint8_t type = U8();
            if (type == kMessageEnd)
                break;
            ReadTopRecord(type);
        }
        for (const Fixup& f : fixups_)
        {
            System::Object* target = Lookup(f.target);
            if (!target)
                Fail("The object with ID " + std::to_string(f.target) + " was referenced but never defined.");
            if (target == placeholder_)
                Fail("A reference points at a library record.");
            Check(target, f.expected);
            auto* base = reinterpret_cast<uint8_t*>(f.owner);
            *reinterpret_cast<System::Object**>(base + f.offset) = target;
        }
        g_lastFixups.store(fixups_.size(), std::memory_order_relaxed);
        System::Object* root = Lookup(rootId);
        if (!root || root == placeholder_)
            Fail("The root object with ID " + std::to_string(rootId) + " was never defined.");
        return Ref<Object>(root);
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
    int depth_ = 0;
    // Object id -> object. Writers number objects from 1 upwards, so ids up
    // to the input's size go in a flat table (its memory bounded by the
    // input); any other id goes in the map. Neither is scanned by the
    // collector: keep_ is what keeps the objects alive.
    // A dense entry is the object's address with its lowest bit set for a
    // text (objects sit at least 16 bytes apart), so that a reference to an
    // earlier text, the commonest reference of all, is told from others
    // without reading the text object.
    std::vector<uintptr_t> dense_;
    static constexpr uintptr_t kTextTag = 1;
    size_t denseLimit_;
    std::unordered_map<int32_t, System::Object*> index_;
    // Held by pointer: records read while a class record's members are read
    // add classes without moving the one in use.
    std::unordered_map<int32_t, std::unique_ptr<ClassInfo>> classes_;
    std::vector<Fixup> fixups_;
    // How many forward references the stream read last held, by any reader.
    static inline std::atomic<size_t> g_lastFixups{0};
    KeptObjects keep_;
    System::Object* placeholder_ = nullptr;

    size_t Left() const { return static_cast<size_t>(end_ - p_); }
    void Need(size_t n)
    {
        if (Left() < n)
            Fail("End of Stream encountered before parsing was completed.");
    }
    uint8_t U8()
    {
        Need(1);
        return *p_++;
    }
    int32_t I32()
    {
        Need(4);
        int32_t v;
        std::memcpy(&v, p_, 4);
        p_ += 4;
        return v;
    }
    // A string record's text as a managed string. Most save and cache texts
    // are ASCII: those are widened straight into the new string.
    Ref<String> ManagedText()
    {
        // Most texts are shorter than 128 bytes: their length is one byte.
        uint32_t n;
        if (p_ < end_ && *p_ < 0x80)
            n = *p_++;
        else
            n = TextLength();
        Need(n);
        const uint8_t* bytes = p_;
        p_ += n;
        // A byte with its high bit set starts UTF-8, which is decoded; the
        // check takes eight bytes a step, and ASCII is widened byte for unit.
        // The bytes left over, and a short text's bytes (most texts are a
        // few characters), are read in a load or two that may overlap ones
        // already read, never past the text: a byte loop cost more than the
        // widening.
        uint64_t high = 0;
        if (n >= 8)
        {
            uint64_t word;
            size_t k = 0;
            for (; k + 8 <= n; k += 8)
            {
                std::memcpy(&word, bytes + k, 8);
                high |= word;
            }
            if (k < n)
            {
                std::memcpy(&word, bytes + n - 8, 8);
                high |= word;
            }
        }
        else if (n >= 4)
        {
            uint32_t first, last;
            std::memcpy(&first, bytes, 4);
            std::memcpy(&last, bytes + n - 4, 4);
            high = first | last;
        }
        else if (n)
            high = bytes[0] | bytes[n / 2] | bytes[n - 1];
        const std::string_view view(reinterpret_cast<const char*>(bytes), n);
        if (high & 0x8080808080808080ULL)
            return String::FromUtf8(view);
        return String::FromLatin1(view);
    }
    uint32_t TextLength()
    {
        uint32_t n = 0;
        for (int shift = 0;; shift += 7)
        {
            if (shift > 28)
                Fail("Invalid string length.");
            uint8_t b = U8();
            n |= uint32_t(b & 0x7F) << shift;
            if (!(b & 0x80))
                break;
        }
        return n;
    }
    std::string Text()
    {
        uint32_t n = 0;
        for (int shift = 0;; shift += 7)
        {
            if (shift > 28)
                Fail("Invalid string length.");
            uint8_t b = U8();
            n |= uint32_t(b & 0x7F) << shift;
            if (!(b & 0x80))
                break;
        }
        Need(n);
        std::string s(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return s;
    }

    bool IsDense(int32_t id) const { return id > 0 && static_cast<size_t>(id) <= denseLimit_; }
    System::Object* Lookup(int32_t id)
    {
        if (IsDense(id))
        {
            size_t i = static_cast<size_t>(id);
            return i < dense_.size() ? reinterpret_cast<System::Object*>(dense_[i] & ~kTextTag) : nullptr;
        }
        auto it = index_.find(id);
        return it == index_.end() ? nullptr : it->second;
    }
    // The text of an earlier string record with that id, or null for
    // anything else (an object of another class, one not read yet).
    System::Object* LookupText(int32_t id)
    {
        if (IsDense(id))
        {
            size_t i = static_cast<size_t>(id);
            uintptr_t entry = i < dense_.size() ? dense_[i] : 0;
            return entry & kTextTag ? reinterpret_cast<System::Object*>(entry & ~kTextTag) : nullptr;
        }
        auto it = index_.find(id);
        System::Object* known = it == index_.end() ? nullptr : it->second;
        return known && known != placeholder_ && known->klass == String::StaticClass() ? known : nullptr;
    }
    // `heldByOwner`: the object is stored at once in an object already kept
    // (a text in place in an array), which holds it for the collector.
    void Register(int32_t id, System::Object* obj, bool text = false, bool heldByOwner = false)
    {
        if (id <= 0 && obj != placeholder_)
            Fail("Object IDs must be positive.");
        if (IsDense(id))
        {
            size_t i = static_cast<size_t>(id);
            if (i >= dense_.size())
                dense_.resize(std::min(std::max(i + 1, dense_.size() * 2), denseLimit_ + 1));
            if (dense_[i])
                Fail("The ID " + std::to_string(id) + " is defined twice.");
            dense_[i] = reinterpret_cast<uintptr_t>(obj) | (text ? kTextTag : 0);
        }
        else if (!index_.emplace(id, obj).second)
            Fail("The ID " + std::to_string(id) + " is defined twice.");
        if (!heldByOwner)
            keep_.Add(obj);
    }
    // Stores in items[i..n) the texts that the references at the stream
    // position name, as long as they are references to texts already read;
    // returns the index of the first element left (anything else, a
    // reference included, takes the general path).
    int32_t ReadKnownTexts(System::Object** items, int32_t i, int32_t n)
    {
        const uint8_t* p = p_;
        const uint8_t* const end = end_;
        const uintptr_t* const table = dense_.data();
        const size_t size = dense_.size(); // never past the flat table's limit
        while (i < n && end - p >= 5 && *p == kMemberReference)
        {
            int32_t id;
            std::memcpy(&id, p + 1, 4);
            const size_t at = static_cast<size_t>(id);
            if (id <= 0 || at >= size || !(table[at] & kTextTag))
                break;
            items[i++] = reinterpret_cast<System::Object*>(table[at] & ~kTextTag);
            p += 5;
        }
        p_ = p;
        return i;
    }
    // A text just stored in place in an array: in the common case (a fresh
    // id within the flat table) one store, everything else as Register.
    void RegisterHeldText(int32_t id, System::Object* text)
    {
        const size_t i = static_cast<size_t>(id);
        if (IsDense(id) && i < dense_.size() && !dense_[i])
        {
            dense_[i] = reinterpret_cast<uintptr_t>(text) | kTextTag;
            return;
        }
        Register(id, text, true, true);
    }
    void Check(System::Object* obj, Class* expected)
    {
        if (obj && expected && obj->klass != expected && !zaltro::ClassIsAssignableTo(obj->klass, expected))
            Fail("Object of type '" + obj->klass->FullName() + "' cannot be stored where '" + expected->FullName() +
                 "' is expected.");
    }
    // The array class of an element class: most arrays of a stream share a
    // few element classes, so the last answer is kept.
    Class* ArrayOf(Class* element)
    {
        if (element != lastElement_)
        {
            lastArray_ = zaltro::ArrayClassOf(element, 1);
            lastElement_ = element;
        }
        return lastArray_;
    }
    Class* lastElement_ = nullptr;
    Class* lastArray_ = nullptr;
    // The class record a record by class id named last.
    int32_t lastClassId_ = 0;
    ClassInfo* lastClass_ = nullptr;

    Class* Named(const std::string& name)
    {
        Class* k = ClassBySerialName(name);
        if (!k)
            Fail("Unable to find type '" + name + "'.");
        return zaltro::EnsureClass(k);
    }

    void ReadTopRecord(uint8_t type)
    {
        switch (type)
        {
        case kLibrary:
            I32();
            Text();
            return;
        case kClassWithId:
        case kSystemClassWithMembersAndTypes:
        case kClassWithMembersAndTypes:
        case kBinaryArray:
        case kArraySinglePrimitive:
        case kArraySingleString:
        case kObjectString:
            ReadObjectRecord(type, nullptr);
            return;
        default:
            Fail("Invalid record type " + std::to_string(type) + ".");
        }
    }

    // Reads one class record's header into a ClassInfo.
    ClassInfo& ReadClassHeader(uint8_t type, int32_t& id)
    {
        id = I32();
        if (type == kClassWithId)
        {
            // Objects of one class mostly come in runs (the rows of a table).
            const int32_t classId = I32();
            if (classId == lastClassId_ && lastClass_)
                return *lastClass_;
            auto it = classes_.find(classId);
            if (it == classes_.end())
                Fail("A class record refers to an unknown class.");
            lastClassId_ = classId;
            lastClass_ = it->second.get();
            return *it->second;
        }
        auto owned = std::make_unique<ClassInfo>();
        ClassInfo& info = *owned;
        info.klass = Named(Text());
        int32_t count = I32();
        if (count < 0 || static_cast<size_t>(count) > Left())
            Fail("Invalid member count.");
        info.members.resize(static_cast<size_t>(count));
        for (MemberInfo& m : info.members)
            m.name = Text();
        for (MemberInfo& m : info.members)
        {
            m.kind = U8();
            if (m.kind > kPrimitiveArray)
                Fail("Invalid member type.");
        }
        for (MemberInfo& m : info.members)
        {
            m.primitive = 0;
            m.klass = nullptr;
            if (m.kind == kPrimitive || m.kind == kPrimitiveArray)
            {
                m.primitive = U8();
                if (!PrimitiveSize(m.primitive))
                    Fail("Invalid primitive type.");
            }
            else if (m.kind == kSystemClass)
                m.klass = Named(Text());
            else if (m.kind == kClass)
            {
                m.klass = Named(Text());
                I32();
            }
        }
        if (type == kClassWithMembersAndTypes)
            I32();
        if (classes_.count(id))
            Fail("The ID " + std::to_string(id) + " is defined twice.");
        return *(classes_[id] = std::move(owned));
    }
    // The field a member of class `k` fills (static and literal fields fill
    // nothing), resolved on the member's first use.
    static void Resolve(MemberInfo& m, Class* k)
    {
        if (m.resolved)
            return;
        Field* f = zaltro::ClassGetField(k, m.name);
        if (f && (f->flags & (zaltro::FieldAttr::Static | zaltro::FieldAttr::Literal)))
            f = nullptr;
        m.field = f;
        m.fieldClass = f ? zaltro::EnsureClass(f->type->klass) : nullptr;
        m.fieldPrimitive = f ? PrimitiveOf(m.fieldClass) : 0;
        m.resolved = true;
    }

    // Creates the object of a record and reads its content. `into` is the
    // memory of an inline value; otherwise the object is registered by id.
    System::Object* ReadObjectRecord(uint8_t type, uint8_t* into)
    {
        if (++depth_ > kMaxDepth)
            Fail("Objects nest too deeply.");
        System::Object* result = nullptr;
        switch (type)
        {
        case kObjectString:
        {
            int32_t id = I32();
            result = ManagedText().get();
            Register(id, result, true);
            break;
        }
        case kClassWithId:
        case kSystemClassWithMembersAndTypes:
        case kClassWithMembersAndTypes:
            result = ReadClassRecord(type, into);
            break;
        case kArraySinglePrimitive:
        {
            int32_t id = I32();
            int32_t n = I32();
            uint8_t prim = U8();
            Class* e = PrimitiveClass(prim);
            if (n < 0 || !e)
                Fail("Invalid primitive array.");
            Need(static_cast<size_t>(n) * PrimitiveSize(prim));
            auto* a = zaltro::NewArray(ArrayOf(e), n);
            std::memcpy(a->ElementsRaw(), p_, static_cast<size_t>(n) * PrimitiveSize(prim));
            p_ += static_cast<size_t>(n) * PrimitiveSize(prim);
            if (prim == kBoolean)
                for (int32_t i = 0; i < n; ++i)
                    static_cast<uint8_t*>(a->ElementsRaw())[i] = static_cast<uint8_t*>(a->ElementsRaw())[i] != 0;
            Register(id, a);
            result = a;
            break;
        }
        case kArraySingleString:
        case kBinaryArray:
        {
            int32_t id = I32();
            Class* element = String::StaticClass();
            int32_t n = 0;
            if (type == kBinaryArray)
            {
                if (U8() != 0 || I32() != 1)
                    Fail("Only single-dimension arrays are supported.");
                n = I32();
                uint8_t kind = U8();
                if (kind == kObject)
                    element = Object::StaticClass();
                else if (kind == kString)
                    element = String::StaticClass();
                else if (kind == kSystemClass)
                    element = Named(Text());
                else if (kind == kClass)
                {
                    element = Named(Text());
                    I32();
                }
                else
                    Fail("Unsupported array element type.");
                if (element->IsValueType())
                    Fail("Arrays of value types are not supported.");
            }
            else
                n = I32();
            if (n < 0 || n > kMaxArrayLength || static_cast<uint64_t>(n) > uint64_t(Left()) * 255)
                Fail("Invalid array length.");
            auto* a = zaltro::NewArray(ArrayOf(element), n);
            Register(id, a);
            auto** items = static_cast<System::Object**>(a->ElementsRaw());
            Class* const textClass = String::StaticClass();
            const bool texts = element == textClass || element == Object::StaticClass();
            for (int32_t i = 0; i < n;)
            {
                // References to texts read before, the commonest element of
                // a text array (equal cells share one text), taken in one run
                // with the stream position and the table in registers.
                if (texts)
                    i = ReadKnownTexts(items, i, n);
                if (i == n)
                    break;
                // A text stored in place, the common element of text arrays:
                // read straight into its slot (a text fits either element class).
                if (texts && p_ < end_ && *p_ == kObjectString)
                {
                    ++p_;
                    int32_t textId = I32();
                    System::Object* text = ManagedText().get();
                    items[i++] = text;
                    RegisterHeldText(textId, text);
                    continue;
                }
                if (texts && p_ < end_ && *p_ == kMemberReference)
                {
                    const uint8_t* at = p_++;
                    if (System::Object* known = LookupText(I32()))
                    {
                        items[i++] = known;
                        continue;
                    }
                    p_ = at; // anything else takes the general path
                }
                i += ReadReference(true, a, 32 + i * 8, element, n - i);
            }
            result = a;
            break;
        }
        default:
            Fail("Invalid record type " + std::to_string(type) + ".");
        }
        --depth_;
        return result;
    }

    System::Object* ReadClassRecord(uint8_t type, uint8_t* into)
    {
        int32_t id = 0;
        ClassInfo& info = ReadClassHeader(type, id);
        Class* k = info.klass;
        if (!IsSerializable(k) || k->kind == ClassKind::Array || !k->rawConstruct)
            Fail("Type '" + k->FullName() + "' cannot be deserialized.");
        // A value type at the top level is a boxed value.
        if (into && !k->IsValueType())
            Fail("Type '" + k->FullName() + "' appears where a value is expected.");
        System::Object* obj = nullptr;
        bool owner = false;
        uint8_t* base = into;
        if (!into)
        {
            obj = k->rawConstruct(k);
            Register(id, obj);
            owner = true;
            base = reinterpret_cast<uint8_t*>(obj);
        }
        for (MemberInfo& m : info.members)
        {
            Resolve(m, k);
            Field* f = m.field;
            Class* fk = m.fieldClass;
            if (m.kind == kPrimitive)
            {
                size_t size = PrimitiveSize(m.primitive);
                Need(size);
                int32_t offset = -1;
                if (f)
                {
                    if (m.fieldPrimitive != m.primitive)
                        Fail("Member '" + m.name + "' has a different type in the stream.");
                    offset = f->offset;
                }
                else if (!into && m.name == "m_value" && PrimitiveOf(k))
                {
                    if (PrimitiveOf(k) != m.primitive)
                        Fail("Member '" + m.name + "' has a different type in the stream.");
                    offset = 16; // a boxed number
                }
                if (offset >= 0)
                {
                    std::memcpy(base + offset, p_, size);
                    if (m.primitive == kBoolean)
                        base[offset] = base[offset] != 0;
                }
                p_ += size;
                continue;
            }
            bool inlineValue = (m.kind == kClass || m.kind == kSystemClass) && m.klass->IsValueType();
            if (inlineValue)
            {
                uint8_t t = U8();
                if (t != kClassWithId && t != kClassWithMembersAndTypes && t != kSystemClassWithMembersAndTypes)
                    Fail("A value member must be a class record.");
                if (f && fk != m.klass)
                    Fail("Member '" + m.name + "' has a different type in the stream.");
                // A value for a member the class lacks is read into scratch.
                std::vector<uint8_t> scratch(f ? 0 : 16 + static_cast<size_t>(m.klass->valueSize));
                uint8_t* at = f ? base + f->offset - 16 : scratch.data();
                ReadInlineValue(t, at, m.klass);
                continue;
            }
            if (f && (fk->IsValueType() || f->type->byRef || fk->kind == ClassKind::Interface))
                Fail("Member '" + m.name + "' has a different type in the stream.");
            if (into)
                Fail("Value types may hold only numbers.");
            ReadReference(f && owner, obj, f ? f->offset : 0, fk, 1);
        }
        return obj;
    }

    void ReadInlineValue(uint8_t type, uint8_t* boxedBase, Class* expected)
    {
        if (++depth_ > kMaxDepth)
            Fail("Objects nest too deeply.");
        int32_t id = 0;
        ClassInfo& info = ReadClassHeader(type, id);
        if (info.klass != expected)
            Fail("A value of type '" + info.klass->FullName() + "' appears where '" + expected->FullName() +
                 "' is expected.");
        for (const MemberInfo& m : info.members)
        {
            if (m.kind != kPrimitive)
                Fail("Value types may hold only numbers.");
            Field* f = zaltro::ClassGetField(expected, m.name);
            size_t size = PrimitiveSize(m.primitive);
            Need(size);
            if (f && !(f->flags & zaltro::FieldAttr::Static))
            {
                if (PrimitiveOf(f->type->klass) != m.primitive)
                    Fail("Member '" + m.name + "' has a different type in the stream.");
                std::memcpy(boxedBase + f->offset, p_, size);
            }
            p_ += size;
        }
        --depth_;
    }

    // Reads what stands in a reference slot and stores it at ownerObj+offset
    // (unless `owner` is false: discarded). Returns how many slots it filled
    // (null runs).
    int32_t ReadReference(bool owner, System::Object* ownerObj, int32_t offset, Class* expected, int32_t room)
    {
        uint8_t type = U8();
        auto store = [&](System::Object* value)
        {
            Check(value, expected);
            if (owner)
                *reinterpret_cast<System::Object**>(reinterpret_cast<uint8_t*>(ownerObj) + offset) = value;
        };
        switch (type)
        {
        case kObjectNull:
            return 1;
        case kObjectNullMultiple256:
        case kObjectNullMultiple:
        {
            int32_t n = type == kObjectNullMultiple256 ? U8() : I32();
            if (n < 1 || n > room)
                Fail("A run of nulls overflows its array.");
            return n;
        }
        case kMemberReference:
        {
            int32_t target = I32();
            if (!owner)
                return 1;
            // An object already read is stored at once; a later one waits
            // for the end of the stream.
            System::Object* known = Lookup(target);
            if (known && known != placeholder_)
                store(known);
            else
                fixups_.push_back({ownerObj, offset, target, expected});
            return 1;
        }
        case kLibrary:
        {
            // A library may precede the record it names.
            I32();
            Text();
            return ReadReference(owner, ownerObj, offset, expected, room);
        }
        case kObjectString:
        case kClassWithId:
        case kSystemClassWithMembersAndTypes:
        case kClassWithMembersAndTypes:
        case kBinaryArray:
        case kArraySinglePrimitive:
        case kArraySingleString:
        {
            System::Object* value = ReadObjectRecord(type, nullptr);
            store(value);
            return 1;
        }
        default:
            Fail("Invalid record type " + std::to_string(type) + ".");
        }
    }
};

} // namespace

std::vector<uint8_t> BinaryObjectSerializer::ToBytes(Object* graph)
{
    Writer w;
    w.Run(graph);
    return std::vector<uint8_t>(w.Data(), w.Data() + w.Size());
}

Ref<Object> BinaryObjectSerializer::FromBytes(const uint8_t* data, size_t size)
{
    try
    {
        Reader r(data, size);
        return r.Run();
    }
    catch (const zaltro::ManagedException& e)
    {
        if (e.As<SerializationException>().get())
            throw;
        // Anything else a hostile stream provokes (an overflowing length, a
        // failed cast) is a malformed stream to the caller.
        auto ex = zaltro::New<SerializationException>(
            String::FromUtf8(std::string("The stream is malformed: ") + e.what()), Ref<Exception>(e.Object()));
        zaltro::Raise(ex);
    }
}

void BinaryObjectSerializer::Serialize(Ref<IO::Stream> stream, Ref<Object> graph)
{
    if (!stream.get())
        zaltro::ThrowArgumentNull("serializationStream");
    if (!graph.get())
        zaltro::ThrowArgumentNull("graph");
    Writer w;
    w.Run(graph.get());
    stream->WriteFrom(w.Data(), w.Size());
}

// The rest of the stream read into native memory, then parsed: the bytes are
// gone once the graph is built, and a copy in the collected heap would only
// add to the collector's work. The buffer is neither cleared nor copied into
// place: a stream that knows its length fills it in one read.
Ref<Object> BinaryObjectSerializer::Deserialize(Ref<IO::Stream> stream)
{
    if (!stream.get())
        zaltro::ThrowArgumentNull("serializationStream");
    struct Buffer
    {
        uint8_t* data = nullptr;
        size_t size = 0;
        ~Buffer() { std::free(data); }
        void Resize(size_t n)
        {
            void* grown = std::realloc(data, n);
            if (!grown)
                throw std::bad_alloc();
            data = static_cast<uint8_t*>(grown);
            size = n;
        }
    } bytes;
    size_t got = 0;
    if (stream->get_CanSeek())
    {
        const int64_t remaining = stream->get_Length() - stream->get_Position();
        if (remaining > 0 && remaining <= INT32_MAX)
            bytes.Resize(static_cast<size_t>(remaining));
    }
    for (;;)
    {
        // Full (or told nothing): look for more through a small piece first,
        // so that a stream which held what it said costs no growth.
        if (got == bytes.size)
        {
            uint8_t piece[4096];
            int32_t n = stream->ReadInto(piece, sizeof(piece));
            if (n <= 0)
                break;
            bytes.Resize(std::max(bytes.size * 2, got + 64 * 1024));
            std::memcpy(bytes.data + got, piece, static_cast<size_t>(n));
            got += static_cast<size_t>(n);
            continue;
        }
        const size_t room = std::min(bytes.size - got, size_t(INT32_MAX));
        int32_t n = stream->ReadInto(bytes.data + got, static_cast<int32_t>(room));
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    if (got == 0)
        zaltro::Throw<SerializationException>(u"Attempting to deserialize an empty stream.");
    return FromBytes(bytes.data, got);
}

} // namespace System::Runtime::Serialization

ZALTRO_CLASS_NAMED(System::Runtime::Serialization::BinaryObjectSerializer, "System.Runtime.Serialization",
                   "BinaryObjectSerializer", "mscorlib.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    using B = System::Runtime::Serialization::BinaryObjectSerializer;
    c.Ctor<&B::ctor>();
    c.Method<&B::Serialize>("Serialize");
    c.Method<&B::Deserialize>("Deserialize");
}
