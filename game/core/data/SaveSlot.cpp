/*
 * Keeps one save slot as a file in the shared container folder and its content as a record in
 * memory. Construction loads the record from the slot file, from an older database, or starts it
 * empty. A save goes to a temporary file, the previous file becomes the backup, and the new one is
 * then moved into place, so an interrupted run can be rolled back. One saving flag admits a single
 * save at a time, whether it runs directly or as BeginBackgroundSave followed by BackgroundJob.
 */
#include "game/core/data/SaveSlot.h"

#include <cstdlib>
#include <cstring>

#include "System/IO/File.h"
#include "System/Number.h"
#include "System/Runtime/Serialization/BinaryObjectSerializer.h"
#include "game/core/EngineApi.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

// The executable exports the container lookup (a native plugin over the file
// manager). Imported weakly: a program without it has no container folder.
extern "C" char* SharedContainerPathForGroup(const char* groupIdentifier) __attribute__((weak));

using System::String;
using System::IO::File;
using System::IO::FileAccess;
using System::IO::FileMode;
using System::IO::FileShare;
using System::Runtime::Serialization::BinaryObjectSerializer;

namespace
{
Ref<String> Decimal(int32_t v)
{
    return System::Int32::ToString(v);
}
Ref<String> MessageOf(const zaltro::ManagedException& e)
{
    return reinterpret_cast<System::Exception*>(e.Object())->get_Message();
}
} // namespace

// Load comes last because the paths it builds need the names and the slot index.
void SaveSlot::ctor(int32_t index)
{
    olderDatabaseNames = Texts::New(3);
    olderDatabaseNames->Data()[0] = ZSTR(u"save0.db");
    olderDatabaseNames->Data()[1] = ZSTR(u"save1.db");
    olderDatabaseNames->Data()[2] = ZSTR(u"save2.db");
    fileBaseName = String::FromUtf8(kFileBaseName);
    slotIndex = index;
    Load();
}

// ---- paths and the container folder ---------------------------------------

Ref<String> SaveSlot::GetSharedContainerPath(Ref<String> groupIdentifier)
{
    // A weak import that nothing defines has a null address, so this tests whether the function
    // exists at all.
    if (!SharedContainerPathForGroup)
        return nullptr;
    std::string id = zaltro::ToUtf8(groupIdentifier);
    char* argument = static_cast<char*>(std::malloc(id.size() + 1));
    std::memcpy(argument, id.c_str(), id.size() + 1);
    char* result = SharedContainerPathForGroup(argument);
    Ref<String> path = result ? String::FromUtf8(result) : Ref<String>();
    // The lookup's result is heap memory owned by this caller; it is released once its text has
    // been copied. Freeing null does nothing.
    std::free(result);
    std::free(argument);
    return path;
}

Ref<String> SaveSlot::GetPath()
{
    Ref<String> folder = GetSharedContainerPath(String::FromUtf8(kGroupIdentifier));
    // With no folder the result is just "/", which is why loading and saving ask HasContainer
    // first.
    Ref<String> path = String::Concat(folder.get() ? folder : String::Empty(), ZSTR(u"/"));
    GameApi::Log(path);
    return path;
}

Ref<String> SaveSlot::SlotFilePath()
{
    return String::Concat(GetPath(), fileBaseName, Decimal(slotIndex));
}
// The suffix is added to the slot's own path, so the file lies in the same folder and the final
// move is a plain rename.
Ref<String> SaveSlot::TemporaryFilePath()
{
    return String::Concat(SlotFilePath(), String::FromUtf8(kTemporarySuffix));
}
Ref<String> SaveSlot::BackupFilePath()
{
    return String::Concat(SlotFilePath(), String::FromUtf8(kBackupSuffix));
}
Ref<String> SaveSlot::OlderDatabasePath()
{
    // The slot index picks the name: slot 2 looks for save2.db.
    return String::Concat(GetPath(), (*olderDatabaseNames)[slotIndex]);
}
// One preferences key per slot; Load converts the older database only while this key is absent.
Ref<String> SaveSlot::ConversionKey()
{
    return String::Concat(String::FromUtf8(kConversionPrefix), Decimal(slotIndex));
}

