/*
 * Carries a web request from script to the native side and back through internal calls bound by
 * signature string. A request creates its native half first, then takes a completed URL, a method,
 * handlers and headers, and Send returns an operation that holds the request. Once it is done, the
 * download handler gives the bytes, which ReceivedText decodes as UTF-8. Disposal releases the
 * handlers the request owns before its own native half, because the handlers are looked up through
 * it. Finalisers repeat the clean-up for objects that were not disposed. The registrations at the
 * end describe the classes to the runtime.
 */
#include "web/OrvexWebRequest.h"

#include "web/WebRequestUtils.h"

#include "System/Exception.h"
#include "System/Text/Encoding.h"
#include "core/app/Debug.h"
#include "zaltro/exception.h"
#include "zaltro/icall.h"

namespace OrvexEngine
{
namespace Networking
{
namespace
{
Ref<System::String> S(const char* text)
{
    return System::String::FromUtf8(text);
}

// Widens the message to UTF-16 for the managed exception. Being noreturn, it lets the callers
// below go on without an else: past the check the argument is known to be valid.
[[noreturn]] void ThrowArgument(const char* message)
{
    zaltro::Throw<System::ArgumentException>(zaltro::Utf8ToUtf16(message));
}

// Runs the base finaliser whatever the clean-up does.
struct BaseFinalizer
{
    // The object being finalised, not owned. The destructor's qualified call skips virtual
    // dispatch; a plain Finalize() would enter the derived finaliser again and recurse.
    System::Object* self;
    ~BaseFinalizer() { self->System::Object::Finalize(); }
};

// Folds ASCII letters only and maps one unit to one unit, so a lowered copy keeps the length and
// the positions of its source. CharsetOf relies on that.
char16_t Lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// The character-set parameter of a content type: after "charset" (any case)
// and the next '=', cut at ';', then trimmed of spaces, quotes and spaces.
// Cutting first keeps a quoted set followed by more parameters whole.
std::u16string CharsetOf(std::u16string_view type)
{
    // The search runs on this lowered copy, while the value is cut from the original text, so a
    // warning can show the set as the server spelled it.
    std::u16string lower;
    for (char16_t c : type)
        lower.push_back(Lower(c));
    size_t at = lower.find(u"charset");
    if (at == std::u16string::npos)
        return {};
    // 7 is the length of "charset", so the search starts just past the word and allows spaces
    // before the '='. Without an '=' there is no value and the result is empty.
    size_t eq = lower.find(u'=', at + 7);
    if (eq == std::u16string::npos)
        return {};
    // An index found in the lowered copy is valid here because both have the same length. For
    // text/html; charset="UTF-8"; a=b the value starts as "UTF-8"; a=b with its quotes, the cut at
    // ';' leaves the quoted name, and the trims leave UTF-8.
    std::u16string value(type.substr(eq + 1));
    size_t semicolon = value.find(u';');
    if (semicolon != std::u16string::npos)
        value = value.substr(0, semicolon);
    // Strips matching characters from both ends of the captured value. The bounds b <= e hold
    // throughout, so a value made up only of dropped characters becomes empty.
    auto trim = [&value](auto drop)
    {
        size_t b = 0, e = value.size();
        while (b < e && drop(value[b]))
            ++b;
        while (e > b && drop(value[e - 1]))
            --e;
        value = value.substr(b, e - b);
    };
    trim(IsSpace);
    trim([](char16_t c) { return c == u'"' || c == u'\''; });
    // The second pass over spaces takes those that stood inside the quotes, which the first pass
    // could not reach.
    trim(IsSpace);
    return value;
}
} // namespace

// ---- download handlers ------------------------------------------------------
Ref<System::String> DownloadHandler::ReceivedText()
{
    // Goes through the virtual ReceivedData, so a derived handler's bytes are decoded too. The
    // base version returns null, which reads as empty text here, as does an empty array.
    Ref<zaltro::Array<uint8_t>> bytes = ReceivedData();
    if (bytes.get() == nullptr || bytes->get_Length() == 0)
        return System::String::Empty();
    // The content type decides only whether a warning is logged. With no type, or a type that
    // names no set, the text is decoded without one.
    Ref<System::String> type = GetContentType();
    if (type.get() != nullptr)
    {
        std::u16string charset = CharsetOf(type->View());
        // Lowered for the comparison only: UTF-8, Utf8 and utf-8 pass silently, while ISO-8859-1
        // is reported in its original case.
        std::u16string name;
        for (char16_t c : charset)
            name.push_back(Lower(c));
        // The runtime decodes UTF-8 only; any other set is reported and read as UTF-8.
        if (!charset.empty() && name != u"utf-8" && name != u"utf8")
            Debug::LogWarning(System::String::Concat(S("Unsupported encoding '"), System::String::FromUtf16(charset),
                                                     S("': the text is decoded as UTF-8 instead.")));
    }
    return System::Text::Encoding::get_UTF8()->GetString(bytes);
}

Ref<System::String> DownloadHandler::GetContentType()
{
    return ZALTRO_ICALL("OrvexEngine.Networking.DownloadHandler::GetContentType()",
                        System::String * (*)(DownloadHandler*))(this);
}

// Both Dispose and Finalize end here with no check of m_NativePtr, so the native side can get this
// call more than once for one object.
void DownloadHandler::InternalDestroy()
{
    ZALTRO_ICALL("OrvexEngine.Networking.DownloadHandler::InternalDestroy()", void (*)(DownloadHandler*))(this);
}

void DownloadHandler::InternalCreateBuffer()
{
    ZALTRO_ICALL("OrvexEngine.Networking.DownloadHandler::InternalCreateBuffer()", void (*)(DownloadHandler*))(this);
}

void DownloadHandler::Dispose()
{
    InternalDestroy();
}

void DownloadHandler::Finalize()
{
    // Declared before the clean-up so that its destructor runs last, on a normal return and when
    // InternalDestroy throws alike.
    BaseFinalizer base{this};
    InternalDestroy();
}

void DownloadHandlerBuffer::ctor()
{
    // The base part is set up first; the native buffer is then created for this object.
    // ReceivedData reads from that buffer.
    DownloadHandler::ctor();
    InternalCreateBuffer();
}

Ref<zaltro::Array<uint8_t>> DownloadHandlerBuffer::ReceivedData()
{
    // Replaces the base's null result, and so feeds both get_data and get_text. The native side
    // gets the managed object itself, not m_NativePtr.
    return ZALTRO_ICALL("OrvexEngine.Networking.DownloadHandlerBuffer::InternalGetData()",
                        zaltro::Array<uint8_t> * (*)(DownloadHandlerBuffer*))(this);
}

// ---- upload handlers --------------------------------------------------------
void UploadHandler::InternalDestroy()
{
    ZALTRO_ICALL("OrvexEngine.Networking.UploadHandler::InternalDestroy()", void (*)(UploadHandler*))(this);
}

// Passes the array pointer as it is, null included. CreatePost uses null to say that there is no
// body.
void UploadHandler::InternalCreateRaw(Ref<zaltro::Array<uint8_t>> data)
{
    ZALTRO_ICALL("OrvexEngine.Networking.UploadHandler::InternalCreateRaw(System.Byte[])",
                 void (*)(UploadHandler*, zaltro::Array<uint8_t>*))
    (this, data.get());
}

void UploadHandler::Dispose()
{
    InternalDestroy();
}

void UploadHandler::Finalize()
{
    BaseFinalizer base{this};
    InternalDestroy();
}

// The bytes are handed over at construction and no setter replaces them: another body needs
// another handler.
void UploadHandlerRaw::ctor(Ref<zaltro::Array<uint8_t>> data)
{
    UploadHandler::ctor();
    InternalCreateRaw(data);
}

// Reached through UploadHandler::set_contentType, whose base version ignores the value; this
// override is what makes the setter take effect.
void UploadHandlerRaw::ApplyContentType(Ref<System::String> value)
{
    ZALTRO_ICALL("OrvexEngine.Networking.UploadHandlerRaw::InternalSetContentType(System.String)",
                 void (*)(UploadHandlerRaw*, System::String*))
    (this, value.get());
}

// ---- the request ------------------------------------------------------------
void OrvexWebRequest::InternalCreate()
{
    ZALTRO_ICALL("OrvexEngine.Networking.OrvexWebRequest::InternalCreate()", void (*)(OrvexWebRequest*))(this);
}

void OrvexWebRequest::InternalDestroy()
{
    ZALTRO_ICALL("OrvexEngine.Networking.OrvexWebRequest::InternalDestroy()", void (*)(OrvexWebRequest*))(this);
}

void OrvexWebRequest::ctor(Ref<System::String> url, Ref<System::String> method)
{
    // Must come first: set_url and set_method are native calls on this object and need its native
    // half to exist.
    InternalCreate();
    // Ownership is the default, so handlers attached later are disposed with the request. Code
    // that wants to keep a handler alive has to clear the matching flag before disposal.
    ownsDownloadHandler = true;
    ownsUploadHandler = true;
    set_url(url);
    set_method(method);
}

void OrvexWebRequest::ctor(Ref<System::String> url, Ref<System::String> method, Ref<DownloadHandler> downloadHandler,
                           Ref<UploadHandler> uploadHandler)
{
    // The short constructor creates the native request and validates the method, so a bad method
    // throws before either handler is attached. A null handler is passed on as null.
    ctor(url, method);
    set_downloadHandler(downloadHandler);
    set_uploadHandler(uploadHandler);
}

Ref<OrvexWebRequest> OrvexWebRequest::CreateGet(Ref<System::String> url)
{
    Ref<DownloadHandler> download(zaltro::New<DownloadHandlerBuffer>());
    // The typed empty Ref picks the four-argument constructor and states that a GET has no upload
    // handler.
    return zaltro::New<OrvexWebRequest>(url, S("GET"), download, Ref<UploadHandler>());
}

Ref<OrvexWebRequest> OrvexWebRequest::CreatePost(Ref<System::String> url, Ref<WebForm> form)
{
    auto request = zaltro::New<OrvexWebRequest>(url, S("POST"));
    // Stays null for a missing form and for a form with no bytes. The upload handler is still
    // created in both cases, with null data.
    Ref<zaltro::Array<uint8_t>> body;
    if (form.get() != nullptr)
    {
        body = form->get_data();
        // An empty body is sent as none.
        if (body.get() != nullptr && body->get_Length() == 0)
            body = Ref<zaltro::Array<uint8_t>>();
    }
    request->set_uploadHandler(Ref<UploadHandler>(zaltro::New<UploadHandlerRaw>(body)));
    request->set_downloadHandler(Ref<DownloadHandler>(zaltro::New<DownloadHandlerBuffer>()));
    // Headers come from the form after its data has been taken. Each goes through
    // SetRequestHeader, so an empty name or a null value in the form throws here and no request is
    // returned.
    if (form.get() != nullptr)
    {
        form->get_headers()->ForEach([&](const Ref<System::String>& name, const Ref<System::String>& value)
                                     { request->SetRequestHeader(name, value); });
    }
    return request;
}

Ref<System::String> OrvexWebRequest::get_url()
{
    return ZALTRO_ICALL("OrvexEngine.Networking.OrvexWebRequest::InternalGetUrl()",
                        System::String * (*)(OrvexWebRequest*))(this);
}

void OrvexWebRequest::set_url(Ref<System::String> value)
{
    // The URL is completed against the local base first, and only the completed form reaches the
    // native side. get_url reads back from there, so it need not equal the text that was passed
    // in.
    Ref<System::String> completed = OrvexEngineInternal::WebRequestUtils::CompleteUrl(
        value, System::String::FromUtf8(OrvexEngineInternal::WebRequestUtils::kLocalBaseUrl));
    ZALTRO_ICALL("OrvexEngine.Networking.OrvexWebRequest::InternalSetUrl(System.String)",
                 void (*)(OrvexWebRequest*, System::String*))
    (this, completed.get());
}

void OrvexWebRequest::set_method(Ref<System::String> value)
{
    if (System::String::IsNullOrEmpty(value))
        ThrowArgument("Cannot set a OrvexWebRequest's method to an empty or null string");
    // Upper case is applied before the comparison, so "put" and "PUT" are the same verb. Custom
    // methods are sent in upper case as well.
    Ref<System::String> upper = value->ToUpper();
    // The order is a contract: the index is passed as the native method number and must agree with
    // the kHttpVerb constants. "post" matches entry 1 and sends 1; "delete" matches none and goes
    // on as the custom method "DELETE".
    static const char* const kVerbs[] = {"GET", "POST", "PUT", "HEAD"};
    for (int32_t i = 0; i < 4; ++i)
        if (System::String::Equals(upper, S(kVerbs[i])))
        {
            ZALTRO_ICALL("OrvexEngine.Networking.OrvexWebRequest::InternalSetMethod("
                         "OrvexEngine.Networking.OrvexWebRequestMethod)",
                         void (*)(OrvexWebRequest*, int32_t))
            (this, i);
            return;
        }
    ZALTRO_ICALL("OrvexEngine.Networking.OrvexWebRequest::InternalSetCustomMethod(System.String)",
                 void (*)(OrvexWebRequest*, System::String*))
    (this, upper.get());
}

void OrvexWebRequest::SetRequestHeader(Ref<System::String> name, Ref<System::String> value)
{
    if (System::String::IsNullOrEmpty(name))
        ThrowArgument("Cannot set a Request Header with a null or empty name");
    // Only null is refused; an empty value is passed on as a header with no content.
    if (value.get() == nullptr)
        ThrowArgument("Cannot set a Request header with a null value");
    ZALTRO_ICALL("OrvexEngine.Networking.OrvexWebRequest::InternalSetRequestHeader(System.String,System.String)",
                 void (*)(OrvexWebRequest*, System::String*, System::String*))
    (this, name.get(), value.get());
}

Ref<OrvexWebRequestAsyncOperation> OrvexWebRequest::Send()
{
    Ref<OrvexWebRequestAsyncOperation> operation(
        ZALTRO_ICALL("OrvexEngine.Networking.OrvexWebRequest::InternalBegin()",
                     OrvexWebRequestAsyncOperation * (*)(OrvexWebRequest*))(this));
    // The operation keeps a reference to its request, so code holding just the operation can still
    // reach the request, and the request stays reachable while the transfer runs.
    operation->request = Ref<OrvexWebRequest>(this);
    return operation;
}

// Has to run before InternalDestroy, since both getters ask the native request for its handlers. A
// handler whose flag is false is left to its other holder, and a missing one is skipped.
void OrvexWebRequest::ReleaseHandlers()
{
    if (ownsDownloadHandler)
        if (Ref<DownloadHandler> d = get_downloadHandler(); d.get() != nullptr)
            d->Dispose();
    if (ownsUploadHandler)
        if (Ref<UploadHandler> u = get_uploadHandler(); u.get() != nullptr)
            u->Dispose();
}

void OrvexWebRequest::Dispose()
{
    // A second Dispose does nothing once m_NativePtr is zero. No line here writes that field, so
    // the guard depends on the native side clearing it in InternalDestroy.
    if (m_NativePtr == 0)
        return;
    ReleaseHandlers();
    InternalDestroy();
}

void OrvexWebRequest::Finalize()
{
    // Placed ahead of the early return below, so the base finaliser also runs for a request that
    // was already disposed.
    BaseFinalizer base{this};
    // A disposed request has nothing left to release (the runtime keeps no
    // list of suppressed finalisers, so this also runs after Dispose).
    if (m_NativePtr == 0)
        return;
    ReleaseHandlers();
    InternalDestroy();
}

Ref<System::String> OrvexWebRequest::get_error()
{
    return ZALTRO_ICALL("OrvexEngine.Networking.OrvexWebRequest::get_error()",
                        System::String * (*)(OrvexWebRequest*))(this);
}

int64_t OrvexWebRequest::get_responseCode()
{
    return ZALTRO_ICALL("OrvexEngine.Networking.OrvexWebRequest::get_responseCode()",
                        int64_t(*)(OrvexWebRequest*))(this);
}

bool OrvexWebRequest::get_isDone()
{
    return ZALTRO_ICALL("OrvexEngine.Networking.OrvexWebRequest::get_isDone()", bool (*)(OrvexWebRequest*))(this);
}

bool OrvexWebRequest::get_isNetworkError()
{
    return ZALTRO_ICALL("OrvexEngine.Networking.OrvexWebRequest::get_isNetworkError()",
                        bool (*)(OrvexWebRequest*))(this);
}

Ref<DownloadHandler> OrvexWebRequest::get_downloadHandler()
{
    return ZALTRO_ICALL("OrvexEngine.Networking.OrvexWebRequest::get_downloadHandler()",
                        DownloadHandler * (*)(OrvexWebRequest*))(this);
}

void OrvexWebRequest::set_downloadHandler(Ref<DownloadHandler> handler)
{
    ZALTRO_ICALL("OrvexEngine.Networking.OrvexWebRequest::set_downloadHandler("
                 "OrvexEngine.Networking.DownloadHandler)",
                 void (*)(OrvexWebRequest*, DownloadHandler*))
    (this, handler.get());
}

Ref<UploadHandler> OrvexWebRequest::get_uploadHandler()
{
    // The bound name is GetUploadHandler, unlike the get_downloadHandler form used for the other
    // handler. The string has to match the native registration, so it must not be changed to look
    // alike.
    return ZALTRO_ICALL("OrvexEngine.Networking.OrvexWebRequest::GetUploadHandler()",
                        UploadHandler * (*)(OrvexWebRequest*))(this);
}

void OrvexWebRequest::set_uploadHandler(Ref<UploadHandler> handler)
{
    ZALTRO_ICALL("OrvexEngine.Networking.OrvexWebRequest::set_uploadHandler(OrvexEngine.Networking.UploadHandler)",
                 void (*)(OrvexWebRequest*, UploadHandler*))
    (this, handler.get());
}
} // namespace Networking
} // namespace OrvexEngine

