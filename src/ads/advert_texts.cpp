/*
 * Keeps one constant table of interface words per language and picks among them by the stored
 * language number. A caller takes a table from advertTexts, uses its plain strings as they are,
 * and passes the level, rider and colour patterns through numbered to put the number in. The
 * tables never change, so calls may come in any order. A lookup copies nothing; only numbered
 * builds a new string.
 */
#include "ads/advert_texts.h"

namespace ads {

namespace {

// The values are positional and must follow the field order of AdvertTexts. Every field is a const
// char*, so two swapped lines still compile and just show the wrong words, while a line left out
// shifts the later ones up and leaves policyButton null. A new field needs its value at the same
// place in all nine tables.
constexpr AdvertTexts kTurkish{"tr",
                               "Reklam",
                               "Kapat",
                               "Yeni bölüm",
                               "Yeni sürücü",
                               "Yeni bisiklet rengi",
                               "Bölüm %d",
                               "Sürücü %d",
                               "Renk %d",
                               "Bölüm menüsünden aç",
                               "Garajdan satın al",
                               "Trelvan'ı sevdin mi?",
                               "Oy vermek için bir yıldıza dokun",
                               "Sonra",
                               "Oy ver",
                               "Gizlilik politikası"};
// Doubles as the fallback of advertTexts, so it has to stay complete whatever happens to the other
// languages.
constexpr AdvertTexts kEnglish{"en",
                               "Advert",
                               "Close",
                               "New level",
                               "New rider",
                               "New bike colour",
                               "Level %d",
                               "Rider %d",
                               "Colour %d",
                               "Unlock it in the level menu",
                               "Buy it in the garage",
                               "Enjoying Trelvan?",
                               "Tap a star to rate the game",
                               "Later",
                               "Rate",
                               "Privacy policy"};
constexpr AdvertTexts kFrench{"fr",
                              "Publicité",
                              "Fermer",
                              "Nouveau niveau",
                              "Nouveau pilote",
                              "Nouvelle couleur de vélo",
                              "Niveau %d",
                              "Pilote %d",
                              "Couleur %d",
                              "Débloque-le dans le menu des niveaux",
                              "Achète-le au garage",
                              "Tu aimes Trelvan ?",
                              "Touche une étoile pour noter le jeu",
                              "Plus tard",
                              "Noter",
                              "Confidentialité"};
constexpr AdvertTexts kGerman{"de",
                              "Werbung",
                              "Schließen",
                              "Neues Level",
                              "Neuer Fahrer",
                              "Neue Radfarbe",
                              "Level %d",
                              "Fahrer %d",
                              "Farbe %d",
                              "Im Level-Menü freischalten",
                              "In der Garage kaufen",
                              "Gefällt dir Trelvan?",
                              "Tippe auf einen Stern, um zu bewerten",
                              "Später",
                              "Bewerten",
                              "Datenschutz"};
// Right-to-left text is stored in the order it is read. An editor may draw the "%d" on the other
// side of the word, but in memory it comes after it, as in the other tables' rider and colour
// patterns.
constexpr AdvertTexts kArabic{"ar",
                              "إعلان",
                              "إغلاق",
                              "مرحلة جديدة",
                              "درّاج جديد",
                              "لون دراجة جديد",
                              "المرحلة %d",
                              "الدرّاج %d",
                              "اللون %d",
                              "افتحها من قائمة المراحل",
                              "اشترِه من المرآب",
                              "هل تستمتع بلعبة Trelvan؟",
                              "المس نجمة لتقييم اللعبة",
                              "لاحقًا",
                              "قيّم",
                              "سياسة الخصوصية"};
constexpr AdvertTexts kSpanish{"es",
                               "Anuncio",
                               "Cerrar",
                               "Nuevo nivel",
                               "Nuevo ciclista",
                               "Nuevo color de bici",
                               "Nivel %d",
                               "Ciclista %d",
                               "Color %d",
                               "Desbloquéalo en el menú de niveles",
                               "Cómpralo en el garaje",
                               "¿Te gusta Trelvan?",
                               "Toca una estrella para valorar el juego",
                               "Más tarde",
                               "Valorar",
                               "Privacidad"};
// The tag names the script as well as the language, since "zh" alone does not tell simplified from
// traditional characters. The level pattern has text on both sides of its number: 5 gives "第 5 关",
// so a number merely appended to a word would not do here.
constexpr AdvertTexts kChinese{"zh-Hans",
                               "广告",
                               "关闭",
                               "新关卡",
                               "新车手",
                               "新自行车颜色",
                               "第 %d 关",
                               "车手 %d",
                               "颜色 %d",
                               "在关卡菜单中解锁",
                               "在车库中购买",
                               "喜欢 Trelvan 吗？",
                               "点击星星为游戏评分",
                               "以后再说",
                               "评分",
                               "隐私政策"};
constexpr AdvertTexts kPortuguese{"pt",
                                  "Anúncio",
                                  "Fechar",
                                  "Novo nível",
                                  "Novo ciclista",
                                  "Nova cor de bicicleta",
                                  "Nível %d",
                                  "Ciclista %d",
                                  "Cor %d",
                                  "Desbloqueie no menu de níveis",
                                  "Compre na garagem",
                                  "Está gostando de Trelvan?",
                                  "Toque numa estrela para avaliar o jogo",
                                  "Mais tarde",
                                  "Avaliar",
                                  "Privacidade"};
constexpr AdvertTexts kRussian{"ru",
                               "Реклама",
                               "Закрыть",
                               "Новый уровень",
                               "Новый гонщик",
                               "Новый цвет велосипеда",
                               "Уровень %d",
                               "Гонщик %d",
                               "Цвет %d",
                               "Откройте в меню уровней",
                               "Купите в гараже",
                               "Нравится Trelvan?",
                               "Коснитесь звезды, чтобы оценить игру",
                               "Позже",
                               "Оценить",
                               "Конфиденциальность"};

}  // namespace

// The result refers to a constant that lives for the whole run, so callers may keep it or the
// pointers in it. A language change does not alter a reference already taken: the caller has to
// look up again, as LinkCaption does when the number changes.
const AdvertTexts& advertTexts(int dil) {
  switch (dil) {
    case 1:
    case 2:
      return kTurkish;
    case 4:
      return kFrench;
    case 5:
      return kGerman;
    case 6:
      return kArabic;
    case 7:
      return kSpanish;
    case 8:
      return kChinese;
    case 9:
      return kPortuguese;
    case 10:
      return kRussian;
    // 3 has no case of its own and lands here together with unlisted values such as 0, -1 or 11,
    // so every int gets a table.
    default:
      return kEnglish;
  }
}

// The pattern must not be null, because a std::string cannot be built from a null pointer.
std::string numbered(const char* pattern, int n) {
  std::string s = pattern;
  // For "Level %d" and 12, `at` is 6 and the two characters there give way to "12", making "Level
  // 12". Only the first "%d" is replaced, and a pattern without one comes back unchanged. This is
  // not printf: other percent signs stay as text. Searching bytes is sound in UTF-8, whose
  // multibyte characters contain no ASCII bytes.
  if (auto at = s.find("%d"); at != std::string::npos) s.replace(at, 2, std::to_string(n));
  return s;
}

}  // namespace ads
