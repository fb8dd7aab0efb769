#pragma once
// The share sheet: what the user would share is written to the outbox,
// home/Outbox/share-N.txt with the message and, with an image,
// share-N.png beside it. N counts from 1 and never reuses a number already
// in the outbox, so earlier runs' shares stay.
#include <memory>
#include <string>

namespace plat::ui
{
class Image;
}

namespace plat::services
{
// Returns N, or 0 when the outbox cannot be written.
int PresentShareSheet(const std::string& message, const std::shared_ptr<ui::Image>& image);
// The file share N left for the user to take: its picture when it wrote one,
// else its message; empty when share N is not in the outbox.
std::string SharedFilePath(int n);
} // namespace plat::services
