#pragma once
#include "platform/uikit/Touch.h"

namespace plat::ui
{
// Receives touches. A view forwards what it does not handle to its superview.
class Responder
{
public:
    virtual ~Responder() = default;
    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);
    virtual Responder* nextResponder() const { return nullptr; }
};
} // namespace plat::ui
