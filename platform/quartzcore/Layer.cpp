/*
 * Rounds layer sizes to pixels, hands out Metal drawables from a ring of three, and stacks one
 * disable-actions flag per open transaction. A drawable's slot stays taken until releaseDrawable,
 * so callers must pair the two calls.
 */
#include "platform/quartzcore/Layer.h"

#include <cmath>
#include <vector>

namespace plat::ca
{
cg::Size Layer::pixelSize() const
{
    return {std::round(m_Bounds.size.width * m_ContentsScale), std::round(m_Bounds.size.height * m_ContentsScale)};
}

bool MetalLayer::nextDrawable(Drawable* out)
{
    if (!m_Device || m_DrawableSize.width <= 0 || m_DrawableSize.height <= 0)
        return false;
    for (int i = 0; i < 3; ++i)
    {
        // With m_Next at 2 the slots are tried as 2, 0, 1; the search then resumes after the one
        // taken.
        int idx = (m_Next + i) % 3;
        if (m_InUse[size_t(idx)])
            continue;
        m_InUse[size_t(idx)] = true;
        m_Next = (idx + 1) % 3;
        out->serial = ++m_Serial;
        out->index = idx;
        out->size = m_DrawableSize;
        return true;
    }
    return false;
}

void MetalLayer::releaseDrawable(const Drawable& d)
{
    if (d.index >= 0 && d.index < 3)
        m_InUse[size_t(d.index)] = false;
}

std::shared_ptr<Layer> CreateLayer(const std::string& className)
{
    if (className == "CAEAGLLayer")
        return std::make_shared<EAGLLayer>();
    if (className == "CAMetalLayer")
        return std::make_shared<MetalLayer>();
    return std::make_shared<Layer>();
}

namespace
{
// Transactions belong to the thread that opened them.
thread_local std::vector<bool> t_Stack;
} // namespace

void Transaction::begin()
{
    // A nested transaction starts with the enclosing flag; changing it touches the top entry only,
    // so commit brings the outer setting back.
    t_Stack.push_back(t_Stack.empty() ? false : t_Stack.back());
}

void Transaction::commit()
{
    // An unmatched commit is ignored.
    if (!t_Stack.empty())
        t_Stack.pop_back();
}

void Transaction::setDisableActions(bool disable)
{
    if (!t_Stack.empty())
        t_Stack.back() = disable;
}

bool Transaction::disableActions()
{
    return !t_Stack.empty() && t_Stack.back();
}

int Transaction::depth()
{
    return int(t_Stack.size());
}
} // namespace plat::ca
