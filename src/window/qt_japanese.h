// Qt's own dialogs and buttons in Japanese, whatever the user's locale.
#pragma once

namespace ordelux {

// Installs Qt's Japanese catalogue of its base module (file dialogs, はい / いいえ) and makes
// Japanese the default locale. False, with a warning on standard error, when it is missing.
bool useQtInJapanese();

}  // namespace ordelux
