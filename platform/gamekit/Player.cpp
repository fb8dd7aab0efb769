/*
 * Signs the local player in and loads photos, players and friends through the backend. Both public
 * sign-in calls go through startSignIn, which runs on the main thread, picks an outcome from the
 * backend's mode and copies the player record into the object on success. When a view is needed,
 * the rest of the sign-in is left with the backend as a pending step that calls the same handler
 * again. The loads are queued with copies of what they need, and with no handler they do nothing.
 * The local player is one shared object, made on first use under a mutex.
 */
#include "platform/gamekit/Player.h"

#include "platform/gamekit/Backend.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ViewController.h"

#include <algorithm>
#include <mutex>

namespace plat::gamekit
{
namespace
{
// The view GameKit shows while the player signs in; it closes on "gc close".
class SignInViewController : public ui::ViewController
{
};

// Guards the pointer below, not the fields of the player it points to.
std::mutex g_LocalMutex;
std::shared_ptr<LocalPlayer> g_Local;

// Keeps the order and number of the records. The age flag is not carried over, as only the local
// player has one.
std::vector<std::shared_ptr<Player>> MakePlayers(const std::vector<PlayerRecord>& records)
{
    std::vector<std::shared_ptr<Player>> out;
    for (const PlayerRecord& r : records)
        out.push_back(std::make_shared<Player>(r.alias, r.playerID, r.photo));
    return out;
}
} // namespace

namespace detail
{
// Drops just this reference: a caller still holding the old player keeps it, and the next
// localPlayer() makes a new one with empty fields.
void ResetLocalPlayer()
{
    std::lock_guard<std::mutex> lock(g_LocalMutex);
    g_Local.reset();
}
} // namespace detail

// Asks for the friend list on each call, so the answer follows changes in it.
bool Player::isFriend() const
{
    std::vector<std::string> friends = detail::Friends();
    return std::find(friends.begin(), friends.end(), m_PlayerID) != friends.end();
}

// The size is ignored; the image comes as the file holds it.
void Player::loadPhotoForSize(int, PhotoHandler handler)
{
    if (!handler)
        return;
    // Copies the photo path instead of holding the player, which may be gone when the job runs.
    detail::Dispatch(
        [photo = m_Photo, handler]
        {
            // An empty path and a forced failure give the same error.
            if (photo.empty() || detail::Failing("loadPhoto"))
            {
                handler(nullptr, MakeError(kErrorUnknown, "The player has no photo."));
                return;
            }
            auto image = ui::Image::WithContentsOfFile(detail::ResolvePath(photo));
            if (!image)
                handler(nullptr, MakeError(kErrorUnknown, "The player's photo could not be read."));
            else
                handler(std::move(image), nullptr);
        });
}

void Player::loadPlayersForIdentifiers(std::vector<std::string> ids, PlayersHandler handler)
{
    if (!handler)
        return;
    detail::Dispatch(
        [ids = std::move(ids), handler]
        {
            if (!detail::Available() || detail::Failing("loadPlayers"))
            {
                handler({}, MakeError(kErrorUnknown, "The players could not be loaded."));
                return;
            }
            handler(MakePlayers(detail::PlayersWithIds(ids)), nullptr);
        });
}

// Static, so it is not overridden: LocalPlayer has its own version, which falls back to this one.
bool Player::RespondsTo(const std::string& selector)
{
    if (selector == "loadPlayersForIdentifiers:withCompletionHandler:")
        return !detail::Legacy();
    return selector == "loadPhotoForSize:withCompletionHandler:";
}

std::shared_ptr<LocalPlayer> LocalPlayer::localPlayer()
{
    std::lock_guard<std::mutex> lock(g_LocalMutex);
    if (!g_Local)
        g_Local = std::make_shared<LocalPlayer>();
    return g_Local;
}

bool LocalPlayer::isAuthenticated() const
{
    return detail::Authenticated();
}

// Overwrites all four fields. Sign-in calls it before the handler, so the handler finds the alias
// and id filled in.
void LocalPlayer::takeRecord()
{
    PlayerRecord r = detail::LocalPlayer();
    m_Alias = r.alias;
    m_PlayerID = r.playerID;
    m_Photo = r.photo;
    m_Underage = r.underage;
}

void LocalPlayer::startSignIn(AuthenticateHandler handler)
{
    // Held weakly: if the player is released before the block runs, the sign-in is dropped and the
    // handler is not called.
    std::weak_ptr<LocalPlayer> weak = std::static_pointer_cast<LocalPlayer>(shared_from_this());
    detail::DispatchMain(
        [weak, handler]
        {
            auto self = weak.lock();
            if (!self || !handler)
                return;
            if (!detail::Available())
            {
                handler(nullptr, MakeError(kErrorNotAvailable, "Game Center is not available."));
                return;
            }
            // A player already signed in succeeds whatever the mode says. Otherwise "ok" succeeds,
            // "cancel" reports neither view nor error, and "fail:no network" gives an error with
            // the text "no network". Any other mode takes the view path.
            std::string mode = detail::AuthenticateMode();
            if (detail::Authenticated() || mode == "ok")
            {
                detail::SetAuthenticated(true);
                self->takeRecord();
                // A cancel passes the same two nulls, so a handler must ask isAuthenticated() to
                // tell them apart.
                handler(nullptr, nullptr);
            }
            else if (mode == "cancel")
                handler(nullptr, nullptr);
            else if (mode.rfind("fail:", 0) == 0)
                handler(nullptr, MakeError(kErrorNotAuthenticated, mode.substr(5)));
            else
            {
                // "view-then-ok": the sign-in view first; closing it signs in and
                // calls the handler again without a view.
                detail::SetPendingSignIn(
                    [weak, handler]
                    {
                        // If the player was released while the view was up, nothing is signed in
                        // and the handler is not called again.
                        auto player = weak.lock();
                        if (!player)
                            return;
                        detail::SetAuthenticated(true);
                        player->takeRecord();
                        handler(nullptr, nullptr);
                    });
                // Comes after the pending step is stored, because the handler of the older API
                // finishes that step from inside this very call.
                handler(std::make_shared<SignInViewController>(), nullptr);
            }
        });
}

// The handler is not kept on the object; each call starts a new sign-in.
void LocalPlayer::setAuthenticateHandler(AuthenticateHandler handler)
{
    startSignIn(std::move(handler));
}

void LocalPlayer::authenticateWithCompletionHandler(std::function<void(ErrorPtr)> handler)
{
    // The older API shows no view of its own: a sign-in that would need one
    // completes as soon as the view would have closed.
    startSignIn(
        [handler](std::shared_ptr<ui::ViewController> vc, ErrorPtr error)
        {
            // On the view path this wrapper runs twice: first with a view, which it swallows while
            // finishing the pending step, then with none, which reaches the caller's handler.
            if (vc)
            {
                detail::FinishPendingSignIn();
                return;
            }
            if (handler)
                handler(error);
        });
}

void LocalPlayer::loadFriendPlayersWithCompletionHandler(PlayersHandler handler)
{
    if (!handler)
        return;
    detail::Dispatch(
        [handler]
        {
            // Sign-in is checked before the forced failure, so a signed-out player gets the
            // not-authenticated error even when both apply.
            if (!detail::Authenticated())
                handler({}, MakeError(kErrorNotAuthenticated, "The local player is not signed in."));
            else if (detail::Failing("loadFriends"))
                handler({}, MakeError(kErrorUnknown, "The friends could not be loaded."));
            else
                handler(MakePlayers(detail::PlayersWithIds(detail::Friends())), nullptr);
        });
}

// Same checks as the player form above, but hands over the bare ids without looking up their
// records.
void LocalPlayer::loadFriendsWithCompletionHandler(IdsHandler handler)
{
    if (!handler)
        return;
    detail::Dispatch(
        [handler]
        {
            if (!detail::Authenticated())
                handler({}, MakeError(kErrorNotAuthenticated, "The local player is not signed in."));
            else if (detail::Failing("loadFriends"))
                handler({}, MakeError(kErrorUnknown, "The friends could not be loaded."));
            else
                handler(detail::Friends(), nullptr);
        });
}

// The two newer selectors depend on the legacy setting, the older two are answered regardless, and
// the rest go to the base class.
bool LocalPlayer::RespondsTo(const std::string& selector)
{
    if (selector == "setAuthenticateHandler:" || selector == "loadFriendPlayersWithCompletionHandler:")
        return !detail::Legacy();
    if (selector == "authenticateWithCompletionHandler:" || selector == "loadFriendsWithCompletionHandler:")
        return true;
    return Player::RespondsTo(selector);
}
} // namespace plat::gamekit
