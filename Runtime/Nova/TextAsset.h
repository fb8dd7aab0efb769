#pragma once
// TextAsset: an asset holding a text or raw bytes ("m_Script", any byte
// values, with its length); the base of script assets.

#include "engine/core/strings/CoreString.h"
#include "engine/objects/NamedObject.h"

class TextAsset : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(TextAsset, NamedObject)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    TextAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_Script(label) {}

    const CoreString& GetText() const { return m_Script; }
    void SetText(const CoreString& text) { m_Script = text; }

protected:
    CoreString m_Script;
};
