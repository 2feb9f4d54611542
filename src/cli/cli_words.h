// The command line's words in the user's language: English, or Japanese under a Japanese locale,
// through Qt's translations (the catalogue translations/ordelux-cli_ja.ts).
#pragma once

#include <QString>

#include "core/result.h"
#include "desktops/desktop_request.h"
#include "wallpaper/make_wallpaper.h"

namespace ordelux {

// Every text ordelux-cli shows goes through CliWords::tr, so that Qt's tools find it.
class CliWords {
  public:
    static QString tr(const char* sourceText);
};

// Chooses the language from the environment, once, before anything is said. Japanese when the
// locale of messages (LC_ALL, else LC_MESSAGES, else LANG) is Japanese, or when LANGUAGE puts
// Japanese first under a locale other than C; else English.
void useUserLanguage();

// Whether these locale settings ask for Japanese (the rule of useUserLanguage, for its tests).
bool japaneseAsked(const QString& lcAll, const QString& lcMessages, const QString& lang,
                   const QString& language);

// A failure's code in the user's language, its cause after it; a usage error's words as they are.
QString failureWords(const Failure& failure);

// What a wallpaper's steps warn of, in the user's language.
QString warningWords(WallpaperWarning warning);

// How the desktop took the wallpaper, in a few words.
QString wayWords(const DesktopApplied& applied);

}  // namespace ordelux
