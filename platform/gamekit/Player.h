#pragma once
// Game Center players: the local player (sign-in, alias, id, age flag,
// friends) and other players loaded by id, each with a photo. Completion
// handlers run on the GameKit worker thread; the authenticate handler runs
// on the main thread.
#include "platform/gamekit/Error.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat::ui
{
class Image;
class ViewController;
} // namespace plat::ui

namespace plat::gamekit
{
class Player : public std::enable_shared_from_this<Player>
{
public:
    using PhotoHandler = std::function<void(std::shared_ptr<ui::Image> photo, ErrorPtr error)>;
    using PlayersHandler = std::function<void(std::vector<std::shared_ptr<Player>> players, ErrorPtr error)>;

    virtual ~Player() = default;
    const std::string& alias() const { return m_Alias; }
    const std::string& playerID() const { return m_PlayerID; }
    // Whether the local player counts this player as a friend.
    bool isFriend() const;

    // The player's photo; an error (and no image) when the player has none.
    void loadPhotoForSize(int size, PhotoHandler handler);

    // Players for the ids, in the order asked; unknown ids are left out.
    static void loadPlayersForIdentifiers(std::vector<std::string> ids, PlayersHandler handler);

    // Whether the class answers a selector, e.g. "loadPlayersForIdentifiers:withCompletionHandler:".
    // A "legacy" fixture answers only the older selectors.
    static bool RespondsTo(const std::string& selector);

    Player(std::string alias, std::string playerID, std::string photo)
        : m_Alias(std::move(alias)), m_PlayerID(std::move(playerID)), m_Photo(std::move(photo))
    {
    }

protected:
    std::string m_Alias, m_PlayerID, m_Photo;
};

class LocalPlayer : public Player
{
public:
    using AuthenticateHandler = std::function<void(std::shared_ptr<ui::ViewController> viewController, ErrorPtr)>;
    using IdsHandler = std::function<void(std::vector<std::string> ids, ErrorPtr error)>;

    // The one local player. Its alias and id are empty until signed in.
    static std::shared_ptr<LocalPlayer> localPlayer();

    bool isAuthenticated() const;
    bool isUnderage() const { return m_Underage; }

    // Installing the handler starts sign-in; the handler runs on the main
    // thread with a view controller to show ("view-then-ok"; it runs again
    // without one when that view closes), or with the outcome.
    void setAuthenticateHandler(AuthenticateHandler handler);
    // The older form: no view controller is ever passed.
    void authenticateWithCompletionHandler(std::function<void(ErrorPtr)> handler);

    void loadFriendPlayersWithCompletionHandler(PlayersHandler handler);
    void loadFriendsWithCompletionHandler(IdsHandler handler);

    static bool RespondsTo(const std::string& selector);

    LocalPlayer() : Player("", "", "") {}

private:
    void startSignIn(AuthenticateHandler handler);
    void takeRecord();
    bool m_Underage = false;
};
} // namespace plat::gamekit
