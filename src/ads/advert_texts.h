#pragma once
// The words of the advert and rating screens and of the menu's rate and policy buttons, in the
// interface languages, chosen by the stored language "dil" (1 and 2 Turkish, 3 English,
// 4 French, 5 German, 6 Arabic, 7 Spanish, 8 Chinese, 9 Portuguese, 10 Russian; any other
// value: English). A level, rider or colour name carries its number where "%d" stands.

#include <string>

namespace ads {

struct AdvertTexts {
  const char* language;  // BCP 47 shaping hint
  const char* advert;
  const char* close;
  const char* newLevel;
  const char* newRider;
  const char* newColour;
  const char* level;   // "Level %d"
  const char* rider;   // "Rider %d"
  const char* colour;  // "Colour %d"
  const char* unlockInMenu;
  const char* buyInGarage;
  const char* rateTitle;
  const char* ratePrompt;
  const char* later;
  const char* rateButton;
  const char* policyButton;
};

const AdvertTexts& advertTexts(int dil);
// `pattern` with its "%d" replaced by `n`.
std::string numbered(const char* pattern, int n);

}  // namespace ads
