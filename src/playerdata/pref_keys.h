#pragma once
// The one table of persisted keys. Every reader and writer uses these names; absent keys
// read 0 (or 0.0), and on/off keys store 0 for on.

#include <string>
#include <string_view>

namespace playerdata::keys {

inline constexpr std::string_view ilkBas = "ilkBas";    // int: first-launch block ran (non-zero)
inline constexpr std::string_view Slow = "Slow";        // int: slow-motion uses left
inline constexpr std::string_view sens = "sens";        // int: steering sensitivity 0 low, 1 normal, 2 high
inline constexpr std::string_view quality = "quality";  // int: graphics quality 0..2
inline constexpr std::string_view olum = "olum";        // float: game clock when the checkpoint notice last showed
inline constexpr std::string_view money = "money";      // int: wallet
inline constexpr std::string_view dil = "dil";          // int: interface language 1..10
inline constexpr std::string_view kontrol = "kontrol";  // int: 0 buttons, 1 tilt, 2 joystick
inline constexpr std::string_view check = "check";      // int: checkpoint index of the run
inline constexpr std::string_view Reklam = "Reklam";    // int: 1 = no interstitials
inline constexpr std::string_view vib = "vib";          // int: 0 on, 1 off
inline constexpr std::string_view music = "music";      // int: 0 on, 1 off
inline constexpr std::string_view sound = "sound";      // int: 0 on, 1 off
inline constexpr std::string_view icecek = "icecek";    // int: drinks held
inline constexpr std::string_view secilenRenk = "secilenRenk";  // int: selected bike colour
inline constexpr std::string_view acilanAdam = "acilanAdam";    // int: selected rider
inline constexpr std::string_view rateshowed = "rateshowed";    // int: a finish asked for the rating dialog
inline constexpr std::string_view ghost = "ghost";              // int: 0 ghosts ride along, 1 off

// Families built by appending a decimal number without leading zeros.
inline std::string level(int n) { return "Level" + std::to_string(n); }                // level n (1..21) unlocked
inline std::string adam(int n) { return "adam" + std::to_string(n); }                  // rider n owned
inline std::string bisikletRenk(int n) { return "bisikletRenk" + std::to_string(n); }  // bike colour n owned
inline std::string best(int n) { return "best" + std::to_string(n); }                  // float: level n's best time, s

}  // namespace playerdata::keys
