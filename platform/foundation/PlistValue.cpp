/*
 * Builds tagged values, converts between the number kinds, and lets copies share array and
 * dictionary storage until one of them is about to change. The factories set m_Kind together with
 * the field that belongs to it, and the readers check m_Kind before they use a field. Copying a
 * value copies only the pointer to its container, so changes have to go through mutableArray() or
 * mutableDictionary(), which call detach() first.
 */
#include "platform/foundation/PlistValue.h"

namespace plat::ns
{
PlistValue PlistValue::String(std::string s)
{
    PlistValue v;
    v.m_Kind = Kind::String;
    v.m_Text = std::move(s);
    return v;
}

PlistValue PlistValue::Integer(int64_t i)
{
    PlistValue v;
    v.m_Kind = Kind::Integer;
    v.m_Int = i;
    return v;
}

PlistValue PlistValue::Real(double r, bool singlePrecision)
{
    PlistValue v;
    v.m_Kind = Kind::Real;
    // Rounding through float stores exactly what a float can hold: 0.1 becomes
    // 0.10000000149011612.
    v.m_Real = singlePrecision ? double(float(r)) : r;
    v.m_Single = singlePrecision;
    return v;
}

PlistValue PlistValue::Bool(bool b)
{
    PlistValue v;
    v.m_Kind = Kind::Bool;
    v.m_Bool = b;
    return v;
}

PlistValue PlistValue::Date(std::string iso8601)
{
    PlistValue v;
    v.m_Kind = Kind::Date;
    v.m_Text = std::move(iso8601);
    return v;
}

PlistValue PlistValue::Data(std::vector<uint8_t> bytes)
{
    PlistValue v;
    v.m_Kind = Kind::Data;
    v.m_Data = std::move(bytes);
    return v;
}

PlistValue PlistValue::MakeArray(Array items)
{
    PlistValue v;
    v.m_Kind = Kind::Array;
    v.m_Array = std::make_shared<Array>(std::move(items));
    return v;
}

PlistValue PlistValue::MakeDictionary(Dictionary items)
{
    PlistValue v;
    v.m_Kind = Kind::Dictionary;
    v.m_Dict = std::make_shared<Dictionary>(std::move(items));
    return v;
}

const std::string& PlistValue::asString() const
{
    // Static, because the returned reference must outlive the call.
    static const std::string empty;
    return (m_Kind == Kind::String || m_Kind == Kind::Date) ? m_Text : empty;
}

int64_t PlistValue::asInteger(int64_t fallback) const
{
    switch (m_Kind)
    {
    case Kind::Integer:
        return m_Int;
    case Kind::Bool:
        return m_Bool ? 1 : 0;
    case Kind::Real:
        // Out-of-range conversion is undefined; clamp like a saturating cast.
        if (!(m_Real == m_Real))
            return 0;
        // The bound is 2^63, one more than INT64_MAX, which a double can't represent; hence >= and
        // not >.
        if (m_Real >= 9.2233720368547758e18)
            return INT64_MAX;
        if (m_Real <= -9.2233720368547758e18)
            return INT64_MIN;
        // Truncates toward zero: -2.7 gives -2.
        return int64_t(m_Real);
    default:
        return fallback;
    }
}

double PlistValue::asReal(double fallback) const
{
    switch (m_Kind)
    {
    case Kind::Integer:
        return double(m_Int);
    case Kind::Bool:
        return m_Bool ? 1 : 0;
    case Kind::Real:
        return m_Real;
    default:
        return fallback;
    }
}

bool PlistValue::asBool(bool fallback) const
{
    switch (m_Kind)
    {
    case Kind::Integer:
        return m_Int != 0;
    case Kind::Bool:
        return m_Bool;
    case Kind::Real:
        return m_Real != 0;
    default:
        return fallback;
    }
}

const std::vector<uint8_t>& PlistValue::asData() const
{
    static const std::vector<uint8_t> empty;
    return m_Kind == Kind::Data ? m_Data : empty;
}

const PlistValue::Array& PlistValue::asArray() const
{
    static const Array empty;
    return (m_Kind == Kind::Array && m_Array) ? *m_Array : empty;
}

const PlistValue::Dictionary& PlistValue::asDictionary() const
{
    static const Dictionary empty;
    return (m_Kind == Kind::Dictionary && m_Dict) ? *m_Dict : empty;
}

// Gives this value its own container when another copy shares it. Only one level is copied; nested
// containers stay shared until they are changed in turn.
void PlistValue::detach()
{
    if (m_Array && m_Array.use_count() > 1)
        m_Array = std::make_shared<Array>(*m_Array);
    if (m_Dict && m_Dict.use_count() > 1)
        m_Dict = std::make_shared<Dictionary>(*m_Dict);
}

PlistValue::Array& PlistValue::mutableArray()
{
    // A value of another kind is replaced whole, so its former content is lost.
    if (m_Kind != Kind::Array || !m_Array)
        *this = MakeArray();
    detach();
    return *m_Array;
}

PlistValue::Dictionary& PlistValue::mutableDictionary()
{
    if (m_Kind != Kind::Dictionary || !m_Dict)
        *this = MakeDictionary();
    detach();
    return *m_Dict;
}

const PlistValue* PlistValue::find(const std::string& key) const
{
    if (m_Kind != Kind::Dictionary || !m_Dict)
        return nullptr;
    auto it = m_Dict->find(key);
    // Points into the map itself, so it lasts only as long as that map keeps the entry.
    return it == m_Dict->end() ? nullptr : &it->second;
}

bool PlistValue::operator==(const PlistValue& o) const
{
    // No conversion between kinds here: Integer(1) differs from Real(1) and from Bool(true). The
    // single-precision mark is not compared.
    if (m_Kind != o.m_Kind)
        return false;
    switch (m_Kind)
    {
    case Kind::String:
    case Kind::Date:
        return m_Text == o.m_Text;
    case Kind::Integer:
        return m_Int == o.m_Int;
    // NaN equals NaN here: a value must equal its own copy and round trip.
    case Kind::Real:
        return m_Real == o.m_Real || (m_Real != m_Real && o.m_Real != o.m_Real);
    case Kind::Bool:
        return m_Bool == o.m_Bool;
    case Kind::Data:
        return m_Data == o.m_Data;
    case Kind::Array:
        // Compares contents, not pointers, and recurses through the elements.
        return asArray() == o.asArray();
    case Kind::Dictionary:
        return asDictionary() == o.asDictionary();
    }
    return false;
}
} // namespace plat::ns
