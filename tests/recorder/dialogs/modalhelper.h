#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

// Once the next modal dialog is up (a chooser that a click opens), has `drive` act on it as a
// `Dialog` and closes it if it is still open, so that no test waits on a modal dialog. Call it
// before the click that opens the dialog.
template <typename Dialog> void whenModalShown(std::function<void(Dialog&)> drive)
{
    QTimer::singleShot(0, qApp, [drive] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no " << Dialog::staticMetaObject.className() << " came up";
            if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                other->reject();
            return;
        }
        drive(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
}

// Runs `drive` once `dialog` is up modally; a dialog `drive` left open is closed here.
inline void whileShown(QDialog& dialog, const std::function<void()>& drive)
{
    QTimer::singleShot(0, &dialog, [&dialog, drive] {
        drive();
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the dialog was left open";
            dialog.reject();
        }
    });
}

// Every focusable control below `root` (and every label and button) has an accessible name;
// the names of the focusable ones are unique, so that a screen reader and an end-to-end test
// can tell them apart.
inline void expectAccessibleNames(QWidget& root)
{
    QStringList focusable;
    for (QWidget* w : root.findChildren<QWidget*>()) {
        const bool control = w->focusPolicy() != Qt::NoFocus || w->inherits("QLabel") ||
                             w->inherits("QAbstractButton");
        // The parts Qt builds inside a control (a spin box's text, a tab bar's scroll buttons)
        // take their control's name.
        if (!control || w->parentWidget()->inherits("QAbstractSpinBox") ||
            w->parentWidget()->inherits("QComboBox") || w->parentWidget()->inherits("QTabBar") ||
            w->inherits("QTabBar") || w->inherits("QStackedWidget") ||
            w->metaObject()->className() == QByteArray("QWidget"))
            continue;
        SCOPED_TRACE(w->metaObject()->className());
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
        if (w->focusPolicy() != Qt::NoFocus)
            focusable << w->accessibleName();
    }
    QStringList unique = focusable;
    unique.removeDuplicates();
    EXPECT_EQ(unique.size(), focusable.size())
        << focusable.join(QStringLiteral(" | ")).toStdString();
}