// ---- load and save ---------------------------------------------------------

void SaveSlot::RecoverInterruptedSave()
{
    Ref<String> slot = SlotFilePath(), backup = BackupFilePath(), temporary = TemporaryFilePath();
    // A backup without a slot file means a run ended between the two moves of WriteSlotFile, so
    // the previous save goes back.
    if (!File::Exists(slot) && File::Exists(backup))
    {
        File::Move(backup, slot);
        GameApi::LogWarning(String::Concat(ZSTR(u"An interrupted save was rolled back to its backup: "), slot));
    }
    // Here the slot file, if there is one, is the copy to keep. The temporary file may be half
    // written and is never promoted.
    File::Delete(backup);
    File::Delete(temporary);
}

Ref<String> SaveSlot::SetAside(Ref<String> path)
{
    Ref<String> aside = String::Concat(path, String::FromUtf8(kDamagedSuffix));
    // Finds the first free name, since a move never overwrites: if the plain suffix and the one
    // ending in 1 are taken, the file gets the one ending in 2.
    for (int32_t n = 1; File::Exists(aside); ++n)
        aside = String::Concat(path, String::FromUtf8(kDamagedSuffix), Decimal(n));
    File::Move(path, aside);
    return aside;
}

bool SaveSlot::HasContainer()
{
    Ref<String> folder = GetSharedContainerPath(String::FromUtf8(kGroupIdentifier));
    if (String::IsNullOrEmpty(folder))
    {
        // Without the folder every path would start at the file-system root.
        GameApi::LogError("No shared container folder: the save slots are neither read nor written");
        return false;
    }
    return true;
}

void SaveSlot::Load()
{
    // Cleared first, so a value after loading means that this load met an unreadable file.
    damagedFile = nullptr;
    if (!HasContainer())
    {
        // An empty record lets the game run in memory although nothing can be stored.
        record = zaltro::New<SaveTableRecord>();
        return;
    }
    Ref<String> slot = SlotFilePath();
    try
    {
        RecoverInterruptedSave();
    }
    catch (const zaltro::ManagedException& e)
    {
        // A failed recovery does not stop the load, which goes on with the files as they are.
        GameApi::LogError(MessageOf(e));
    }
    if (File::Exists(slot))
    {
        Ref<System::IO::FileStream> stream;
        try
        {
            stream = File::Open(slot, FileMode::Open, FileAccess::ReadWrite, FileShare::None);
            Ref<System::Object> root = zaltro::New<BinaryObjectSerializer>()->Deserialize(stream);
            stream->Close();
            // A root of another class becomes null here and is treated like a damaged file.
            Ref<SaveTableRecord> read = zaltro::IsInst<SaveTableRecord>(root);
            if (read.get() && read->IsComplete())
            {
                record = read;
                return;
            }
        }
        catch (const zaltro::ManagedException& e)
        {
            GameApi::LogError(MessageOf(e));
        }
        // Deserializing may have raised before the close above, and the file should not be held
        // open while it is moved aside.
        if (stream.get())
            stream->Close();
        GameApi::LogError(
            String::Concat(ZSTR(u"Save slot "), Decimal(slotIndex), ZSTR(u": the file could not be read")));
        // Never deleted: the player's data may still be recovered from it.
        try
        {
            damagedFile = SetAside(slot);
            GameApi::LogError(String::Concat(ZSTR(u"The unreadable save was kept as "), damagedFile,
                                             ZSTR(u"; the slot starts a new game")));
        }
        catch (const zaltro::ManagedException& e)
        {
            GameApi::LogError(MessageOf(e));
            // The file could not be moved, so its own path is reported instead.
            damagedFile = slot;
        }
    }
    else if (File::Exists(OlderDatabasePath()) && !GameApi::PrefsHasKey(ConversionKey()))
    {
        // Reached only when no slot file exists; a damaged one starts a new game and does not fall
        // back to the older database.
        Convert();
        return;
    }
    else
    {
        GameApi::Log(String::Concat(ZSTR(u"Save slot "), Decimal(slotIndex), ZSTR(u": no save yet")));
    }
    // Both an empty slot and a damaged one end here with a fresh record.
    record = zaltro::New<SaveTableRecord>();
}

