#pragma once

#include <QButtonGroup>
#include <QObject>
#include <QWidget>

// A window's control by its object name, as a test reaches what the
// operator sees; a name the window lacks stops the test there.
template <typename T = QWidget>
T *Named(const QObject &window, const char *name)
{
    T *found = window.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("No control named %s", name);
    return found;
}

// The items of a radio group, numbered as its radio buttons are.
inline QButtonGroup *ItemsOf(const QObject &window, const char *group)
{
    return Named<QButtonGroup>(*Named<QWidget>(window, group), "");
}
