#include "tools/savegen/SaveGen.h"

#include <cmath>
#include <cstdint>
#include <set>

#include "game/core/data/SaveSlot.h"
#include "tools/datagen/JsonText.h"
#include "zaltro/exception.h"

namespace savegen
{
namespace
{
bool Fail(std::string& error, const JsonNode& at, const std::string& why)
{
    error = SourceAt(at) + why;
    return false;
}

int32_t* IntField(SaveTableRecord* r, const std::string& name)
{
    if (name == "money")
        return &r->money;
    if (name == "storyStep")
        return &r->storyStep;
    if (name == "valueA")
        return &r->valueA;
    if (name == "valueB")
        return &r->valueB;
    if (name == "valueC")
        return &r->valueC;
    if (name == "valueD")
        return &r->valueD;
    if (name == "valueE")
        return &r->valueE;
    return nullptr;
}

bool IsIntField(const std::string& name)
{
    for (const char* known : {"money", "storyStep", "valueA", "valueB", "valueC", "valueD", "valueE"})
        if (name == known)
            return true;
    return false;
}

bool WriteOne(const JsonNode& desc, std::set<int64_t>& seen, std::string& error)
{
    if (desc.kind != JsonNode::Kind::Object)
        return Fail(error, desc, "a slot is an object, not " + std::string(desc.KindName()));
    const JsonNode* index = desc.Find("slot");
    if (!index || index->kind != JsonNode::Kind::Number || !index->integral)
        return Fail(error, desc, "a slot needs \"slot\", a whole number");
    if (index->integer < 0 || index->integer > 2)
        return Fail(error, *index, "\"slot\" is 0, 1 or 2, not " + std::to_string(index->integer));
    if (!seen.insert(index->integer).second)
        return Fail(error, *index, "slot " + std::to_string(index->integer) + " is described twice");
    // Checked whole before anything is written: a bad field leaves no file.
    for (const JsonMember& m : desc.members)
    {
        if (m.first == "slot")
            continue;
        if (m.first == "slotLabel")
        {
            if (m.second.kind != JsonNode::Kind::String)
                return Fail(error, m.second, "\"slotLabel\" takes a string");
            continue;
        }
        if (!IsIntField(m.first))
            return Fail(error, m.second, "a slot has no field \"" + m.first + "\"");
        if (m.second.kind != JsonNode::Kind::Number || !m.second.integral || m.second.integer < INT32_MIN ||
            m.second.integer > INT32_MAX)
            return Fail(error, m.second, "\"" + m.first + "\" takes a whole number that fits 32 bits");
    }
    try
    {
        Ref<SaveSlot> slot = zaltro::New<SaveSlot>(int32_t(index->integer));
        slot->record = zaltro::New<SaveTableRecord>();
        for (const JsonMember& m : desc.members)
        {
            if (m.first == "slotLabel")
                slot->record->slotLabel = System::String::FromUtf8(m.second.text);
            else if (int32_t* field = IntField(slot->record.get(), m.first))
                *field = int32_t(m.second.integer);
        }
        slot->Save();
        // Read back: a slot that cannot be read is not written.
        Ref<SaveSlot> reread = zaltro::New<SaveSlot>(int32_t(index->integer));
        if (reread->damagedFile.get() || !reread->record->IsComplete())
            return Fail(error, desc, "slot " + std::to_string(index->integer) + " could not be written");
    }
    catch (const zaltro::ManagedException&)
    {
        return Fail(error, desc, "slot " + std::to_string(index->integer) + " could not be written");
    }
    return true;
}
} // namespace

bool WriteSlots(const std::string& description, std::string& error)
{
    JsonNode root;
    if (!ParseJsonText(description, root, error))
        return false;
    if (root.kind != JsonNode::Kind::Object)
        return Fail(error, root, "the description is an object with \"slots\"");
    for (const JsonMember& m : root.members)
        if (m.first != "slots")
            return Fail(error, m.second, "the description has no entry \"" + m.first + "\"");
    const JsonNode* slots = root.Find("slots");
    if (!slots || slots->kind != JsonNode::Kind::Array)
        return Fail(error, root, "\"slots\" is a list of slots");
    std::set<int64_t> seen;
    for (const JsonNode& s : slots->items)
        if (!WriteOne(s, seen, error))
            return false;
    return true;
}
} // namespace savegen
