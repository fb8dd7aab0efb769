/*
 * Joins and cuts paths purely by searching for '/' and '.'. The two extension functions share
 * ExtensionDot, so what one returns and what the other removes meet at the same dot. Nothing is
 * normalised beyond the slashes at a join: "..", "." and repeated slashes inside a path stay as
 * they are.
 */
#include "engine/core/text/PathText.h"

#include "engine/core/text/StringCompare.h"

CoreString JoinPath(const CoreString& a, const CoreString& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    size_t aEnd = a.size();
    // Slashes are trimmed from both sides and one is put back, so "a//" and "/b" give "a/b". When
    // a is just "/", aEnd drops to 0 and the result is still rooted: "/" and "x" give "/x".
    while (aEnd > 0 && a[aEnd - 1] == '/')
        --aEnd;
    size_t bStart = 0;
    while (bStart < b.size() && b[bStart] == '/')
        ++bStart;
    CoreString result(a.get_memory_label());
    result.reserve(aEnd + 1 + b.size() - bStart);
    result.append(a.data(), aEnd);
    result.push_back('/');
    result.append(b.data() + bStart, b.size() - bStart);
    return result;
}

CoreString JoinNonEmpty(const CoreString& a, const CoreString& separator, const CoreString& b)
{
    CoreString result(a);
    if (!a.empty() && !b.empty())
        result.append(separator);
    result.append(b);
    return result;
}

CoreString AddPathExtension(const CoreString& path, const CoreString& extension)
{
    if (extension.empty())
        return path;
    CoreString result(path);
    result.push_back('.');
    result.append(extension);
    return result;
}

CoreString LastPathComponent(const CoreString& path)
{
    const size_t slash = path.rfind('/');
    // A path that ends in '/' has an empty last component.
    return slash == CoreString::npos ? path : path.substr(slash + 1);
}

CoreString ParentDirectory(const CoreString& path)
{
    const size_t slash = path.rfind('/');
    if (slash == CoreString::npos)
        return CoreString(path.get_memory_label());
    // Cutting at position 0 would give an empty text and lose the root, so "/a" is answered with
    // "/".
    if (slash == 0)
        return CoreString("/", path.get_memory_label());
    return path.substr(0, slash);
}

namespace
{
// Position of the extension's '.', or npos.
size_t ExtensionDot(const CoreString& path)
{
    const size_t dot = path.rfind('.');
    if (dot == CoreString::npos)
        return CoreString::npos;
    const size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a directory name: in "a.b/c" the dot is at 1 and the
    // slash at 3, so there is no extension.
    if (slash != CoreString::npos && slash > dot)
        return CoreString::npos;
    return dot;
}
} // namespace

CoreString PathExtension(const CoreString& path)
{
    const size_t dot = ExtensionDot(path);
    return dot == CoreString::npos ? CoreString(path.get_memory_label()) : path.substr(dot + 1);
}

CoreString StripPathExtension(const CoreString& path)
{
    const size_t dot = ExtensionDot(path);
    return dot == CoreString::npos ? path : path.substr(0, dot);
}

CoreString SkipFirstPathComponent(const CoreString& path)
{
    const size_t slash = path.find('/');
    // With a leading slash the first component is empty, so "/a/b" gives "a/b".
    return slash == CoreString::npos ? CoreString(path.get_memory_label()) : path.substr(slash + 1);
}

bool PathBeginsWithNoCase(const CoreString& path, const CoreString& prefix)
{
    const size_t n = prefix.size();
    if (n == 0)
        return true;
    if (path.size() < n || CompareStringsNoCaseN(path.data(), prefix.data(), n) != 0)
        return false;
    // Equal size is tested first, so path[n] is read only when the path is longer. The prefix
    // "data/a" matches "data/a/x" but not "data/ab".
    return path.size() == n || path[n] == '/' || prefix[n - 1] == '/';
}
