/*
 * Passes iCloud key-value calls to the native plugin and routes the answers back. A text answer
 * goes to the handlers in the shared stringAnswered delegate, a bytes answer to the callback
 * object that travelled with its request. A handler must be added before the text answer arrives,
 * since nothing is kept for later ones.
 */
#include "game/core/platform/CloudStore.h"

#include "System/Convert.h"
#include "zaltro/exception.h"
#include "zaltro/icall.h"
#include "zaltro/register.h"

// A macro, because adjacent string literals join at compile time into the full call name.
#define CLOUD_STORE "Orvex.NativeServices.CloudStore::"

void CloudStore::StoreString(Ref<String> key, Ref<String> text)
{
    ZALTRO_ICALL(CLOUD_STORE "StoreString(System.String,System.String)", void (*)(String*, String*))
    (key.get(), text.get());
}

void CloudStore::StoreData(Ref<String> key, Ref<Bytes> bytes)
{
    // The bytes 1, 2, 3 cross as "AQID"; OnDataAnswer decodes in the other direction.
    ZALTRO_ICALL(CLOUD_STORE "StoreData(System.String,System.String)", void (*)(String*, String*))
    (key.get(), System::Convert::ToBase64String(bytes).get());
}

void CloudStore::RequestString(Ref<String> key)
{
    ZALTRO_ICALL(CLOUD_STORE "RequestString(System.String)", void (*)(String*))(key.get());
}

void CloudStore::RequestData(Ref<String> key, Ref<DataAnswer> callback)
{
    ZALTRO_ICALL(CLOUD_STORE "RequestData(System.String,System.Object)", void (*)(String*, System::Object*))
    (key.get(), callback.get());
}

void CloudStore::AddStringAnswered(Ref<StringAnswer> handler)
{
    // Combine returns a delegate and does not change the old one, so the result has to be stored
    // back.
    stringAnswered = zaltro::Cast<StringAnswer>(System::Delegate::Combine(stringAnswered, handler));
}

void CloudStore::RemoveStringAnswered(Ref<StringAnswer> handler)
{
    // Removing the last handler leaves null, which OnStringAnswer tests for.
    stringAnswered = zaltro::Cast<StringAnswer>(System::Delegate::Remove(stringAnswered, handler));
}

void CloudStore::OnStringAnswer(bool error, Ref<String> text)
{
    if (Ref<StringAnswer> handlers = stringAnswered; handlers.get())
        handlers->Invoke(error, text);
}

void CloudStore::OnDataAnswer(Ref<System::Object> callback, bool error, Ref<String> base64)
{
    // The callback comes back as a plain object. If it is null or not a DataAnswer, the answer is
    // dropped silently.
    Ref<DataAnswer> answer = zaltro::IsInst<DataAnswer>(callback);
    if (!answer.get())
        return;
    // Stays null on an error, so a receiver must look at the error flag before it touches the
    // bytes.
    Ref<Bytes> bytes;
    if (!error)
    {
        try
        {
            bytes = System::Convert::FromBase64String(base64);
        }
        catch (const zaltro::ManagedException&)
        {
            error = true;
        }
    }
    answer->Invoke(error, bytes);
}

ZALTRO_CLASS(CloudStore, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.StaticField("stringAnswered", &CloudStore::stringAnswered);
    c.StaticMethod<&CloudStore::OnStringAnswer>("OnStringAnswer");
    c.StaticMethod<&CloudStore::OnDataAnswer>("OnDataAnswer");
}
