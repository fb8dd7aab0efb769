#pragma once
// The data builder: objects are created through their type records, reset to
// their defaults, filled by the caller, and written into serialized files by
// the engine's own transfer routines (the routine that reads a class is the
// one that writes it). References between objects are ordinary PPtr fields
// holding instance ids; on writing they become (file index, local id) pairs,
// within the file, into another file of the same builder, or into a file
// outside it (ExternalReference).
//
// Output is deterministic: objects are written in local-id order, types in
// order of first use, external files in order of first reference.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/Object.h"

class DataBuilder;

struct DataFileOptions
{
    bool typeTrees = true;
    int32_t buildTarget = 9;
    std::string engineVersion = "7.3.0f1";
    // Stored in the header in place of 17 (the layout stays that of 17); used
    // for fixtures of files the reader must refuse.
    int32_t headerVersion = 17;
    // Runs on each object's written bytes before they are placed in the file
    // (bytes the transfer leaves alone, such as a padding byte, set after
    // the record is written).
    std::function<void(const Object& object, std::vector<uint8_t>& bytes)> patchObject;
};

class DataFile
{
public:
    const std::string& GetPath() const { return m_Path; }
    DataFileOptions options;

    // Creates an object of the class at `localID` (0: the next free id after
    // the highest one so far, so ids stay dense). Null with an error logged
    // when the class is unknown, abstract, or the id is taken.
    Object* Create(const TypeRecord* type, int64_t localID = 0);
    Object* Create(const char* className, int64_t localID = 0);
    template <typename T> T* Create(int64_t localID = 0) { return static_cast<T*>(Create(&T::s_TypeRecord, localID)); }
    // Null when nothing was created there.
    Object* Find(int64_t localID) const;
    int64_t GetLocalID(const Object* object) const;
    size_t GetObjectCount() const { return m_Objects.size(); }

private:
    friend class DataBuilder;
    DataFile(DataBuilder& owner, std::string path) : m_Owner(owner), m_Path(std::move(path)) {}
    DataBuilder& m_Owner;
    std::string m_Path;
    std::map<int64_t, Object*> m_Objects;
};

class DataBuilder
{
public:
    DataBuilder();
    ~DataBuilder(); // destroys every object it created

    // Run once a builder has destroyed its objects. Objects that make others
    // while they wake (a text mesh its mesh) hand those to the main thread's
    // next frame step, which a builder never reaches; the module that made
    // them installs its clean-up here.
    static void (*afterObjectsDestroyed)();
    DataBuilder(const DataBuilder&) = delete;
    DataBuilder& operator=(const DataBuilder&) = delete;

    // `path` is the name other files store when they refer into this one.
    DataFile& AddFile(const std::string& path);
    DataFile* FindFile(const std::string& path);

    // An id standing for object `localID` of a file the builder does not
    // write (for example the builtin resources); the same pair gives the same id.
    InstanceID ExternalReference(const std::string& path, int64_t localID);
    // The file of this builder an object was created in, with its local id;
    // null for an object the builder did not create.
    const DataFile* FindFileOf(InstanceID id, int64_t* localID) const;

    // The bytes of one file. False with the reason when a class has no stored
    // form or an object refers to something outside every known file.
    bool Write(const DataFile& file, std::vector<uint8_t>& out, std::string& error);
    // Every file under `directory` (created when missing), named by its path.
    bool WriteAll(const std::string& directory, std::string& error);

    // Files made while the objects were described (the GI precompute's),
    // written as they are under the bundle's "Data" folder by their paths.
    std::map<std::string, std::vector<uint8_t>> looseFiles;

private:
    friend class DataFile;
    struct Location
    {
        std::string path;
        int64_t localID;
    };
    bool Locate(InstanceID id, Location& out) const;
    void Adopt(DataFile& file, Object* object, int64_t localID);

    std::vector<std::unique_ptr<DataFile>> m_Files;
    std::map<InstanceID, Location> m_Locations;
    std::map<std::pair<std::string, int64_t>, InstanceID> m_ExternalIDs;
};

bool WriteBytesToFile(const std::string& path, const std::vector<uint8_t>& bytes);
