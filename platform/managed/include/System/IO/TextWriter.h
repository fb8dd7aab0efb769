#pragma once
// System.IO.TextWriter, a writer collecting text in memory, and System.Console
// whose output can be redirected to any writer.

#include "System/Text/StringBuilder.h"

namespace System::IO
{
class TextWriter : public Object
{
    ZALTRO_DECLARE(TextWriter)

    virtual void Write(Ref<String> value) = 0;
    virtual void WriteLine(Ref<String> value);
    virtual void Flush() {}
    static Ref<String> get_NewLine();
};

class StringWriter final : public TextWriter
{
    ZALTRO_DECLARE(StringWriter)

    Ref<Text::StringBuilder> _sb;

    void ctor();
    void Write(Ref<String> value) override;
    Ref<String> ToString() override;
};
} // namespace System::IO

namespace System
{
struct Console
{
    static Ref<IO::TextWriter> get_Out();
    // Null raises ArgumentNullException.
    static void SetOut(Ref<IO::TextWriter> writer);
    static void WriteLine(Ref<String> value);
    static void Write(Ref<String> value);
};
} // namespace System
