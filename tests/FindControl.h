#pragma once

#include <QButtonGroup>
#include <QLatin1String>
#include <QObject>
#include <QWidget>
#include <QtGlobal>

// A window's control by its object name, as Qt's own tests reach widgets. A
// name that finds nothing ends the test at once with the name, rather than
// later on a null pointer.
template<typename T = QWidget>
T *FindControl(const QObject &window, const char *name)
{
    T *control = window.findChild<T *>(QLatin1String(name));
    if (!control)
        qFatal("%s has no control named %s", window.metaObject()->className(), name);
    return control;
}

// The items of a radio group, numbered as its radio buttons are.
inline QButtonGroup *ItemsOf(const QObject &window, const char *group)
{
    return FindControl<QButtonGroup>(*FindControl<QWidget>(window, group), "");
}
