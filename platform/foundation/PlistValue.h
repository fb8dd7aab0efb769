#pragma once
// A property-list value: string, integer, real, boolean, date, data, array or
// dictionary. Dictionaries keep keys sorted so written files are the same
// bytes for the same content. A real set as single precision remembers it, so
// a defaults store can answer the type it was set with until it is written
// out (a file keeps only "real").
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace plat::ns
{
class PlistValue
{
public:
    enum class Kind
    {
        String,
        Integer,
        Real,
        Bool,
        Date, // ISO 8601 text, as written in the file
        Data,
        Array,
        Dictionary,
    };
    using Array = std::vector<PlistValue>;
    using Dictionary = std::map<std::string, PlistValue>;

    PlistValue() : m_Kind(Kind::String) {}
    static PlistValue String(std::string s);
    static PlistValue Integer(int64_t v);
    static PlistValue Real(double v, bool singlePrecision = false);
    static PlistValue Bool(bool v);
    static PlistValue Date(std::string iso8601);
    static PlistValue Data(std::vector<uint8_t> bytes);
    static PlistValue MakeArray(Array items = {});
    static PlistValue MakeDictionary(Dictionary items = {});

    Kind kind() const { return m_Kind; }
    bool isSinglePrecision() const { return m_Kind == Kind::Real && m_Single; }

    // Typed reads; a value of another kind gives the fallback. Numbers convert
    // among integer, real and boolean as the platform's number objects do.
    const std::string& asString() const; // String and Date
    int64_t asInteger(int64_t fallback = 0) const;
    double asReal(double fallback = 0) const;
    bool asBool(bool fallback = false) const;
    const std::vector<uint8_t>& asData() const;
    const Array& asArray() const;
    const Dictionary& asDictionary() const;
    Array& mutableArray();           // turns the value into an array if it isn't one
    Dictionary& mutableDictionary(); // turns the value into a dictionary if it isn't one

    // Dictionary member lookup; null when absent or not a dictionary.
    const PlistValue* find(const std::string& key) const;

    bool operator==(const PlistValue& other) const;
    bool operator!=(const PlistValue& other) const { return !(*this == other); }

private:
    Kind m_Kind;
    bool m_Single = false;
    bool m_Bool = false;
    int64_t m_Int = 0;
    double m_Real = 0;
    std::string m_Text;
    std::vector<uint8_t> m_Data;
    // Behind a pointer so PlistValue can nest; copies are deep.
    std::shared_ptr<Array> m_Array;
    std::shared_ptr<Dictionary> m_Dict;
    void detach();
};
} // namespace plat::ns
