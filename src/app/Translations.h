#pragma once

#include <QString>

class QCoreApplication;

// Qt's own texts (the buttons of message boxes, the file dialog) in Russian,
// like the rest of the station. False when the translation is not found in
// `directory` (Qt's translations folder when empty): the station then runs
// with Qt's English texts.
bool InstallQtTranslations(QCoreApplication &app, const QString &directory = QString());