// Undoes the first move of a failed save. Unlike RecoverInterruptedSave it deletes nothing, and it
// does nothing when a slot file is present.
void SaveSlot::RestoreBackup()
{
    Ref<String> slot = SlotFilePath(), backup = BackupFilePath();
    if (!File::Exists(slot) && File::Exists(backup))
    {
        File::Move(backup, slot);
        GameApi::LogWarning("The save failed; the previous save was restored from its backup");
    }
}

void SaveSlot::Save()
{
    // TryBeginSaving must stay last: it claims the flag, and a refusal after it would leave the
    // slot marked as saving. WriteSlotFile releases the flag.
    if (IsSaving() || !HasContainer() || !TryBeginSaving())
        return;
    // Null bytes make the writer serialize the live record on the calling thread.
    WriteSlotFile(nullptr);
}

// True means the flag is held and the bytes are ready, so BackgroundJob must follow to write them
// and release it. On false there is nothing to run.
bool SaveSlot::BeginBackgroundSave()
{
    if (IsSaving() || !HasContainer() || !TryBeginSaving())
        return false;
    // The main thread goes on changing the record while the thread writes:
    // the thread gets the bytes of this moment, never the record itself.
    try
    {
        pendingBytes = ExportBytes();
    }
    catch (const zaltro::ManagedException& e)
    {
        GameApi::LogError(String::Concat(ZSTR(u"Save failed: "), MessageOf(e)));
        SetSaving(false);
        return false;
    }
    return true;
}

void SaveSlot::BackgroundJob()
{
    Ref<zaltro::Array<uint8_t>> bytes = pendingBytes;
    // Detached from the slot at once, so the bytes are freed after the write and a repeated run
    // finds none.
    pendingBytes = nullptr;
    if (!bytes.get())
    {
        SetSaving(false);
        return;
    }
    try
    {
        WriteSlotFile(bytes);
    }
    catch (const zaltro::ManagedException& e)
    {
        // Nothing on this thread would catch it; the slot must stay able to save.
        GameApi::LogError(String::Concat(ZSTR(u"Save failed: "), MessageOf(e)));
    }
    SetSaving(false);
}