namespace
{
// Shared by the six registrations below, so that the classes report one module.
constexpr const char* kModule = "OrvexEngine.OrvexWebRequestModule.dll";
}

ZALTRO_CLASS_NAMED(OrvexEngine::Networking::DownloadHandler, "OrvexEngine.Networking", "DownloadHandler", kModule,
                   zaltro::TypeAttr::Public)
{
    using T = OrvexEngine::Networking::DownloadHandler;
    // Exposes the field to the runtime under this exact name; renaming the member must leave the
    // string as it is.
    c.Field("m_NativePtr", &T::m_NativePtr).Private();
    c.Ctor<&T::ctor>();
}
ZALTRO_CLASS_NAMED(OrvexEngine::Networking::DownloadHandlerBuffer, "OrvexEngine.Networking", "DownloadHandlerBuffer",
                   kModule, zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    using T = OrvexEngine::Networking::DownloadHandlerBuffer;
    c.Base<OrvexEngine::Networking::DownloadHandler>();
    c.Ctor<&T::ctor>();
}
ZALTRO_CLASS_NAMED(OrvexEngine::Networking::UploadHandler, "OrvexEngine.Networking", "UploadHandler", kModule,
                   zaltro::TypeAttr::Public)
{
    using T = OrvexEngine::Networking::UploadHandler;
    c.Field("m_NativePtr", &T::m_NativePtr).Private();
    c.Ctor<&T::ctor>();
}
ZALTRO_CLASS_NAMED(OrvexEngine::Networking::UploadHandlerRaw, "OrvexEngine.Networking", "UploadHandlerRaw", kModule,
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    // No constructor is registered here, unlike for the buffer handler: this class has only the
    // one that takes the bytes.
    c.Base<OrvexEngine::Networking::UploadHandler>();
}
ZALTRO_CLASS_NAMED(OrvexEngine::Networking::OrvexWebRequestAsyncOperation, "OrvexEngine.Networking",
                   "OrvexWebRequestAsyncOperation", kModule, zaltro::TypeAttr::Public)
{
    using T = OrvexEngine::Networking::OrvexWebRequestAsyncOperation;
    c.Base<OrvexEngine::AsyncOperation>();
    c.Field("request", &T::request).Private();
    c.Ctor<&T::ctor>();
}
ZALTRO_CLASS_NAMED(OrvexEngine::Networking::OrvexWebRequest, "OrvexEngine.Networking", "OrvexWebRequest", kModule,
                   zaltro::TypeAttr::Public)
{
    using T = OrvexEngine::Networking::OrvexWebRequest;
    c.Field("m_NativePtr", &T::m_NativePtr).Private();
    // The ownership flags are registered as private fields beside the native pointer, so the
    // runtime's picture of the class includes them.
    c.Field("ownsDownloadHandler", &T::ownsDownloadHandler).Private();
    c.Field("ownsUploadHandler", &T::ownsUploadHandler).Private();
}
