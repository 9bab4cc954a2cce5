#pragma once
// Qt's own texts - the file dialogs, the standard buttons, the question before replacing a file - in
// the user's language, from the translations Qt ships (qtbase_<language>.qm).
#include <QLocale>

class QTranslator;

// Loads Qt's translation for locale and installs it in the running application, which owns it.
// Looked for in Qt's translations folder, then in "translations" beside the program (where an
// installed copy of the program keeps its own). The translator installed; nullptr when none was
// found for the locale (the texts stay English).
QTranslator* InstallQtTranslations(const QLocale& locale);