// Expects the caller to hold the saving flag. A failure before the temporary file is open is
// raised to the caller; a failed write or final move is logged and rolled back.
void SaveSlot::WriteSlotFile(Ref<zaltro::Array<uint8_t>> bytes)
{
    Ref<System::IO::FileStream> stream;
    try
    {
        // A leftover backup would make the moves below fail (a move never
        // overwrites) and leave the slot unable to save.
        RecoverInterruptedSave();
        stream = File::Create(TemporaryFilePath());
    }
    catch (...)
    {
        // The rethrow skips the release at the end, so the flag is cleared here.
        SetSaving(false);
        throw;
    }
    try
    {
        // Frees the slot's name for the second move. A slot's first save has no file to move, and
        // the write goes on without a backup.
        File::Move(SlotFilePath(), BackupFilePath());
    }
    catch (const zaltro::ManagedException&)
    {
        GameApi::Log("No previous save to back up");
    }
    try
    {
        if (bytes.get())
            stream->Write(bytes, 0, bytes->get_Length());
        else
            zaltro::New<BinaryObjectSerializer>()->Serialize(stream, record);
        // On disk before the rename makes it the slot file.
        stream->Flush();
        stream->Close();
        GameApi::Log(String::Concat(ZSTR(u"Save slot "), Decimal(slotIndex), ZSTR(u" written")));
        try
        {
            // Until this move succeeds, the previous save exists only under the backup name.
            File::Move(TemporaryFilePath(), SlotFilePath());
            GameApi::Log(String::Concat(ZSTR(u"Save slot "), Decimal(slotIndex), ZSTR(u" in place")));
            File::Delete(TemporaryFilePath());
        }
        catch (const zaltro::ManagedException&)
        {
            RestoreBackup();
            // Passed on so that the outer handler logs the failure and removes the temporary file.
            throw;
        }
        // Dropped only now that the new file is in place.
        File::Delete(BackupFilePath());
    }
    catch (const zaltro::ManagedException& e)
    {
        GameApi::LogError(String::Concat(ZSTR(u"Save failed: "), MessageOf(e)));
        stream->Close();
        try
        {
            File::Delete(TemporaryFilePath());
            // Covers failures while writing; if the inner handler already restored the backup, the
            // slot file exists and this changes nothing.
            RestoreBackup();
        }
        catch (const zaltro::ManagedException& again)
        {
            GameApi::LogError(MessageOf(again));
        }
    }
    SetSaving(false);
}

// Takes any slot's index, not just this one's, and leaves the record in memory untouched.
void SaveSlot::DeleteSlotFile(int32_t index)
{
    Ref<String> path = String::Concat(GetPath(), fileBaseName, Decimal(index));
    if (File::Exists(path))
    {
        File::Delete(path);
        GameApi::Log(String::Concat(ZSTR(u"Deleted save slot "), Decimal(index)));
    }
}

Ref<String> SaveSlot::GetSaveTimestamp()
{
    Ref<String> slot = SlotFilePath();
    if (!File::Exists(slot))
        return nullptr;
    return File::GetLastWriteTime(slot).ToString();
}

// ---- cloud bytes -----------------------------------------------------------

Ref<zaltro::Array<uint8_t>> SaveSlot::ExportBytes()
{
    // The same serialization as the slot file, so these bytes can also be written as one by a
    // background save.
    auto memory = zaltro::New<System::IO::MemoryStream>();
    zaltro::New<BinaryObjectSerializer>()->Serialize(memory, record);
    return memory->ToArray();
}

void SaveSlot::ImportBytes(Ref<zaltro::Array<uint8_t>> bytes)
{
    auto memory = zaltro::New<System::IO::MemoryStream>(bytes, false);
    Ref<System::Object> root = zaltro::New<BinaryObjectSerializer>()->Deserialize(memory);
    // The cast raises for another class but lets null through, hence the null test below.
    Ref<SaveTableRecord> read = zaltro::Cast<SaveTableRecord>(root);
    if (!read.get() || !read->IsComplete())
        zaltro::Throw<System::Runtime::Serialization::SerializationException>(u"The bytes are not a complete save");
    // Replaced only after the checks, so a rejected import keeps the current record.
    record = read;
    // Returns without writing when a save is already running or there is no container; the
    // imported record still stays in memory.
    Save();
}

ZALTRO_CLASS(SaveSlot, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using S = SaveSlot;
    c.Field("olderDatabaseNames", &S::olderDatabaseNames).Private();
    c.Field("fileBaseName", &S::fileBaseName).Private();
    c.Field("record", &S::record);
    c.Field("olderDatabase", &S::olderDatabase).Private();
    c.Field("saving", &S::saving);
    c.Field("slotIndex", &S::slotIndex);
    c.Field("damagedFile", &S::damagedFile);
    c.Field("pendingBytes", &S::pendingBytes).Private();
    c.Ctor<&S::ctor>();
    c.Method<&S::Save>("Save");
    c.Method<&S::BackgroundJob>("BackgroundJob");
}
