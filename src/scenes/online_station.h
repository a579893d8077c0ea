#pragma once

namespace platform {
class Node;
}

namespace level {
class singleSagsol;
}

namespace online {
class CokOyuncuBaglanti;
}

namespace scenes {

// The online station's working parts under `station` (the main menu's online board, facing
// the viewer along its -z): the manager CokOyuncuBaglanti, the matchmaking panel "Panel" with
// its back control "BackMulti", and the tap buttons' links to the manager. The buttons
// "quickMatch", "playWitfFriends", "invations", "SkorTahtasi" (the leaderboard screen), the
// status line "te" and the leaderboard rows
// "Sira1".."Sira3" are the station's own when it has them (found by name among its children),
// otherwise made here as plain 3D captions. `pro` is the level selector whose level the rows
// show (none: the rows stay empty).
online::CokOyuncuBaglanti& addOnlineStation(platform::Node& station, level::singleSagsol* pro);

}  // namespace scenes
