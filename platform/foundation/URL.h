#pragma once
// URLs as the platform parses them: URLWithString refuses text that is not a
// well-formed URL reference (characters outside the allowed set, broken
// percent escapes, a bad scheme), fileURLWithPath makes a file URL from a
// path. Parts are answered percent-decoded where the platform decodes them.
#include <optional>
#include <string>

namespace plat::ns
{
class URL
{
public:
    // Empty when the text is not a URL the parser accepts.
    static std::optional<URL> URLWithString(const std::string& text);
    // "file://" followed by the absolute path with unsafe characters escaped.
    static URL FileURLWithPath(const std::string& path);
    // Escapes every byte outside the unreserved set and "/" (UTF-8 bytes as %XX).
    static std::string AddPercentEscapes(const std::string& text);
    static std::string RemovePercentEscapes(const std::string& text);

    const std::string& absoluteString() const { return m_Text; }
    // Empty for a relative reference.
    const std::string& scheme() const { return m_Scheme; }
    const std::string& host() const { return m_Host; }
    // Percent-decoded path.
    std::string path() const { return RemovePercentEscapes(m_Path); }
    bool isFileURL() const;

private:
    std::string m_Text, m_Scheme, m_Host, m_Path;
};
} // namespace plat::ns
